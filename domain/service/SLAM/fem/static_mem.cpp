/*
 * Provides three allocators that take their memory from the heap once and then hand out parts of
 * it. StaticMemory_t serves blocks of varying size from one buffer and records them in two
 * parallel tables sorted by offset, on which the gap search, freeing and resizing rely.
 * StaticArray_t serves elements of one size, tracking them with a bitmap and a high-water mark,
 * and SlicedArray_t spreads a larger number of elements over several such arrays. Each must be
 * initialised before use, and a reset forgets what was handed out while keeping the memory.
 * Nothing here locks, so threads sharing a pool must synchronise themselves.
 */
#include "static_mem.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Touch one byte in every 64 so the memory is committed before the first frame.
void CommitPages(uint8_t* p, size_t bytes) {
    for (size_t i = 0; i < bytes; i += 64) {
        // Ends on 0, so the memory still reads as cleared.
        p[i] = 1;
        p[i] = 0;
    }
}

// Blocks hold doubles, pointers and records of them: every block starts on their alignment.
constexpr int kAlignment = alignof(double) > alignof(void*) ? alignof(double) : alignof(void*);
// The masks in RoundUpToAlignment and InitStaticMemory only work for a power of two.
static_assert((kAlignment & (kAlignment - 1)) == 0, "alignment is a power of two");

int RoundUpToAlignment(int size) {
    // With an alignment of 8, 13 becomes 20 & ~7 = 16, while 16 and 0 stay as they are.
    return (size + kAlignment - 1) & ~(kAlignment - 1);
}

int BlockEnd(const StaticMemory_t* pool, int index) {
    return pool->offsets[index] + pool->sizes[index];
}

// Searched from the last block towards the first, as the newest blocks are freed most often.
int FindBlock(const StaticMemory_t* pool, const void* p) {
    if (p == nullptr || pool->aligned_base == nullptr) {
        return -1;
    }
    for (int i = pool->blocks - 1; i >= 0; --i) {
        // Only the exact start of a block matches; a pointer into its middle is not found.
        if (pool->aligned_base + pool->offsets[i] == p) {
            return i;
        }
    }
    return -1;
}

// Shifts the later entries up by one to keep the tables sorted. The caller must have checked that
// blocks is below block_capacity, as the tables do not grow.
void InsertBlock(StaticMemory_t* pool, int index, int offset, int size) {
    int moved = pool->blocks - index;
    std::memmove(&pool->offsets[index + 1], &pool->offsets[index], moved * sizeof(int32_t));
    std::memmove(&pool->sizes[index + 1], &pool->sizes[index], moved * sizeof(int32_t));
    pool->offsets[index] = offset;
    pool->sizes[index] = size;
    ++pool->blocks;
    // The peaks record the highest use so far; RemoveBlock does not lower them.
    if (offset + size > pool->peak_end) {
        pool->peak_end = offset + size;
    }
    if (pool->blocks > pool->peak_blocks) {
        pool->peak_blocks = pool->blocks;
    }
}

void RemoveBlock(StaticMemory_t* pool, int index) {
    int moved = pool->blocks - index - 1;
    std::memmove(&pool->offsets[index], &pool->offsets[index + 1], moved * sizeof(int32_t));
    std::memmove(&pool->sizes[index], &pool->sizes[index + 1], moved * sizeof(int32_t));
    --pool->blocks;
}

// First gap between blocks (or before the first) that holds size bytes: its table index, or -1.
int FindGap(const StaticMemory_t* pool, int size, int* offset) {
    // With blocks at 0 to 16 and 40 to 56, a request for 24 bytes gets offset 16 and index 1, the
    // table place of the new block. Room behind the last block is not considered here.
    int previous_end = 0;
    for (int i = 0; i < pool->blocks; ++i) {
        if (pool->offsets[i] - previous_end >= size) {
            *offset = previous_end;
            return i;
        }
        previous_end = BlockEnd(pool, i);
    }
    return -1;
}

}  // namespace

