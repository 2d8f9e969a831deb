#pragma once
// Small blocks for the reader's containers, kept per thread for reuse once freed: a tree of many
// small containers is built and dropped without the C library sorting every block out again.
#include <cstddef>

namespace JSON {

void *PideBloque(std::size_t bytes);
void DevuelveBloque(void *bloque, std::size_t bytes);

// An allocator for std::allocate_shared that takes its block from there.
template <typename T> struct AsignadorDeBloques {
    using value_type = T;
    AsignadorDeBloques() = default;
    template <typename U> AsignadorDeBloques(const AsignadorDeBloques<U> &) {}
    T *allocate(std::size_t n) { return static_cast<T *>(PideBloque(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) { DevuelveBloque(p, n * sizeof(T)); }
    template <typename U> bool operator==(const AsignadorDeBloques<U> &) const { return true; }
    template <typename U> bool operator!=(const AsignadorDeBloques<U> &) const { return false; }
};

} // namespace JSON
