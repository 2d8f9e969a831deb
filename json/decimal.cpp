/*
 * Parses decimal text into a 96-bit mantissa and a scale, and prints it back. DesdeTexto collects
 * the significant digits and reads the exponent. It then either scales the digits up when no
 * fraction remains, or drops and rounds digits from the right until mantissa and scale both fit.
 * ATexto rebuilds the digits from the mantissa and places the point from the scale.
 */
#include "json/decimal.h"
#include "json/errores.h"

#include <QVarLengthArray>
#include <algorithm>

namespace JSON {

namespace {

using u128 = unsigned __int128;
const u128 MantisaMaxima = (u128(1) << 96) - 1;
const int DigitosMaximos = 29; // 2^96 - 1 has 29 digits

bool EsDigito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Significant digits of a number, as values 0..9; numbers of ordinary length stay off the heap.
using Digitos = QVarLengthArray<char, 48>;

// Value of a run of at most 29 digits; false when it exceeds 96 bits.
bool ValorDeDigitos(const Digitos &digitos, int cuantos, u128 &valor)
{
    if (cuantos > DigitosMaximos)
        return false;
    // The first 19 digits always fit in 64 bits.
    const int cortos = std::min(cuantos, 19);
    quint64 corto = 0;
    for (int i = 0; i < cortos; ++i)
        corto = corto * 10 + quint64(digitos[i]);
    valor = corto;
    // Digits past the 19th are added in 128 bits. At most 29 digits stay below 10^29, far under
    // 2^128, so nothing wraps before the final check.
    for (int i = cortos; i < cuantos; ++i)
        valor = valor * 10 + u128(digitos[i]);
    return valor <= MantisaMaxima;
}

} // namespace

Decimal Decimal::DesdeTexto(QStringView texto)
{
    const int n = int(texto.size());
    int i = 0;
    bool negativo = false;
    if (i < n && (texto.at(i) == QLatin1Char('+') || texto.at(i) == QLatin1Char('-')))
        negativo = texto.at(i++) == QLatin1Char('-');

    Digitos digitos; // significant digits, leading zeros dropped
    int decimales = 0;
    int cuantosDigitos = 0;
    bool punto = false;
    for (; i < n; ++i) {
        const QChar c = texto.at(i);
        if (EsDigito(c)) {
            ++cuantosDigitos;
            // Leading zeros count as digits seen but are not stored, so "007.5" keeps [7,5] with
            // one decimal.
            if (!digitos.isEmpty() || c != QLatin1Char('0'))
                digitos.append(char(c.unicode() - '0'));
            if (punto)
                ++decimales;
        } else if (c == QLatin1Char('.') && !punto) {
            punto = true;
        } else {
            break;
        }
    }
    if (cuantosDigitos == 0)
        LanzaError(errTiposNoCoinciden);

    long long exponente = 0;
    if (i < n && (texto.at(i) == QLatin1Char('e') || texto.at(i) == QLatin1Char('E'))) {
        ++i;
        bool expNegativo = false;
        if (i < n && (texto.at(i) == QLatin1Char('+') || texto.at(i) == QLatin1Char('-')))
            expNegativo = texto.at(i++) == QLatin1Char('-');
        int cifras = 0;
        for (; i < n && EsDigito(texto.at(i)); ++i, ++cifras) {
            // The exponent stops growing once it passes 10^9, keeping it far from long long
            // overflow; such an exponent already overflows or rounds to zero below.
            if (exponente < 1000000000LL)
                exponente = exponente * 10 + (texto.at(i).unicode() - '0');
        }
        if (cifras == 0)
            LanzaError(errTiposNoCoinciden);
        if (expNegativo)
            exponente = -exponente;
    }
    // Anything left over, such as "1.2.3" or "1e5x", makes the whole text a mismatch.
    if (i != n)
        LanzaError(errTiposNoCoinciden);

    Decimal d;
    if (digitos.isEmpty())
        return d; // zero, whatever its sign or exponent
    u128 mantisa = 0;
    int escalaFinal = 0;

    // value = digitos x 10^potencia
    const long long potencia = exponente - decimales;
    const int largo = int(digitos.size());
    if (potencia >= 0) {
        // A non-negative power leaves no fraction. More than 29 digits in all cannot fit 96 bits,
        // and this test also bounds the multiplication loop below.
        if (largo + potencia > DigitosMaximos)
            LanzaError(errDesbordamiento);
        u128 valor;
        if (!ValorDeDigitos(digitos, largo, valor))
            LanzaError(errDesbordamiento);
        for (long long k = 0; k < potencia; ++k)
            valor *= 10;
        if (valor > MantisaMaxima)
            LanzaError(errDesbordamiento);
        mantisa = valor;
    } else {
        const long long escala = -potencia;
        // Digits to drop from the right so that the scale and the mantissa fit.
        long long quitar = std::max<long long>({0, escala - EscalaMaxima, largo - DigitosMaximos});
        for (;;) {
            // Dropping more digits than there are decimals would cut into the integer part, so the
            // value is too large.
            if (quitar > escala)
                LanzaError(errDesbordamiento);
            const long long quedan = largo - quitar;
            u128 valor = 0;
            bool cabe = quedan <= 0 || ValorDeDigitos(digitos, int(quedan), valor);
            if (cabe) {
                int redondeo = 0; // first dropped digit
                // Rounds half away from zero on the first dropped digit only, applied to the
                // magnitude. When quedan is negative, every digit is gone and the value is 0.
                if (quitar > 0 && quedan >= 0 && quedan < largo)
                    redondeo = digitos[int(quedan)];
                if (redondeo >= 5)
                    ++valor;
                if (valor <= MantisaMaxima) {
                    mantisa = valor;
                    escalaFinal = int(escala - quitar);
                    break;
                }
            }
            ++quitar;
        }
    }
    // Trailing zeros carry no value: keep one form per number.
    while (escalaFinal > 0 && mantisa % 10 == 0) {
        mantisa /= 10;
        --escalaFinal;
    }
    if (mantisa == 0)
        escalaFinal = 0;
    return Decimal(quint64(mantisa), quint32(mantisa >> 64), escalaFinal, negativo && mantisa != 0);
}

QString Decimal::ATexto() const
{
    QString cifras;
    u128 v = Mantisa();
    do {
        cifras.prepend(QChar(char16_t('0' + int(v % 10))));
        v /= 10;
    } while (v != 0);
    const int escala = Escala();
    if (escala > 0) {
        // Pads so that a digit precedes the point: mantissa 5 with scale 2 becomes "005" and then
        // "0.05".
        while (cifras.size() <= escala)
            cifras.prepend(QLatin1Char('0'));
        cifras.insert(cifras.size() - escala, QLatin1Char('.'));
        while (cifras.endsWith(QLatin1Char('0')))
            cifras.chop(1);
        if (cifras.endsWith(QLatin1Char('.')))
            cifras.chop(1);
    }
    if (Negativo() && !EsCero())
        cifras.prepend(QLatin1Char('-'));
    return cifras;
}

} // namespace JSON
