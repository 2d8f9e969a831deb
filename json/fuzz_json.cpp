// Fuzz entry for the JSON reader and the script interpreter: any input must end, without a crash;
// the reader must read the bytes as it reads their decoded text, value by value, whatever inputs
// came before; and the trees of earlier inputs, kept alive meanwhile, must not change.
#include "json/cjsonscript.h"
#include "json/coleccion.h"
#include "json/diccionario.h"
#include "json/json.h"
#include "platform/dialogosfalsos.h"
#include "tests/soporte/arbolesjson.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace {

// Every value of the tree with its kind, texts with their length: what the tree must still show
// after later readings.
void Forma(const JSON::Variante &v, QString &f)
{
    const auto texto = [&f](const QString &s) {
        f += QString::number(s.size()) + QLatin1Char(':') + s;
    };
    f += v.TypeName().left(2);
    if (const JSON::Coleccion *c = v.ColeccionEn()) {
        f += QString::number(c->Count()) + QLatin1Char('[');
        for (int i = 1; i <= c->Count(); ++i)
            Forma(c->Item(i), f);
        f += QLatin1Char(']');
    } else if (const JSON::Diccionario *d = v.DiccionarioEn()) {
        f += QString::number(d->Count()) + QLatin1Char('{');
        for (int i = 0; i < d->Count(); ++i) {
            texto(d->ClaveEn(i));
            Forma(d->ItemEn(i), f);
        }
        f += QLatin1Char('}');
    } else if (v.EsCadena()) {
        texto(v.ComoCadena());
    } else {
        f += QString::number(v.ComoBooleano()) + v.ComoDecimal().ATexto() + QLatin1Char('/')
            + QString::number(v.ComoDecimal().Escala()) + QLatin1Char(' ');
    }
}

QString Forma(const JSON::Variante &v)
{
    QString f;
    Forma(v, f);
    return f;
}

// The trees of the last inputs, both readings, and their form when they were read.
struct Guardado {
    QByteArray entrada;
    JSON::Variante deTexto, deBytes;
    QString forma;
};
constexpr size_t Guardados = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static plataforma::DialogosFalsos dialogos(false);
    static plataforma::GuardaDialogos guarda(dialogos);
    // Never destroyed: trees may outlive what the reader keeps per thread.
    static auto *guardados = new std::deque<Guardado>;

    // The text first, then the bytes: a reading from bytes that left something behind shows in the
    // text of this input read after it, or in the next input's.
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString texto = QString::fromUtf8(bytes);
    JSON::Variante deTexto = JSON::Parsear(texto);
    const QString errores = JSON::ObtenerErrores();
    JSON::Variante deBytes = JSON::Parsear(bytes);
    if (!soporte::MismosArboles(deTexto, deBytes) || JSON::ObtenerErrores() != errores)
        __builtin_trap();
    // And the bytes again: what the first reading from them may have left behind shows here, so
    // that an input replayed alone shows it too.
    if (!soporte::MismosArboles(JSON::Parsear(bytes), deTexto))
        __builtin_trap();

    cJSONScript script;
    try {
        script.Eval(texto);
    } catch (const plataforma::ErrorVB &) {
        // A script may fail; the failure is reported to the caller, which is all that is asked.
    }
    if (script.Profundidad() != 0)
        __builtin_trap();

    // The trees are kept while the next inputs are read; those let go must be as they were read.
    // An input run again at once (as libFuzzer does when a run took more blocks than it freed)
    // takes the place of its own trees and, when all are kept, lets the oldest go too: that second
    // run then frees more than it takes (the reader may have taken a new slab meanwhile), and
    // libFuzzer skips its costly scan for leaks. A block really lost is still found by a later scan.
    QString forma = Forma(deTexto);
    Guardado nuevo{bytes.toByteArray(), std::move(deTexto), std::move(deBytes), std::move(forma)};
    std::vector<Guardado> sueltos;
    if (!guardados->empty() && guardados->back().entrada == bytes) {
        std::swap(guardados->back(), nuevo);
        sueltos.push_back(std::move(nuevo));
        if (guardados->size() >= Guardados) {
            sueltos.push_back(std::move(guardados->front()));
            guardados->pop_front();
        }
    } else {
        guardados->push_back(std::move(nuevo));
        if (guardados->size() > Guardados) {
            sueltos.push_back(std::move(guardados->front()));
            guardados->pop_front();
        }
    }
    for (const Guardado &suelto : sueltos)
        if (Forma(suelto.deTexto) != suelto.forma || Forma(suelto.deBytes) != suelto.forma)
            __builtin_trap();
    return 0;
}
