#include "ado/sqlite/sqlitenativo.h"

#include "platform/errorvb.h"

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

namespace {

QString Texto(sqlite3_value *v)
{
    const char *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void DevuelveTexto(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
}

void DevuelveError(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_error(ctx, b.constData(), b.size());
}

bool AlgunNulo(int argc, sqlite3_value **argv)
{
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return true;
    return false;
}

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

QDateTime LeeFechaServidor(const QString &texto, bool *fueraDeRango = nullptr);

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
        if ((x | y) & 0x80) return CompararConColador(a, n1, b, n2);
        const unsigned char px = peso[x], py = peso[y];
        if (px == 0 || py == 0) return CompararConColador(a, n1, b, n2);
        if (px != py) return px < py ? -1 : 1;
    }
    if (n1 == n2) return 0;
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

void FnLen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const auto *p = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    if (EsAscii(p, n)) { sqlite3_result_int(ctx, SinBlancosFinales(reinterpret_cast<const char *>(p), n)); return; }
    sqlite3_result_int(ctx, SinFinales(Texto(argv[0])).size());
}

void FnCharindex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const QString buscado = Texto(argv[0]);
    const QString en = Texto(argv[1]);
    int desde = argc > 2 ? sqlite3_value_int(argv[2]) : 1;
    if (desde < 1) desde = 1;
    if (buscado.isEmpty() || desde > en.size()) { sqlite3_result_int(ctx, 0); return; }
    sqlite3_result_int(ctx, en.indexOf(buscado, desde - 1, Qt::CaseInsensitive) + 1);
}

// SQL Server's SUBSTRING: a start below 1 eats into the length.
void FnSubstring(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const QString s = Texto(argv[0]);
    const qint64 inicio = sqlite3_value_int64(argv[1]);
    const qint64 largo = sqlite3_value_int64(argv[2]);
    if (largo < 0) { DevuelveError(ctx, QStringLiteral("Invalid length parameter passed to the substring function.")); return; }
    const qint64 fin = inicio + largo;   // exclusive, 1-based
    const qint64 a = std::max<qint64>(inicio, 1);
    const qint64 b = std::min<qint64>(fin, static_cast<qint64>(s.size()) + 1);
    DevuelveTexto(ctx, b > a ? s.mid(static_cast<int>(a - 1), static_cast<int>(b - a)) : QString(QLatin1String("")));
}

void FnLeft(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) { DevuelveError(ctx, QStringLiteral("Invalid length parameter passed to the left function.")); return; }
    DevuelveTexto(ctx, Texto(argv[0]).left(static_cast<int>(std::min<qint64>(n, INT32_MAX))));
}

void FnRight(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) { DevuelveError(ctx, QStringLiteral("Invalid length parameter passed to the right function.")); return; }
    DevuelveTexto(ctx, Texto(argv[0]).right(static_cast<int>(std::min<qint64>(n, INT32_MAX))));
}

// REPLACE under the collation: the searched text is found with no regard to case.
void FnReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const auto *p = sqlite3_value_text(argv[1]);
    const int n = sqlite3_value_bytes(argv[1]);
    if (n == 0) { sqlite3_result_value(ctx, argv[0]); return; }
    QString s = Texto(argv[0]);
    s.replace(QString::fromUtf8(reinterpret_cast<const char *>(p), n), Texto(argv[2]), Qt::CaseInsensitive);
    DevuelveTexto(ctx, s);
}

void FnUpper(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    DevuelveTexto(ctx, Texto(argv[0]).toUpper());
}

void FnLower(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    DevuelveTexto(ctx, Texto(argv[0]).toLower());
}

const QString kFormatoFecha = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

void FnGetdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    DevuelveTexto(ctx, QDateTime::currentDateTime().toString(kFormatoFecha));
}

// SQL Server's LIKE: no regard to case; %, _, [set], [^set] and an optional escape character.
struct ElementoPatron {
    enum Tipo { Cualquiera, Uno, Literal, Conjunto } tipo;
    QChar c;
    QString conjunto;   // Conjunto: pairs "from-to" as two characters each
    bool niega = false;
};

std::vector<ElementoPatron> CompilaPatron(const QString &p, QChar escape)
{
    std::vector<ElementoPatron> r;
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (!escape.isNull() && c == escape && i + 1 < p.size()) {
            r.push_back({ElementoPatron::Literal, p[++i].toCaseFolded(), {}, false});
        } else if (c == QLatin1Char('%')) {
            if (r.empty() || r.back().tipo != ElementoPatron::Cualquiera) r.push_back({ElementoPatron::Cualquiera, {}, {}, false});
        } else if (c == QLatin1Char('_')) {
            r.push_back({ElementoPatron::Uno, {}, {}, false});
        } else if (c == QLatin1Char('[') && p.indexOf(QLatin1Char(']'), i + 1) > i + 1) {
            const int cierre = p.indexOf(QLatin1Char(']'), i + 1);
            ElementoPatron e{ElementoPatron::Conjunto, {}, {}, false};
            int k = i + 1;
            if (p[k] == QLatin1Char('^') && k + 1 < cierre) { e.niega = true; ++k; }
            for (; k < cierre; ++k) {
                if (k + 2 < cierre && p[k + 1] == QLatin1Char('-')) {
                    e.conjunto += p[k].toCaseFolded();
                    e.conjunto += p[k + 2].toCaseFolded();
                    k += 2;
                } else {
                    e.conjunto += p[k].toCaseFolded();
                    e.conjunto += p[k].toCaseFolded();
                }
            }
            r.push_back(e);
            i = cierre;
        } else {
            r.push_back({ElementoPatron::Literal, c.toCaseFolded(), {}, false});
        }
    }
    return r;
}

template <typename Caracter>
bool EnConjunto(const QString &conjunto, bool niega, Caracter x)
{
    bool dentro = false;
    for (int k = 0; k + 1 < conjunto.size(); k += 2)
        if (x >= conjunto[k].unicode() && x <= conjunto[k + 1].unicode()) { dentro = true; break; }
    return dentro != niega;
}

