// Text functions as the server computes them: LEN, CHARINDEX, SUBSTRING, LIKE, REPLICATE, ...
#include "ado/sqlite/motor/nativo.h"
#include "ado/sqlite/motor/sqlitenativo.h"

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

namespace {
// A number with decimals that reaches a text function with no type of its own (the translation
// converts a decimal, money or float whose type it knows): its text is not known here.
bool SinDecimalesDesconocidos(sqlite3_context *ctx, sqlite3_value *v, const char *funcion)
{
    if (sqlite3_value_type(v) != SQLITE_FLOAT) return true;
    DevuelveError(ctx, QStringLiteral("%1 de un número con decimales de tipo desconocido: conviértalo antes con CAST a varchar")
                           .arg(QLatin1String(funcion)));
    return false;
}
} // namespace

void FnLen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    if (!SinDecimalesDesconocidos(ctx, argv[0], "LEN")) return;
    const auto *p = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    if (EsAscii(p, n)) { sqlite3_result_int(ctx, SinBlancosFinales(reinterpret_cast<const char *>(p), n)); return; }
    sqlite3_result_int(ctx, SinFinales(Texto(argv[0])).size());
}

void FnCharindex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    if (!SinDecimalesDesconocidos(ctx, argv[0], "CHARINDEX") || !SinDecimalesDesconocidos(ctx, argv[1], "CHARINDEX")) return;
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
    if (!SinDecimalesDesconocidos(ctx, argv[0], "SUBSTRING")) return;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        // a number the translation could not type (it refuses those it can, 8116): the server takes no number
        DevuelveError(ctx, QStringLiteral("SUBSTRING de un número de tipo desconocido: conviértalo antes con CAST a varchar"));
        return;
    }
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
    if (!SinDecimalesDesconocidos(ctx, argv[0], "LEFT")) return;
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) { DevuelveError(ctx, QStringLiteral("Invalid length parameter passed to the left function.")); return; }
    DevuelveTexto(ctx, Texto(argv[0]).left(static_cast<int>(std::min<qint64>(n, INT32_MAX))));
}

void FnRight(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    if (!SinDecimalesDesconocidos(ctx, argv[0], "RIGHT")) return;
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) { DevuelveError(ctx, QStringLiteral("Invalid length parameter passed to the right function.")); return; }
    DevuelveTexto(ctx, Texto(argv[0]).right(static_cast<int>(std::min<qint64>(n, INT32_MAX))));
}

// REPLACE under the collation: the searched text is found with no regard to case.
void FnReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    for (int k = 0; k < 3; ++k)
        if (!SinDecimalesDesconocidos(ctx, argv[k], "REPLACE")) return;
    const auto *p = sqlite3_value_text(argv[1]);
    const int n = sqlite3_value_bytes(argv[1]);
    if (n == 0) { sqlite3_result_value(ctx, argv[0]); return; }
    QString s = Texto(argv[0]);
    s.replace(QString::fromUtf8(reinterpret_cast<const char *>(p), n), Texto(argv[2]), Qt::CaseInsensitive);
    if (!CorteDeTexto(ctx, s, argc > 3 ? sqlite3_value_int(argv[3]) : 0, "REPLACE")) return;
    DevuelveTexto(ctx, s);
}

void FnUpper(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    if (!SinDecimalesDesconocidos(ctx, argv[0], "UPPER")) return;
    DevuelveTexto(ctx, Texto(argv[0]).toUpper());
}

void FnLower(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    if (!SinDecimalesDesconocidos(ctx, argv[0], "LOWER")) return;
    DevuelveTexto(ctx, Texto(argv[0]).toLower());
}

// SQL Server's LIKE: no regard to case; %, _, [set], [^set] and an optional escape character.
// Nunca: an escape character that ends the pattern, which makes it invalid (LIKE is false).
struct ElementoPatron {
    enum Tipo { Cualquiera, Uno, Literal, Conjunto, Nunca } tipo;
    QChar c;
    QString conjunto;   // Conjunto: pairs "from-to" as two characters each
    bool niega = false;
};

