/*
 * Implements the runtime's text, number and date helpers on Qt strings. Val and CDbl share two
 * scanners: LeeRadical reads an "&"-prefixed hexadecimal or octal literal, and LeeDecimal copies a
 * decimal with optional exponent into a std::string for std::from_chars. Val drops blanks first
 * and keeps whatever leading number it finds, while CDbl demands that the scanners consume the
 * whole trimmed text. CInt and CLng go through EnRango, which rounds half to even and raises
 * overflow outside the range. Errors are thrown as ErrorVB through three small helpers, so every
 * function reports the same numbers and texts.
 */
#include "platform/vb.h"
#include "platform/errorvb.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

using plataforma::ErrorVB;

namespace vb {

namespace {

// Raised for a negative length or a start below 1; this helper and the next two never return, so
// callers need no value after them.
[[noreturn]] void ErrorArgumento()
{
    throw ErrorVB(5, QStringLiteral("Invalid procedure call or argument"));
}

[[noreturn]] void ErrorDesborde()
{
    throw ErrorVB(6, QStringLiteral("Overflow"));
}

[[noreturn]] void ErrorTipo()
{
    throw ErrorVB(13, QStringLiteral("Type mismatch"));
}

// Only space, tab, line feed and carriage return are blanks for Val; a form feed or hard blank
// stays in the text and ends the number there.
bool EsBlancoVal(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Hexadecimal digit value in either case, -1 for anything else; LeeRadical also stops at a digit
// at or above its base, so "8" ends an octal number.
int ValorDigito(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return 10 + (u - 'a');
    if (u >= 'A' && u <= 'F')
        return 10 + (u - 'A');
    return -1;
}

// "&H..", "&O.." or "&.." at pos; consumidos tells how many characters were used.
// Returns false when the text does not start with "&".
bool LeeRadical(const QString &t, int pos, double &valor, int &consumidos)
{
    if (pos >= t.size() || t[pos] != QLatin1Char('&'))
        return false;
    int i = pos + 1;
    // Without "H" or "O" the digits after "&" are octal: "&17" gives 15.
    int base = 8;
    if (i < t.size() && (t[i] == QLatin1Char('H') || t[i] == QLatin1Char('h'))) {
        base = 16;
        ++i;
    } else if (i < t.size() && (t[i] == QLatin1Char('O') || t[i] == QLatin1Char('o'))) {
        ++i;
    }
    quint64 acumulado = 0;
    int digitos = 0;
    for (; i < t.size(); ++i) {
        const int d = ValorDigito(t[i]);
        if (d < 0 || d >= base)
            break;
        // The 32-bit limit is checked after every digit, so the 64-bit accumulator never holds
        // more than 0xFFFFFFFF times 16 plus 15 and cannot wrap.
        acumulado = acumulado * quint64(base) + quint64(d);
        ++digitos;
        if (acumulado > 0xFFFFFFFFull)
            ErrorDesborde();
    }
    // consumidos counts the "&", the optional letter and the digits: "&H1FZ" consumes 4, which
    // lets CDbl see the trailing "Z".
    consumidos = i - pos;
    // "&H" with no digit gives 0 but still reports its two characters as consumed. Above 0xFFFF
    // the digits are taken as a 32-bit signed pattern: &HFFFFFFFF gives -1, &H10000 gives 65536.
    if (digitos == 0)
        valor = 0;
    else if (acumulado <= 0xFFFF) // an Integer pattern: &HFFFF is -1
        valor = double(qint16(quint16(acumulado)));
    else
        valor = double(qint32(quint32(acumulado)));
    return true;
}

// Decimal number at the start of t (no blanks inside); returns the characters used.
int LeeDecimal(const QString &t, double &valor)
{
    // std::from_chars takes no leading "+", so a plus sign is consumed but not copied into the
    // buffer.
    std::string numero;
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        if (t[i] == QLatin1Char('-'))
            numero += '-';
        ++i;
    }
    int digitos = 0;
    // Only ASCII digits are taken; isDigit alone would admit digits of other scripts that
    // from_chars cannot read.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        numero += char(t[i].unicode());
        ++i;
        ++digitos;
    }
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        numero += '.';
        ++i;
        while (i < t.size() && t[i].unicode() < 128 && t[i].isDigit()) {
            numero += char(t[i].unicode());
            ++i;
            ++digitos;
        }
    }
    // A sign or point with no digit reads as nothing: "." and "-." give 0 characters used and the
    // value 0.
    if (digitos == 0) {
        valor = 0;
        return 0;
    }
    if (i < t.size()) {
        const QChar e = t[i].toLower();
        // Both "e" and "d" start an exponent, and the copy always writes "e" because from_chars
        // knows no "d": "1d3" reads as 1000.
        if (e == QLatin1Char('e') || e == QLatin1Char('d')) {
            int j = i + 1;
            std::string exponente = "e";
            if (j < t.size() && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-'))) {
                exponente += char(t[j].unicode());
                ++j;
            }
            const int inicioExp = j;
            while (j < t.size() && t[j].unicode() < 128 && t[j].isDigit()) {
                exponente += char(t[j].unicode());
                ++j;
            }
            // An exponent letter without digits is not consumed: "12e" returns 2 with the value
            // 12, so Val gives 12 while CDbl refuses the text.
            if (j > inicioExp) {
                numero += exponente;
                i = j;
            }
        }
    }
    double resultado = 0;
    const auto r = std::from_chars(numero.data(), numero.data() + numero.size(), resultado);
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as 0; only a number too large is an overflow.
        if (numero.find("e-") != std::string::npos)
            resultado = 0;
        else
            ErrorDesborde();
    }
    valor = resultado;
    return i;
}

