// Fuzz entry for the JSON reader and the script interpreter: any input must end, without a crash.
#include "json/cjsonscript.h"
#include "json/json.h"
#include "platform/dialogosfalsos.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static plataforma::DialogosFalsos dialogos(false);
    static plataforma::GuardaDialogos guarda(dialogos);

    const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    JSON::Parsear(texto);
    JSON::ObtenerErrores();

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
