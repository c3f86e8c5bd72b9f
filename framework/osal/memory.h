#pragma once
// Memory of the whole program (_MMRY_). Every form of the global operator new of the program
// (scalar and array, nothrow and aligned) zero-fills through the same allocator and reports a
// failed allocation with its site.
#include <cstddef>

void* _MMRY_Alloc(std::size_t size, int fill, const char* site, int line);
void _MMRY_Free(void* block, const char* site, int line);
void* _MMRY_Realloc(void* block, std::size_t size, const char* site, int line);

#define MMRY_Alloc(size) _MMRY_Alloc((size), 0, __func__, __LINE__)
#define MMRY_Free(block) _MMRY_Free((block), __func__, __LINE__)

// Placement form with a tag argument: constructs at `place` and allocates nothing.
inline void* operator new(std::size_t, void* place, int) noexcept {
    return place;
}
inline void operator delete(void*, void*, int) noexcept {}