// Half to even from the floor and the remainder: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3,
// remainder 0.5, -3 odd) gives -2.
double RedondeoPar(double valor)
{
    const double piso = std::floor(valor);
    const double resto = valor - piso;
    if (resto > 0.5)
        return piso + 1;
    if (resto < 0.5)
        return piso;
    return std::fmod(piso, 2.0) == 0 ? piso : piso + 1;
}

// NaN is an overflow; the range is checked after rounding, so 32767.4 passes as 32767 while
// 32767.5 rounds to 32768 and fails.
double EnRango(double valor, double minimo, double maximo)
{
    if (std::isnan(valor))
        ErrorDesborde();
    const double r = RedondeoPar(valor);
    if (r < minimo || r > maximo)
        ErrorDesborde();
    return r;
}

// Word separators are NUL, tab, line feed, vertical tab, form feed, carriage return and space; any
// other character, punctuation included, continues a word.
bool EsSeparadorPalabra(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0 || u == 9 || u == 10 || u == 11 || u == 12 || u == 13 || u == 32;
}

// Zero-padded to two digits; a value of 100 or more keeps all its digits.
QString Dos(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString TextoDeVariant(const QVariant &valor)
{
    return valor.toString();
}

} // namespace

// Blanks are removed anywhere, not only at the ends, so "1 2 3" reads 123; whatever the scanners
// leave is ignored, so "12abc" gives 12 and "abc" gives 0.
double Val(const QString &texto)
{
    QString t;
    t.reserve(texto.size());
    for (const QChar c : texto) {
        if (!EsBlancoVal(c))
            t.append(c);
    }
    double valor = 0;
    int consumidos = 0;
    // A radical literal decides the result alone; the decimal scanner is not tried after it.
    if (LeeRadical(t, 0, valor, consumidos))
        return valor;
    LeeDecimal(t, valor);
    return valor == 0 ? 0.0 : valor; // no negative zero
}

double CDbl(const QString &texto)
{
    // trimmed() strips every Unicode space at the ends, more than the blanks that Trim removes.
    const QString t = texto.trimmed();
    if (t.isEmpty())
        ErrorTipo();
    double valor = 0;
    int consumidos = 0;
    if (LeeRadical(t, 0, valor, consumidos)) {
        // The literal must take the whole text and end in a digit: "&H" alone and "&H1G" are type
        // mismatches.
        if (consumidos != t.size() || ValorDigito(t.back()) < 0)
            ErrorTipo();
        return valor;
    }
    // The decimal scanner must use every character: "1.5x", "12e" and "." all fail, the last
    // because it uses none.
    if (LeeDecimal(t, valor) != t.size())
        ErrorTipo();
    return valor;
}

