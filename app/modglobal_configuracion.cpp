// The configuration store: TA_CONFIGURACION read and written one key at a time, on the main
// connection and on the statistics database, and the start-up load of the settings.
#include "app/modglobal.h"

#include "database/sesion.h"
#include "database/textosql.h"
#include "platform/dialogos.h"
#include "platform/utilidades.h"
#include "platform/vb.h"

#include <QDateTime>
#include <cmath>
#include <cstdlib>

namespace ModGlobal {

QString gTablaConfiguracion;
long gColorFondo = 0xFFFFFF;
long gColorLetra = 0;
QString gUnidadNegocio;
QString gTopDefault;
QString gArchivoTareas;

QHash<QString, QVariant> &gAjustes()
{
    static QHash<QString, QVariant> ajustes;
    return ajustes;
}

QVariant Ajuste(const QString &clave)
{
    return gAjustes().value(clave.toUpper());
}

namespace {

void CierraSinError(DB_Dll &base, ADODB::Recordset &rs)
{
    try {
        if (rs.State() == ADODB::adStateOpen)
            base.CierraRecordset(rs);
    } catch (...) {
    }
}

// Steps shared by Cfg and CfgKQ: one statement, the first row's value and auxiliary value.
QString LeeClave(DB_Dll &base, const QString &tabla, const QString &clave, QString &valorAux, const QString &rutina)
{
    QString sql = QStringLiteral("SELECT VALOR, valoraux FROM ") + tabla +
                  QStringLiteral(" with(nolock)  WHERE CLAVE = ") + textosql::ComillaSQL(vb::Trim(clave));
    const QString clavePura = vb::Trim(clave);
    if (vb::IgualesTexto(clavePura, QStringLiteral("[FECHA HASTA]")) ||
        vb::IgualesTexto(clavePura, QStringLiteral("[FECHA DESDE]")))
        sql = sql.toUpper();

    while (true) {
        ADODB::Recordset rs;
        try {
            base.AbrirRecordset(sql, rs, nullptr, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1, true);
            QString resultado;
            if (rs.State() != ADODB::adStateOpen) {
                resultado = QString();
            } else if (rs.EOF_()) {
                resultado = QStringLiteral(" ");
                valorAux = QString();
            } else {
                const plataforma::Utilidades &u = plataforma::gUtilidades();
                resultado = u.ValorNoNulo(rs.Fields(QStringLiteral("Valor")).Value()).toString();
                valorAux = u.ValorNoNulo(rs.Fields(QStringLiteral("ValorAux")).Value()).toString();
            }
            CierraSinError(base, rs);
            if (vb::IgualesTexto(clave, QStringLiteral("THEME")) && vb::Trim(resultado).isEmpty())
                resultado = QStringLiteral("1");
            return resultado;
        } catch (const std::exception &e) {
            CierraSinError(base, rs);
            if (TrataError(e, 18, rutina) != plataforma::vbRetry)
                return QString();
        }
    }
}

// Steps shared by GrabaDfg and GrabaCfgKQ. Nothing is reported: a failed write leaves the
// table as it was.
void GrabaClave(DB_Dll &base, const QString &tabla, const QString &clave, const QVariant &valor,
                const QString &valorAux, bool politicaNegocio, const QString &grupo, bool recortar,
                bool borrar, bool recortarAux)
{
    if (!base.gOpenFlag)
        return;
    const QString condicion = QStringLiteral(" WHERE CLAVE = ") + textosql::ComillaSQL(clave);
    QString sql = QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" with(nolock) ") + condicion;
    ADODB::Recordset rs;
    try {
        base.AbrirRecordset(sql, rs, &base.gCnn, ADODB::adOpenDynamic, ADODB::adLockOptimistic, -1, true);
        if (rs.State() != ADODB::adStateOpen)
            return;
        if (rs.EOF_()) {
            if (borrar) {
                CierraSinError(base, rs);
                return;
            }
            rs.AddNew();
        } else if (borrar) {
            CierraSinError(base, rs);
            QString borrado = QStringLiteral("DELETE FROM ") + tabla + condicion;
            long filas = 0;
            base.EjecutaConsultaSQL(borrado, filas);
            return;
        } else {
            rs.MoveFirst();
        }
        const plataforma::Utilidades &u = plataforma::gUtilidades();
        const QString texto = valor.toString();
        rs.Fields(QStringLiteral("Grupo")).setValue(u.ValorNoNulo(grupo));
        rs.Fields(QStringLiteral("Clave")).setValue(vb::UCase(vb::Trim(clave)));
        rs.Fields(QStringLiteral("Valor")).setValue(recortar ? vb::Trim(texto) : texto);
        rs.Fields(QStringLiteral("PoliticaNegocio")).setValue(politicaNegocio ? 1 : 0);
        if (!valorAux.isEmpty())
            rs.Fields(QStringLiteral("ValorAux")).setValue(recortar || recortarAux ? vb::Trim(valorAux) : valorAux);
        rs.Update();
    } catch (...) {
        try {
            if (rs.State() == ADODB::adStateOpen && rs.EditMode() != 0)
                rs.CancelUpdate();
        } catch (...) {
        }
    }
    CierraSinError(base, rs);
}

bool FlagSi(const QString &valor) { return vb::IgualesTexto(valor, QStringLiteral("SI")); }
bool FlagNo(const QString &valor)
{
    return !(vb::Trim(valor).isEmpty() || vb::IgualesTexto(vb::Trim(valor), QStringLiteral("NO")));
}
int Numero(const QString &valor)
{
    try {
        return vb::CInt(vb::Val(valor));
    } catch (...) {
        return 0;
    }
}
double Importe(const QString &valor)
{
    try {
        return plataforma::gUtilidades().TextoANumero(valor);
    } catch (...) {
        return 0;
    }
}

void Guarda(const QString &clave, const QVariant &valor) { gAjustes().insert(clave.toUpper(), valor); }

} // namespace

