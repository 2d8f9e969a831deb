// DB_Dll: single-row lookups and schema queries.
#include "database/db_dll.h"
#include "database/db_dll_interno.h"

#include "database/textosql.h"
#include "platform/dialogos.h"
#include "platform/utilidades.h"
#include "platform/vb.h"

#include <cmath>

using plataforma::ErrorVB;

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

using dbinterno::CodigoTipo;
using dbinterno::ComoErrorVB;

bool EsNumeroTipo(int codigo)
{
    return codigo == 3 || codigo == 4 || codigo == 5;
}

QString NumeroConsulta(const QString &valor)
{
    return vb::NumeroSQL(vb::Val(valor));
}

// A date for a lookup: delimiters ("#", "'") dropped, ISO text when it reads as a date, else
// the text itself quoted.
QString FechaConsulta(const QString &valor)
{
    QString t = vb::Trim(valor);
    if (t.size() >= 2 && (t.startsWith(QLatin1Char('#')) || t.startsWith(QLatin1Char('\''))) && t.endsWith(t.at(0)))
        t = t.mid(1, t.size() - 2);
    QDateTime fecha;
    if (textosql::LeeFecha(t, &fecha))
        return textosql::FechaSQL(fecha);
    return textosql::ComillaSQL(t);
}

QVariant ANumero(const QVariant &valor)
{
    const QVariant v = plataforma::gUtilidades().ValorNoNulo(valor);
    if (v.typeId() == QMetaType::QString)
        return vb::Val(v.toString());
    return v.toDouble();
}

QString TextoResultado(const QVariant &valor)
{
    const QVariant v = plataforma::gUtilidades().ValorNoNulo(valor);
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (std::isfinite(d))
            return vb::NumeroSQL(d);
    }
    return v.toString();
}

} // namespace

DB_Dll::Accion DB_Dll::RespuestaAAccion(int respuesta) const
{
    if (respuesta == plataforma::vbRetry)
        return Accion::Reintentar;
    if (respuesta == plataforma::vbIgnore)
        return Accion::Ignorar;
    return Accion::Abandonar;
}

DB_Dll::Accion DB_Dll::FalloConsulta(const ErrorVB &error, int &contador, bool reintentoSinPreguntar)
{
    if (gCnn.Errors().Count() > 0 && gCnn.Errors().Item(0).NativeError == ADODB::nativeLostLink) {
        ReintentaConectar();
        if (gOpenFlag) {
            ++contador;
            if (contador < 3)
                return Accion::Reintentar;
        } else if (!reintentoSinPreguntar) {
            ReintentaConectar();
            if (!gOpenFlag && !PreguntaConexionPerdida())
                return Accion::Abandonar;
            ++contador;
            if (contador < 3)
                return Accion::Reintentar;
        } else {
            while (contador < 3) {
                ReintentaConectar();
                if (gOpenFlag)
                    return Accion::Reintentar;
                ++contador;
            }
            return PreguntaConexionPerdida() ? Accion::Reintentar : Accion::Abandonar;
        }
    }
    const int respuesta = plataforma::Dialogos().MsgBox(
        error.Description, plataforma::vbAbortRetryIgnore + plataforma::vbCritical, QStringLiteral("Aviso al Operador"));
    return RespuestaAAccion(respuesta);
}

namespace {

// Runs the steps of a lookup in order. A failing step goes to the lookup's error handling:
// retry runs it again, ignore goes on with the next step, abort stops (false).
template <typename Manejador>
bool EjecutaPasos(const std::vector<std::function<void()>> &pasos, Manejador &&fallo)
{
    for (size_t i = 0; i < pasos.size();) {
        try {
            pasos[i]();
            ++i;
        } catch (const std::exception &ex) {
            switch (fallo(ComoErrorVB(ex))) {
            case 0: break;             // retry
            case 1: ++i; break;        // ignore
            default: return false;     // abort
            }
        }
    }
    return true;
}

} // namespace