std::vector<ElementoPatron> CompilaPatron(const QString &p, QChar escape)
{
    std::vector<ElementoPatron> r;
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (!escape.isNull() && c == escape) {
            if (i + 1 == p.size()) return {ElementoPatron{ElementoPatron::Nunca, {}, {}, false}};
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
    for (int k = 0; k + 1 < conjunto.size() && !dentro; k += 2) {
        const char16_t desde = conjunto[k].unicode(), hasta = conjunto[k + 1].unicode();
        if (x < 128 && desde < 128 && hasta < 128) {
            dentro = x >= desde && x <= hasta;
            continue;
        }
        // Beyond ASCII a range follows the collation: á lies between a and b, ñ between n and o.
        const QString c(QChar(static_cast<char16_t>(x)));
        if (desde == hasta) dentro = Colador().compare(c, QString(QChar(desde))) == 0;
        else dentro = Colador().compare(QString(QChar(desde)), c) <= 0 && Colador().compare(c, QString(QChar(hasta))) <= 0;
    }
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
    bool ascii = false;      // pattern plain ASCII: ASCII texts are matched byte by byte
    bool literal = false;    // ASCII literals only, maybe closed by one %: "code%" or "code"
    bool abierto = false;    // the literals are followed by %
    QByteArray letras;       // those literals, folded
    // Its elements, compiled when first needed (a literal pattern needs them only for a text
    // that is not ASCII).
    const std::vector<ElementoPatron> &Elementos() const
    {
        if (!conElementos) {
            elementos = CompilaPatron(QString::fromUtf8(texto), escape);
            conElementos = true;
        }
        return elementos;
    }

private:
    mutable std::vector<ElementoPatron> elementos;
    mutable bool conElementos = false;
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
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    patron->texto = QByteArray(p, n);
    patron->escape = escape;
    patron->ascii = EsAscii(reinterpret_cast<const unsigned char *>(p), n);
    if (!patron->ascii) return patron;
    // Read as CompilaPatron reads it: literals (an escaped character is one), and at most the
    // one % (or run of them) that ends the pattern; an escape that ends it is no literal.
    patron->literal = true;
    patron->letras.reserve(n);
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (!escape.isNull() && escape.unicode() == static_cast<unsigned char>(c)) {
            if (i + 1 == n) {
                patron->literal = false;
                break;
            }
            patron->letras += static_cast<char>(MinusculaAscii(static_cast<unsigned char>(p[++i])));
            continue;
        }
        if (c == '%') {
            int k = i;
            while (k < n && p[k] == '%') ++k;
            patron->abierto = k == n;
            patron->literal = patron->abierto;
            break;
        }
        const char *cierre = c == '[' && i + 1 < n ? static_cast<const char *>(std::memchr(p + i + 1, ']', size_t(n - i - 1))) : nullptr;
        if (c == '_' || (cierre && cierre > p + i + 1)) {
            patron->literal = false;
            break;
        }
        patron->letras += static_cast<char>(MinusculaAscii(static_cast<unsigned char>(c)));
    }
    if (!patron->literal) {
        patron->letras.clear();
        patron->abierto = false;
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
        return Coincide(patron.Elementos(), t, n, MinusculaAscii);
    }
    const QString s = QString::fromUtf8(reinterpret_cast<const char *>(t), n).toCaseFolded();
    return Coincide(patron.Elementos(), s.utf16(), s.size(), [](char16_t c) { return c; });
}

// Blanks that close the text are optional, as the server treats them for char and varchar; those
// of the pattern count, and a Unicode text's (nchar, nvarchar) count too.
bool CoincideValor(const PatronCompilado &patron, sqlite3_value *v, bool unicode)
{
    const auto *t = sqlite3_value_text(v);
    int n = sqlite3_value_bytes(v);
    if (CoincideTexto(patron, t, n)) return true;
    if (unicode) return false;
    while (n > 0 && t[n - 1] == ' ')
        if (CoincideTexto(patron, t, --n)) return true;
    return false;
}

void FnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    QChar escape;
    bool unicode = false;
    if (argc > 2) {
        QString e = Texto(argv[2]);
        // The translation ends the escape in U+FFFE when the texts compared are Unicode.
        if (e.endsWith(QChar(0xFFFE))) { unicode = true; e.chop(1); }
        if (e.size() > 1 || (e.isEmpty() && !unicode)) {
            DevuelveError(ctx, QStringLiteral("The invalid escape character \"") + e + QStringLiteral("\" was specified in a LIKE predicate."));
            return;
        }
        if (!e.isEmpty()) escape = e[0];
    }
    // SQLite keeps the compiled pattern on its argument while that stays the same.
    const auto *guardado = static_cast<const PatronCompilado *>(sqlite3_get_auxdata(ctx, 0));
    if (guardado && MismoPatron(*guardado, argv[0], escape)) {
        sqlite3_result_int(ctx, CoincideValor(*guardado, argv[1], unicode) ? 1 : 0);
        return;
    }
    std::unique_ptr<PatronCompilado> nuevo = CompilaPatronDe(argv[0], escape);
    sqlite3_result_int(ctx, CoincideValor(*nuevo, argv[1], unicode) ? 1 : 0);
    sqlite3_set_auxdata(ctx, 0, nuevo.release(), &BorraPatron);
}