QString Cfg(const QString &clave, QString &valorAux)
{
    DB_Dll &base = gBaseDatos();
    if (!base.gOpenFlag)
        return QString();
    if (vb::Trim(gTablaConfiguracion).isEmpty())
        gTablaConfiguracion = QStringLiteral("TA_CONFIGURACION");
    return LeeClave(base, gTablaConfiguracion, clave, valorAux, QStringLiteral("Cfg"));
}

QString Cfg(const QString &clave)
{
    QString aux;
    return Cfg(clave, aux);
}

QString CfgKQ(const QString &clave, QString &valorAux)
{
    DB_Dll &base = gBaseEstadisticas();
    // The statistics database is optional: without it every key reads as empty.
    if (!base.gOpenFlag)
        return QString();
    return LeeClave(base, QStringLiteral("TA_CONFIGURACION"), clave, valorAux, QStringLiteral("CfgKQ"));
}

QString CfgKQ(const QString &clave)
{
    QString aux;
    return CfgKQ(clave, aux);
}

void GrabaDfg(const QString &clave, const QVariant &valor, const QString &valorAux, bool politicaNegocio,
              const QString &grupo, bool recortar, bool borrar)
{
    if (vb::Trim(gTablaConfiguracion).isEmpty())
        gTablaConfiguracion = QStringLiteral("TA_CONFIGURACION");
    GrabaClave(gBaseDatos(), gTablaConfiguracion, clave, valor, valorAux, politicaNegocio, grupo, recortar, borrar,
               false);
}

void GrabaCfgKQ(const QString &clave, const QVariant &valor, const QString &valorAux, bool politicaNegocio,
                const QString &grupo, bool recortar)
{
    GrabaClave(gBaseEstadisticas(), QStringLiteral("TA_CONFIGURACION"), clave, valor, valorAux, politicaNegocio,
               grupo, recortar, false, true);
}

void Randomize()
{
    std::srand(static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay()));
}

