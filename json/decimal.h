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
        Decimal d;
        d.m_bajo = mantisa;
        d.m_escala = quint8(mantisa ? escala : 0);
        d.m_negativo = negativo && mantisa != 0;
        return d;
    }

    // Shortest text with "." as separator and no exponent: "1.5", "-0.001", "42".
    QString ATexto() const;

    bool EsCero() const { return m_bajo == 0 && m_alto == 0; }
    bool Negativo() const { return m_negativo; }
    int Escala() const { return m_escala; }

    bool operator==(const Decimal &otro) const
    {
        return m_bajo == otro.m_bajo && m_alto == otro.m_alto && m_escala == otro.m_escala
            && m_negativo == otro.m_negativo;
    }
    bool operator!=(const Decimal &otro) const { return !(*this == otro); }

private:
    unsigned __int128 Mantisa() const { return (unsigned __int128)m_alto << 64 | m_bajo; }

    // The mantissa's 96 bits in two words, so that a value takes 16 bytes.
    quint64 m_bajo = 0;
    quint32 m_alto = 0;
    quint8 m_escala = 0;
    bool m_negativo = false;
};

} // namespace JSON