bool DB_Dll::ExisteEnTabla(const QString &Tabla, const QString &ValorBuscado, const QString &Campo,
                           ADODB::Recordset *Lrcs, const QVariant &Tipodato, const QString &Condicion,
                           bool SoloLectura)
{
    QString sentencia;
    bool resultado = false;
    ADODB::Recordset local;
    int contador = 0;
    const int tipo = CodigoTipo(Tipodato);

    const std::vector<std::function<void()>> pasos = {
        [&] {
            if (!Condicion.isEmpty()) {
                sentencia = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock) ")
                            + (Condicion.contains(QLatin1String(" WHERE "), CI) ? QStringLiteral(" ")
                                                                               : QStringLiteral(" WHERE "))
                            + Condicion;
            } else if (tipo == 8) {
                sentencia = QStringLiteral("SELECT TOP 1  * FROM ") + Tabla
                            + QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(") + Campo + QStringLiteral(")) =")
                            + textosql::ComillaSQL(vb::Trim(ValorBuscado));
            } else {
                const QString cabeza = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla
                                       + QStringLiteral(" with(nolock)  WHERE ") + Campo + QStringLiteral(" = ");
                if (tipo == 7)
                    sentencia = cabeza + FechaConsulta(ValorBuscado) + QStringLiteral(" ");
                else if (EsNumeroTipo(tipo))
                    sentencia = cabeza + NumeroConsulta(ValorBuscado);
                else
                    sentencia = cabeza + textosql::ComillaSQL(ValorBuscado);
            }
        },
        [&] { sentencia = SS_TSinonimos(sentencia); },
        [&] {
            if (Lrcs) {
                if (Lrcs->State() != ADODB::adStateClosed)
                    Lrcs->Close();
            } else {
                sentencia = ORACLE_Dicc(sentencia);
            }
        },
        [&] {
            if (Lrcs) {
                gCnn.Errors().Clear();
                // A caller's recordset keeps its own cursor unless read-only is asked.
                if (SoloLectura)
                    Lrcs->Open(sentencia, &gCnn, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly);
                else
                    Lrcs->Open(sentencia, &gCnn);
            } else {
                gCnn.Errors().Clear();
                local.Open(sentencia, &gCnn, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1);
            }
        },
        [&] { resultado = !(Lrcs ? Lrcs->BOF() : local.BOF()); },
        [&] {
            if (!Lrcs && local.State() != ADODB::adStateClosed)
                local.Close();
        },
    };
    EjecutaPasos(pasos, [&](const ErrorVB &e) { return static_cast<int>(FalloConsulta(e, contador, false)); });
    return resultado;
}

bool DB_Dll::ExisteEnTablaST(const QString &Tabla, const QString &ValorBuscado, const QString &Campo,
                             ADODB::Recordset *Lrcs, const QVariant &Tipodato, const QString &Condicion,
                             bool SoloLectura)
{
    QString sentencia;
    bool resultado = false;
    ADODB::Recordset local;
    int contador = 0;
    const int tipo = CodigoTipo(Tipodato);

    const std::vector<std::function<void()>> pasos = {
        [&] {
            if (!Condicion.isEmpty()) {
                sentencia = QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" with(nolock)  ")
                            + (Condicion.contains(QLatin1String(" WHERE "), CI) ? QStringLiteral(" ")
                                                                               : QStringLiteral(" WHERE "))
                            + Condicion;
            } else {
                const QString cabeza =
                    QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" with(nolock)   WHERE ") + Campo;
                if (tipo == 8)
                    sentencia = cabeza + QStringLiteral(" =") + textosql::ComillaSQL(vb::Trim(ValorBuscado));
                else if (tipo == 7)
                    sentencia = cabeza + QStringLiteral(" = ") + FechaConsulta(ValorBuscado) + QStringLiteral(" ");
                else if (EsNumeroTipo(tipo))
                    sentencia = cabeza + QStringLiteral(" = ") + NumeroConsulta(ValorBuscado);
                else
                    sentencia = cabeza + QStringLiteral(" = ") + textosql::ComillaSQL(ValorBuscado);
            }
        },
        [&] {
            if (Lrcs && Lrcs->State() != ADODB::adStateClosed)
                Lrcs->Close();
        },
        [&] {
            gCnn.Errors().Clear();
            if (!Lrcs)
                local.Open(sentencia, &gCnn, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1);
            else if (SoloLectura)
                Lrcs->Open(sentencia, &gCnn, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly);
            else
                Lrcs->Open(sentencia, &gCnn);
        },
        [&] { resultado = !(Lrcs ? Lrcs->BOF() : local.BOF()); },
        [&] {
            if (!Lrcs && local.State() != ADODB::adStateClosed)
                local.Close();
        },
    };
    EjecutaPasos(pasos, [&](const ErrorVB &e) { return static_cast<int>(FalloConsulta(e, contador, false)); });
    return resultado;
}

