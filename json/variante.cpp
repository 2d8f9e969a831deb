#include "json/variante.h"
#include "json/errores.h"

namespace JSON {

Variante Variante::Null()
{
    Variante v;
    v.m_tipo = Nulo;
    return v;
}

Variante Variante::Nothing()
{
    Variante v;
    v.m_tipo = Objeto;
    return v;
}

Variante::Variante(bool valor) : m_tipo(Booleano), m_booleano(valor) {}

Variante::Variante(const QString &texto) : m_tipo(Cadena), m_texto(texto) {}

Variante::Variante(const Decimal &numero) : m_tipo(Numero), m_numero(numero) {}

Variante::Variante(std::shared_ptr<Diccionario> diccionario) : m_tipo(Objeto), m_diccionario(std::move(diccionario)) {}

Variante::Variante(std::shared_ptr<Coleccion> coleccion) : m_tipo(Objeto), m_coleccion(std::move(coleccion)) {}

QString Variante::TypeName() const
{
    switch (m_tipo) {
    case Vacio: return QStringLiteral("Empty");
    case Nulo: return QStringLiteral("Null");
    case Booleano: return QStringLiteral("Boolean");
    case Cadena: return QStringLiteral("String");
    case Numero: return QStringLiteral("Decimal");
    case Objeto: break;
    }
    if (m_diccionario)
        return QStringLiteral("Dictionary");
    if (m_coleccion)
        return QStringLiteral("Collection");
    return QStringLiteral("Nothing");
}

QString Variante::ATexto() const
{
    switch (m_tipo) {
    case Vacio: return QString();
    case Nulo: LanzaError(errUsoNoValidoDeNull);
    case Booleano: return m_booleano ? QStringLiteral("True") : QStringLiteral("False");
    case Cadena: return m_texto;
    case Numero: return m_numero.ATexto();
    case Objeto: break;
    }
    LanzaError(errTiposNoCoinciden);
}

} // namespace JSON
