// Fixed memory pools of the vision feature library: everything a frame needs is cut from
// buffers taken once at start, so image processing never reaches the general allocator.
#pragma once

#include <cstdint>

// A buffer cut into variable-sized blocks, with a sorted table of the blocks in use.
struct StaticMemory_t {
    int32_t size;            // usable bytes
    int32_t peak_end;        // highest block end since the last reset
    int32_t peak_blocks;     // most blocks in use at once since the last reset
    int32_t block_capacity;  // length of the two tables
    int32_t blocks;          // blocks in use
    int32_t gap_search;      // 1 once an append did not fit: first fit from then on
    int32_t* offsets;        // ascending offsets from the aligned base
    int32_t* sizes;
    uint8_t* aligned_base;
    uint8_t* raw;
};

// A fixed number of equal-sized slots with a usage bitmap.
struct StaticArray_t {
    int32_t capacity;
    int32_t element_size;
    int32_t high_water;  // every slot below it has been handed out at least once
    int32_t in_use;
    uint8_t* data;
    uint8_t* bitmap;
    int32_t bitmap_length;
};

constexpr int kMaxSlices = 32;

// An element array split into separately allocated slices of equal capacity (but the last).
struct SlicedArray_t {
    StaticArray_t slices[kMaxSlices];
    int32_t slice_count;
};

void InitStaticMemory(StaticMemory_t* pool, int size, int gap_search, int block_capacity);
void ReleaseStaticMemory(StaticMemory_t* pool);
void ResetStaticMemory(StaticMemory_t* pool);
int GetMaxBlockSize(const StaticMemory_t* pool);
void* StaticAlloc(StaticMemory_t* pool, int size);
void StaticFree(StaticMemory_t* pool, void* p);
void* StaticRealloc(StaticMemory_t* pool, void* p, int new_size);

void InitStaticArray(StaticArray_t* array, int capacity, int element_size);
void ReleaseStaticArray(StaticArray_t* array);
void ResetStaticArray(StaticArray_t* array);
void* AllocElement(StaticArray_t* array);
void FreeElementN(StaticArray_t* array, int slot);
void FreeElementP(StaticArray_t* array, const void* p);

void InitSlicedArray(SlicedArray_t* sliced, int total_elements, int element_size, int slice_bytes);
void ReleaseSlicedArray(SlicedArray_t* sliced);
void ResetSlicedArray(SlicedArray_t* sliced);
void* SlicedAlloc(SlicedArray_t* sliced);
void SlicedFree(SlicedArray_t* sliced, const void* p);
int SlicedCountAvailable(const SlicedArray_t* sliced);
