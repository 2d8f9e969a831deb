#include "ado/conexionparametros.h"

namespace ADODB {

ConexionParametros::ConexionParametros(const QString &cadena)
{
    const QStringList partes = cadena.split(QLatin1Char(';'));
    for (const QString &parte : partes) {
        const int igual = parte.indexOf(QLatin1Char('='));
        if (igual < 0) continue;
        const QString clave = parte.left(igual).trimmed();
        if (clave.isEmpty()) continue;
        m_pares.emplace_back(clave, parte.mid(igual + 1).trimmed());
    }
}

QString ConexionParametros::Valor(const QString &clave) const
{
    for (const auto &p : m_pares)
        if (p.first.compare(clave, Qt::CaseInsensitive) == 0) return p.second;
    return QString();
}

QString ConexionParametros::Valor(const QStringList &sinonimos) const
{
    for (const QString &s : sinonimos)
        if (Contiene(s)) return Valor(s);
    return QString();
}

bool ConexionParametros::Contiene(const QString &clave) const
{
    for (const auto &p : m_pares)
        if (p.first.compare(clave, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void ConexionParametros::Establece(const QString &clave, const QString &valor)
{
    for (auto &p : m_pares) {
        if (p.first.compare(clave, Qt::CaseInsensitive) == 0) {
            p.second = valor;
            return;
        }
    }
    m_pares.emplace_back(clave, valor);
}

QString ConexionParametros::Servidor() const
{
    return Valor({QStringLiteral("Server"), QStringLiteral("Data Source"), QStringLiteral("Address"), QStringLiteral("Addr")});
}

QString ConexionParametros::BaseDatos() const
{
    return Valor({QStringLiteral("Database"), QStringLiteral("Initial Catalog")});
}

QString ConexionParametros::Usuario() const
{
    return Valor({QStringLiteral("UId"), QStringLiteral("User Id"), QStringLiteral("User")});
}

QString ConexionParametros::Clave() const
{
    return Valor({QStringLiteral("Pwd"), QStringLiteral("Password")});
}

QString ConexionParametros::TextoSeguro() const
{
    QString r;
    for (const auto &p : m_pares) {
        const bool secreto = p.first.compare(QLatin1String("Pwd"), Qt::CaseInsensitive) == 0
            || p.first.endsWith(QLatin1String("Password"), Qt::CaseInsensitive);
        r += p.first + QLatin1Char('=') + (secreto ? QStringLiteral("****") : p.second) + QLatin1Char(';');
    }
    return r;
}

QString ConexionParametros::Texto() const
{
    QString r;
    for (const auto &p : m_pares)
        r += p.first + QLatin1Char('=') + p.second + QLatin1Char(';');
    return r;
}

bool ConexionParametros::ValorAdmitido(const QString &valor)
{
    for (const QChar c : valor)
        if (c == QLatin1Char(';') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString ConexionParametros::ValorNoAdmitido() const
{
    for (const auto &p : m_pares)
        if (!ValorAdmitido(p.second))
            return QStringLiteral("El valor de %1 contiene \";\" o un carácter de control, que la conexión no admite.")
                .arg(p.first.trimmed());
    return QString();
}

} // namespace ADODB