void FnReplicate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) { sqlite3_result_null(ctx); return; }
    if (!SinDecimalesDesconocidos(ctx, argv[0], "REPLICATE")) return;
    const QString s = Texto(argv[0]);
    // Not past 8000 bytes unless of a varchar(max) (third argument, from the translation: see CorteDeTexto).
    const int tope = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    const qint64 largo = static_cast<qint64>(s.size()) * n;
    if (largo > 100000000) { DevuelveError(ctx, QStringLiteral("REPLICATE de más de 100000000 caracteres")); return; }
    QString r = s.repeated(static_cast<int>(std::min<qint64>(n, tope < 0 ? n : 8000 + 1)));
    if (!CorteDeTexto(ctx, r, tope, "REPLICATE")) return;
    DevuelveTexto(ctx, r);
}

void FnSpace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0) { sqlite3_result_null(ctx); return; }
    DevuelveTexto(ctx, QString(static_cast<int>(std::min<qint64>(n, 8000)), QLatin1Char(' ')));
}

// A value as the text the server converts it to implicitly. A number with decimals (decimal,
// float or money: its type and scale are not known here) and a datetime (written with month
// names) are refused naming the function.
bool TextoImplicito(sqlite3_context *ctx, sqlite3_value *v, const char *funcion, QString &t)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: t = QString::number(sqlite3_value_int64(v)); return true;
    case SQLITE_FLOAT:   // a decimal keeps its scale (1.0), a float its own form: not known here
        DevuelveError(ctx, QStringLiteral("%1 de un número con decimales no soportado: conviértalo antes con CAST o STR").arg(QLatin1String(funcion)));
        return false;
    default: break;
    }
    QDateTime f;
    if (FechaGuardada(v, f)) {
        DevuelveError(ctx, QStringLiteral("%1 de una fecha no soportado: conviértala antes con CONVERT y un estilo").arg(QLatin1String(funcion)));
        return false;
    }
    t = Texto(v);
    return true;
}

namespace {
void Concatena(sqlite3_context *ctx, int argc, sqlite3_value **argv, int tope)
{
    QString r;
    for (int k = 0; k < argc; ++k) {
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) continue;
        QString t;
        if (!TextoImplicito(ctx, argv[k], "CONCAT", t)) return;
        r += t;
    }
    if (!CorteDeTexto(ctx, r, tope, "CONCAT")) return;
    DevuelveTexto(ctx, r);
}
} // namespace

// CONCAT: every argument as text, NULL as ''.
void FnConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv) { Concatena(ctx, argc, argv, 0); }

// SQLSRV_CONCAT(cut, ...): CONCAT cut as the types of its arguments tell (see CorteDeTexto).
void FnConcatConTope(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 1) { sqlite3_result_null(ctx); return; }
    Concatena(ctx, argc - 1, argv + 1, sqlite3_value_int(argv[0]));
}

void FnReverse(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    QString t;
    if (!TextoImplicito(ctx, argv[0], "REVERSE", t)) return;
    std::reverse(t.begin(), t.end());
    DevuelveTexto(ctx, t);
}

// STUFF(text, start, length, insert): NULL for a start outside the text or a negative length.
void FnStuff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    for (int k = 0; k < 3; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    QString t;
    if (!TextoImplicito(ctx, argv[0], "STUFF", t)) return;
    const qint64 inicio = sqlite3_value_int64(argv[1]);
    const qint64 largo = sqlite3_value_int64(argv[2]);
    if (inicio < 1 || inicio > t.size() || largo < 0) { sqlite3_result_null(ctx); return; }
    QString nuevo;
    if (sqlite3_value_type(argv[3]) != SQLITE_NULL && !TextoImplicito(ctx, argv[3], "STUFF", nuevo)) return;
    t.replace(static_cast<int>(inicio - 1), static_cast<int>(std::min<qint64>(largo, t.size() - inicio + 1)), nuevo);
    DevuelveTexto(ctx, t);
}