template <typename Caracter>
bool CoincideUno(const ElementoPatron &e, Caracter x)
{
    switch (e.tipo) {
    case ElementoPatron::Uno: return true;
    case ElementoPatron::Literal: return e.c.unicode() == x;
    case ElementoPatron::Conjunto: return EnConjunto(e.conjunto, e.niega, x);
    default: return false;
    }
}

unsigned char MinusculaAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Greedy match with back-tracking to the last %: linear in practice, never exponential.
// The text is folded as it is read: UTF-16 units already folded, or ASCII bytes lowered.
template <typename Caracter, typename Pliega>
bool Coincide(const std::vector<ElementoPatron> &p, const Caracter *s, int largo, Pliega pliega)
{
    size_t i = 0;
    int j = 0;
    long estrella = -1;
    int marca = 0;
    while (j < largo) {
        if (i < p.size() && p[i].tipo != ElementoPatron::Cualquiera && CoincideUno(p[i], pliega(s[j]))) {
            ++i; ++j;
        } else if (i < p.size() && p[i].tipo == ElementoPatron::Cualquiera) {
            estrella = static_cast<long>(i++);
            marca = j;
        } else if (estrella >= 0) {
            i = static_cast<size_t>(estrella) + 1;
            j = ++marca;
        } else {
            return false;
        }
    }
    while (i < p.size() && p[i].tipo == ElementoPatron::Cualquiera) ++i;
    return i == p.size();
}

// A pattern compiled once, with the text it came from.
struct PatronCompilado {
    QByteArray texto;
    QChar escape;
    std::vector<ElementoPatron> elementos;
    bool ascii = false;      // pattern plain ASCII: ASCII texts are matched byte by byte
    bool literal = false;    // ASCII literals only, maybe closed by one %: "code%" or "code"
    bool abierto = false;    // the literals are followed by %
    QByteArray letras;       // those literals, folded
};

void BorraPatron(void *p)
{
    delete static_cast<PatronCompilado *>(p);
}

bool MismoPatron(const PatronCompilado &patron, sqlite3_value *v, QChar escape)
{
    const auto *p = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    return patron.escape == escape && patron.texto.size() == n
           && (n == 0 || std::memcmp(patron.texto.constData(), p, static_cast<size_t>(n)) == 0);
}

std::unique_ptr<PatronCompilado> CompilaPatronDe(sqlite3_value *v, QChar escape)
{
    auto patron = std::make_unique<PatronCompilado>();
    const auto *p = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    patron->texto = QByteArray(reinterpret_cast<const char *>(p), n);
    patron->escape = escape;
    patron->elementos = CompilaPatron(QString::fromUtf8(patron->texto), escape);
    patron->ascii = EsAscii(p, n);
    if (patron->ascii) {
        patron->literal = true;
        for (size_t k = 0; k < patron->elementos.size(); ++k) {
            const ElementoPatron &e = patron->elementos[k];
            if (e.tipo == ElementoPatron::Literal) {
                patron->letras += static_cast<char>(e.c.unicode());
            } else if (e.tipo == ElementoPatron::Cualquiera && k + 1 == patron->elementos.size()) {
                patron->abierto = true;
            } else {
                patron->literal = false;
                break;
            }
        }
    }
    return patron;
}

// 1 or 0 when ASCII literals decide it on the bytes alone; -1 when the text needs folding
// first (a non-ASCII character may fold to an ASCII one). A character never folds to nothing,
// so a text longer than a closed pattern never matches it.
int CoincideLiteral(const PatronCompilado &patron, const unsigned char *t, int n)
{
    const int largo = patron.letras.size();
    const auto *letras = reinterpret_cast<const unsigned char *>(patron.letras.constData());
    const int mirados = std::min(n, largo);
    for (int k = 0; k < mirados; ++k) {
        if (t[k] & 0x80) return -1;
        if (MinusculaAscii(t[k]) != letras[k]) return 0;
    }
    if (n < largo) return 0;
    return patron.abierto || n == largo ? 1 : 0;
}

bool CoincideTexto(const PatronCompilado &patron, const unsigned char *t, int n)
{
    if (patron.literal) {
        const int r = CoincideLiteral(patron, t, n);
        if (r >= 0) return r != 0;
    } else if (patron.ascii && EsAscii(t, n)) {
        return Coincide(patron.elementos, t, n, MinusculaAscii);
    }
    const QString s = QString::fromUtf8(reinterpret_cast<const char *>(t), n).toCaseFolded();
    return Coincide(patron.elementos, s.utf16(), s.size(), [](char16_t c) { return c; });
}

// Blanks that close the text are optional, as the server treats them; those of the pattern count.
bool CoincideValor(const PatronCompilado &patron, sqlite3_value *v)
{
    const auto *t = sqlite3_value_text(v);
    int n = sqlite3_value_bytes(v);
    if (CoincideTexto(patron, t, n)) return true;
    while (n > 0 && t[n - 1] == ' ')
        if (CoincideTexto(patron, t, --n)) return true;
    return false;
}

void FnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    QChar escape;
    if (argc > 2) {
        const QString e = Texto(argv[2]);
        if (e.size() != 1) { DevuelveError(ctx, QStringLiteral("The invalid escape character \"") + e + QStringLiteral("\" was specified in a LIKE predicate.")); return; }
        escape = e[0];
    }
    // SQLite keeps the compiled pattern on its argument while that stays the same.
    const auto *guardado = static_cast<const PatronCompilado *>(sqlite3_get_auxdata(ctx, 0));
    if (guardado && MismoPatron(*guardado, argv[0], escape)) {
        sqlite3_result_int(ctx, CoincideValor(*guardado, argv[1]) ? 1 : 0);
        return;
    }
    std::unique_ptr<PatronCompilado> nuevo = CompilaPatronDe(argv[0], escape);
    sqlite3_result_int(ctx, CoincideValor(*nuevo, argv[1]) ? 1 : 0);
    sqlite3_set_auxdata(ctx, 0, nuevo.release(), &BorraPatron);
}

