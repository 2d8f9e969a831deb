#include "json/bloques.h"

#include <new>
#include <vector>

namespace JSON {

namespace {

constexpr std::size_t Paso = 16;
constexpr std::size_t Clases = 32;                    // blocks up to 512 bytes
constexpr std::size_t MaximoGuardado = 8 << 20;       // bytes kept per thread at most

thread_local bool tSinLibres = false; // the thread's lists are gone: blocks go straight back

struct Libres {
    std::vector<void *> listas[Clases];
    std::size_t guardado = 0;
    ~Libres()
    {
        tSinLibres = true;
        for (std::size_t c = 0; c < Clases; ++c)
            for (void *p : listas[c])
                ::operator delete(p, (c + 1) * Paso);
    }
};

thread_local Libres tLibres;

} // namespace

void *PideBloque(std::size_t bytes)
{
    const std::size_t clase = (bytes + Paso - 1) / Paso - 1;
    if (bytes == 0 || clase >= Clases)
        return ::operator new(bytes);
    if (tSinLibres)
        return ::operator new((clase + 1) * Paso);
    std::vector<void *> &lista = tLibres.listas[clase];
    if (lista.empty())
        return ::operator new((clase + 1) * Paso);
    void *p = lista.back();
    lista.pop_back();
    tLibres.guardado -= (clase + 1) * Paso;
    return p;
}

void DevuelveBloque(void *bloque, std::size_t bytes)
{
    const std::size_t clase = (bytes + Paso - 1) / Paso - 1;
    if (bytes == 0 || clase >= Clases) {
        ::operator delete(bloque, bytes);
        return;
    }
    const std::size_t tam = (clase + 1) * Paso;
    if (tSinLibres) {
        ::operator delete(bloque, tam);
        return;
    }
    Libres &libres = tLibres;
    if (libres.guardado + tam > MaximoGuardado) {
        ::operator delete(bloque, tam);
        return;
    }
    libres.listas[clase].push_back(bloque);
    libres.guardado += tam;
}

} // namespace JSON
