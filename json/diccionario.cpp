#include "json/diccionario.h"
#include "json/errores.h"

namespace JSON {

int Diccionario::Indice(const QString &clave) const
{
    if (m_claves.size() <= HastaSinIndice)
        return int(m_claves.indexOf(clave));
    return m_indices.value(clave, -1);
}

void Diccionario::Add(const QString &clave, Variante &&item)
{
    if (Indice(clave) >= 0)
        LanzaError(errClaveDuplicada);
    if (m_claves.isEmpty()) {
        // Most objects have a few members: room for them at once instead of growing step by step.
        m_claves.reserve(8);
        m_items.reserve(8);
    }
    m_claves.append(clave);
    m_items.append(std::move(item));
    const int cuantos = m_claves.size();
    if (cuantos == HastaSinIndice + 1) {
        m_indices.reserve(2 * cuantos);
        for (int i = 0; i < cuantos; ++i)
            m_indices.insert(m_claves.at(i), i);
    } else if (cuantos > HastaSinIndice) {
        m_indices.insert(clave, cuantos - 1);
    }
}

Variante &Diccionario::Item(const QString &clave)
{
    const int i = Indice(clave);
    if (i < 0) {
        Add(clave, Variante());
        return m_items.last();
    }
    return m_items[i];
}

const Variante *Diccionario::Busca(const QString &clave) const
{
    const int i = Indice(clave);
    return i < 0 ? nullptr : &m_items.at(i);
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
