// The operators + and / as the server applies them to numbers, texts and dates.
#include "ado/sqlite/motor/nativo.h"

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

// a + b or a - b of two numbers as the server computes them: a text that is no number is 245,
// int with int an int (8115 past its range), anything else a float.
void Aritmetica(sqlite3_context *ctx, sqlite3_value **argv, bool resta)
{
    double da, db;
    qint64 na = 0, nb = 0;
    bool ea, eb;
    const bool buenoA = ANumero(argv[0], da, na, ea);
    if (!buenoA || !ANumero(argv[1], db, nb, eb)) {
        const QString malo = !buenoA ? Texto(argv[0]) : Texto(argv[1]);
        // The text takes the other side's type: a number with decimals is 8114, an int 245.
        if (sqlite3_value_type(argv[buenoA ? 0 : 1]) == SQLITE_FLOAT) {
            DevuelveError(ctx, QStringLiteral("Error converting data type varchar to numeric."));
            return;
        }
        DevuelveError(ctx, QStringLiteral("Conversion failed when converting the varchar value '") + malo
                               + QStringLiteral("' to data type int."));
        return;
    }
    if (ea && eb) {
        qint64 r;
        const bool enteros = na >= INT32_MIN && na <= INT32_MAX && nb >= INT32_MIN && nb <= INT32_MAX;
        if (!(resta ? __builtin_sub_overflow(na, nb, &r) : __builtin_add_overflow(na, nb, &r))) {
            if (enteros && (r > INT32_MAX || r < INT32_MIN)) {   // int with int is an int
                DevuelveError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type int."));
                return;
            }
            sqlite3_result_int64(ctx, r);
            return;
        }
    }
    sqlite3_result_double(ctx, resta ? da - db : da + db);
}

// SQLSRV_ENTERO(value, 'type'): whole-number arithmetic of that type, stopped past its range.
void FnEntero(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t != SQLITE_INTEGER && t != SQLITE_FLOAT) { sqlite3_result_value(ctx, argv[0]); return; }
    const QString tipo = Texto(argv[1]);
    double minimo = -9223372036854775808.0, maximo = 9223372036854775807.0;
    if (tipo == QLatin1String("int") || tipo == QLatin1String("?")) { minimo = INT32_MIN; maximo = INT32_MAX; }
    else if (tipo == QLatin1String("smallint")) { minimo = -32768; maximo = 32767; }
    else if (tipo == QLatin1String("tinyint")) { minimo = 0; maximo = 255; }
    // A product past 64 bits is a float in the engine: a bigint overflow.
    const bool fuera = t == SQLITE_INTEGER
        ? (static_cast<double>(sqlite3_value_int64(argv[0])) < minimo || static_cast<double>(sqlite3_value_int64(argv[0])) > maximo)
        : (tipo == QLatin1String("bigint") || !(sqlite3_value_double(argv[0]) >= minimo && sqlite3_value_double(argv[0]) <= maximo));
    if (fuera && tipo == QLatin1String("?")) {   // an int overflows, a bigint does not: the type is not known
        DevuelveError(ctx, QStringLiteral("aritmética de números enteros de tipo desconocido fuera del rango de int: conviértalos antes "
                                          "con CAST a int o a bigint"));
        return;
    }
    if (fuera) {
        DevuelveError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(tipo));
        return;
    }
    sqlite3_result_value(ctx, argv[0]);
}

bool CorteDeTexto(sqlite3_context *ctx, QString &t, int tope, const char *que)
{
    if (t.size() <= kLargoSinCorte || tope < 0) return true;
    if (tope == 0) {
        DevuelveError(ctx, QStringLiteral("%1 de textos de tipo desconocido con más de %2 caracteres: conviértalos antes con CAST a "
                                          "varchar(max) o a varchar(n)").arg(QLatin1String(que)).arg(kLargoSinCorte));
        return false;
    }
    if (t.size() > tope) t.truncate(tope);
    return true;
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
        if (b.size() > kLargoSinCorte) {   // may be past what the server keeps of a text that is no varchar(max)
            QString t = QString::fromUtf8(b);
            if (!CorteDeTexto(ctx, t, argc > 2 ? sqlite3_value_int(argv[2]) : 0, "concatenación")) return;
            DevuelveTexto(ctx, t);
            return;
        }
        sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    Aritmetica(ctx, argv, false);
}

