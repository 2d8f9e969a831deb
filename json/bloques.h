#pragma once
// Small blocks for the reader's containers, carved out of slabs of the thread that go back whole
// once all their blocks are back: a tree of many small containers is built and dropped without the
// C library handling every block. A block may be given back in any thread.
#include <cstddef>
#include <cstring>

namespace JSON {

// Blocks are sized and aligned in steps of this many bytes: enough for the containers and values.
constexpr std::size_t PasoDeBloques = 8;

void *PideBloque(std::size_t bytes);
void DevuelveBloque(void *bloque, std::size_t bytes);
// Gives back to the system the parts of slabs none of whose blocks is held any more while other
// parts of the same slab still are (what callers keep of trees already gone). Called as a reading
// starts, and as a thread takes a new slab.
void DevuelvePartesSueltas();

// Asks the system to back the whole huge pages within [p, p + bytes) with huge pages, where it
// can: a large block about to be written whole then takes a few page faults instead of one per
// page. Only a hint; the memory reads the same either way.
void PidePaginasGrandes(void *p, std::size_t bytes);

// An allocator for std::allocate_shared that takes its block from there.
template <typename T> struct AsignadorDeBloques {
    static_assert(alignof(T) <= PasoDeBloques, "the blocks' alignment suffices");
    using value_type = T;
    AsignadorDeBloques() = default;
    template <typename U> AsignadorDeBloques(const AsignadorDeBloques<U> &) {}
    T *allocate(std::size_t n) { return static_cast<T *>(PideBloque(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) { DevuelveBloque(p, n * sizeof(T)); }
    template <typename U> bool operator==(const AsignadorDeBloques<U> &) const { return true; }
    template <typename U> bool operator!=(const AsignadorDeBloques<U> &) const { return false; }
};

// The room asked of the next ConCola allocation: how many elements, and where to leave its address.
struct PedidoDeCola {
    std::size_t cuantos = 0;
    void **cola = nullptr;
};
extern thread_local PedidoDeCola tPedidoDeCola;

// An allocator for std::allocate_shared whose block also holds room for elements of E right after
// the object and its count: as many as tPedidoDeCola asks, whose address it gets. The allocator
// holds nothing, so the control block holds no copy of it. The block's size is found again when
// it goes back: the object, once it no longer uses its room (destroyed or moved elsewhere), writes
// how many elements the room held at the room's start (see DejaCuenta).
template <typename T, typename E> struct ConCola {
    static_assert(alignof(T) <= PasoDeBloques && alignof(E) <= PasoDeBloques, "the blocks' alignment suffices");
    static_assert(sizeof(E) >= sizeof(std::size_t), "the room holds its count once unused");
    using value_type = T;

    ConCola() = default;
    template <typename U> ConCola(const ConCola<U, E> &) {}

    static std::size_t Inicio() { return (sizeof(T) + alignof(E) - 1) / alignof(E) * alignof(E); }
    T *allocate(std::size_t n)
    {
        // Only the block of the object and its count is allocated through here, one at a time.
        char *p = static_cast<char *>(PideBloque(Inicio() * n + tPedidoDeCola.cuantos * sizeof(E)));
        *tPedidoDeCola.cola = p + Inicio() * n;
        return reinterpret_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t n)
    {
        std::size_t cuantos;
        std::memcpy(&cuantos, reinterpret_cast<char *>(p) + Inicio() * n, sizeof cuantos);
        DevuelveBloque(p, Inicio() * n + cuantos * sizeof(E));
    }
    template <typename U> bool operator==(const ConCola<U, E> &) const { return true; }
    template <typename U> bool operator!=(const ConCola<U, E> &) const { return false; }
};

// Writes at the start of a room no longer used how many elements it held.
inline void DejaCuenta(void *cola, std::size_t cuantos)
{
    std::memcpy(cola, &cuantos, sizeof cuantos);
}

} // namespace JSON
