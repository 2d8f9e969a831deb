// Fuzz entry for the JSON reader and the script interpreter: any input must end, without a crash,
// and the reader must read the bytes as it reads their decoded text.
#include "json/cjsonscript.h"
#include "json/coleccion.h"
#include "json/diccionario.h"
#include "json/json.h"
#include "platform/dialogosfalsos.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

bool Iguales(const JSON::Variante &a, const JSON::Variante &b)
{
    if (a.TypeName() != b.TypeName())
        return false;
    if (const JSON::Coleccion *c = a.ColeccionEn()) {
        const JSON::Coleccion *d = b.ColeccionEn();
        if (c->Count() != d->Count())
            return false;
        for (int i = 1; i <= c->Count(); ++i)
            if (!Iguales(c->Item(i), d->Item(i)))
                return false;
        return true;
    }
    if (const JSON::Diccionario *c = a.DiccionarioEn()) {
        const JSON::Diccionario *d = b.DiccionarioEn();
        if (c->Count() != d->Count())
            return false;
        for (int i = 0; i < c->Count(); ++i)
            if (c->ClaveEn(i) != d->ClaveEn(i) || !Iguales(c->ItemEn(i), d->ItemEn(i)))
                return false;
        return true;
    }
    return a.ComoBooleano() == b.ComoBooleano() && a.ComoCadena() == b.ComoCadena()
        && a.ComoDecimal() == b.ComoDecimal();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static plataforma::DialogosFalsos dialogos(false);
    static plataforma::GuardaDialogos guarda(dialogos);

    const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const JSON::Variante deTexto = JSON::Parsear(texto);
    const QString errores = JSON::ObtenerErrores();
    const JSON::Variante deBytes = JSON::Parsear(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!Iguales(deTexto, deBytes) || JSON::ObtenerErrores() != errores)
        __builtin_trap();

    cJSONScript script;
    try {
        script.Eval(texto);
    } catch (const plataforma::ErrorVB &) {
        // A script may fail; the failure is reported to the caller, which is all that is asked.
    }
    if (script.Profundidad() != 0)
        __builtin_trap();
    return 0;
}