namespace {

// |v| as the decimal it stands for, m * 10^-e: a whole number as it is, a real by its 15
// significant digits (all a double holds of a decimal).
void ComoDecimal(double d, qint64 n, bool entero, __int128 &m, int &e)
{
    if (entero) {
        m = n < 0 ? -static_cast<__int128>(n) : n;
        e = 0;
        return;
    }
    char b[40];
    std::snprintf(b, sizeof b, "%.14e", std::fabs(d));   // d.dddddddddddddde[+-]xx
    m = 0;
    int i = 0;
    for (; b[i] && b[i] != 'e'; ++i)
        if (b[i] >= '0' && b[i] <= '9') m = m * 10 + (b[i] - '0');
    e = 14 - std::atoi(b + i + 1);
    while (m != 0 && m % 10 == 0) { m /= 10; --e; }
}

} // namespace

// SQLSRV_COCIENTE(a, b, s): a / b of decimals as the server gives it, the quotient cut (not
// rounded) to s places, worked out digit by digit from the operands' decimal forms.
void FnCociente(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (AlgunNulo(argc, argv)) { sqlite3_result_null(ctx); return; }
    double da, db;
    qint64 na = 0, nb = 0;
    bool ea, eb;
    const bool buenoA = ANumero(argv[0], da, na, ea);
    if (!buenoA || !ANumero(argv[1], db, nb, eb)) {
        DevuelveError(ctx, QStringLiteral("Error converting data type varchar to numeric."));
        return;
    }
    if (db == 0) { DevuelveError(ctx, QStringLiteral("Divide by zero error encountered.")); return; }
    const int s = sqlite3_value_int(argv[2]);
    __int128 ma, mb;
    int xa, xb;
    ComoDecimal(da, na, ea, ma, xa);
    ComoDecimal(db, nb, eb, mb, xb);
    const bool negativo = (da < 0) != (db < 0) && da != 0;
    // a / b * 10^s = ma * 10^k / mb: the whole part of ma / mb, then k more digits.
    const int k = xb - xa + s;
    QByteArray cifras;
    if (k < 0) {
        __int128 d = mb;   // mb * 10^-k, or a part of it already past ma
        int c = 0;
        for (; c < -k && d <= ma; ++c) d *= 10;
        cifras = QByteArray::number(c == -k ? static_cast<qint64>(ma / d) : 0);
    } else if (k > 400) {
        sqlite3_result_double(ctx, da / db);
        return;
    } else {
        __int128 q = ma / mb, r = ma % mb;
        QByteArray entero;
        do { entero.prepend(static_cast<char>('0' + static_cast<int>(q % 10))); q /= 10; } while (q != 0);
        cifras = entero;
        for (int c = 0; c < k; ++c) {
            r *= 10;
            cifras.append(static_cast<char>('0' + static_cast<int>(r / mb)));
            r %= mb;
        }
    }
    cifras.append('e').append(QByteArray::number(-s));
    const double v = std::strtod(cifras.constData(), nullptr);
    sqlite3_result_double(ctx, negativo ? -v : v);
}

// SQLSRV_ESCALA(x, s): a decimal worked out in doubles, kept to the s places of its exact value.
void FnEscala(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_FLOAT) { sqlite3_result_value(ctx, argv[0]); return; }
    const double v = sqlite3_value_double(argv[0]);
    if (!std::isfinite(v) || std::fabs(v) >= 1e17) { sqlite3_result_double(ctx, v); return; }
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", std::clamp(sqlite3_value_int(argv[1]), 0, 38), v);
    sqlite3_result_double(ctx, std::strtod(b, nullptr));
}

} // namespace nativo
} // namespace sqlite
} // namespace ADODB
