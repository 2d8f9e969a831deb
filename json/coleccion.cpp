#include "json/coleccion.h"
#include "json/errores.h"

namespace JSON {

void Coleccion::AgregaMoviendo(Variante *desde, Variante *hasta)
{
    m_items.reserve(m_items.size() + (hasta - desde));
    for (; desde != hasta; ++desde)
        m_items.append(std::move(*desde));
}

const Variante &Coleccion::Item(int indice) const
{
    if (indice < 1 || indice > m_items.size())
        LanzaError(errSubindice);
    return m_items.at(indice - 1);
}

} // namespace JSON
