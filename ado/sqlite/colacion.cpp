// The collation SQLSRV: Spanish, case-insensitive, accent-sensitive, trailing blanks ignored.
#include "ado/sqlite/nativo.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ADODB {
namespace sqlite {
namespace nativo {

// The server's default collation: Spanish, case-insensitive, accent-sensitive (Á sorts with A,
// Ñ between N and O), trailing blanks ignored. Two texts are compared byte by byte up to their
// first difference; when that difference is between two ASCII characters their weights decide
// it (taken from the collator itself, so the order is the same), otherwise the collator does.
struct PesosAscii {
    unsigned char peso[128] = {};   // 0: left to the collator (ignorable or not ordered alone)
};

QCollator NuevoColador()
{
    QCollator c(QLocale(QLocale::Spanish, QLocale::Spain));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(false);
    c.setIgnorePunctuation(false);
    return c;
}

QCollator &Colador()
{
    thread_local QCollator c = NuevoColador();
    return c;
}

const PesosAscii &Pesos()
{
    static const PesosAscii p = [] {
        PesosAscii r;
        QCollator c = NuevoColador();
        std::vector<QChar> letras;
        for (int k = 1; k < 128; ++k) {
            const QChar q(k);
            if (c.compare(QString(q), QString()) != 0) letras.push_back(q);
        }
        std::stable_sort(letras.begin(), letras.end(),
                         [&](QChar a, QChar b) { return c.compare(QString(a), QString(b)) < 0; });
        int rango = 0;
        for (size_t k = 0; k < letras.size(); ++k) {
            if (k == 0 || c.compare(QString(letras[k - 1]), QString(letras[k])) != 0) ++rango;
            if (rango > 255) break;
            r.peso[letras[k].unicode()] = static_cast<unsigned char>(rango);
        }
        return r;
    }();
    return p;
}

int SinBlancosFinales(const char *p, int n)
{
    while (n > 0 && p[n - 1] == ' ') --n;
    return n;
}

int CompararConColador(const unsigned char *a, int n1, const unsigned char *b, int n2)
{
    const QString qa = QString::fromUtf8(reinterpret_cast<const char *>(a), n1);
    const QString qb = QString::fromUtf8(reinterpret_cast<const char *>(b), n2);
    const int r = Colador().compare(qa, qb);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}


// "yyyy-MM-dd HH:mm:ss.zzz": a datetime as a datetime column keeps it.
bool EsFechaGuardada(const unsigned char *p, int n)
{
    return n == 23 && p[4] == '-' && p[7] == '-' && p[10] == ' ' && p[13] == ':' && p[16] == ':' && p[19] == '.';
}

// A datetime compared with a text: the text is read as a date (dmy), as the server converts it.
// 2 when the text is no date.
int ComparaComoFechas(const unsigned char *fecha, const unsigned char *texto, int n)
{
    const QDateTime f = QDateTime::fromString(QString::fromLatin1(reinterpret_cast<const char *>(fecha), 23),
                                              QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const QDateTime t = LeeFechaServidor(QString::fromUtf8(reinterpret_cast<const char *>(texto), n));
    if (!f.isValid() || !t.isValid()) return 2;
    return f < t ? -1 : (t < f ? 1 : 0);
}

// U+FFFF in UTF-8 at p.
bool EsTope(const unsigned char *p, int n)
{
    return n >= 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] == 0xBF;
}

int CompararSqlsrv(void *, int n1, const void *v1, int n2, const void *v2)
{
    const auto *a = static_cast<const unsigned char *>(v1);
    const auto *b = static_cast<const unsigned char *>(v2);
    if (n1 == n2 && std::memcmp(a, b, static_cast<size_t>(n1)) == 0) return 0;   // keys mostly meet their equal
    if ((n1 == 23 || n2 == 23) && EsFechaGuardada(a, n1) != EsFechaGuardada(b, n2)) {
        const int r = EsFechaGuardada(a, n1) ? ComparaComoFechas(a, b, n2) : -ComparaComoFechas(b, a, n1);
        if (r != 2 && r != -2) return r;
    }
    n1 = SinBlancosFinales(reinterpret_cast<const char *>(a), n1);
    n2 = SinBlancosFinales(reinterpret_cast<const char *>(b), n2);
    const unsigned char *peso = Pesos().peso;
    const int m = std::min(n1, n2);
    for (int k = 0; k < m; ++k) {
        const unsigned char x = a[k], y = b[k];
        if (x == y) continue;
        // U+FFFF (the upper bound of a prefix range) weighs more than any character: against an
        // ASCII one, after the same characters, it decides alone.
        if (!(y & 0x80) && EsTope(a + k, n1 - k)) return 1;
        if (!(x & 0x80) && EsTope(b + k, n2 - k)) return -1;
        if ((x | y) & 0x80) return CompararConColador(a, n1, b, n2);
        const unsigned char px = peso[x], py = peso[y];
        if (px == 0 || py == 0) return CompararConColador(a, n1, b, n2);
        if (px != py) return px < py ? -1 : 1;
    }
    if (n1 == n2) return 0;
    if (EsTope(n1 < n2 ? b + m : a + m, n1 < n2 ? n2 - m : n1 - m)) return n1 < n2 ? -1 : 1;
    const unsigned char siguiente = n1 < n2 ? b[m] : a[m];
    if ((siguiente & 0x80) || peso[siguiente] == 0) return CompararConColador(a, n1, b, n2);
    return n1 < n2 ? -1 : 1;
}

QString SinFinales(QString s)
{
    int n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    s.truncate(n);
    return s;
}

bool EsAscii(const unsigned char *p, int n)
{
    for (int k = 0; k < n; ++k)
        if (p[k] & 0x80) return false;
    return true;
}

} // namespace nativo

int ComparaSqlsrv(const QByteArray &a, const QByteArray &b)
{
    return nativo::CompararSqlsrv(nullptr, int(a.size()), a.constData(), int(b.size()), b.constData());
}

} // namespace sqlite
} // namespace ADODB
