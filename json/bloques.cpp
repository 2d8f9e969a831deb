#include "json/bloques.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace JSON {

namespace {

// Small blocks are carved one after another out of slabs of the thread, part by part; a slab goes
// back to the C library when the last of its blocks does. A tree read at once is then built
// without a call to the C library per container, and destroyed without one either.
// A part whose blocks are all back while others of its slab are still held (what a caller keeps of
// a tree) is given back to the system at the next reading, so that what is kept holds about its
// own parts, not the whole slab.
constexpr std::size_t Paso = PasoDeBloques;
constexpr std::size_t TamLosa = 64 * 1024;  // also the slab's alignment: a block finds its slab
constexpr std::size_t TamParte = 4 * 1024;  // no block spans two parts
constexpr int Partes = int(TamLosa / TamParte);
constexpr std::size_t MaximoEnLosa = 1024;  // larger blocks come from the C library
constexpr std::size_t Cabecera = 128;       // in part 0, which is never given back before the slab

// More blocks than a part holds, and more parts than a slab has.
constexpr std::uint32_t ReservaParte = 1u << 30;
constexpr std::size_t ReservaLosa = 1u << 20;

struct Losa {
    // Parts with blocks still held; while the thread carves from the slab, a hold of ReservaLosa
    // instead of the parts opened so far, which the thread counts by itself.
    std::atomic<std::size_t> vivas{0};
    // Per part, blocks handed out and not yet returned; while the thread carves from the part, a
    // hold of ReservaParte instead of the blocks carved so far.
    std::atomic<std::uint32_t> bloques[Partes] = {};
    // The following are guarded by the list of partial slabs' lock.
    bool retirada = false;         // the thread carves from it no more
    bool enLista = false;          // in the list of partial slabs, at indice
    std::uint32_t indice = 0;
    std::uint32_t devueltas = 0;   // parts given back to the system, one bit each
};
static_assert(sizeof(Losa) <= Cabecera, "the slab's header fits before its first block");

// Retired slabs with parts whose blocks are all back and parts still held.
struct Parciales {
    std::mutex cerrojo;
    std::vector<Losa *> losas;
    std::atomic<int> cuantas{0};
};
Parciales &LasParciales()
{
    static Parciales *p = new Parciales; // never destroyed: threads may end after static objects
    return *p;
}

Losa *LosaDe(const void *bloque)
{
    return reinterpret_cast<Losa *>(reinterpret_cast<std::uintptr_t>(bloque) & ~std::uintptr_t(TamLosa - 1));
}

// From the C library's heap, whose free room a new slab takes again at once.
Losa *NuevaLosa()
{
    void *p = std::aligned_alloc(TamLosa, TamLosa);
    if (!p)
        throw std::bad_alloc();
    return new (p) Losa;
}

// With the list's lock held.
void Libera(Parciales &parciales, Losa *losa)
{
    if (losa->enLista) {
        auto &v = parciales.losas;
        v[losa->indice] = v.back();
        v[losa->indice]->indice = losa->indice;
        v.pop_back();
        parciales.cuantas.store(int(v.size()), std::memory_order_relaxed);
    }
    losa->~Losa();
    std::free(losa);
}

// With the list's lock held: a retired slab with parts still held and parts no more.
void Anota(Parciales &parciales, Losa *losa)
{
    if (losa->enLista)
        return;
    losa->enLista = true;
    losa->indice = std::uint32_t(parciales.losas.size());
    parciales.losas.push_back(losa);
    parciales.cuantas.store(int(parciales.losas.size()), std::memory_order_relaxed);
}

// Takes `partes` off the slab's count of parts held: the slab goes back when none is left. A
// retired slab that still holds fewer than `abiertas` parts is partial.
void SueltaPartes(Losa *losa, std::size_t partes, std::size_t abiertas)
{
    Parciales &parciales = LasParciales();
    std::lock_guard<std::mutex> cierre(parciales.cerrojo);
    const std::size_t antes = losa->vivas.fetch_sub(partes, std::memory_order_acq_rel);
    if (antes == partes)
        Libera(parciales, losa);
    else if (losa->retirada && antes - partes < abiertas)
        Anota(parciales, losa);
}

// Takes `bloques` off the part's count: a part none of whose blocks is held counts no more.
void SueltaBloques(Losa *losa, int parte, std::uint32_t bloques)
{
    if (losa->bloques[parte].fetch_sub(bloques, std::memory_order_acq_rel) == bloques)
        SueltaPartes(losa, 1, std::size_t(Partes));
}

thread_local char *tLibre = nullptr; // next free byte of the thread's part
thread_local char *tFin = nullptr;
thread_local Losa *tLosa = nullptr;
thread_local int tParte = 0;            // the part of tLosa carved from
thread_local std::uint32_t tCarvados = 0; // blocks carved out of that part
thread_local std::size_t tAbiertas = 0; // parts of tLosa opened
thread_local bool tTerminado = false;   // the thread's slab was let go at its end

void AbreParte(int parte)
{
    tParte = parte;
    tLosa->bloques[parte].store(ReservaParte, std::memory_order_relaxed);
    tCarvados = 0;
    ++tAbiertas;
    char *base = reinterpret_cast<char *>(tLosa) + std::size_t(parte) * TamParte;
    tLibre = base + (parte == 0 ? Cabecera : 0);
    tFin = base + TamParte;
}

// The thread carves from its slab no more: what it held of it is settled.
void Retira()
{
    Losa *losa = tLosa;
    SueltaBloques(losa, tParte, ReservaParte - tCarvados);
    {
        std::lock_guard<std::mutex> cierre(LasParciales().cerrojo);
        losa->retirada = true;
    }
    SueltaPartes(losa, ReservaLosa - tAbiertas, tAbiertas);
    tLosa = nullptr;
    tLibre = tFin = nullptr;
}

// Lets the thread's slab go when the thread ends.
struct Despedida {
    bool avisada = false;
    ~Despedida()
    {
        tTerminado = true;
        if (tLosa)
            Retira();
    }
};
thread_local Despedida tDespedida;

void *OtraParte(std::size_t tam)
{
    if (tTerminado) { // the thread is ending: a slab of its own for this block
        Losa *propia = NuevaLosa();
        propia->vivas.store(1, std::memory_order_relaxed);
        propia->bloques[0].store(1, std::memory_order_relaxed);
        propia->retirada = true;
        return reinterpret_cast<char *>(propia) + Cabecera;
    }
    tDespedida.avisada = true; // registers the farewell with the thread
    if (tLosa && tParte + 1 < Partes) {
        SueltaBloques(tLosa, tParte, ReservaParte - tCarvados);
        AbreParte(tParte + 1);
    } else {
        if (tLosa)
            Retira();
        DevuelvePartesSueltas();
        tLosa = NuevaLosa();
        tLosa->vivas.store(ReservaLosa, std::memory_order_relaxed);
        tAbiertas = 0;
        AbreParte(0);
    }
    char *p = tLibre;
    tLibre += tam;
    ++tCarvados;
    return p;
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
    return OtraParte(tam);
}

void DevuelveBloque(void *bloque, std::size_t bytes)
{
    if (bytes == 0 || Redondeado(bytes) > MaximoEnLosa) {
        ::operator delete(bloque, bytes);
        return;
    }
    Losa *losa = LosaDe(bloque);
    const int parte = int((static_cast<char *>(bloque) - reinterpret_cast<char *>(losa)) / TamParte);
    if (losa == tLosa && parte == tParte) {
        if (losa->bloques[parte].fetch_sub(1, std::memory_order_acq_rel) - 1 == ReservaParte - tCarvados) {
            // Every block carved out of the thread's part is back (none can come back now): it is
            // carved again from its start, its count as that of a new part.
            losa->bloques[parte].store(ReservaParte, std::memory_order_relaxed);
            tCarvados = 0;
            tLibre = reinterpret_cast<char *>(losa) + std::size_t(parte) * TamParte + (parte == 0 ? Cabecera : 0);
        }
        return;
    }
    SueltaBloques(losa, parte, 1);
}

void DevuelvePartesSueltas()
{
    Parciales &parciales = LasParciales();
    if (parciales.cuantas.load(std::memory_order_relaxed) == 0)
        return;
    std::lock_guard<std::mutex> cierre(parciales.cerrojo);
    for (Losa *losa : parciales.losas) {
        losa->enLista = false;
#ifdef __linux__
        // Part 0 holds the header; a part none of whose blocks is held never holds one again.
        char *base = reinterpret_cast<char *>(losa);
        for (int p = 1; p < Partes;) {
            const auto suelta = [&](int i) {
                return !(losa->devueltas >> i & 1) && losa->bloques[i].load(std::memory_order_acquire) == 0;
            };
            if (!suelta(p)) {
                ++p;
                continue;
            }
            int q = p;
            while (q < Partes && suelta(q))
                losa->devueltas |= 1u << q++;
            madvise(base + std::size_t(p) * TamParte, std::size_t(q - p) * TamParte, MADV_DONTNEED);
            p = q;
        }
#endif
    }
    parciales.losas.clear();
    parciales.cuantas.store(0, std::memory_order_relaxed);
}

void PidePaginasGrandes(void *p, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t Grande = std::uintptr_t(2) << 20;
    const std::uintptr_t desde = (reinterpret_cast<std::uintptr_t>(p) + Grande - 1) & ~(Grande - 1);
    const std::uintptr_t hasta = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(Grande - 1);
    if (hasta > desde)
        madvise(reinterpret_cast<void *>(desde), hasta - desde, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace JSON