bool ANumero(sqlite3_value *v, double &d, qint64 &n, bool &entero)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: n = sqlite3_value_int64(v); d = static_cast<double>(n); entero = true; return true;
    case SQLITE_FLOAT: d = sqlite3_value_double(v); entero = false; return true;
    default: {
        const QString t = Texto(v).trimmed();
        bool ok = false;
        n = t.toLongLong(&ok);
        if (ok) { d = static_cast<double>(n); entero = true; return true; }
        d = t.toDouble(&ok);
        entero = false;
        return ok;
    }
    }
}

// The divisor of a / b or a % b: zero stops the statement, as on the server.
void FnDivisor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double d;
    qint64 n;
    bool entero;
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL && ANumero(argv[0], d, n, entero) && d == 0) {
        DevuelveError(ctx, QStringLiteral("Divide by zero error encountered."));
        return;
    }
    sqlite3_result_value(ctx, argv[0]);
}

QDateTime LeeFechaIso(const QString &t);

// A datetime as this engine keeps it: "yyyy-MM-dd HH:mm:ss.zzz" (what GETDATE() and a datetime
// column hold). Other texts are texts.
bool FechaGuardada(sqlite3_value *v, QDateTime &f)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) != 23) return false;
    const char *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    if (p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':' || p[19] != '.') return false;
    f = LeeFechaIso(QString::fromLatin1(p, 23));
    return f.isValid();
}

bool EsNumero(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

void DevuelveFecha(sqlite3_context *ctx, const QDateTime &f)
{
    DevuelveTexto(ctx, f.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

QDateTime MasDias(const QDateTime &f, double dias)
{
    return f.addMSecs(std::llround(dias * 86400000.0));
}

// a - b where a is a datetime: b days earlier (or, b being a datetime too, the difference from 1900-01-01).
void FnRestaFecha(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    QDateTime a, b;
    if (FechaGuardada(argv[0], a)) {
        if (EsNumero(argv[1])) { DevuelveFecha(ctx, MasDias(a, -sqlite3_value_double(argv[1]))); return; }
        if (FechaGuardada(argv[1], b)) {
            DevuelveFecha(ctx, QDateTime(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(b.msecsTo(a)));
            return;
        }
    }
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) - sqlite3_value_double(argv[1]));
}

// a + b as SQL Server does it: two texts are joined, a datetime and a number give a datetime,
// anything else is added.
void FnSuma(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    QDateTime f;
    if (ta == SQLITE_TEXT && EsNumero(argv[1]) && FechaGuardada(argv[0], f)) { DevuelveFecha(ctx, MasDias(f, sqlite3_value_double(argv[1]))); return; }
    if (tb == SQLITE_TEXT && EsNumero(argv[0]) && FechaGuardada(argv[1], f)) { DevuelveFecha(ctx, MasDias(f, sqlite3_value_double(argv[0]))); return; }
    if ((ta == SQLITE_TEXT || ta == SQLITE_BLOB) && (tb == SQLITE_TEXT || tb == SQLITE_BLOB)) {
        QByteArray b(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
        b.append(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])), sqlite3_value_bytes(argv[1]));
        sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    double da, db;
    qint64 na = 0, nb = 0;
    bool ea, eb;
    if (!ANumero(argv[0], da, na, ea) || !ANumero(argv[1], db, nb, eb)) {
        const QString malo = ta == SQLITE_TEXT ? Texto(argv[0]) : Texto(argv[1]);
        DevuelveError(ctx, QStringLiteral("Conversion failed when converting the varchar value '") + malo
                               + QStringLiteral("' to data type int."));
        return;
    }
    if (ea && eb) {
        qint64 r;
        if (!__builtin_add_overflow(na, nb, &r)) { sqlite3_result_int64(ctx, r); return; }
    }
    sqlite3_result_double(ctx, da + db);
}

// "yyyy-MM-dd[ T]HH:mm[:ss[.zzz]]", "yyyy-MM-dd" or "yyyyMMdd".
QDateTime LeeFechaIso(const QString &t)
{
    QString s = t.trimmed();
    if (s.size() == 8 && s.at(0).isDigit()) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    if (s.size() >= 11 && s[10] == QLatin1Char(' ')) s[10] = QLatin1Char('T');
    QDateTime r = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!r.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid()) r = QDateTime(d, QTime(0, 0));
    }
    return r;
}

QDateTime LeeFechaEstilo(const QString &t, int estilo)
{
    const QString s = t.trimmed();
    QStringList formatos;
    switch (estilo) {
    case 103: formatos << QStringLiteral("dd/MM/yyyy HH:mm:ss") << QStringLiteral("dd/MM/yyyy HH:mm") << QStringLiteral("dd/MM/yyyy")
                       << QStringLiteral("d/M/yyyy"); break;
    case 3: formatos << QStringLiteral("dd/MM/yy"); break;
    case 101: formatos << QStringLiteral("MM/dd/yyyy"); break;
    case 104: formatos << QStringLiteral("dd.MM.yyyy"); break;
    case 105: formatos << QStringLiteral("dd-MM-yyyy"); break;
    case 112: formatos << QStringLiteral("yyyyMMdd"); break;
    default: break;
    }
    for (const QString &f : formatos) {
        QDateTime d = QDateTime::fromString(s, f);
        if (d.isValid()) {
            if (f.endsWith(QLatin1String("yy")) && !f.endsWith(QLatin1String("yyyy")) && d.date().year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    return LeeFechaIso(s);
}

QString FechaConEstilo(const QDateTime &d, int estilo)
{
    switch (estilo) {
    case 1: return d.toString(QStringLiteral("MM/dd/yy"));
    case 3: return d.toString(QStringLiteral("dd/MM/yy"));
    case 8: case 108: return d.toString(QStringLiteral("HH:mm:ss"));
    case 23: return d.toString(QStringLiteral("yyyy-MM-dd"));
    case 101: return d.toString(QStringLiteral("MM/dd/yyyy"));
    case 103: return d.toString(QStringLiteral("dd/MM/yyyy"));
    case 104: return d.toString(QStringLiteral("dd.MM.yyyy"));
    case 105: return d.toString(QStringLiteral("dd-MM-yyyy"));
    case 112: return d.toString(QStringLiteral("yyyyMMdd"));
    case 120: return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return d.toString(kFormatoFecha);
    }
}

QString NombreConversion(const QString &tipo)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z0-9_]+)"));
    const auto m = re.match(tipo);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

int LargoConversion(const QString &tipo, int porDefecto)
{
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+|MAX)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(tipo);
    if (!m.hasMatch()) return porDefecto;
    if (m.captured(1).compare(QLatin1String("MAX"), Qt::CaseInsensitive) == 0) return -1;
    return m.captured(1).toInt();
}

