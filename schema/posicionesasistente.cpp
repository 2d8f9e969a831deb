#include "schema/posicionesasistente.h"

#include "ado/procedimientos.h"
#include "ado/provider.h"
#include "database/textosql.h"

namespace schema {

QStringList PosicionesAsistente(const QStringList &argumentos)
{
    if (argumentos.isEmpty()) {
        throw ADODB::ErrorProveedor(ADODB::CreaError(
            ADODB::adErrProvider,
            QStringLiteral("El procedimiento o la función 'KQ_TMP_Posiciones_Asistente' esperaba el parámetro "
                           "'@IdDeposito', que no se ha especificado."),
            201, QStringLiteral("42000")));
    }
    // Codes are compared as the server does: trimmed, without regard to case.
    const QString deposito = textosql::ComillaSQL(argumentos.first().trimmed()) + QLatin1String(" COLLATE SQLSRV");
    return {
        QStringLiteral("DELETE FROM TMP_POSICIONES_ASISTENTE WHERE trim(IDDEPOSITO) = ") + deposito,
        QStringLiteral("INSERT INTO TMP_POSICIONES_ASISTENTE "
                       "(IDDEPOSITO, IDPOSICION, DESCRIPCION, WIDTH, HEIGHT, POSX, POSY, COLOR, IMAGEN) "
                       "SELECT trim(IDDEPOSITO), trim(IDPOSICION), DESCRIPCION, WIDTH, HEIGHT, POSX, POSY, COLOR, IMAGEN "
                       "FROM MA_POSICIONES WHERE trim(IDDEPOSITO) = ")
            + deposito + QStringLiteral(" ORDER BY trim(IDPOSICION) COLLATE SQLSRV"),
    };
}

void RegistraProcedimientos()
{
    ADODB::RegistraProcedimiento(QStringLiteral("KQ_TMP_Posiciones_Asistente"), &PosicionesAsistente);
}

} // namespace schema