void InitStaticMemory(StaticMemory_t* pool, int size, int gap_search, int block_capacity) {
    std::memset(pool, 0, sizeof(*pool));
    // The extra kAlignment bytes leave room to move the start up to an aligned address without
    // losing any of size.
    pool->raw = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size) + kAlignment, 1));
    pool->offsets = static_cast<int32_t*>(std::calloc(block_capacity, sizeof(int32_t)));
    pool->sizes = static_cast<int32_t*>(std::calloc(block_capacity, sizeof(int32_t)));
    if (pool->raw == nullptr || pool->offsets == nullptr || pool->sizes == nullptr) {
        // A pool that could not be had hands out nothing.
        ReleaseStaticMemory(pool);
        return;
    }
    pool->size = size;
    pool->gap_search = gap_search;
    pool->block_capacity = block_capacity;
    const uintptr_t mask = kAlignment - 1;
    // Offsets are multiples of the alignment, so aligning the base once aligns every block.
    pool->aligned_base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(pool->raw) + mask) & ~mask);
}

void ReleaseStaticMemory(StaticMemory_t* pool) {
    std::free(pool->raw);
    std::free(pool->offsets);
    std::free(pool->sizes);
    // Clearing the record makes aligned_base null, after which StaticAlloc refuses every request
    // and a second release does nothing.
    std::memset(pool, 0, sizeof(*pool));
}

void ResetStaticMemory(StaticMemory_t* pool) {
    // Dropping the count is enough to free all blocks, and pointers handed out before must no
    // longer be used. gap_search keeps its current value.
    pool->blocks = 0;
    pool->peak_end = 0;
    pool->peak_blocks = 0;
}

int GetMaxBlockSize(const StaticMemory_t* pool) {
    if (pool->blocks == 0) {
        return pool->size;
    }
    // Starts with the room behind the last block, then compares it with the gaps before and
    // between blocks.
    int largest = pool->size - BlockEnd(pool, pool->blocks - 1);
    int previous_end = 0;
    for (int i = 0; i < pool->blocks; ++i) {
        int gap = pool->offsets[i] - previous_end;
        if (gap > largest) {
            largest = gap;
        }
        previous_end = BlockEnd(pool, i);
    }
    return largest;
}

// Appends behind the last block while there is room, which needs no search. Once the end is
// reached, gap search is switched on and the request is tried again, so the loop runs at most
// twice.
void* StaticAlloc(StaticMemory_t* pool, int size) {
    if (size < 0 || pool->aligned_base == nullptr) {
        return nullptr;
    }
    size = RoundUpToAlignment(size);
    for (;;) {
        // A full table refuses the request even if bytes are free.
        if (pool->blocks >= pool->block_capacity) {
            return nullptr;
        }
        int offset = 0;
        if (pool->gap_search) {
            int index = FindGap(pool, size, &offset);
            if (index >= 0) {
                InsertBlock(pool, index, offset, size);
                return pool->aligned_base + offset;
            }
        }
        offset = pool->blocks == 0 ? 0 : BlockEnd(pool, pool->blocks - 1);
        if (offset + size <= pool->size) {
            InsertBlock(pool, pool->blocks, offset, size);
            return pool->aligned_base + offset;
        }
        // The gaps were already searched in this pass, so nothing is left to try.
        if (pool->gap_search) {
            return nullptr;
        }
        // Stays on for later requests too, which then look for gaps before appending.
        pool->gap_search = 1;
    }
}

void StaticFree(StaticMemory_t* pool, void* p) {
    int index = FindBlock(pool, p);
    // Null and pointers that do not start a block of this pool are ignored.
    if (index >= 0) {
        RemoveBlock(pool, index);
    }
}

