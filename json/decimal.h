#pragma once
// A 96-bit scaled decimal: value = (-1)^signo x mantisa / 10^escala, mantisa < 2^96, escala 0..28.
// The reader's numbers are of this type; conversion from and to text never depends on the locale.
#include <QString>
#include <QStringView>

namespace JSON {

class Decimal {
public:
    static constexpr int EscalaMaxima = 28;

    Decimal() = default;

    // Text of the form [+|-]digits[.digits][(e|E)[+|-]digits] with at least one digit before the
    // exponent. Other text raises 13 (type mismatch); a value beyond 96 bits raises 6 (overflow);
    // digits beyond the 28th decimal are rounded half away from zero.
    static Decimal DesdeTexto(const QString &texto) { return DesdeTexto(QStringView(texto)); }
    static Decimal DesdeTexto(QStringView texto);

    // The value (-1)^negativo x mantisa / 10^escala, escala 0..EscalaMaxima, in the one form
    // DesdeTexto gives (no trailing zeros after the point, no negative zero).
    static Decimal DesdeEntero(quint64 mantisa, int escala, bool negativo)
    {
        while (escala > 0 && mantisa % 10 == 0) {
            mantisa /= 10;
            --escala;
        }
        return Decimal(mantisa, 0, mantisa ? escala : 0, negativo && mantisa != 0);
    }

    // Shortest text with "." as separator and no exponent: "1.5", "-0.001", "42".
    QString ATexto() const;

    bool EsCero() const { return m_bajo == 0 && Alto() == 0; }
    bool Negativo() const { return (m_resto >> 40) & 1; }
    int Escala() const { return int((m_resto >> 32) & 0xff); }

    // Bits above the sign are not the number's (a value of the tree keeps its kind there).
    bool operator==(const Decimal &otro) const
    {
        return m_bajo == otro.m_bajo && ((m_resto ^ otro.m_resto) & MascaraResto) == 0;
    }
    bool operator!=(const Decimal &otro) const { return !(*this == otro); }

private:
    Decimal(quint64 bajo, quint32 alto, int escala, bool negativo)
        : m_bajo(bajo), m_resto(quint64(alto) | quint64(escala) << 32 | quint64(negativo) << 40)
    {
    }
    quint32 Alto() const { return quint32(m_resto); }
    unsigned __int128 Mantisa() const { return (unsigned __int128)Alto() << 64 | m_bajo; }

    // Two whole words, each written at once: the mantissa's low 64 bits, then its high 32 bits,
    // the scale (bits 32..39) and the sign (bit 40).
    static constexpr quint64 MascaraResto = (quint64(1) << 41) - 1;
    quint64 m_bajo = 0;
    quint64 m_resto = 0;
};

} // namespace JSON