// SQLSRV_CONVERT('type', value[, style]): CONVERT and CAST in the forms the program uses.
void FnConvert(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const QString tipoTexto = Texto(argv[0]);
    const QString tipo = NombreConversion(tipoTexto);
    const int estilo = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? sqlite3_value_int(argv[2]) : 0;
    sqlite3_value *v = argv[1];
    const int clase = sqlite3_value_type(v);
    auto falla = [&](const QString &destino) {
        DevuelveError(ctx, QStringLiteral("Conversion failed when converting the value '") + Texto(v)
                               + QStringLiteral("' to data type ") + destino + QStringLiteral("."));
    };
    if (tipo == QLatin1String("INT") || tipo == QLatin1String("INTEGER") || tipo == QLatin1String("SMALLINT")
        || tipo == QLatin1String("TINYINT") || tipo == QLatin1String("BIGINT") || tipo == QLatin1String("BIT")) {
        qint64 n = 0;
        if (clase == SQLITE_INTEGER) n = sqlite3_value_int64(v);
        else if (clase == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v);
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18) { falla(tipo.toLower()); return; }
            n = static_cast<qint64>(std::trunc(d));
        } else {
            bool ok = false;
            n = Texto(v).trimmed().toLongLong(&ok);
            if (!ok) { falla(tipo.toLower()); return; }
        }
        if (tipo == QLatin1String("BIT")) n = n != 0;
        sqlite3_result_int64(ctx, n);
        return;
    }
    if (tipo == QLatin1String("FLOAT") || tipo == QLatin1String("REAL") || tipo == QLatin1String("DECIMAL")
        || tipo == QLatin1String("NUMERIC") || tipo == QLatin1String("MONEY") || tipo == QLatin1String("SMALLMONEY")) {
        double d;
        qint64 n;
        bool e;
        if (!ANumero(v, d, n, e)) { falla(tipo.toLower()); return; }
        if (tipo == QLatin1String("DECIMAL") || tipo == QLatin1String("NUMERIC")) {
            static const QRegularExpression escala(QStringLiteral(",\\s*(\\d+)\\s*\\)"));
            const auto m = escala.match(tipoTexto);
            const int s = m.hasMatch() ? m.captured(1).toInt() : 0;
            const double f = std::pow(10.0, std::min(s, 15));
            d = std::round(d * f) / f;
        } else if (tipo.endsWith(QLatin1String("MONEY"))) {
            d = std::round(d * 10000.0) / 10000.0;
        }
        sqlite3_result_double(ctx, d);
        return;
    }
    if (tipo == QLatin1String("VARCHAR") || tipo == QLatin1String("NVARCHAR") || tipo == QLatin1String("CHAR")
        || tipo == QLatin1String("NCHAR") || tipo == QLatin1String("TEXT") || tipo == QLatin1String("NTEXT")) {
        QString r;
        if (clase == SQLITE_INTEGER) r = QString::number(sqlite3_value_int64(v));
        else if (clase == SQLITE_FLOAT) r = QString::number(sqlite3_value_double(v), 'g', 15);
        else {
            r = Texto(v);
            if (estilo != 0) {
                const QDateTime d = LeeFechaIso(r);
                if (d.isValid()) r = FechaConEstilo(d, estilo);
            }
        }
        const bool fijo = tipo == QLatin1String("CHAR") || tipo == QLatin1String("NCHAR");
        const int largo = LargoConversion(tipoTexto, tipo.endsWith(QLatin1String("TEXT")) ? -1 : 30);
        if (largo >= 0 && r.size() > largo) r.truncate(largo);
        if (fijo && largo > 0 && r.size() < largo) r = r.leftJustified(largo, QLatin1Char(' '));
        DevuelveTexto(ctx, r);
        return;
    }
    if (tipo == QLatin1String("DATETIME") || tipo == QLatin1String("SMALLDATETIME") || tipo == QLatin1String("DATE")
        || tipo == QLatin1String("DATETIME2")) {
        if (clase != SQLITE_TEXT) { falla(tipo.toLower()); return; }
        const QDateTime d = LeeFechaEstilo(Texto(v), estilo);
        if (!d.isValid()) {
            DevuelveError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string."));
            return;
        }
        DevuelveTexto(ctx, tipo == QLatin1String("DATE") ? d.toString(QStringLiteral("yyyy-MM-dd")) : d.toString(kFormatoFecha));
        return;
    }
    DevuelveError(ctx, QStringLiteral("Tipo de dato no soportado en CONVERT: ") + tipoTexto);
}

// A date argument: ISO text, or day/month/year text as the dmy login language reads it.
QDateTime FechaArgumento(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return QDateTime();
    const QString t = Texto(v);
    const QDateTime d = LeeFechaIso(t);
    if (d.isValid() || !t.contains(QLatin1Char('/'))) return d;
    return LeeFechaEstilo(t, 103);
}