void* StaticRealloc(StaticMemory_t* pool, void* p, int new_size) {
    if (p == nullptr) {
        return StaticAlloc(pool, new_size);
    }
    int index = FindBlock(pool, p);
    if (index < 0 || new_size < 0) {
        return nullptr;
    }
    // Recorded sizes stay multiples of the alignment so that every later block stays aligned.
    new_size = RoundUpToAlignment(new_size);
    int offset = pool->offsets[index];
    bool last = index == pool->blocks - 1;
    // Shrinking keeps the place, and growing does so while the block ends before the next one or
    // before the end of the pool. A block at offset 16 with its neighbour at 64 can grow to 40
    // bytes, since 16 + 40 = 56.
    bool fits_in_place = new_size < pool->sizes[index] || (last && offset + new_size < pool->size) ||
                         (!last && offset + new_size < pool->offsets[index + 1]);
    if (fits_in_place) {
        pool->sizes[index] = new_size;
        if (offset + new_size > pool->peak_end) {
            pool->peak_end = offset + new_size;
        }
        return p;
    }
    int old_size = pool->sizes[index];
    // The old block stays recorded during this call, so the pool needs room for both; if that
    // fails, the caller's block is still valid and unchanged.
    void* moved = StaticAlloc(pool, new_size);
    if (moved == nullptr) {
        return nullptr;
    }
    // Smaller sizes were handled in place, so new_size is at least old_size here and the copy
    // fits.
    std::memcpy(moved, p, old_size);
    StaticFree(pool, p);
    return moved;
}

void InitStaticArray(StaticArray_t* array, int capacity, int element_size) {
    std::memset(array, 0, sizeof(*array));
    // One bit per element, rounded up generously: 20 elements take 3 bytes, and so do 16.
    int bitmap_length = capacity / 8 + 1;
    size_t data_bytes = static_cast<size_t>(capacity) * element_size;
    array->bitmap = static_cast<uint8_t*>(std::calloc(bitmap_length, 1));
    // At least one byte is requested, so that a null result can only mean failure.
    array->data = static_cast<uint8_t*>(std::calloc(data_bytes == 0 ? 1 : data_bytes, 1));
    if (array->bitmap == nullptr || array->data == nullptr) {
        ReleaseStaticArray(array);
        return;
    }
    CommitPages(array->bitmap, bitmap_length);
    CommitPages(array->data, data_bytes);
    array->capacity = capacity;
    array->element_size = element_size;
    array->bitmap_length = bitmap_length;
}

void ReleaseStaticArray(StaticArray_t* array) {
    std::free(array->bitmap);
    std::free(array->data);
    std::memset(array, 0, sizeof(*array));
}

void ResetStaticArray(StaticArray_t* array) {
    array->high_water = 0;
    array->in_use = 0;
    if (array->bitmap != nullptr) {
        // Only the bookkeeping is cleared; the elements keep their old contents.
        std::memset(array->bitmap, 0, array->bitmap_length);
    }
}

// Slots at or above high_water are free, so the next one is taken without a search. Only when the
// mark has reached capacity is the bitmap scanned for slots freed below it. Elements are not
// cleared on reuse.
void* AllocElement(StaticArray_t* array) {
    int slot = -1;
    if (array->high_water < array->capacity) {
        slot = array->high_water++;
    } else {
        for (int byte = 0; byte < array->bitmap_length && slot < 0; ++byte) {
            if (array->bitmap[byte] == 0xFF) {
                continue;
            }
            for (int bit = 0; bit < 8; ++bit) {
                int n = byte * 8 + bit;
                // The last byte has bits beyond the array: with capacity 20, bits 20 to 23 are
                // clear but belong to no element.
                if (n < array->capacity && (array->bitmap[byte] & (1 << bit)) == 0) {
                    slot = n;
                    break;
                }
            }
        }
        if (slot < 0) {
            return nullptr;
        }
    }
    array->bitmap[slot / 8] |= static_cast<uint8_t>(1 << (slot % 8));
    ++array->in_use;
    return array->data + static_cast<size_t>(slot) * array->element_size;
}

void FreeElementN(StaticArray_t* array, int slot) {
    if (slot < 0 || slot >= array->capacity) {
        return;
    }
    uint8_t mask = static_cast<uint8_t>(1 << (slot % 8));
    // A slot that is already free is left alone, so freeing twice does not spoil in_use.
    if ((array->bitmap[slot / 8] & mask) == 0) {
        return;
    }
    --array->in_use;
    array->bitmap[slot / 8] &= static_cast<uint8_t>(~mask);
    // The mark drops by one slot at most. If slot 1 and then slot 2 of three are freed, it ends at
    // 2, and slot 1 waits for the bitmap scan.
    if (slot == array->high_water - 1) {
        --array->high_water;
    }
}

