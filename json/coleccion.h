#pragma once
// A collection whose items are numbered from 1, in order of addition.
#include "json/variante.h"
#include <memory>

namespace JSON {

class Coleccion {
public:
    Coleccion() : m_capacidad(0), m_propios(0) {}
    ~Coleccion();
    Coleccion(const Coleccion &) = delete;
    Coleccion &operator=(const Coleccion &) = delete;

    // A collection holding the items of [desde, hasta), moved into room allocated with the
    // collection itself: one allocation for the object, its reference count and its items.
    static std::shared_ptr<Coleccion> CreaConItems(Variante *desde, Variante *hasta);

    void Add(const Variante &item) { Add(Variante(item)); }
    void Add(Variante &&item);
    // Moves the items of [desde, hasta) to the end, with room made for all of them at once.
    void AgregaMoviendo(Variante *desde, Variante *hasta);
    int Count() const { return m_cuantos; }
    // 1-based; out of range raises 9.
    const Variante &Item(int indice) const;

    const Variante *begin() const { return m_items; }
    const Variante *end() const { return m_items + m_cuantos; }

private:
    void Reserva(int cuantos);

    Variante *m_items = nullptr;
    int m_cuantos = 0;
    unsigned m_capacidad : 31;
    unsigned m_propios : 1; // m_items is a block of its own (else the room after the object, or none)
};

} // namespace JSON
