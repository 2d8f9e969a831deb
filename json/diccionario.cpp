#include "json/diccionario.h"
#include "json/errores.h"

namespace JSON {

void Diccionario::Add(const QString &clave, const Variante &item)
{
    if (m_indices.contains(clave))
        LanzaError(errClaveDuplicada);
    m_indices.insert(clave, m_claves.size());
    m_claves.append(clave);
    m_items.append(item);
}

Variante &Diccionario::Item(const QString &clave)
{
    auto it = m_indices.constFind(clave);
    if (it == m_indices.constEnd()) {
        Add(clave, Variante());
        return m_items.last();
    }
    return m_items[it.value()];
}

const Variante *Diccionario::Busca(const QString &clave) const
{
    auto it = m_indices.constFind(clave);
    return it == m_indices.constEnd() ? nullptr : &m_items.at(it.value());
}

const QString &Diccionario::ClaveEn(int indice) const
{
    if (indice < 0 || indice >= m_claves.size())
        LanzaError(errSubindice);
    return m_claves.at(indice);
}

const Variante &Diccionario::ItemEn(int indice) const
{
    if (indice < 0 || indice >= m_items.size())
        LanzaError(errSubindice);
    return m_items.at(indice);
}

} // namespace JSON
