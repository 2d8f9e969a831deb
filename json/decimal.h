#pragma once
// A 96-bit scaled decimal: value = (-1)^signo x mantisa / 10^escala, mantisa < 2^96, escala 0..28.
// The reader's numbers are of this type; conversion from and to text never depends on the locale.
#include <QString>

namespace JSON {

class Decimal {
public:
    static constexpr int EscalaMaxima = 28;

    Decimal() = default;

    // Text of the form [+|-]digits[.digits][(e|E)[+|-]digits] with at least one digit before the
    // exponent. Other text raises 13 (type mismatch); a value beyond 96 bits raises 6 (overflow);
    // digits beyond the 28th decimal are rounded half away from zero.
    static Decimal DesdeTexto(const QString &texto);

    // Shortest text with "." as separator and no exponent: "1.5", "-0.001", "42".
    QString ATexto() const;

    bool EsCero() const { return m_mantisa == 0; }
    bool Negativo() const { return m_negativo; }
    int Escala() const { return m_escala; }

    bool operator==(const Decimal &otro) const
    {
        return m_mantisa == otro.m_mantisa && m_escala == otro.m_escala && m_negativo == otro.m_negativo;
    }
    bool operator!=(const Decimal &otro) const { return !(*this == otro); }

private:
    unsigned __int128 m_mantisa = 0;
    int m_escala = 0;
    bool m_negativo = false;
};

} // namespace JSON