void CargaConfiguracion(const QString &ruta)
{
    Randomize();
    gTablaConfiguracion = QStringLiteral("ta_configuracion");

    Guarda(QStringLiteral("MostrarStockenConsultas"), FlagSi(Cfg(QStringLiteral("MostrarStockenConsultas"))));
    Guarda(QStringLiteral("TituloClientes"), vb::Trim(Cfg(QStringLiteral("TituloClientes"))));
    Guarda(QStringLiteral("TituloProveedores"), vb::Trim(Cfg(QStringLiteral("TituloProveedores"))));
    gArchivoTareas = ruta + QStringLiteral("KQDOCTareas.vrt");
    for (const char *clave : {"EXIGECLAVECONSULTALIKEARTICULOS", "UsaConsultaLike"})
        Guarda(QLatin1String(clave), FlagSi(Cfg(QLatin1String(clave))));
    Guarda(QStringLiteral("CantidadDecimales"), Cfg(QStringLiteral("CantidadDecimales")));
    gConfidencialidad = FlagSi(Cfg(QStringLiteral("SS_CONFIDENCIALIDAD")));
    for (const char *clave : {"UsaMultilesMonedas", "UsaFacturaProforma", "USACCOSTO", "USA_STK_STOCK_UDKG"})
        Guarda(QLatin1String(clave), FlagSi(Cfg(QLatin1String(clave))));

    gUnidadNegocio = QStringLiteral("   1");
    Guarda(QStringLiteral("CONDIVAEMPRESA"), 1);

    for (const char *clave : {"UNIDADDEMEDIDA_M3", "UNIDADDEMEDIDA_BL", "UNIDADDEMEDIDA_KG"})
        Guarda(QLatin1String(clave), vb::Trim(Cfg(QLatin1String(clave))));
    Guarda(QStringLiteral("PERIODO"), Numero(Cfg(QStringLiteral("PERIODO"))));
    for (const char *clave : {"RazonSocialPorUneg", "VALIDACODIGOBARRA"})
        Guarda(QLatin1String(clave), FlagSi(vb::Trim(Cfg(QLatin1String(clave)))));
    gColorFondo = std::lround(Importe(Cfg(QStringLiteral("CFondo"))));
    if (gColorFondo == 0)
        gColorFondo = 16776960;
    gColorLetra = std::lround(Importe(Cfg(QStringLiteral("CLetra"))));
    Guarda(QStringLiteral("ModuloOrdenDeTrabajo"),
           !vb::IgualesTexto(vb::Trim(Cfg(QStringLiteral("ModuloOrdenDeTrabajo"))), QStringLiteral("NO")));
    for (const char *clave : {"V_ModificaCPrecio", "C_ModificaCPrecio", "MADERERA"})
        Guarda(QLatin1String(clave), FlagNo(Cfg(QLatin1String(clave))));
    for (const char *clave : {"MAD_TIRAS", "MAD_P2", "MAD_ML", "MAD_M2", "MAD_HOJAS", "MAD_ML_P2", "MAD_M2_P2",
                              "MAD_ML_M2", "CuentaCtroDist"})
        Guarda(QLatin1String(clave), vb::Trim(Cfg(QLatin1String(clave))));
    for (const char *clave : {"MaxDto", "MaxDtoProforma"})
        Guarda(QLatin1String(clave), Importe(vb::Trim(Cfg(QLatin1String(clave)))));
    for (const char *clave : {"PideClave_StockNeg", "PideClave_MarkUpBase", "PideClave_LimiteCredito"})
        Guarda(QLatin1String(clave), FlagNo(Cfg(QLatin1String(clave))));
    Guarda(QStringLiteral("SS_BloqueoActivo"), FlagSi(Cfg(QStringLiteral("SS_BloqueoActivo"))));
    gUtilizarFechaDia = FlagSi(Cfg(QStringLiteral("UTILIZARFECHADIA")));
    for (const char *clave : {"AsignacionAutomaticaDeLoteING", "AsignacionAutomaticaDeLoteINGOP"})
        Guarda(QLatin1String(clave), FlagSi(Cfg(QLatin1String(clave))));

    gTopDefault = Cfg(QStringLiteral("Top_Default"));
    if (vb::Trim(gTopDefault).isEmpty())
        gTopDefault = QStringLiteral("1000");
}

void CargaDatosUsuario()
{
    // The user's own row: business unit, proforma and the article classes it uses.
    gUnidadNegocio.clear();
    {
        DB_Dll &base = gBaseDatos();
        QString sql = QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = ") +
                      textosql::ComillaSQL(gUsuarioActual);
        ADODB::Recordset rs;
        try {
            base.AbrirRecordset(sql, rs, nullptr, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1, true);
            if (rs.State() == ADODB::adStateOpen && !rs.EOF_()) {
                const plataforma::Utilidades &u = plataforma::gUtilidades();
                gUnidadNegocio = u.ValorNoNulo(rs.Fields(QStringLiteral("UNegocio")).Value()).toString();
                if (Ajuste(QStringLiteral("UsaFacturaProforma")).toBool()) {
                    const QVariant proforma = rs.Fields(QStringLiteral("verproforma")).Value();
                    Guarda(QStringLiteral("UsaFacturaProforma"), !proforma.isNull() && proforma.toInt() != 0);
                }
                Guarda(QStringLiteral("clasepusa"),
                       u.QuitaCaracteres(vb::Trim(u.ValorNoNulo(rs.Fields(QStringLiteral("clasepusa")).Value()).toString()),
                                         QStringLiteral(",")));
            }
        } catch (...) {
        }
        CierraSinError(base, rs);
    }
    if (gUnidadNegocio.isEmpty())
        gUnidadNegocio = QStringLiteral("   1");

    int condicionIva = Numero(Cfg(QStringLiteral("CONDIVAEMPRESA")));
    if (condicionIva == 0)
        Cfg(QStringLiteral("CONDIVA"));
    QString razonSocial, cuit, inicio, ingresosBrutos, condicion, puntoVenta, domicilio;
    try {
        CargaDatosEmpresa(gUnidadNegocio, razonSocial, cuit, inicio, ingresosBrutos, condicion, puntoVenta, domicilio);
        condicionIva = Numero(condicion);
    } catch (...) {
    }
    Guarda(QStringLiteral("CONDIVAEMPRESA"), condicionIva == 0 ? 1 : condicionIva);
}

} // namespace ModGlobal