// The characters 0x80-0x9F of code page 1252, the code page of the database collation.
const char16_t kCp1252[32] = {0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021, 0x2C6, 0x2030, 0x160,
                              0x2039, 0x152, 0x8D, 0x17D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                              0x2013, 0x2014, 0x2DC, 0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178};

// ASCII: the code page 1252 byte of the first character ('?' for one outside it); NULL for ''.
void FnAscii(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    QString t;
    if (!TextoImplicito(ctx, argv[0], "ASCII", t)) return;
    if (t.isEmpty()) { sqlite3_result_null(ctx); return; }
    const char16_t c = t[0].unicode();
    int r = '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) r = c;
    for (int k = 0; k < 32; ++k)
        if (kCp1252[k] == c) r = 0x80 + k;
    sqlite3_result_int(ctx, r);
}

// The first argument as an int (a fraction cut off); false when the answer is given already.
bool EnteroArgumento(sqlite3_context *ctx, int argc, sqlite3_value **argv, qint64 &n)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return false; }
    double d;
    bool entero;
    if (!ANumero(argv[0], d, n, entero)) {
        DevuelveError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.").arg(Texto(argv[0])));
        return false;
    }
    if (!entero) n = static_cast<qint64>(std::trunc(d));
    return true;
}

// CHAR: the code page 1252 character of 0-255; NULL outside.
void FnChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    qint64 n;
    if (!EnteroArgumento(ctx, argc, argv, n)) return;
    if (n < 0 || n > 255) { sqlite3_result_null(ctx); return; }
    const char16_t c = n >= 0x80 && n < 0xA0 ? kCp1252[n - 0x80] : static_cast<char16_t>(n);
    DevuelveTexto(ctx, QString(QChar(c)));
}

// UNICODE: the UTF-16 unit of the first character; NULL for ''.
void FnUnicode(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    QString t;
    if (!TextoImplicito(ctx, argv[0], "UNICODE", t)) return;
    if (t.isEmpty()) { sqlite3_result_null(ctx); return; }
    sqlite3_result_int(ctx, t[0].unicode());
}

// NCHAR: the character of 0-65535 (a collation without supplementary characters); NULL outside.
void FnNchar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    qint64 n;
    if (!EnteroArgumento(ctx, argc, argv, n)) return;
    if (n < 0 || n > 0xFFFF) { sqlite3_result_null(ctx); return; }
    DevuelveTexto(ctx, QString(QChar(static_cast<char16_t>(n))));
}

// QUOTENAME(text[, quote]): the text between the delimiters, its closing one doubled; NULL for
// a text over 128 characters or an unknown delimiter.
void FnQuotename(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    QString t;
    if (!TextoImplicito(ctx, argv[0], "QUOTENAME", t)) return;
    const QString q = argc > 1 ? Texto(argv[1]) : QStringLiteral("[");
    if (t.size() > 128 || q.size() != 1) { sqlite3_result_null(ctx); return; }
    static const QString dados = QStringLiteral("[]\"'()<>{}`");
    static const QString abren = QStringLiteral("[[\"'((<<{{`");
    static const QString cierran = QStringLiteral("]]\"'))>>}}`");
    const int k = dados.indexOf(q[0]);
    if (k < 0) { sqlite3_result_null(ctx); return; }
    const QChar a = abren[k];
    const QChar c = cierran[k];
    t.replace(c, QString(c) + c);
    DevuelveTexto(ctx, a + t + c);
}

// PATINDEX('%pattern%', text): where the first match starts, 0 without one. A pattern that does
// not open with % matches from the first character only.
void FnPatindex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    QString texto;
    if (!TextoImplicito(ctx, argv[1], "PATINDEX", texto)) return;
    const std::vector<ElementoPatron> p = CompilaPatron(Texto(argv[0]), QChar());
    const QString s = texto.toCaseFolded();
    if (p.empty()) { sqlite3_result_int(ctx, 0); return; }
    const bool abierto = p.front().tipo == ElementoPatron::Cualquiera;
    const std::vector<ElementoPatron> resto(p.begin() + (abierto ? 1 : 0), p.end());
    auto coincide = [&](int desde) {
        // the blanks closing the text are optional, as in LIKE
        int n = s.size();
        if (Coincide(resto, s.utf16() + desde, n - desde, [](char16_t c) { return c; })) return true;
        while (n > desde && s[n - 1] == QLatin1Char(' '))
            if (Coincide(resto, s.utf16() + desde, --n - desde, [](char16_t c) { return c; })) return true;
        return false;
    };
    const int ultimo = abierto ? s.size() : 0;
    for (int i = 0; i <= ultimo; ++i)
        if (coincide(i)) { sqlite3_result_int(ctx, i + 1 > s.size() ? 0 : i + 1); return; }
    sqlite3_result_int(ctx, 0);
}