QString Parte(const QString &p)
{
    if (p == QLatin1String("YY") || p == QLatin1String("YYYY")) return QStringLiteral("YEAR");
    if (p == QLatin1String("QQ") || p == QLatin1String("Q")) return QStringLiteral("QUARTER");
    if (p == QLatin1String("MM") || p == QLatin1String("M")) return QStringLiteral("MONTH");
    if (p == QLatin1String("DY") || p == QLatin1String("Y")) return QStringLiteral("DAYOFYEAR");
    if (p == QLatin1String("DD") || p == QLatin1String("D")) return QStringLiteral("DAY");
    if (p == QLatin1String("WK") || p == QLatin1String("WW")) return QStringLiteral("WEEK");
    if (p == QLatin1String("DW")) return QStringLiteral("WEEKDAY");
    if (p == QLatin1String("HH")) return QStringLiteral("HOUR");
    if (p == QLatin1String("MI") || p == QLatin1String("N")) return QStringLiteral("MINUTE");
    if (p == QLatin1String("SS") || p == QLatin1String("S")) return QStringLiteral("SECOND");
    if (p == QLatin1String("MS")) return QStringLiteral("MILLISECOND");
    return p;
}

void FnDateadd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const QString p = Parte(Texto(argv[0]));
    const qint64 n = sqlite3_value_int64(argv[1]);
    const QDateTime d = FechaArgumento(argv[2]);
    if (!d.isValid()) { DevuelveError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string.")); return; }
    QDateTime r;
    if (p == QLatin1String("YEAR")) r = d.addYears(static_cast<int>(n));
    else if (p == QLatin1String("QUARTER")) r = d.addMonths(static_cast<int>(3 * n));
    else if (p == QLatin1String("MONTH")) r = d.addMonths(static_cast<int>(n));
    else if (p == QLatin1String("DAY") || p == QLatin1String("DAYOFYEAR") || p == QLatin1String("WEEKDAY")) r = d.addDays(n);
    else if (p == QLatin1String("WEEK")) r = d.addDays(7 * n);
    else if (p == QLatin1String("HOUR")) r = d.addSecs(3600 * n);
    else if (p == QLatin1String("MINUTE")) r = d.addSecs(60 * n);
    else if (p == QLatin1String("SECOND")) r = d.addSecs(n);
    else r = d.addMSecs(n);
    DevuelveTexto(ctx, r.toString(kFormatoFecha));
}

void FnDatediff(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const QString p = Parte(Texto(argv[0]));
    const QDateTime a = FechaArgumento(argv[1]), b = FechaArgumento(argv[2]);
    if (!a.isValid() || !b.isValid()) { DevuelveError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string.")); return; }
    qint64 r;
    // Boundaries crossed, as SQL Server counts them.
    if (p == QLatin1String("YEAR")) r = b.date().year() - a.date().year();
    else if (p == QLatin1String("QUARTER")) r = (b.date().year() - a.date().year()) * 4 + (b.date().month() - 1) / 3 - (a.date().month() - 1) / 3;
    else if (p == QLatin1String("MONTH")) r = (b.date().year() - a.date().year()) * 12 + b.date().month() - a.date().month();
    else if (p == QLatin1String("WEEK")) r = (a.date().daysTo(b.date()) + a.date().dayOfWeek() % 7 - b.date().dayOfWeek() % 7) / 7;
    else if (p == QLatin1String("HOUR")) r = QDateTime(a.date(), QTime(a.time().hour(), 0)).secsTo(QDateTime(b.date(), QTime(b.time().hour(), 0))) / 3600;
    else if (p == QLatin1String("MINUTE")) r = QDateTime(a.date(), QTime(a.time().hour(), a.time().minute())).secsTo(QDateTime(b.date(), QTime(b.time().hour(), b.time().minute()))) / 60;
    else if (p == QLatin1String("SECOND")) r = QDateTime(a.date(), QTime(a.time().hour(), a.time().minute(), a.time().second())).secsTo(QDateTime(b.date(), QTime(b.time().hour(), b.time().minute(), b.time().second())));
    else if (p == QLatin1String("MILLISECOND")) r = a.msecsTo(b);
    else r = a.date().daysTo(b.date());
    sqlite3_result_int64(ctx, r);
}

void FnDatepart(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const QString p = Parte(Texto(argv[0]));
    const QDateTime d = FechaArgumento(argv[1]);
    if (!d.isValid()) { DevuelveError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string.")); return; }
    int r;
    if (p == QLatin1String("YEAR")) r = d.date().year();
    else if (p == QLatin1String("QUARTER")) r = (d.date().month() - 1) / 3 + 1;
    else if (p == QLatin1String("MONTH")) r = d.date().month();
    else if (p == QLatin1String("DAYOFYEAR")) r = d.date().dayOfYear();
    else if (p == QLatin1String("WEEK")) r = d.date().weekNumber();
    else if (p == QLatin1String("WEEKDAY")) r = d.date().dayOfWeek() % 7 + 1;   // Sunday = 1
    else if (p == QLatin1String("HOUR")) r = d.time().hour();
    else if (p == QLatin1String("MINUTE")) r = d.time().minute();
    else if (p == QLatin1String("SECOND")) r = d.time().second();
    else if (p == QLatin1String("MILLISECOND")) r = d.time().msec();
    else r = d.date().day();
    sqlite3_result_int(ctx, r);
}

template <int Campo>
void FnParteFecha(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const QDateTime d = FechaArgumento(argv[0]);
    if (!d.isValid()) { DevuelveError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string.")); return; }
    sqlite3_result_int(ctx, Campo == 0 ? d.date().year() : (Campo == 1 ? d.date().month() : d.date().day()));
}

void FnReplicate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) { sqlite3_result_null(ctx); return; }
    const QString s = Texto(argv[0]);
    if (static_cast<qint64>(s.size()) * n > 8000) { DevuelveTexto(ctx, s.repeated(static_cast<int>(8000 / std::max(1, static_cast<int>(s.size()))))); return; }
    DevuelveTexto(ctx, s.repeated(static_cast<int>(n)));
}

void FnSpace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0) { sqlite3_result_null(ctx); return; }
    DevuelveTexto(ctx, QString(static_cast<int>(std::min<qint64>(n, 8000)), QLatin1Char(' ')));
}

