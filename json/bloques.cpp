#include "json/bloques.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace JSON {

namespace {

// Small blocks are carved one after another out of slabs of the thread; a slab goes back to the
// C library when the last of its blocks does. A tree read at once is then built without a call to
// the C library per container, and destroyed without one either.
constexpr std::size_t Paso = PasoDeBloques;
constexpr std::size_t TamLosa = 64 * 1024;     // also the slab's alignment: a block finds its slab
constexpr std::size_t MaximoEnLosa = 2048;     // larger blocks come from the C library
constexpr std::size_t Cabecera = 64;

struct Losa {
    // Blocks handed out and not yet returned; while the thread still carves from the slab, a hold
    // of Reserva instead of the blocks carved so far, which the thread counts by itself.
    std::atomic<std::size_t> vivos;
};
constexpr std::size_t Reserva = TamLosa; // more blocks than a slab holds
static_assert(sizeof(Losa) <= Cabecera, "the slab's header fits before its first block");

thread_local char *tLibre = nullptr; // next free byte of the thread's slab
thread_local char *tFin = nullptr;
thread_local Losa *tLosa = nullptr;
thread_local std::size_t tCarvados = 0; // blocks carved out of tLosa
thread_local bool tTerminado = false; // the thread's slab was let go at its end

void Suelta(Losa *losa, std::size_t cuantos)
{
    if (losa->vivos.fetch_sub(cuantos, std::memory_order_acq_rel) == cuantos) {
        losa->~Losa();
        std::free(losa);
    }
}

// From the C library's heap, whose free room a new slab takes again at once.
Losa *NuevaLosa(std::size_t vivos)
{
    void *p = std::aligned_alloc(TamLosa, TamLosa);
    if (!p)
        throw std::bad_alloc();
    return new (p) Losa{{vivos}};
}

// Lets the thread's slab go when the thread ends.
struct Despedida {
    bool avisada = false;
    ~Despedida()
    {
        tTerminado = true;
        if (tLosa)
            Suelta(tLosa, Reserva - tCarvados);
        tLosa = nullptr;
        tLibre = tFin = nullptr;
    }
};
thread_local Despedida tDespedida;

void *DeNuevaLosa(std::size_t tam)
{
    if (tTerminado) // the thread is ending: a slab of its own for this block
        return reinterpret_cast<char *>(NuevaLosa(1)) + Cabecera;
    tDespedida.avisada = true; // registers the farewell with the thread
    Losa *anterior = tLosa;
    const std::size_t carvados = tCarvados;
    tLosa = NuevaLosa(Reserva);
    tCarvados = 1;
    tLibre = reinterpret_cast<char *>(tLosa) + Cabecera + tam;
    tFin = reinterpret_cast<char *>(tLosa) + TamLosa;
    if (anterior)
        Suelta(anterior, Reserva - carvados);
    return reinterpret_cast<char *>(tLosa) + Cabecera;
}

inline std::size_t Redondeado(std::size_t bytes) { return (bytes + Paso - 1) / Paso * Paso; }

} // namespace

thread_local PedidoDeCola tPedidoDeCola;

void *PideBloque(std::size_t bytes)
{
    const std::size_t tam = Redondeado(bytes);
    if (bytes == 0 || tam > MaximoEnLosa)
        return ::operator new(bytes);
    if (std::size_t(tFin - tLibre) >= tam) {
        char *p = tLibre;
        tLibre += tam;
        ++tCarvados;
        return p;
    }
    return DeNuevaLosa(tam);
}

void DevuelveBloque(void *bloque, std::size_t bytes)
{
    if (bytes == 0 || Redondeado(bytes) > MaximoEnLosa) {
        ::operator delete(bloque, bytes);
        return;
    }
    Losa *losa = reinterpret_cast<Losa *>(reinterpret_cast<std::uintptr_t>(bloque) & ~std::uintptr_t(TamLosa - 1));
    if (losa == tLosa) {
        if (losa->vivos.fetch_sub(1, std::memory_order_acq_rel) - 1 == Reserva - tCarvados) {
            // Every block carved out of the thread's slab is back (none can come back now): it is
            // carved again from its start, its count as that of a new slab.
            losa->vivos.store(Reserva, std::memory_order_relaxed);
            tCarvados = 0;
            tLibre = reinterpret_cast<char *>(losa) + Cabecera;
        }
        return;
    }
    Suelta(losa, 1);
}

} // namespace JSON