// SQLSRV_DATALENGTH('column', column): the bytes the server keeps for the column's value, by
// its declared type (varchar one a character, nvarchar two). A name whose columns differ in type,
// or of a type not known here, is refused.
void FnDatalength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const TiposColumnas::Familias &f = FamiliasDeNombre(ctx, argv[0]);
    const QString tipo = f.base;
    int r = 0;
    if (tipo == QLatin1String("VARCHAR") || tipo == QLatin1String("CHAR") || tipo == QLatin1String("TEXT")) r = Texto(argv[1]).size();
    else if (tipo == QLatin1String("NVARCHAR") || tipo == QLatin1String("NCHAR") || tipo == QLatin1String("NTEXT")) r = 2 * Texto(argv[1]).size();
    else if (tipo == QLatin1String("INT") || tipo == QLatin1String("INTEGER") || tipo == QLatin1String("REAL") || tipo == QLatin1String("SMALLMONEY")
             || tipo == QLatin1String("SMALLDATETIME")) r = 4;
    else if (tipo == QLatin1String("BIGINT") || tipo == QLatin1String("FLOAT") || tipo == QLatin1String("MONEY") || tipo == QLatin1String("DATETIME")) r = 8;
    else if (tipo == QLatin1String("SMALLINT")) r = 2;
    else if (tipo == QLatin1String("TINYINT") || tipo == QLatin1String("BIT")) r = 1;
    else if (tipo == QLatin1String("DATE")) r = 3;
    else if ((tipo == QLatin1String("DECIMAL") || tipo == QLatin1String("NUMERIC")) && f.tipos == 1) {
        const int p = LargoConversion(f.declarado, 18);
        r = p <= 9 ? 5 : p <= 19 ? 9 : p <= 28 ? 13 : 17;
    } else {
        DevuelveError(ctx, QStringLiteral("DATALENGTH de la columna %1, de tipo no conocido o distinto según la tabla").arg(Texto(argv[0])));
        return;
    }
    sqlite3_result_int(ctx, r);
}

// SQLSRV_PREFIJO(pattern, 0 | 1): the bounds of the index range of column LIKE pattern. For a
// pattern of ASCII letters and digits not ending in N, then %, the prefix and the prefix followed
// by U+FFFF (as the translation writes them for a written pattern); for any other, '' and an empty
// blob, which hold every text of a text column.
void FnPrefijo(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const unsigned char *p = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    const bool hasta = sqlite3_value_int(argv[1]) != 0;
    if (!p || !PatronConPrefijo(reinterpret_cast<const char *>(p), n)) {
        if (hasta) sqlite3_result_zeroblob(ctx, 0);
        else sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    if (!hasta) {
        sqlite3_result_text(ctx, reinterpret_cast<const char *>(p), n - 1, SQLITE_TRANSIENT);
        return;
    }
    // The prefix and U+FFFF, built on the stack when short (the engine copies it).
    char corto[256];
    QByteArray largo;
    char *b = corto;
    if (n + 2 > static_cast<int>(sizeof corto)) {
        largo.resize(n + 2);
        b = largo.data();
    }
    std::memcpy(b, p, static_cast<size_t>(n - 1));
    std::memcpy(b + n - 1, "\xEF\xBF\xBF", 3);
    sqlite3_result_text(ctx, b, n + 2, SQLITE_TRANSIENT);
}

} // namespace nativo

bool PatronConPrefijo(const char *p, int n)
{
    // A combining tilde after the N would make it Ñ, which sorts after every N.
    bool prefijo = n >= 2 && p[n - 1] == '%' && p[n - 2] != 'n' && p[n - 2] != 'N';
    for (int k = 0; k + 1 < n && prefijo; ++k)
        prefijo = (p[k] >= '0' && p[k] <= '9') || (p[k] >= 'A' && p[k] <= 'Z') || (p[k] >= 'a' && p[k] <= 'z');
    return prefijo;
}

} // namespace sqlite
} // namespace ADODB
