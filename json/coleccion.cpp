/*
 * Stores Variante items in a manually managed array. The array lives either in the same allocation
 * as the Coleccion (from CreaConItems) or in a block of its own after the first growth. m_propios
 * records which, and the destructor and Reserva release the array accordingly.
 */
#include "json/coleccion.h"
#include "json/bloques.h"
#include "json/errores.h"

#include <algorithm>
#include <climits>
#include <new>

namespace JSON {

std::shared_ptr<Coleccion> Coleccion::CreaConItems(Variante *desde, Variante *hasta)
{
    const int n = int(hasta - desde);
    if (n == 0)
        return std::allocate_shared<Coleccion>(AsignadorDeBloques<Coleccion>());
    void *cola = nullptr;
    // Set just before allocate_shared, so the ConCola allocator knows how many trailing items to
    // make room for and where to report their address.
    tPedidoDeCola = {size_t(n), &cola};
    auto c = std::allocate_shared<Coleccion>(ConCola<Coleccion, Variante>());
    c->m_items = static_cast<Variante *>(cola);
    c->m_capacidad = n;
    for (; desde != hasta; ++desde)
        new (c->m_items + c->m_cuantos++) Variante(std::move(*desde));
    return c;
}

Coleccion::~Coleccion()
{
    for (int i = 0; i < m_cuantos; ++i)
        m_items[i].~Variante();
    if (m_propios)
        ::operator delete(m_items, sizeof(Variante) * size_t(m_capacidad));
    else if (m_capacidad)
        DejaCuenta(m_items, m_capacidad);
}

void Coleccion::Reserva(int cuantos)
{
    if (cuantos <= m_capacidad)
        return;
    // Items are moved into the new block and destroyed in the old one before it is released; from
    // here on the array is a block of its own.
    auto *nuevos = static_cast<Variante *>(::operator new(sizeof(Variante) * size_t(cuantos)));
    for (int i = 0; i < m_cuantos; ++i) {
        new (nuevos + i) Variante(std::move(m_items[i]));
        m_items[i].~Variante();
    }
    if (m_propios)
        ::operator delete(m_items, sizeof(Variante) * size_t(m_capacidad));
    else if (m_capacidad)
        DejaCuenta(m_items, m_capacidad);
    m_items = nuevos;
    m_capacidad = cuantos;
    m_propios = true;
}

void Coleccion::Add(Variante &&item)
{
    if (m_cuantos == m_capacidad)
        Reserva(m_capacidad < 4 ? 4 : int(std::min<qint64>(qint64(m_capacidad) * 2, INT_MAX)));
    new (m_items + m_cuantos) Variante(std::move(item));
    ++m_cuantos;
}

void Coleccion::AgregaMoviendo(Variante *desde, Variante *hasta)
{
    Reserva(m_cuantos + int(hasta - desde));
    for (; desde != hasta; ++desde)
        new (m_items + m_cuantos++) Variante(std::move(*desde));
}

const Variante &Coleccion::Item(int indice) const
{
    if (indice < 1 || indice > m_cuantos)
        LanzaError(errSubindice);
    return m_items[indice - 1];
}

} // namespace JSON
