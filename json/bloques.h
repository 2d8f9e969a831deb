#pragma once
// Small blocks for the reader's containers, carved out of slabs of the thread that go back whole
// once all their blocks are back: a tree of many small containers is built and dropped without the
// C library handling every block. A block may be given back in any thread.
#include <cstddef>

namespace JSON {

// Blocks are sized and aligned in steps of this many bytes: enough for the containers and values.
constexpr std::size_t PasoDeBloques = 8;

void *PideBloque(std::size_t bytes);
void DevuelveBloque(void *bloque, std::size_t bytes);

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

// An allocator for std::allocate_shared whose block also holds room for `cuantos` elements of E
// right after the object and its count; the room's address is left in *cola for the object.
template <typename T, typename E> struct ConCola {
    static_assert(alignof(T) <= PasoDeBloques && alignof(E) <= PasoDeBloques, "the blocks' alignment suffices");
    using value_type = T;
    std::size_t cuantos = 0;
    E **cola = nullptr;

    ConCola(std::size_t n, E **c) : cuantos(n), cola(c) {}
    template <typename U> ConCola(const ConCola<U, E> &otro) : cuantos(otro.cuantos), cola(otro.cola) {}

    static std::size_t Inicio() { return (sizeof(T) + alignof(E) - 1) / alignof(E) * alignof(E); }
    T *allocate(std::size_t n)
    {
        // Only the block of the object and its count is allocated through here, one at a time.
        char *p = static_cast<char *>(PideBloque(Inicio() * n + cuantos * sizeof(E)));
        *cola = reinterpret_cast<E *>(p + Inicio() * n);
        return reinterpret_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t n) { DevuelveBloque(p, Inicio() * n + cuantos * sizeof(E)); }
    template <typename U> bool operator==(const ConCola<U, E> &o) const { return cuantos == o.cuantos; }
    template <typename U> bool operator!=(const ConCola<U, E> &o) const { return cuantos != o.cuantos; }
};

} // namespace JSON