double CDbl(const char *texto)
{
    return CDbl(QString::fromUtf8(texto));
}

double CDbl(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        throw ErrorVB(94, QStringLiteral("Invalid use of Null"));
    switch (valor.typeId()) {
    case QMetaType::Bool:
        // true becomes -1, as the runtime's Boolean.
        return valor.toBool() ? -1.0 : 0.0;
    case QMetaType::QString:
        return CDbl(valor.toString());
    case QMetaType::QByteArray:
        return CDbl(QString::fromUtf8(valor.toByteArray()));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return valor.toDouble();
    default:
        break;
    }
    // Other types use QVariant's own conversion; when it cannot convert, the variant's text is
    // parsed strictly instead.
    bool ok = false;
    const double d = valor.toDouble(&ok);
    if (!ok)
        return CDbl(TextoDeVariant(valor));
    return d;
}

// A text that is no number fails with 13 in CDbl before the 16-bit range check can give 6.
int CInt(double valor) { return int(EnRango(valor, -32768.0, 32767.0)); }
int CInt(const QString &texto) { return CInt(CDbl(texto)); }
int CInt(const char *texto) { return CInt(CDbl(texto)); }
int CInt(const QVariant &valor) { return CInt(CDbl(valor)); }

long CLng(double valor) { return long(EnRango(valor, -2147483648.0, 2147483647.0)); }
long CLng(const QString &texto) { return CLng(CDbl(texto)); }
long CLng(const char *texto) { return CLng(CDbl(texto)); }
long CLng(const QVariant &valor) { return CLng(CDbl(valor)); }

QString LTrim(const QString &texto)
{
    int i = 0;
    while (i < texto.size() && texto[i] == QLatin1Char(' '))
        ++i;
    return texto.mid(i);
}

QString RTrim(const QString &texto)
{
    int n = int(texto.size());
    while (n > 0 && texto[n - 1] == QLatin1Char(' '))
        --n;
    return texto.left(n);
}

QString Trim(const QString &texto)
{
    return LTrim(RTrim(texto));
}

QString Left(const QString &texto, int longitud)
{
    if (longitud < 0)
        ErrorArgumento();
    return texto.left(longitud);
}

QString Right(const QString &texto, int longitud)
{
    if (longitud < 0)
        ErrorArgumento();
    return texto.right(longitud);
}

// A start past the end gives an empty text rather than an error; -1 is the only negative length
// accepted: ("abc", 2) gives "bc".
QString Mid(const QString &texto, int inicio, int longitud)
{
    if (inicio < 1 || longitud < -1)
        ErrorArgumento();
    if (inicio > texto.size())
        return QString();
    return longitud == -1 ? texto.mid(inicio - 1) : texto.mid(inicio - 1, longitud);
}

int InStr(const QString &texto, const QString &buscado, bool comparaTexto)
{
    return InStr(1, texto, buscado, comparaTexto);
}

// An empty texto gives 0 even when buscado is empty, and so does a start past the text, both
// before an empty buscado can return the start.
int InStr(int inicio, const QString &texto, const QString &buscado, bool comparaTexto)
{
    if (inicio < 1)
        ErrorArgumento();
    if (texto.isEmpty() || inicio > texto.size())
        return 0;
    if (buscado.isEmpty())
        return inicio;
    // indexOf gives -1 when absent, which becomes the runtime's 0; a match at index 2 is returned
    // as 3.
    const int pos = int(texto.indexOf(buscado, inicio - 1, comparaTexto ? Qt::CaseInsensitive : Qt::CaseSensitive));
    return pos + 1;
}

QString UCase(const QString &texto) { return texto.toUpper(); }
QString LCase(const QString &texto) { return texto.toLower(); }

// Lower-cases everything, then upper-cases each character after a separator: "hELLO wORLD" gives
// "Hello World", and "o'neil" gives "O'neil" because the quote does not start a word.
QString ProperCase(const QString &texto)
{
    QString resultado = texto.toLower();
    bool inicioPalabra = true;
    for (qsizetype i = 0; i < resultado.size(); ++i) {
        const QChar c = resultado[i];
        if (EsSeparadorPalabra(c)) {
            inicioPalabra = true;
            continue;
        }
        if (inicioPalabra)
            resultado[i] = c.toUpper();
        inicioPalabra = false;
    }
    return resultado;
}

