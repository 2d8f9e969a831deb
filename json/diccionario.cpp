/*
 * Stores key/item pairs in insertion order in a manually managed array. The array starts in the
 * same allocation as the Diccionario (CreaConMiembros) or in a block of its own once Reserva grows
 * it. Lookups scan the array while it holds at most HastaSinIndice members and use the m_indices
 * hash beyond that. Add and IndexaDesde keep the hash in step with the array.
 */
#include "json/diccionario.h"
#include "json/bloques.h"
#include "json/errores.h"

#include <algorithm>
#include <climits>
#include <new>

namespace JSON {

std::shared_ptr<Diccionario> Diccionario::CreaConMiembros(QString *claves, Variante *items, int n)
{
    if (n == 0)
        return std::allocate_shared<Diccionario>(AsignadorDeBloques<Diccionario>());
    void *cola = nullptr;
    // Set just before allocate_shared, so the ConCola allocator makes room for n members after the
    // object and reports their address in cola.
    tPedidoDeCola = {size_t(n), &cola};
    auto d = std::allocate_shared<Diccionario>(ConCola<Diccionario, Miembro>());
    d->m_miembros = static_cast<Miembro *>(cola);
    d->m_capacidad = n;
    for (int i = 0; i < n; ++i) {
        new (d->m_miembros + i) Miembro{std::move(claves[i]), std::move(items[i])};
        // Counting each member as it is built keeps the destructor to members that exist.
        ++d->m_cuantos;
    }
    // Builds the whole hash at once when n already exceeds the scan size.
    d->IndexaDesde(0);
    return d;
}

Diccionario::~Diccionario()
{
    for (int i = 0; i < m_cuantos; ++i)
        m_miembros[i].~Miembro();
    if (m_propios)
        ::operator delete(m_miembros, sizeof(Miembro) * size_t(m_capacidad));
    else if (m_capacidad)
        DejaCuenta(m_miembros, m_capacidad);
}

void Diccionario::Reserva(int cuantos)
{
    if (cuantos <= m_capacidad)
        return;
    auto *nuevos = static_cast<Miembro *>(::operator new(sizeof(Miembro) * size_t(cuantos)));
    for (int i = 0; i < m_cuantos; ++i) {
        new (nuevos + i) Miembro{std::move(m_miembros[i].clave), std::move(m_miembros[i].item)};
        m_miembros[i].~Miembro();
    }
    if (m_propios)
        ::operator delete(m_miembros, sizeof(Miembro) * size_t(m_capacidad));
    else if (m_capacidad)
        DejaCuenta(m_miembros, m_capacidad);
    m_miembros = nuevos;
    m_capacidad = cuantos;
    m_propios = true;
}

int Diccionario::Indice(const QString &clave) const
{
    if (m_cuantos <= HastaSinIndice) {
        for (int i = 0; i < m_cuantos; ++i)
            if (m_miembros[i].clave == clave)
                return i;
        return -1;
    }
    // Beyond the scan size the hash holds every member's position; -1 means absent on both paths.
    return m_indices.value(clave, -1);
}

void Diccionario::Add(const QString &clave, Variante &&item)
{
    // The duplicate check comes first, so a repeated key raises errClaveDuplicada and leaves the
    // dictionary unchanged.
    if (Indice(clave) >= 0)
        LanzaError(errClaveDuplicada);
    if (m_cuantos == m_capacidad)
        Reserva(m_capacidad < 8 ? 8 : int(std::min<qint64>(qint64(m_capacidad) * 2, INT_MAX)));
    new (m_miembros + m_cuantos) Miembro{clave, std::move(item)};
    ++m_cuantos;
    IndexaDesde(m_cuantos - 1);
}

// Keeps the index by key of the entries from primero on, building it whole when the dictionary
// has just passed the size searched in order.
void Diccionario::IndexaDesde(int primero)
{
    if (m_cuantos <= HastaSinIndice)
        return;
    // When the count has just passed the scan size, the earlier members were never hashed. So
    // indexing restarts at 0 and reserves room for twice the members.
    if (primero <= HastaSinIndice) {
        primero = 0;
        m_indices.reserve(2 * m_cuantos);
    }
    for (int i = primero; i < m_cuantos; ++i)
        m_indices.insert(m_miembros[i].clave, i);
}

Variante &Diccionario::Item(const QString &clave)
{
    const int i = Indice(clave);
    if (i < 0) {
        // A missing key is added with an Empty item and that new entry is returned.
        // cJSONScript::Ejecuta relies on this, so reading a parameter changes the dictionary.
        Add(clave, Variante());
        return m_miembros[m_cuantos - 1].item;
    }
    return m_miembros[i].item;
}

const Variante *Diccionario::Busca(const QString &clave) const
{
    const int i = Indice(clave);
    // Unlike Item, a miss returns nullptr and adds nothing.
    return i < 0 ? nullptr : &m_miembros[i].item;
}

const QString &Diccionario::ClaveEn(int indice) const
{
    // Positions here are 0-based, unlike Coleccion::Item.
    if (indice < 0 || indice >= m_cuantos)
        LanzaError(errSubindice);
    return m_miembros[indice].clave;
}

const Variante &Diccionario::ItemEn(int indice) const
{
    if (indice < 0 || indice >= m_cuantos)
        LanzaError(errSubindice);
    return m_miembros[indice].item;
}

QStringList Diccionario::Keys() const
{
    QStringList claves;
    claves.reserve(m_cuantos);
    for (int i = 0; i < m_cuantos; ++i)
        claves.append(m_miembros[i].clave);
    return claves;
}

} // namespace JSON
