#include "json/variante.h"
#include "json/errores.h"

namespace JSON {

Variante Variante::Null()
{
    Variante v;
    v.m_valor = NuloTag();
    return v;
}

Variante Variante::Nothing()
{
    Variante v;
    v.m_valor = std::shared_ptr<Diccionario>();
    return v;
}

Variante::Variante(bool valor) : m_valor(valor) {}

Variante::Variante(const QString &texto) : m_valor(texto) {}

Variante::Variante(QString &&texto) : m_valor(std::move(texto)) {}

Variante::Variante(const Decimal &numero) : m_valor(numero) {}

Variante::Variante(std::shared_ptr<Diccionario> diccionario) : m_valor(std::move(diccionario)) {}

Variante::Variante(std::shared_ptr<Coleccion> coleccion)
{
    // A reference to no collection is Nothing, like one to no dictionary.
    if (coleccion)
        m_valor = std::move(coleccion);
    else
        m_valor = std::shared_ptr<Diccionario>();
}

bool Variante::EsNothing() const
{
    const auto *d = std::get_if<std::shared_ptr<Diccionario>>(&m_valor);
    return d && !*d;
}

bool Variante::ComoBooleano() const
{
    const bool *b = std::get_if<bool>(&m_valor);
    return b && *b;
}

const QString &Variante::ComoCadena() const
{
    static const QString vacia;
    const QString *t = std::get_if<QString>(&m_valor);
    return t ? *t : vacia;
}

const Decimal &Variante::ComoDecimal() const
{
    static const Decimal cero;
    const Decimal *n = std::get_if<Decimal>(&m_valor);
    return n ? *n : cero;
}

std::shared_ptr<Diccionario> Variante::ComoDiccionario() const
{
    const auto *d = std::get_if<std::shared_ptr<Diccionario>>(&m_valor);
    return d ? *d : nullptr;
}

std::shared_ptr<Coleccion> Variante::ComoColeccion() const
{
    const auto *c = std::get_if<std::shared_ptr<Coleccion>>(&m_valor);
    return c ? *c : nullptr;
}

QString Variante::TypeName() const
{
    switch (tipo()) {
    case Vacio: return QStringLiteral("Empty");
    case Nulo: return QStringLiteral("Null");
    case Booleano: return QStringLiteral("Boolean");
    case Cadena: return QStringLiteral("String");
    case Numero: return QStringLiteral("Decimal");
    case Objeto: break;
    }
    if (EsNothing())
        return QStringLiteral("Nothing");
    return std::holds_alternative<std::shared_ptr<Coleccion>>(m_valor) ? QStringLiteral("Collection")
                                                                        : QStringLiteral("Dictionary");
}

QString Variante::ATexto() const
{
    switch (tipo()) {
    case Vacio: return QString();
    case Nulo: LanzaError(errUsoNoValidoDeNull);
    case Booleano: return ComoBooleano() ? QStringLiteral("True") : QStringLiteral("False");
    case Cadena: return ComoCadena();
    case Numero: return ComoDecimal().ATexto();
    case Objeto: break;
    }
    LanzaError(errTiposNoCoinciden);
}

} // namespace JSON
