#include "app/qtr_rtlocator.h"

#include "app/modglobal.h"
#include "database/textosql.h"
#include "platform/dialogos.h"
#include "platform/utilidades.h"
#include "platform/vb.h"

namespace QTR_RTLocator {

int gLongitudNivel1 = 0, gLongitudNivel2 = 0, gLongitudNivel3 = 0, gLongitudNivel4 = 0;
int gLongitudCodigo = 0;
int gFinNivel1 = 0, gFinNivel2 = 0, gFinNivel3 = 0, gFinNivel4 = 0;
int gLongitudMaxima = 0;
QString gTituloNivel1, gTituloNivel2, gTituloNivel3, gTituloNivel4;
QString gArticuloNivel1, gArticuloNivel2, gArticuloNivel3, gArticuloNivel4;
QString gPluralNivel1, gPluralNivel2, gPluralNivel3, gPluralNivel4;

namespace {

QString Clave(const char *prefijo, int nivel) { return QLatin1String(prefijo) + QString::number(nivel); }

// Writes the default of a setting whose trimmed value is empty.
void CreaSiFalta(const QString &clave, const QString &porDefecto)
{
    if (vb::Trim(ModGlobal::Cfg(clave)).isEmpty())
        ModGlobal::GrabaDfg(clave, porDefecto, QString(), false, QStringLiteral("DATOS"), true, false);
}

// Runs a query on the main connection and tells whether it has a row; Titulo of that row in
// *titulo when asked. Errors go to the error dialog: retry runs it again, anything else
// gives up with false.
bool HayFila(QString sql, const QString &rutina, QVariant *titulo = nullptr)
{
    DB_Dll &base = gBaseDatos();
    while (true) {
        ADODB::Recordset rs;
        try {
            base.AbrirRecordset(sql, rs, &base.gCnn, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, -1, true);
            const bool hay = rs.State() == ADODB::adStateOpen && !rs.EOF_();
            if (hay && titulo)
                *titulo = rs.Fields(QStringLiteral("Titulo")).Value();
            base.CierraRecordset(rs);
            return hay;
        } catch (const std::exception &e) {
            try {
                if (rs.State() == ADODB::adStateOpen)
                    base.CierraRecordset(rs);
            } catch (...) {
            }
            if (plataforma::gUtilidades().ManejaError(e, rutina) != plataforma::vbRetry)
                return false;
        }
    }
}

} // namespace

void LeeConfiguracionNiveles()
{
    const char *anchos[] = {"1", "1", "1", "0"};
    for (int n = 1; n <= 4; ++n)
        CreaSiFalta(Clave("LAYOUT_NIVEL", n), QLatin1String(anchos[n - 1]));
    int *longitudes[] = {&gLongitudNivel1, &gLongitudNivel2, &gLongitudNivel3, &gLongitudNivel4};
    for (int n = 1; n <= 4; ++n)
        *longitudes[n - 1] = vb::CInt(vb::Val(ModGlobal::Cfg(Clave("LAYOUT_NIVEL", n))));
    gLongitudCodigo = gLongitudNivel1 + gLongitudNivel2 + gLongitudNivel3 + gLongitudNivel4;

    const char *titulos[] = {"CALLE", "POSICION", "NIVEL", ""};
    for (int n = 1; n <= 4; ++n)
        CreaSiFalta(Clave("TIT_LAYOUT_NIVEL_", n), QLatin1String(titulos[n - 1]));
    QString *tit[] = {&gTituloNivel1, &gTituloNivel2, &gTituloNivel3, &gTituloNivel4};
    QString *art[] = {&gArticuloNivel1, &gArticuloNivel2, &gArticuloNivel3, &gArticuloNivel4};
    QString *plu[] = {&gPluralNivel1, &gPluralNivel2, &gPluralNivel3, &gPluralNivel4};
    for (int n = 1; n <= 4; ++n) {
        *tit[n - 1] = vb::ProperCase(ModGlobal::Cfg(Clave("TIT_LAYOUT_NIVEL_", n)));
        *art[n - 1] = vb::ProperCase(ModGlobal::Cfg(Clave("ARTICULO_LAYOUT_NIVEL_", n)) + QLatin1Char(' ') +
                                     *tit[n - 1]);
        *plu[n - 1] = vb::ProperCase(ModGlobal::Cfg(Clave("PLURAL_LAYOUT_NIVEL_", n)));
    }
}

void InicializaNiveles()
{
    LeeConfiguracionNiveles();
    gFinNivel1 = gLongitudNivel1;
    gFinNivel2 = gFinNivel1 + gLongitudNivel2;
    gFinNivel3 = gFinNivel2 + gLongitudNivel3;
    gFinNivel4 = gFinNivel3 + gLongitudNivel4;
    gLongitudMaxima = gFinNivel4;
}

bool ExisteNivelInferior(QString &codigo, const QString &deposito)
{
    codigo = plataforma::gUtilidades().QuitaCaracteres(codigo, QStringLiteral("-"));
    const QString longitud = QString::number(codigo.size());
    const QString sql = QStringLiteral("SELECT * FROM MA_POSICIONES WHERE iddeposito=") + textosql::ComillaSQL(deposito) +
                        QStringLiteral(" AND SUBSTRING(LTRIM(RTRIM(IDPOSICION)),1,") + longitud +
                        QStringLiteral(") = ") + textosql::ComillaSQL(codigo) +
                        QStringLiteral(" AND LEN(RTRIM(LTRIM(IDPOSICION))) > ") + longitud;
    return HayFila(sql, QStringLiteral("ExisteNivelInferior"));
}

QString CodigoSuperior(const QString &codigo)
{
    const int l = codigo.size();
    QString padre;
    if (l == gFinNivel2)
        padre = codigo.left(gFinNivel1);
    else if (l == gFinNivel3)
        padre = codigo.left(gFinNivel2);
    else if (l == gFinNivel4)
        padre = codigo.left(gFinNivel3);
    return vb::Trim(padre);
}

bool ExistePosicionSuperior(const QString &codigo, const QString &deposito, QString &motivo)
{
    const QString padre = CodigoSuperior(codigo);
    motivo.clear();
    const QString sql = QStringLiteral("SELECT * FROM MA_POSICIONES WHERE iddeposito=") + textosql::ComillaSQL(deposito) +
                        QStringLiteral(" and RTRIM(LTRIM(IDPOSICION)) = ") + textosql::ComillaSQL(padre);
    QVariant titulo;
    const bool hay = HayFila(sql, QStringLiteral("ExistePosicionSuperior"), &titulo);
    if (hay && !titulo.isNull()) {
        bool esNumero = false;
        const double valor = titulo.toDouble(&esNumero);
        if ((esNumero && valor == 0) || (titulo.typeId() == QMetaType::Bool && !titulo.toBool()))
            motivo = QStringLiteral("Imputable");
    }
    return hay;
}

bool EsLongitudValida(const QString &codigo)
{
    const int l = vb::Trim(codigo).size();
    return l == gFinNivel1 || l == gFinNivel2 || l == gFinNivel3 || l == gFinNivel4 || l == gLongitudMaxima;
}

} // namespace QTR_RTLocator
