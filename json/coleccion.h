#pragma once
// A collection whose items are numbered from 1, in order of addition.
#include "json/variante.h"
#include <QVector>

namespace JSON {

class Coleccion {
public:
    void Add(const Variante &item) { m_items.append(item); }
    void Add(Variante &&item) { m_items.append(std::move(item)); }
    // Moves the items of [desde, hasta) to the end, with room made for all of them at once.
    void AgregaMoviendo(Variante *desde, Variante *hasta);
    int Count() const { return m_items.size(); }
    // 1-based; out of range raises 9.
    const Variante &Item(int indice) const;

    QVector<Variante>::const_iterator begin() const { return m_items.cbegin(); }
    QVector<Variante>::const_iterator end() const { return m_items.cend(); }

private:
    QVector<Variante> m_items;
};

} // namespace JSON
