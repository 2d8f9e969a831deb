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
    IndexaDesde(m_claves.size() - 1);
}

void Diccionario::TomaMiembros(QString *claves, Variante *items, int n)
{
    const int antes = m_claves.size();
    m_claves.reserve(antes + n);
    m_items.reserve(antes + n);
    for (int i = 0; i < n; ++i) {
        m_claves.append(std::move(claves[i]));
        m_items.append(std::move(items[i]));
    }
    IndexaDesde(antes);
}

// Keeps the index by key of the entries from primero on, building it whole when the dictionary
// has just passed the size searched in order.
void Diccionario::IndexaDesde(int primero)
{
    const int cuantos = m_claves.size();
    if (cuantos <= HastaSinIndice)
        return;
    if (primero <= HastaSinIndice) {
        primero = 0;
        m_indices.reserve(2 * cuantos);
    }
    for (int i = primero; i < cuantos; ++i)
        m_indices.insert(m_claves.at(i), i);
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