QVariant DB_Dll::DatosTabla(const QString &Tabla, const QString &ValorBuscado, const QString &CampoDevuelto,
                            const QString &Campo, QVariant Tipodato, const QString &Condicion, bool UsaTrim,
                            bool IgnoraError)
{
    if (Tipodato.toString() == QLatin1String("'"))
        Tipodato = 8;
    const int tipo = CodigoTipo(Tipodato);
    const QString cola = vb::Trim(Condicion).isEmpty() ? Condicion : QStringLiteral(" AND ") + Condicion;
    const QString cabeza = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock)  WHERE ");
    QString sentencia;
    if (tipo == 8 && UsaTrim)
        sentencia = cabeza + QStringLiteral("LTRIM(RTRIM(") + Campo + QStringLiteral(")) =")
                    + textosql::ComillaSQL(vb::Trim(ValorBuscado)) + QStringLiteral(" ") + cola;
    else if (tipo == 8)
        sentencia = cabeza + Campo + QStringLiteral(" =") + textosql::ComillaSQL(ValorBuscado) + QStringLiteral(" ") + cola;
    else if (tipo == 7)
        sentencia = cabeza + Campo + QStringLiteral(" = ") + FechaConsulta(ValorBuscado) + QStringLiteral(" ") + cola;
    else if (EsNumeroTipo(tipo))
        sentencia = cabeza + Campo + QStringLiteral(" = ") + NumeroConsulta(ValorBuscado) + cola;
    else
        sentencia = cabeza + Campo + QStringLiteral(" = ") + textosql::ComillaSQL(ValorBuscado) + cola;

    ADODB::Recordset rs;
    if (IgnoraError) {
        // No box, no reconnection: any failure reads as "no value".
        try {
            AbreRecordset(SS_TSinonimos(sentencia), rs, &gCnn, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1,
                          true);
            const QVariant valor = rs.BOF() ? QVariant(QString()) : QVariant(TextoResultado(rs.Fields(CampoDevuelto).Value()));
            rs.Close();
            return valor;
        } catch (const std::exception &) {
            return QString();
        }
    }

    QVariant resultado;
    bool conexionCaida = false;
    int contador = 0;
    const std::vector<std::function<void()>> pasos = {
        [&] {
            AbrirRecordset(sentencia, rs, &gCnn, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1, true);
            conexionCaida = !gOpenFlag;
        },
        [&] {
            // A query that did not open was reported already: nothing is read from it.
            if (conexionCaida || rs.State() == ADODB::adStateClosed)
                return;
            resultado = rs.BOF() ? QString() : TextoResultado(rs.Fields(CampoDevuelto).Value());
        },
        [&] {
            if (!conexionCaida && rs.State() != ADODB::adStateClosed)
                rs.Close();
        },
    };
    EjecutaPasos(pasos, [&](const ErrorVB &e) { return static_cast<int>(FalloConsulta(e, contador, true)); });
    if (conexionCaida)
        return QVariant();
    return resultado;
}

QVariant DB_Dll::BuscaMaximo(const QString &QueTabla, const QString &QueCampo, const QVariant &Tipo,
                             QString *Condicion)
{
    bool hayCondicion = Condicion != nullptr;
    QString condicion = Condicion ? *Condicion : QString();
    for (;;) {
        QString sentencia = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
        if (hayCondicion)
            sentencia += QStringLiteral(" WHERE ") + vb::Trim(condicion);
        ADODB::Recordset rs;
        rs.Open(sentencia, &gCnn, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1);
        if (rs.BOF())
            return QVariant();
        const QVariant mayor = plataforma::gUtilidades().ValorNoNulo(rs.Fields(QStringLiteral("MAYOR")).Value());
        if (QueTabla.compare(QLatin1String("V_MA_ARTICULOS"), CI) == 0
            && vb::Trim(mayor.toString()).startsWith(QLatin1Char('0'))) {
            const QString sinCeros = QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'");
            condicion = condicion.isEmpty() ? sinCeros : condicion + QStringLiteral(" and substring(ltrim(idarticulo),1,1)<>'0'");
            hayCondicion = true;
            if (Condicion)
                *Condicion = condicion;
            rs.Close();
            continue;
        }
        rs.Close();
        if (CodigoTipo(Tipo) == 7)
            return mayor;
        return ANumero(mayor);
    }
}