void FreeElementP(StaticArray_t* array, const void* p) {
    if (p == nullptr || array->element_size == 0) {
        return;
    }
    std::ptrdiff_t bytes = static_cast<const uint8_t*>(p) - array->data;
    // Checked before dividing, because division truncates towards zero and would turn a small
    // negative distance into slot 0.
    if (bytes < 0) {
        return;
    }
    // A pointer into the middle of an element frees that element, and one past the end gives a
    // slot that FreeElementN rejects.
    FreeElementN(array, static_cast<int>(bytes / array->element_size));
}

void InitSlicedArray(SlicedArray_t* sliced, int total_elements, int element_size, int slice_bytes) {
    std::memset(sliced, 0, sizeof(*sliced));
    if (total_elements <= 0 || element_size <= 0 || slice_bytes <= 0) {
        return;
    }
    long long bytes = slice_bytes;
    long long per_slice = bytes / element_size;
    // Rounds up: 1000 elements of 64 bytes in slices of 4096 bytes make 64 per slice and 16
    // slices. If not even one element fits, the count is set above the limit to force the doubling
    // below.
    long long count = per_slice == 0 ? kMaxSlices + 1 : (total_elements + per_slice - 1) / per_slice;
    // Doubling the slice size brings the count down until the fixed slices array can hold it.
    while (count > kMaxSlices) {
        bytes *= 2;
        per_slice = bytes / element_size;
        count = per_slice == 0 ? kMaxSlices + 1 : (total_elements + per_slice - 1) / per_slice;
    }
    long long to_place = total_elements;
    for (int i = 0; i < count; ++i) {
        // The last slice takes only the remainder, 1000 - 15 * 64 = 40 in the example above.
        int capacity = static_cast<int>(to_place < per_slice ? to_place : per_slice);
        InitStaticArray(&sliced->slices[i], capacity, element_size);
        to_place -= per_slice;
    }
    sliced->slice_count = static_cast<int32_t>(count);
}

void ReleaseSlicedArray(SlicedArray_t* sliced) {
    for (int i = 0; i < sliced->slice_count; ++i) {
        ReleaseStaticArray(&sliced->slices[i]);
    }
    sliced->slice_count = 0;
}

void ResetSlicedArray(SlicedArray_t* sliced) {
    for (int i = 0; i < sliced->slice_count; ++i) {
        ResetStaticArray(&sliced->slices[i]);
    }
}

// The first pass looks for a slice with untouched slots, where allocation needs no bitmap scan.
// Only when every slice has reached its mark does the second pass reuse freed slots.
void* SlicedAlloc(SlicedArray_t* sliced) {
    for (int i = 0; i < sliced->slice_count; ++i) {
        StaticArray_t* slice = &sliced->slices[i];
        if (slice->high_water < slice->capacity) {
            return AllocElement(slice);
        }
    }
    for (int i = 0; i < sliced->slice_count; ++i) {
        StaticArray_t* slice = &sliced->slices[i];
        // in_use below capacity guarantees that the scan in AllocElement finds a free bit.
        if (slice->in_use < slice->capacity) {
            return AllocElement(slice);
        }
    }
    return nullptr;
}

void SlicedFree(SlicedArray_t* sliced, const void* p) {
    if (p == nullptr) {
        return;
    }
    for (int i = 0; i < sliced->slice_count; ++i) {
        StaticArray_t* slice = &sliced->slices[i];
        // Taken without sign: a pointer below the slice wraps to a huge index and matches no slot.
        uintptr_t bytes = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(slice->data);
        // The quotient is the slot number, so this holds only for the slice that contains p.
        if (bytes / static_cast<uintptr_t>(slice->element_size) < static_cast<uintptr_t>(slice->capacity)) {
            FreeElementP(slice, p);
            return;
        }
    }
}

int SlicedCountAvailable(const SlicedArray_t* sliced) {
    int available = 0;
    for (int i = 0; i < sliced->slice_count; ++i) {
        // Counts untouched and freed slots alike.
        available += sliced->slices[i].capacity - sliced->slices[i].in_use;
    }
    return available;
}
