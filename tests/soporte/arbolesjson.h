#pragma once
// Two JSON trees compared value by value, for the programs that read one document two ways.
#include "json/coleccion.h"
#include "json/diccionario.h"
#include "json/json.h"

namespace soporte {

// The same values: kinds (a text kept as bytes is a text), keys in order, texts and numbers.
inline bool MismosArboles(const JSON::Variante &a, const JSON::Variante &b)
{
    if (a.TypeName() != b.TypeName())
        return false;
    if (const JSON::Coleccion *c = a.ColeccionEn()) {
        const JSON::Coleccion *d = b.ColeccionEn();
        if (c->Count() != d->Count())
            return false;
        for (int i = 1; i <= c->Count(); ++i)
            if (!MismosArboles(c->Item(i), d->Item(i)))
                return false;
        return true;
    }
    if (const JSON::Diccionario *c = a.DiccionarioEn()) {
        const JSON::Diccionario *d = b.DiccionarioEn();
        if (c->Count() != d->Count())
            return false;
        for (int i = 0; i < c->Count(); ++i)
            if (c->ClaveEn(i) != d->ClaveEn(i) || !MismosArboles(c->ItemEn(i), d->ItemEn(i)))
                return false;
        return true;
    }
    return a.ComoBooleano() == b.ComoBooleano() && a.ComoCadena() == b.ComoCadena()
        && a.ComoDecimal() == b.ComoDecimal();
}

} // namespace soporte
