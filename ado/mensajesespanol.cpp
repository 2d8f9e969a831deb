#include "ado/mensajesespanol.h"

#include <algorithm>
#include <iterator>

namespace ADODB {

namespace {

const QString kBloqueada = QStringLiteral("la base de datos está bloqueada por otro usuario o programa");

// The engine's own words that may end a longer text (the opening of a file, for instance).
QString FrasesDelMotor(QString texto)
{
    static const struct {
        const char *ingles;
        const char *espanol;
    } frases[] = {
        {"database is locked", "la base de datos está bloqueada por otro usuario o programa"},
        {"database table is locked", "una tabla de la base de datos está bloqueada por otro usuario o programa"},
        {"attempt to write a readonly database", "la base de datos es de solo lectura"},
        {"unable to open database file", "no se puede abrir el archivo de la base de datos"},
        {"file is not a database", "el archivo no es una base de datos"},
        {"database disk image is malformed", "el archivo de la base de datos está dañado"},
        {"disk I/O error", "error de lectura o escritura en el disco"},
    };
    for (const auto &f : frases)
        texto.replace(QLatin1String(f.ingles), QString::fromUtf8(f.espanol), Qt::CaseInsensitive);
    return texto;
}

} // namespace

QString DescripcionEnEspanol(long numero, long nativo, const QString &descripcion)
{
    switch (numero) {
    case adErrTimeout:
        return nativo == 1222 ? QStringLiteral("Se agotó el tiempo de espera: ") + kBloqueada +
                                    QStringLiteral(". Intente nuevamente más tarde.")
                              : QStringLiteral("Se agotó el tiempo de espera de la consulta.");
    case adErrObjectClosed:
        return QStringLiteral("La operación no está permitida: el objeto está cerrado.");
    case adErrObjectOpen:
        return QStringLiteral("La operación no está permitida: el objeto está abierto.");
    case adErrInvalidConnection:
        return QStringLiteral("La conexión no se puede usar para esta operación: está cerrada o no es válida aquí.");
    case adErrIllegalOperation:
        return QStringLiteral("La operación no está permitida en este contexto.");
    case adErrNoCurrentRecord:
        return QStringLiteral("No hay registro actual: se está al principio o al final, o el registro fue eliminado.");
    case adErrItemNotFound:
        return QStringLiteral("No se encontró el elemento pedido en la colección.");
    case adErrFeatureNotAvailable:
        return QStringLiteral("El conjunto de registros no admite modificaciones con el bloqueo elegido.");
    case adErrRowNotFound:
        return QStringLiteral("No se encontró la fila a modificar: algunos valores cambiaron desde que se leyó.");
    default:
        break;
    }
    switch (nativo) {
    case 1222:
        return QStringLiteral("Se agotó el tiempo de espera: ") + kBloqueada + QStringLiteral(". Intente nuevamente más tarde.");
    case 3906:
        return QStringLiteral("No se pudo actualizar la base de datos: es de solo lectura.");
    case nativeLostLink:
        return QStringLiteral("Se perdió la comunicación con la base de datos.");
    case nativeDuplicateKey: case 2601:
        return QStringLiteral("Ya existe un registro con la misma clave.");
    case nativeTruncation:
        return QStringLiteral("Un texto es más largo de lo que admite su columna.");
    case 515:
        return QStringLiteral("Falta un dato obligatorio: la columna no admite valores nulos.");
    case nativeConstraint:
        // A rule of the database's own words (a trigger's message) is shown as it is.
        if (!descripcion.startsWith(QLatin1String("The statement conflicted")))
            return descripcion;
        return QStringLiteral("La operación entra en conflicto con una restricción de la base de datos.");
    case 245: case 8114: case 241: case 242:
        return QStringLiteral("Error en conversion de datos: un valor no tiene el tipo de su columna.");
    case 220: case 244: case 248: case 8115:
        return QStringLiteral("Error en conversion de datos: un valor excede el rango de su columna.");
    case 8134:
        return QStringLiteral("División por cero.");
    default:
        return FrasesDelMotor(descripcion);
    }
}

Error EnEspanol(Error e)
{
    // The conditions of the place (locks, time-outs, permissions, the link) are told in
    // Spanish as soon as they are raised; what the statement did wrong keeps the engine's
    // words, which callers read, until it is shown (DescripcionEnEspanol).
    static const long propios[] = {adErrObjectClosed, adErrObjectOpen, adErrInvalidConnection, adErrIllegalOperation,
                                   adErrNoCurrentRecord, adErrItemNotFound, adErrFeatureNotAvailable, adErrRowNotFound};
    const bool delObjeto = std::find(std::begin(propios), std::end(propios), e.Number) != std::end(propios);
    const bool delLugar = delObjeto || e.Number == adErrTimeout || e.NativeError == 1222 || e.NativeError == 3906 ||
                          e.NativeError == nativeLostLink;
    e.Description = delLugar ? DescripcionEnEspanol(e.Number, e.NativeError, e.Description)
                             : FrasesDelMotor(e.Description);
    return e;
}

} // namespace ADODB
