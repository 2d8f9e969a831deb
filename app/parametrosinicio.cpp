#include "app/parametrosinicio.h"

#include "platform/vb.h"

namespace {

bool EsCaracterDeNombre(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// 0-based position of the tag standing as a whole tag, or -1.
int BuscaEtiqueta(const QString &texto, const QString &etiqueta)
{
    int desde = 0;
    while (true) {
        const int pos = texto.indexOf(etiqueta, desde, Qt::CaseInsensitive);
        if (pos < 0)
            return -1;
        const int fin = pos + etiqueta.size();
        if (fin >= texto.size() || !EsCaracterDeNombre(texto.at(fin)))
            return pos;
        desde = pos + 1;
    }
}

} // namespace

QString ParametrosInicio::LeeEtiqueta(const QString &texto, const QString &etiqueta, bool *presente)
{
    const int pos = BuscaEtiqueta(texto, etiqueta);
    if (presente)
        *presente = pos >= 0;
    if (pos < 0)
        return QString();
    const int inicio = pos + etiqueta.size();
    const int puntoComa = texto.indexOf(QLatin1Char(';'), inicio);
    QString valor;
    if (puntoComa >= 0)
        valor = texto.mid(inicio, puntoComa - inicio);
    else if (etiqueta.compare(QLatin1String("@ParametroAdicional"), Qt::CaseInsensitive) == 0)
        valor = texto.mid(inicio, etiqueta.size());
    valor.remove(QLatin1Char('='));
    return vb::Trim(valor);
}

ParametrosInicio ParametrosInicio::Analiza(const QString &texto)
{
    ParametrosInicio p;
    p.ParametroAdicional = LeeEtiqueta(texto, QStringLiteral("@ParametroAdicional"));
    p.Menu = LeeEtiqueta(texto, QStringLiteral("@Menu"));
    p.Servidor = LeeEtiqueta(texto, QStringLiteral("@Server"));
    p.BaseDatos = LeeEtiqueta(texto, QStringLiteral("@DbName"));
    p.Usuario = LeeEtiqueta(texto, QStringLiteral("@Usuario"));
    p.UsuarioLogeado = LeeEtiqueta(texto, QStringLiteral("@UsuarioLogeado"), &p.UsuarioLogeadoPresente);
    p.Clave = LeeEtiqueta(texto, QStringLiteral("@Password"), &p.ClavePresente);
    bool hayCaja = false;
    const QString caja = LeeEtiqueta(texto, QStringLiteral("@Caja"), &hayCaja);
    if (hayCaja)
        p.Caja = caja;
    return p;
}

bool ParametrosInicio::EsOracle() const
{
    return vb::Trim(Servidor).startsWith(QLatin1Char('#'));
}
