#include "json/decimal.h"
#include "json/errores.h"

#include <algorithm>

namespace JSON {

namespace {

using u128 = unsigned __int128;
const u128 MantisaMaxima = (u128(1) << 96) - 1;
const int DigitosMaximos = 29; // 2^96 - 1 has 29 digits

bool EsDigito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Value of a run of at most 29 digits; false when it exceeds 96 bits.
bool ValorDeDigitos(const QString &digitos, int cuantos, u128 &valor)
{
    if (cuantos > DigitosMaximos)
        return false;
    valor = 0;
    for (int i = 0; i < cuantos; ++i)
        valor = valor * 10 + u128(digitos.at(i).unicode() - '0');
    return valor <= MantisaMaxima;
}

} // namespace

Decimal Decimal::DesdeTexto(const QString &texto)
{
    const int n = texto.size();
    int i = 0;
    bool negativo = false;
    if (i < n && (texto.at(i) == QLatin1Char('+') || texto.at(i) == QLatin1Char('-')))
        negativo = texto.at(i++) == QLatin1Char('-');

    QString digitos; // significant digits, leading zeros dropped
    int decimales = 0;
    int cuantosDigitos = 0;
    bool punto = false;
    for (; i < n; ++i) {
        const QChar c = texto.at(i);
        if (EsDigito(c)) {
            ++cuantosDigitos;
            if (!digitos.isEmpty() || c != QLatin1Char('0'))
                digitos.append(c);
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
            if (exponente < 1000000000LL)
                exponente = exponente * 10 + (texto.at(i).unicode() - '0');
        }
        if (cifras == 0)
            LanzaError(errTiposNoCoinciden);
        if (expNegativo)
            exponente = -exponente;
    }
    if (i != n)
        LanzaError(errTiposNoCoinciden);

    Decimal d;
    if (digitos.isEmpty())
        return d; // zero, whatever its sign or exponent

    // value = digitos x 10^potencia
    const long long potencia = exponente - decimales;
    const int largo = digitos.size();
    if (potencia >= 0) {
        if (largo + potencia > DigitosMaximos)
            LanzaError(errDesbordamiento);
        u128 valor;
        if (!ValorDeDigitos(digitos, largo, valor))
            LanzaError(errDesbordamiento);
        for (long long k = 0; k < potencia; ++k)
            valor *= 10;
        if (valor > MantisaMaxima)
            LanzaError(errDesbordamiento);
        d.m_mantisa = valor;
    } else {
        const long long escala = -potencia;
        // Digits to drop from the right so that the scale and the mantissa fit.
        long long quitar = std::max<long long>({0, escala - EscalaMaxima, largo - DigitosMaximos});
        for (;;) {
            if (quitar > escala)
                LanzaError(errDesbordamiento);
            const long long quedan = largo - quitar;
            u128 valor = 0;
            bool cabe = quedan <= 0 || ValorDeDigitos(digitos, int(quedan), valor);
            if (cabe) {
                int redondeo = 0; // first dropped digit
                if (quitar > 0 && quedan >= 0 && quedan < largo)
                    redondeo = digitos.at(int(quedan)).unicode() - '0';
                if (redondeo >= 5)
                    ++valor;
                if (valor <= MantisaMaxima) {
                    d.m_mantisa = valor;
                    d.m_escala = int(escala - quitar);
                    break;
                }
            }
            ++quitar;
        }
    }
    // Trailing zeros carry no value: keep one form per number.
    while (d.m_escala > 0 && d.m_mantisa % 10 == 0) {
        d.m_mantisa /= 10;
        --d.m_escala;
    }
    d.m_negativo = negativo && d.m_mantisa != 0;
    if (d.m_mantisa == 0)
        d.m_escala = 0;
    return d;
}

QString Decimal::ATexto() const
{
    QString cifras;
    u128 v = m_mantisa;
    do {
        cifras.prepend(QChar(char16_t('0' + int(v % 10))));
        v /= 10;
    } while (v != 0);
    if (m_escala > 0) {
        while (cifras.size() <= m_escala)
            cifras.prepend(QLatin1Char('0'));
        cifras.insert(cifras.size() - m_escala, QLatin1Char('.'));
        while (cifras.endsWith(QLatin1Char('0')))
            cifras.chop(1);
        if (cifras.endsWith(QLatin1Char('.')))
            cifras.chop(1);
    }
    if (m_negativo && m_mantisa != 0)
        cifras.prepend(QLatin1Char('-'));
    return cifras;
}

} // namespace JSON
