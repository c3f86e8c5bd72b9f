#include "osal/memory.h"

#include <malloc.h>
#include <cstdlib>
#include <cstring>
#include <new>

#include "osal/debug.h"

namespace {

// Fills the whole usable block, not just the requested size, so that a later _MMRY_Realloc, which
// can only learn the usable size, copies defined bytes.
void* AllocateFilled(std::size_t size, int fill, const char* site, int line) {
    void* pvMemory = std::malloc(size != 0 ? size : 1);
    if (pvMemory == nullptr) {
        DEBG_Print(eDEBG_ERROR, "MMRY_Alloc Fail : malloc (%s : %d)\n", site, line);
        DEBG_AssertFailed("pvMemory", "_MMRY_Alloc", 209);
        return nullptr;
    }
    std::memset(pvMemory, fill, malloc_usable_size(pvMemory));
    return pvMemory;
}

}  // namespace

void* _MMRY_Alloc(std::size_t size, int fill, const char* site, int line) {
    return AllocateFilled(size, fill, site, line);
}

void _MMRY_Free(void* block, const char* site, int line) {
    if (block == nullptr) {
        DEBG_Print(eDEBG_ERROR, "MMRY_Free : addr is zero (%s : %d)\n", site, line);
        DEBG_AssertFailed("0", "_MMRY_Free", 225);
        return;
    }
    std::free(block);
}

// On failure the old block is kept, as realloc(3) does, so its contents are not lost.
void* _MMRY_Realloc(void* block, std::size_t size, const char* site, int line) {
    void* pvNew = AllocateFilled(size, 0, site, line);
    if (pvNew == nullptr)
        return nullptr;
    if (block != nullptr) {
        const std::size_t nOld = malloc_usable_size(block);
        std::memcpy(pvNew, block, nOld < size ? nOld : size);
    }
    _MMRY_Free(block, site, line);
    return pvNew;
}

// Every object of the program starts zero-filled. A failed allocation is reported with its site
// and then thrown: returning null from this operator would hand a null object to its constructor.
// Every form of the global operators is the program's own, so that one allocator serves the whole
// program: a block from any `new` may reach any `delete`.
void* operator new(std::size_t size) {
    void* pvMemory = _MMRY_Alloc(size, 0, "operator new", 25);
    if (pvMemory == nullptr)
        throw std::bad_alloc();
    return pvMemory;
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return _MMRY_Alloc(size, 0, "operator new", 25);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return _MMRY_Alloc(size, 0, "operator new", 25);
}

namespace {

// Over-aligned objects: the same zero fill and report, from memory freed by free(3) as well.
void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    const std::size_t nAlign = static_cast<std::size_t>(alignment);
    const std::size_t nRounded = (size + nAlign - 1) / nAlign * nAlign;
    void* pvMemory = std::aligned_alloc(nAlign, nRounded != 0 ? nRounded : nAlign);
    if (pvMemory == nullptr) {
        DEBG_Print(eDEBG_ERROR, "MMRY_Alloc Fail : malloc (%s : %d)\n", "operator new", 25);
        DEBG_AssertFailed("pvMemory", "_MMRY_Alloc", 209);
        return nullptr;
    }
    std::memset(pvMemory, 0, malloc_usable_size(pvMemory));
    return pvMemory;
}

}  // namespace

void* operator new(std::size_t size, std::align_val_t alignment) {
    void* pvMemory = AllocateAligned(size, alignment);
    if (pvMemory == nullptr)
        throw std::bad_alloc();
    return pvMemory;
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    return ::operator new(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}

void operator delete(void* block) noexcept {
    if (block != nullptr)
        _MMRY_Free(block, "operator delete", 43);
}

void operator delete[](void* block) noexcept {
    ::operator delete(block);
}

void operator delete(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    ::operator delete(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    ::operator delete(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    ::operator delete(block);
}

void operator delete(void* block, std::align_val_t) noexcept {
    ::operator delete(block);
}

void operator delete[](void* block, std::align_val_t) noexcept {
    ::operator delete(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    ::operator delete(block);
}

void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    ::operator delete(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    ::operator delete(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    ::operator delete(block);
}
