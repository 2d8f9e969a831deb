#pragma once
// Text, number and date behaviour of the original runtime, so that translated code keeps
// its results: 1-based positions, blanks-only trimming, banker's rounding, "." decimals.
// Errors are raised as plataforma::ErrorVB with the runtime's numbers:
// 5 "Invalid procedure call or argument", 6 "Overflow", 13 "Type mismatch", 94 "Invalid use of Null".
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vb {

// Leading number of the text; never fails on text that is not a number (gives 0).
// Blanks, tabs and line breaks anywhere are skipped; "." is the decimal point whatever the
// locale; "1e3" and "1d3" are exponents; "&H1F" is hexadecimal and "&O17" octal (up to four
// digits read as a 16-bit value, up to eight as a 32-bit value, as the runtime does).
// Overflow (6) when the number does not fit a double.
double Val(const QString &texto);

// Strict conversions: the whole text (blanks at the ends aside) must be a number, else 13.
double CDbl(const QString &texto);
double CDbl(const char *texto);
double CDbl(const QVariant &valor);   // Null: 94; true is -1 as in the runtime
// Round half to even; out of range (Integer: 16 bits, Long: 32 bits) raises 6.
int CInt(double valor);
int CInt(const QString &texto);
int CInt(const char *texto);
int CInt(const QVariant &valor);
long CLng(double valor);
long CLng(const QString &texto);
long CLng(const char *texto);
long CLng(const QVariant &valor);

// Only the blank (character 32) is trimmed, as the runtime does; tabs stay.
QString Trim(const QString &texto);
QString LTrim(const QString &texto);
QString RTrim(const QString &texto);

// 1-based; counts past the end are cut to the text. A negative count or a start below 1
// raises 5. Mid with longitud -1 takes the rest of the text.
QString Left(const QString &texto, int longitud);
QString Right(const QString &texto, int longitud);
QString Mid(const QString &texto, int inicio, int longitud = -1);

// 1-based position of buscado in texto, 0 when absent; texto = true compares without
// regard to case. An empty buscado gives the start (0 when the start is past the text).
int InStr(const QString &texto, const QString &buscado, bool comparaTexto = false);
int InStr(int inicio, const QString &texto, const QString &buscado, bool comparaTexto = false);

QString UCase(const QString &texto);
QString LCase(const QString &texto);
// First letter of every word upper-cased and the rest lower-cased; words are separated by
// blanks, tabs, line breaks, form feeds and NUL, as the runtime's proper case does.
QString ProperCase(const QString &texto);

// Fixed date formats, the same in every locale. Tokens: "yyyy", "yy", "mm" (month, or
// minutes right after an hour token), "dd", "hh" (24-hour), "nn" (minutes), "ss"; any other
// character is copied. Used with "dd/mm/yy hh:mm", "dd/mm/yyyy", "hh:mm:ss" and
// "yyyy-mm-dd hh:mm:ss".
QString Format(const QDateTime &momento, const QString &formato);
QString Format(const QDate &fecha, const QString &formato);

// A number as SQL text: "." decimal point, no thousands separator, no exponent for
// ordinary values (exponent only below 1e-10 or from 1e21), no ".0" on whole numbers,
// the shortest text that reads back as the same double. NaN or infinity raise 6.
QString NumeroSQL(double valor);

// The runtime's Str: a leading blank for non-negative numbers, no "0" before the point
// (" .5"), 15 significant digits, exponent as "1E+15".
QString Str(double valor);
// Upper-case hexadecimal; a negative value is shown as its 32-bit pattern ("FFFFFFFF").
QString Hex(qint64 valor);

// Case-insensitive equality.
bool IgualesTexto(const QString &a, const QString &b);

} // namespace vb