// ---- values written into a column, converted as the server converts them ----------------------

// The type of the column a value is written into, read from its declared type.
struct Destino {
    enum Clase : char { Libre, Entero, Bit, Flotante, Decimal, Fecha, Caracter } clase = Libre;
    qint64 minimo = 0, maximo = 0;   // Entero
    int escala = 0;                  // Decimal: digits kept after the point
    int forma = 0;                   // Fecha: 0 datetime, 1 smalldatetime, 2 date
    int largo = 0;                   // Caracter: n of char(n)
    QString nombre;                  // as the server names it in messages
};

Destino DestinoDe(const QString &declarado)
{
    Destino d;
    const QString tipo = NombreConversion(declarado).toLower();
    d.nombre = tipo;
    auto entero = [&](qint64 a, qint64 b) { d.clase = Destino::Entero; d.minimo = a; d.maximo = b; };
    if (tipo == QLatin1String("int") || tipo == QLatin1String("integer")) entero(INT32_MIN, INT32_MAX);
    else if (tipo == QLatin1String("smallint")) entero(-32768, 32767);
    else if (tipo == QLatin1String("tinyint")) entero(0, 255);
    else if (tipo == QLatin1String("bigint")) entero(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    else if (tipo == QLatin1String("bit")) d.clase = Destino::Bit;
    else if (tipo == QLatin1String("float") || tipo == QLatin1String("real")) d.clase = Destino::Flotante;
    else if (tipo == QLatin1String("decimal") || tipo == QLatin1String("numeric")) {
        d.clase = Destino::Decimal;
        static const QRegularExpression escala(QStringLiteral(",\\s*(\\d+)\\s*\\)"));
        const auto m = escala.match(declarado);
        d.escala = m.hasMatch() ? m.captured(1).toInt() : 0;
        d.nombre = QStringLiteral("numeric");
    } else if (tipo == QLatin1String("money") || tipo == QLatin1String("smallmoney")) {
        d.clase = Destino::Decimal;
        d.escala = 4;
    } else if (tipo == QLatin1String("datetime") || tipo == QLatin1String("datetime2")) d.clase = Destino::Fecha;
    else if (tipo == QLatin1String("smalldatetime")) { d.clase = Destino::Fecha; d.forma = 1; }
    else if (tipo == QLatin1String("date")) { d.clase = Destino::Fecha; d.forma = 2; }
    else if (tipo == QLatin1String("char") || tipo == QLatin1String("nchar")) {
        d.clase = Destino::Caracter;
        d.largo = LargoConversion(declarado, 1);
    }
    return d;
}

// Day/month/year text as the dmy login language reads it ("13/12/2026 18:05", "13/12/26 18:05"),
// ISO text, or "yyyyMMdd"; invalid when it is none of them. fueraDeRango: it has that form but
// names no real date or time (31/02).
QDateTime LeeFechaServidor(const QString &texto, bool *fueraDeRango)
{
    const QString t = texto.trimmed();
    QDateTime iso = LeeFechaIso(t);
    if (iso.isValid()) return iso;
    static const QRegularExpression dmy(QStringLiteral(
        "^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4}|\\d{2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    const auto m = dmy.match(t);
    if (!m.hasMatch()) return QDateTime();
    int anio = m.captured(3).toInt();
    if (m.captured(3).size() == 2) anio += anio < 50 ? 2000 : 1900;   // the server's two-digit year cut-off
    const QDate fecha(anio, m.captured(2).toInt(), m.captured(1).toInt());
    int ms = 0;
    if (!m.captured(7).isEmpty()) {
        ms = m.captured(7).toInt();
        for (qsizetype k = m.captured(7).size(); k < 3; ++k) ms *= 10;
    }
    const QTime hora = m.captured(4).isEmpty() ? QTime(0, 0)
                                               : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!fecha.isValid() || !hora.isValid()) {
        if (fueraDeRango) *fueraDeRango = true;
        return QDateTime();
    }
    return QDateTime(fecha, hora);
}

void ErrorDeConversion(sqlite3_context *ctx, sqlite3_value *v, const Destino &d)
{
    DevuelveError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                           .arg(Texto(v), d.nombre));
}

// The usual text of a whole number: ASCII digits (at most 18) after an optional sign, no blanks.
bool EnteroSencillo(const unsigned char *p, int largo, qint64 &n)
{
    int k = largo > 0 && (p[0] == '+' || p[0] == '-') ? 1 : 0;
    if (largo - k < 1 || largo - k > 18) return false;
    qint64 r = 0;
    for (int m = k; m < largo; ++m) {
        if (p[m] < '0' || p[m] > '9') return false;
        r = r * 10 + (p[m] - '0');
    }
    n = k == 1 && p[0] == '-' ? -r : r;
    return true;
}

void ConvierteEntero(sqlite3_context *ctx, sqlite3_value *v, const Destino &d)
{
    qint64 n = 0;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        n = sqlite3_value_int64(v);
        if (n < d.minimo || n > d.maximo) {
            DevuelveError(ctx, QStringLiteral("Arithmetic overflow error for data type %1, value = %2.").arg(d.nombre).arg(n));
            return;
        }
        break;
    case SQLITE_FLOAT: {
        const double x = std::trunc(sqlite3_value_double(v));   // fractions are cut off
        if (!std::isfinite(x) || x < static_cast<double>(d.minimo) || x > static_cast<double>(d.maximo)) {
            DevuelveError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(d.nombre));
            return;
        }
        n = static_cast<qint64>(x);
        break;
    }
    case SQLITE_TEXT: {
        if (EnteroSencillo(sqlite3_value_text(v), sqlite3_value_bytes(v), n)) {
            if (n < d.minimo || n > d.maximo) {
                DevuelveError(ctx, QStringLiteral("The conversion of the varchar value '%1' overflowed an %2 column. "
                                                  "Use a larger integer column.").arg(Texto(v), d.nombre));
                return;
            }
            break;
        }
        const QString t = Texto(v).trimmed();
        if (!t.isEmpty()) {   // an empty text is 0
            static const QRegularExpression entero(QStringLiteral("^[+-]?\\d+$"));
            if (!entero.match(t).hasMatch()) { ErrorDeConversion(ctx, v, d); return; }
            bool ok = false;
            n = t.toLongLong(&ok);
            if (!ok || n < d.minimo || n > d.maximo) {
                DevuelveError(ctx, QStringLiteral("The conversion of the varchar value '%1' overflowed an %2 column. "
                                                  "Use a larger integer column.").arg(Texto(v), d.nombre));
                return;
            }
        }
        break;
    }
    default: sqlite3_result_value(ctx, v); return;
    }
    sqlite3_result_int64(ctx, n);
}