// Tokens are tried at each position in a fixed order, longest year first, ignoring case. Literal
// characters leave trasHora as it is, so in "hh:mm" the "mm" is minutes, while a date or seconds
// token clears it and "dd/mm" gives the month.
QString Format(const QDateTime &momento, const QString &formato)
{
    const QDate d = momento.date();
    const QTime h = momento.time();
    QString salida;
    bool trasHora = false;
    int i = 0;
    auto sigue = [&](const char *token) {
        const QString tk = QLatin1String(token);
        return formato.mid(i, tk.size()).compare(tk, Qt::CaseInsensitive) == 0;
    };
    while (i < formato.size()) {
        if (sigue("yyyy")) {
            salida += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            i += 4;
            trasHora = false;
        } else if (sigue("yy")) {
            // The year modulo 100, padded: a year ending in 05 gives "05".
            salida += Dos(d.year() % 100);
            i += 2;
            trasHora = false;
        } else if (sigue("mm")) {
            salida += trasHora ? Dos(h.minute()) : Dos(d.month());
            i += 2;
            trasHora = false;
        } else if (sigue("dd")) {
            salida += Dos(d.day());
            i += 2;
            trasHora = false;
        } else if (sigue("hh")) {
            salida += Dos(h.hour());
            i += 2;
            trasHora = true;
        } else if (sigue("nn")) {
            salida += Dos(h.minute());
            i += 2;
            trasHora = false;
        } else if (sigue("ss")) {
            salida += Dos(h.second());
            i += 2;
            trasHora = false;
        } else {
            salida += formato[i];
            ++i;
        }
    }
    return salida;
}

QString Format(const QDate &fecha, const QString &formato)
{
    // A date alone is formatted at midnight, so hour, minute and second tokens give "00".
    return Format(QDateTime(fecha, QTime(0, 0)), formato);
}

QString NumeroSQL(double valor)
{
    if (!std::isfinite(valor))
        ErrorDesborde();
    // Zero, negative zero included, is "0" before any formatting.
    if (valor == 0)
        return QStringLiteral("0");
    const double absoluto = std::fabs(valor);
    char buffer[400];
    // to_chars with a format and no precision gives the shortest text that reads back as the same
    // double; fixed notation from 1e-10 up to below 1e21, scientific outside, with the exponent
    // letter upper-cased afterwards.
    const auto formato = (absoluto >= 1e-10 && absoluto < 1e21) ? std::chars_format::fixed : std::chars_format::scientific;
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, valor, formato);
    QString texto = QString::fromLatin1(buffer, int(r.ptr - buffer));
    return texto.replace(QLatin1Char('e'), QLatin1Char('E'));
}

// 15 significant digits, then reshaped: the "0" before the point is dropped, "-0" becomes "0", and
// non-negative values get a blank in front: 0.5 gives " .5" and -0.5 gives "-.5".
QString Str(double valor)
{
    if (std::isnan(valor))
        return QStringLiteral("NaN");
    QString texto = QString::number(valor, 'g', 15);
    texto.replace(QLatin1Char('e'), QLatin1Char('E'));
    if (texto.startsWith(QLatin1String("0.")))
        texto.remove(0, 1);
    else if (texto.startsWith(QLatin1String("-0.")))
        texto.remove(1, 1);
    if (texto == QLatin1String("-0"))
        texto = QStringLiteral("0");
    return texto.startsWith(QLatin1Char('-')) ? texto : QLatin1Char(' ') + texto;
}

// A negative within the 32-bit range shows its 32-bit pattern (-1 gives "FFFFFFFF"); a more
// negative value shows its full 64-bit pattern.
QString Hex(qint64 valor)
{
    if (valor < 0 && valor >= std::numeric_limits<qint32>::min())
        return QString::number(quint32(qint32(valor)), 16).toUpper();
    return QString::number(quint64(valor), 16).toUpper();
}

bool IgualesTexto(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace vb
