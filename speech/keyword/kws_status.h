#pragma once
// What the spotter's modules (acoustic model, tree, search, engine) share: the bits of their
// status words and the file and memory functions the engine hands to each of them.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// A status below KWS_FAILED is success; bits of KWS_FAILED and above stay until the module is
// closed.
constexpr uint32_t KWS_ALREADY_OPEN = 0x2;
constexpr uint32_t KWS_FEATURE_NOT_READY = 0x4;
constexpr uint32_t KWS_FAILED = 0x8;
constexpr uint32_t KWS_NOT_OPEN = 0x10;
constexpr uint32_t KWS_FILE_OPEN_FAILED = 0x20;
constexpr uint32_t KWS_OUT_OF_MEMORY = 0x80;
constexpr uint32_t KWS_BAD_CONTENT = 0x100;
constexpr uint32_t KWS_MISSING_FUNCTION = 0x200;
constexpr uint32_t KWS_BAD_ARGUMENT = 0x400;
constexpr uint32_t KWS_AM_STEP_FAILED = 0x4000;
constexpr uint32_t KWS_SEARCH_STEP_FAILED = 0x8000;
constexpr uint32_t KWS_RESULT_COUNT_FAILED = 0x10000;

using KWS_OpenFn = FILE* (*)(const char* path, const char* mode);
using KWS_CloseFn = int (*)(FILE* file);
using KWS_ReadFn = size_t (*)(void* buffer, size_t size, size_t count, FILE* file);
using KWS_WriteFn = size_t (*)(const void* buffer, size_t size, size_t count, FILE* file);
using KWS_AllocFn = void* (*)(size_t bytes);
using KWS_CallocFn = void* (*)(size_t count, size_t size);
using KWS_FreeFn = void (*)(void* p);
using KWS_FillFn = void* (*)(void* p, int value, size_t bytes);
using KWS_CopyFn = void* (*)(void* dst, const void* src, size_t bytes);

struct KWS_Functions {
    KWS_OpenFn open;
    KWS_CloseFn close;
    KWS_ReadFn read;
    KWS_WriteFn write;
    KWS_AllocFn allocate;
    KWS_CallocFn allocateZeroed;
    KWS_FreeFn free;
    KWS_FillFn fill;
    KWS_CopyFn copy;
};

// Everything but write is required.
inline bool KWS_HasFunctions(const KWS_Functions& f) {
    return f.open != nullptr && f.close != nullptr && f.read != nullptr && f.allocate != nullptr &&
           f.allocateZeroed != nullptr && f.free != nullptr && f.fill != nullptr && f.copy != nullptr;
}

// Open parameters of the tree and the acoustic model. With inMemory non-zero, open returns the
// file's bytes instead of a stream.
struct KWS_ModelParam {
    const char* path;
    int32_t inMemory;
    KWS_Functions functions;
};

// The start every module's open shares: a failed open stays until the module is closed (a query
// made while closed does not count), a second open and missing parameters are refused. True when
// the open ends here with `*result`.
inline bool KWS_OpenRefused(uint32_t* status, int32_t state, const void* param, uint32_t* result) {
    if ((*status & ~KWS_NOT_OPEN) >= KWS_FAILED) {
        *result = *status;
        return true;
    }
    *status = 0;
    if (state != 0)
        *status = KWS_ALREADY_OPEN;
    else if (param == nullptr)
        *status = KWS_BAD_ARGUMENT;
    *result = *status;
    return *status != 0;
}