void ConvierteBit(sqlite3_context *ctx, sqlite3_value *v, const Destino &d)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: sqlite3_result_int(ctx, sqlite3_value_int64(v) != 0); return;
    case SQLITE_FLOAT: sqlite3_result_int(ctx, sqlite3_value_double(v) != 0); return;
    case SQLITE_TEXT: {
        const QString t = Texto(v).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { sqlite3_result_int(ctx, 1); return; }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.isEmpty()) { sqlite3_result_int(ctx, 0); return; }
        bool ok = false;
        const double x = t.toDouble(&ok);
        if (!ok || !std::isfinite(x)) { ErrorDeConversion(ctx, v, d); return; }
        sqlite3_result_int(ctx, x != 0);
        return;
    }
    default: sqlite3_result_value(ctx, v); return;
    }
}

void ConvierteNumero(sqlite3_context *ctx, sqlite3_value *v, const Destino &d)
{
    double x = 0;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: sqlite3_result_value(ctx, v); return;
    case SQLITE_FLOAT: x = sqlite3_value_double(v); break;
    case SQLITE_TEXT: {
        const QString t = Texto(v).trimmed();
        bool ok = false;
        if (t.isEmpty() && (d.clase == Destino::Flotante || d.escala == 4)) {   // float and money take "" as 0
            x = 0;
            ok = true;
        } else if (d.clase == Destino::Decimal) {
            static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
            if (decimal.match(t).hasMatch()) x = t.toDouble(&ok);
        } else {
            x = t.toDouble(&ok);
        }
        if (!ok || !std::isfinite(x)) {
            DevuelveError(ctx, QStringLiteral("Error converting data type varchar to %1.").arg(d.nombre));
            return;
        }
        break;
    }
    default: sqlite3_result_value(ctx, v); return;
    }
    if (d.clase == Destino::Decimal) {
        const double f = std::pow(10.0, std::min(d.escala, 15));
        x = std::round(x * f) / f;
    }
    sqlite3_result_double(ctx, x);
}

QString TextoDeFecha(QDateTime f, int forma)
{
    if (forma == 2) return f.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (forma == 1) {   // to the nearest minute
        f = f.addSecs(f.time().second() >= 30 ? 60 : 0);
        f.setTime(QTime(f.time().hour(), f.time().minute()));
    }
    return f.toString(kFormatoFecha);
}

void ConvierteFecha(sqlite3_context *ctx, sqlite3_value *v, const Destino &d)
{
    QDateTime f;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: case SQLITE_FLOAT:   // days since 1900-01-01
        f = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).addMSecs(std::llround(sqlite3_value_double(v) * 86400000.0));
        break;
    case SQLITE_TEXT: {
        bool fueraDeRango = false;
        f = LeeFechaServidor(Texto(v), &fueraDeRango);
        if (!f.isValid()) {
            DevuelveError(ctx, fueraDeRango ? QStringLiteral("The conversion of a varchar data type to a datetime data type "
                                                             "resulted in an out-of-range value.")
                                            : QStringLiteral("Conversion failed when converting date and/or time from character string."));
            return;
        }
        break;
    }
    default: sqlite3_result_value(ctx, v); return;
    }
    DevuelveTexto(ctx, TextoDeFecha(f, d.forma));
}

void ConvierteCaracter(sqlite3_context *ctx, sqlite3_value *v, const Destino &d)
{
    const int tipo = sqlite3_value_type(v);
    if (tipo == SQLITE_NULL || tipo == SQLITE_BLOB) { sqlite3_result_value(ctx, v); return; }
    const QString t = Texto(v);
    if (t.size() >= d.largo) { sqlite3_result_value(ctx, v); return; }   // too long: the width check refuses it
    DevuelveTexto(ctx, t.leftJustified(d.largo, QLatin1Char(' ')));
}

