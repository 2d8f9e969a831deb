#include "database/modglobaldb.h"

#include "database/db_dll.h"
#include "database/reescrituraoracle.h"
#include "database/sesion.h"
#include "database/textosql.h"
#include "platform/carpetaprograma.h"
#include "platform/dialogos.h"
#include "platform/entorno.h"
#include "platform/utilidades.h"
#include "platform/vb.h"

using plataforma::ErrorVB;

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QString CR = QStringLiteral("\r");

ModGlobal::FuncionTrataError &TrataErrorInstalado()
{
    static ModGlobal::FuncionTrataError funcion;
    return funcion;
}

ModGlobal::FuncionCfg &CfgInstalado()
{
    static ModGlobal::FuncionCfg funcion;
    return funcion;
}

int TrataError(const ErrorVB &error, const QString &rutina)
{
    if (TrataErrorInstalado())
        return TrataErrorInstalado()(error, 18, rutina);
    return gBaseDatos().TratamientoErrores(error, 18, rutina);
}

QString Cfg(const QString &clave)
{
    return CfgInstalado() ? CfgInstalado()(clave) : QStringLiteral(" ");
}

QString Une(const QList<CampoValor> &pares, bool columnas)
{
    QStringList partes;
    for (const CampoValor &p : pares)
        partes.append(columnas ? p.Campo : p.Valor);
    return partes.join(QLatin1Char(','));
}

// Errors left on the connection: native number of the first, and the message of all but the
// last (the only one when there is one).
void LeeErrores(long &nativo, QString &mensaje, QString &primeraDescripcion)
{
    ADODB::Errors &errores = gBaseDatos().gCnn.Errors();
    nativo = errores.Item(0).NativeError;
    primeraDescripcion = errores.Item(0).Description;
    const int cuantos = errores.Count() == 1 ? 1 : errores.Count() - 1;
    mensaje.clear();
    for (int i = 0; i < cuantos; ++i)
        mensaje += QString::number(errores.Item(i).NativeError) + QStringLiteral(" : ") + errores.Item(i).Description
                   + QStringLiteral("\r\n");
}

} // namespace

namespace ModGlobal {

QList<CampoValor> &gCamposValores()
{
    static QList<CampoValor> pares;
    return pares;
}

QStringList &gSentenciasSQL()
{
    static QStringList sentencias;
    return sentencias;
}

void EstableceTrataError(FuncionTrataError funcion)
{
    TrataErrorInstalado() = std::move(funcion);
}

void EstableceCfg(FuncionCfg funcion)
{
    CfgInstalado() = std::move(funcion);
}

void AgregaCampoValor(const QString &campo, const QString &valor, const QString &tipo, bool nuevo, QList<CampoValor> &pares)
{
    if (nuevo)
        pares = {CampoValor()};
    else if (pares.isEmpty())
        throw ErrorVB(9, QStringLiteral("Subíndice fuera del intervalo"));
    else
        pares.append(CampoValor());
    CampoValor &entrada = pares.last();
    entrada.Campo = campo;
    entrada.Valor = valor.compare(QLatin1String("NULL"), CI) == 0 ? QStringLiteral("Null")
                                                                 : DB_Dll::SQLValue(valor, tipo);
}

void ArmaSentenciaSQL(QList<CampoValor> &pares, QStringList &sentencias, const QString &tabla, bool esUpdate,
                      QString &condicion, bool conservar)
{
    QString sentencia;
    if (esUpdate) {
        QStringList asignaciones;
        for (const CampoValor &p : pares)
            asignaciones.append(p.Campo + QStringLiteral(" = ") + p.Valor);
        if (!condicion.contains(QLatin1String("WHERE"), CI))
            condicion = QStringLiteral(" WHERE ") + condicion;
        sentencia = QStringLiteral("UPDATE ") + tabla + QStringLiteral(" SET ") + asignaciones.join(QLatin1Char(','))
                    + QStringLiteral(" ") + condicion;
    } else {
        sentencia = QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" ") + QStringLiteral("(")
                    + Une(pares, true) + QStringLiteral(")") + QStringLiteral(" VALUES (") + Une(pares, false)
                    + QStringLiteral(")");
    }
    sentencias.append(sentencia);
    if (!conservar)
        pares = {CampoValor()};
}

void ArmaValoresInsert(QString &texto, QList<CampoValor> &pares, bool limpiar)
{
    texto += QStringLiteral("(") + Une(pares, true) + QStringLiteral(")") + QStringLiteral(" VALUES (")
             + Une(pares, false) + QStringLiteral(")");
    if (limpiar)
        pares.clear();
}