QVariant DB_Dll::BuscaMinimo(const QString &QueTabla, const QString &QueCampo, const QVariant &,
                             const QString *Condicion)
{
    QString sentencia =
        QStringLiteral("SELECT MIN(") + QueCampo + QStringLiteral(") AS MENOR FROM ") + QueTabla + QStringLiteral("  with(nolock) ");
    if (Condicion)
        sentencia += QStringLiteral(" WHERE ") + vb::Trim(*Condicion);
    ADODB::Recordset rs;
    rs.Open(sentencia, &gCnn, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1);
    QVariant resultado;
    if (!rs.BOF())
        resultado = ANumero(rs.Fields(QStringLiteral("MENOR")).Value());
    rs.Close();
    return resultado;
}

QVariant DB_Dll::BuscaUltimoCodigo(const QString &QueTabla, const QString &QueCampo, const QVariant &,
                                   const QString &Condicion)
{
    QString sentencia = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
    if (!vb::Trim(Condicion).isEmpty())
        sentencia += QStringLiteral(" WHERE ") + Condicion;
    ADODB::Recordset rs;
    rs.Open(sentencia, &gCnn, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1);
    QVariant resultado;
    if (!rs.BOF())
        resultado = ANumero(rs.Fields(QStringLiteral("MAYOR")).Value());
    rs.Close();
    return resultado;
}

// ---------------------------------------------------------------- schema

bool DB_Dll::ExisteTablaDB(const QString &Tabla)
{
    for (;;) {
        try {
            std::shared_ptr<ADODB::Recordset> rs = gCnn.OpenSchema(ADODB::adSchemaTables);
            const QString buscada = vb::Trim(Tabla);
            for (; !rs->EOF_(); rs->MoveNext())
                if (vb::Trim(rs->Fields(QStringLiteral("TABLE_NAME")).Value().toString()).compare(buscada, CI) == 0)
                    return true;
            return false;
        } catch (const std::exception &ex) {
            if (TratamientoErrores(ComoErrorVB(ex), 18, QStringLiteral("VerificaCampos")) != plataforma::vbRetry)
                return false;
        }
    }
}

bool DB_Dll::ExisteCampoDB(const QString &Tabla, const QString &Campo)
{
    if (EsOracle())
        return true;
    for (;;) {
        try {
            std::shared_ptr<ADODB::Recordset> rs =
                gCnn.OpenSchema(ADODB::adSchemaColumns, {gDBName, QVariant(), Tabla, QVariant()});
            const QString buscado = vb::Trim(Campo);
            for (; !rs->EOF_(); rs->MoveNext())
                if (vb::Trim(rs->Fields(QStringLiteral("COLUMN_NAME")).Value().toString()).compare(buscado, CI) == 0)
                    return true;
            return false;
        } catch (const std::exception &ex) {
            if (TratamientoErrores(ComoErrorVB(ex), 18, QStringLiteral("VerificaCampos")) != plataforma::vbRetry)
                return false;
        }
    }
}

void DB_Dll::AddField(const QString &Tabla, const QString &Campo, const QString &Tipo, bool PermiteNulos,
                      const QVariant &ValorDefault)
{
    const QString nulos = PermiteNulos ? QStringLiteral(" Null ") : QStringLiteral(" Not Null ");
    const QString porDefecto = ValorDefault.isValid()
                                   ? QStringLiteral(" CONSTRAINT DF_") + vb::Trim(Tabla) + QStringLiteral("_")
                                         + vb::Trim(Campo) + QStringLiteral(" DEFAULT (") + ValorDefault.toString()
                                         + QStringLiteral(")")
                                   : QString();
    for (;;) {
        QString sentencia =
            QStringLiteral("ALTER TABLE dbo.") + Tabla + QStringLiteral(" ADD ") + Campo + QStringLiteral(" ") + Tipo + nulos + porDefecto;
        long afectados = 0;
        EjecutaConsultaSQL(sentencia, afectados);
        if (gCnn.Errors().Count() == 0)
            return;
        // The failure is shown, not passed over.
        const ADODB::Error e = gCnn.Errors().Item(0);
        if (TratamientoErrores(ErrorVB(e.Number, e.Description, e.Source), 18, QStringLiteral("errAddField"))
            != plataforma::vbRetry)
            return;
    }
}

bool DB_Dll::VerCampoDB(const QString &Tabla, const QString &Campo, bool Agregar, const QString &Tipo,
                        bool PermiteNulos, const QVariant &ValorDefault)
{
    if (ExisteTablaDB(Tabla) && !ExisteCampoDB(Tabla, Campo) && Agregar)
        AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
    return true;
}