QString DeclaradoDe(sqlite3 *db, sqlite3_value *tabla, sqlite3_value *columna)
{
    sqlite3_stmt *st = nullptr;
    QString r;
    if (sqlite3_prepare_v2(db, "SELECT type FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_value(st, 1, tabla);
        sqlite3_bind_value(st, 2, columna);
        if (sqlite3_step(st) == SQLITE_ROW)
            r = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return r;
}

// The types of the columns values are written into, per connection, by "table\0column" in lower
// case; forgotten when the schema may have changed (OlvidaTipos).
struct TiposColumnas {
    sqlite3 *db = nullptr;
    QHash<QByteArray, Destino> destinos;
};

std::mutex &MutexTipos()
{
    static std::mutex m;
    return m;
}

std::unordered_map<sqlite3 *, TiposColumnas *> &RegistroTipos()
{
    static std::unordered_map<sqlite3 *, TiposColumnas *> r;
    return r;
}

void BorraTipos(void *p)
{
    auto *t = static_cast<TiposColumnas *>(p);
    {
        std::lock_guard<std::mutex> guarda(MutexTipos());
        auto it = RegistroTipos().find(t->db);
        if (it != RegistroTipos().end() && it->second == t) RegistroTipos().erase(it);
    }
    delete t;
}

const Destino &DestinoDeColumna(sqlite3_context *ctx, sqlite3_value *tabla, sqlite3_value *columna)
{
    auto *tipos = static_cast<TiposColumnas *>(sqlite3_user_data(ctx));
    char clave[256];
    int n = 0;
    for (sqlite3_value *v : {tabla, columna}) {
        const auto *p = sqlite3_value_text(v);
        const int largo = sqlite3_value_bytes(v);
        for (int k = 0; k < largo && n < static_cast<int>(sizeof clave) - 1; ++k)
            clave[n++] = static_cast<char>(p[k] >= 'A' && p[k] <= 'Z' ? p[k] + 32 : p[k]);
        if (n < static_cast<int>(sizeof clave)) clave[n++] = '\0';
    }
    const QByteArray buscada = QByteArray::fromRawData(clave, n);
    const auto it = tipos->destinos.constFind(buscada);
    if (it != tipos->destinos.cend()) return it.value();
    return tipos->destinos.insert(QByteArray(clave, n), DestinoDe(DeclaradoDe(sqlite3_context_db_handle(ctx), tabla, columna))).value();
}

// SQLSRV_VALOR('table', 'column', value): the value as the server stores it in that column
// (converted, padded, or refused with the server's error).
void FnValor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[2];
    if (sqlite3_value_type(v) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const Destino &d = DestinoDeColumna(ctx, argv[0], argv[1]);
    switch (d.clase) {
    case Destino::Entero: ConvierteEntero(ctx, v, d); return;
    case Destino::Bit: ConvierteBit(ctx, v, d); return;
    case Destino::Flotante: case Destino::Decimal: ConvierteNumero(ctx, v, d); return;
    case Destino::Fecha: ConvierteFecha(ctx, v, d); return;
    case Destino::Caracter: ConvierteCaracter(ctx, v, d); return;
    case Destino::Libre: sqlite3_result_value(ctx, v); return;
    }
}

void Registra(sqlite3 *db, const char *nombre, int argumentos, void (*f)(sqlite3_context *, int, sqlite3_value **),
              bool determinista = true)
{
    const int banderas = SQLITE_UTF8 | (determinista ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, nombre, argumentos, banderas, nullptr, f, nullptr, nullptr, nullptr);
}

} // namespace

void RegistraExtensiones(sqlite3 *db)
{
    sqlite3_create_collation_v2(db, "SQLSRV", SQLITE_UTF8, nullptr, CompararSqlsrv, nullptr);
    Registra(db, "LEN", 1, FnLen);
    Registra(db, "CHARINDEX", 2, FnCharindex);
    Registra(db, "CHARINDEX", 3, FnCharindex);
    Registra(db, "SUBSTRING", 3, FnSubstring);
    Registra(db, "SQLSRV_LEFT", 2, FnLeft);
    Registra(db, "SQLSRV_RIGHT", 2, FnRight);
    Registra(db, "REPLACE", 3, FnReplace);
    Registra(db, "UPPER", 1, FnUpper);
    Registra(db, "LOWER", 1, FnLower);
    Registra(db, "GETDATE", 0, FnGetdate, false);
    Registra(db, "LIKE", 2, FnLike);
    Registra(db, "LIKE", 3, FnLike);
    Registra(db, "SQLSRV_SUMA", 2, FnSuma);
    Registra(db, "SQLSRV_DIVISOR", 1, FnDivisor);
    auto *tipos = new TiposColumnas;
    tipos->db = db;
    {
        std::lock_guard<std::mutex> guarda(MutexTipos());
        RegistroTipos()[db] = tipos;
    }
    sqlite3_create_function_v2(db, "SQLSRV_VALOR", 3, SQLITE_UTF8, tipos, FnValor, nullptr, nullptr, &BorraTipos);
    Registra(db, "SQLSRV_RESTAFECHA", 2, FnRestaFecha);
    Registra(db, "SQLSRV_CONVERT", 2, FnConvert);
    Registra(db, "SQLSRV_CONVERT", 3, FnConvert);
    Registra(db, "SQLSRV_DATEADD", 3, FnDateadd);
    Registra(db, "SQLSRV_DATEDIFF", 3, FnDatediff);
    Registra(db, "SQLSRV_DATEPART", 2, FnDatepart);
    Registra(db, "YEAR", 1, FnParteFecha<0>);
    Registra(db, "MONTH", 1, FnParteFecha<1>);
    Registra(db, "DAY", 1, FnParteFecha<2>);
    Registra(db, "REPLICATE", 2, FnReplicate);
    Registra(db, "SPACE", 1, FnSpace);
}

bool ValorIntacto(const QString &declarado)
{
    return DestinoDe(declarado).clase == Destino::Libre;
}

void OlvidaTipos(sqlite3 *db)
{
    std::lock_guard<std::mutex> guarda(MutexTipos());
    const auto it = RegistroTipos().find(db);
    if (it != RegistroTipos().end()) it->second->destinos.clear();
}

void EjecutaScriptNativo(const QString &archivo, const QString &script)
{
    sqlite3 *db = nullptr;
    const QByteArray ruta = QFileInfo(archivo).absoluteFilePath().toUtf8();
    int rc = sqlite3_open_v2(ruta.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw plataforma::ErrorVB(static_cast<long>(0x80004005),
                                  QStringLiteral("No se puede abrir la base de datos '%1': %2").arg(archivo, msg),
                                  QStringLiteral("sqlite"));
    }
    RegistraExtensiones(db);
    const QByteArray texto = script.toUtf8();
    char *error = nullptr;
    rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, texto.constData(), nullptr, nullptr, &error);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        throw plataforma::ErrorVB(static_cast<long>(0x80004005),
                                  QStringLiteral("Error en el script de '%1': %2").arg(archivo, msg), QStringLiteral("sqlite"));
    }
    sqlite3_close_v2(db);
}

} // namespace sqlite
} // namespace ADODB
