#include "json/coleccion.h"
#include "json/errores.h"

namespace JSON {

const Variante &Coleccion::Item(int indice) const
{
    if (indice < 1 || indice > m_items.size())
        LanzaError(errSubindice);
    return m_items.at(indice - 1);
}

} // namespace JSON