void GActualizarDatoScript(const QStringList &sentencias, bool &fallo, long &numeroError, bool ignoraDuplicados,
                           bool ignoraConflictos, QString &lote, QString &textoError, bool mostrarMensaje)
{
    fallo = false;
    QString cuerpo;
    for (const QString &s : sentencias)
        if (!vb::Trim(s).isEmpty())
            cuerpo += CR + s;
    if (cuerpo.isEmpty())
        return;

    DB_Dll &base = gBaseDatos();
    long nativo = 0;
    QString mensaje;
    QString primeraDescripcion;
    lote = QStringLiteral("BEGIN TRANSACTION ") + CR + CR + cuerpo + CR;

    for (;;) {
        try {
            long afectados = 0;
            base.EjecutaConsultaSQL(lote, afectados);
            if (base.gCnn.Errors().Count() > 0) {
                LeeErrores(nativo, mensaje, primeraDescripcion);
                fallo = true;
                textoError = mensaje;
                if ((ignoraDuplicados && nativo == ADODB::nativeDuplicateKey)
                    || (ignoraConflictos && nativo == ADODB::nativeConstraint)) {
                    textoError = primeraDescripcion;
                    mensaje.clear();
                }
                base.gCnn.Errors().Clear();
            }
            if (!fallo) {
                QString confirma = QStringLiteral("COMMIT TRANSACTION");
                base.EjecutaConsultaSQL(confirma, afectados);
                if (base.gCnn.Errors().Count() > 0) {
                    // A commit that fails leaves nothing written: reported like a failed batch.
                    LeeErrores(nativo, mensaje, primeraDescripcion);
                    fallo = true;
                    textoError = mensaje;
                    base.gCnn.Errors().Clear();
                }
            }
            if (fallo) {
                QString deshace = QStringLiteral("ROLLBACK TRANSACTION");
                base.EjecutaConsultaSQL(deshace, afectados);
                base.gCnn.Errors().Clear();
                QString proceso = plataforma::NombrePrograma();
                RegistraErrorSQL(lote, proceso, nativo, mensaje);
                if (!vb::Trim(mensaje).isEmpty() && mostrarMensaje)
                    plataforma::Dialogos().MsgBox(mensaje, plataforma::vbCritical + plataforma::vbOKOnly,
                                                  QStringLiteral("Aviso al Operador!"));
            }
            break;
        } catch (const ErrorVB &e) {
            const int respuesta = TrataError(e, QStringLiteral("GActualizarDatoScript"));
            if (respuesta == plataforma::vbRetry)
                continue;
            if (respuesta != plataforma::vbIgnore)
                return;
            break;
        }
    }
    numeroError = nativo;
}

void RegistraErrorSQL(const QString &sentencia, QString &proceso, long numero, const QString &descripcion)
{
    if (proceso.trimmed().isEmpty())
        proceso = plataforma::NombrePrograma();
    DB_Dll &base = gBaseDatos();
    ADODB::Recordset rs;
    try {
        QString consulta = QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) ");
        base.AbrirRecordset(consulta, rs, nullptr, ADODB::adOpenDynamic, ADODB::adLockOptimistic, -1, true);
        if (rs.State() == ADODB::adStateClosed)
            return;
        rs.AddNew();
        rs.Fields(QStringLiteral("Proceso")).setValue(proceso);
        rs.Fields(QStringLiteral("fecha")).setValue(vb::Format(QDateTime::currentDateTime(), QStringLiteral("dd/mm/yy hh:mm")));
        // The int column takes the 32-bit number the runtime shows (-2147217873, not 2147749423).
        rs.Fields(QStringLiteral("Error")).setValue(static_cast<qlonglong>(static_cast<qint32>(numero)));
        rs.Fields(QStringLiteral("Descripcion")).setValue(plataforma::gUtilidades().AjustaLongitud(descripcion, 250));
        rs.Fields(QStringLiteral("Sql")).setValue(sentencia);
        rs.Fields(QStringLiteral("PC")).setValue(plataforma::gEntorno().NombrePC());
        rs.Fields(QStringLiteral("Usuario")).setValue(gUsuarioActual);
        rs.Update();
    } catch (const std::exception &) {
        // A row that cannot be written is simply not written.
        try {
            rs.CancelUpdate();
        } catch (const std::exception &) {
        }
    }
    base.CierraRecordset(rs);
}

QString AdaptaSQLMotor(const QString &sentencia)
{
    if (!gBaseDatos().EsOracle())
        return sentencia;
    return ReescrituraOracle::AdaptaSelect(sentencia);
}

QDateTime FechaServidor()
{
    DB_Dll &base = gBaseDatos();
    ADODB::Recordset rs;
    QDateTime resultado;
    bool leida = false;
    try {
        QString consulta = base.EsOracle() ? QStringLiteral("select sysdate as fecha from dual")
                                           : QStringLiteral("select  getDate() as fecha");
        base.AbrirRecordset(consulta, rs, nullptr, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1, true);
        if (rs.State() != ADODB::adStateClosed && !rs.BOF()) {
            const QVariant valor = rs.Fields(QStringLiteral("fecha")).Value();
            QDateTime fecha = valor.toDateTime();
            if (!fecha.isValid())
                textosql::LeeFecha(valor.toString(), &fecha);
            if (fecha.isValid()) {
                resultado = fecha.addMSecs(-fecha.time().msec());   // to the second
                leida = true;
            }
        }
    } catch (const std::exception &) {
    }
    if (!leida) {
        resultado = QDateTime(QDate::currentDate(), QTime(0, 0));
        if (gUtilizarFechaDia) {
            QDateTime hasta;
            if (textosql::LeeFecha(Cfg(QStringLiteral("FECHAOPERHASTA")), &hasta))
                resultado = hasta;
        }
    }
    base.CierraRecordset(rs);
    return resultado;
}

void EjecutaComando(const QString &comando, const QVariant &mostrar)
{
    QString orden = comando;
    if (!orden.contains(QLatin1Char('"')) && orden.contains(QLatin1Char(' ')))
        orden = QLatin1Char('"') + orden + QLatin1Char('"');
    plataforma::gEntorno().EjecutaDocumento(0, QString(), orden, QString(), QString(), mostrar.toBool() ? 6 : 0);
}

} // namespace ModGlobal
