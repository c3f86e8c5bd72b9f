/*
 * Checks the block pool, the slot array, the sliced array and the six global pools against exact
 * offsets, counts and returned pointers. The block tests share a fixture that frees its pool after
 * each test, while the array tests create and release their own. Many expected numbers rest on
 * block sizes being rounded up to a multiple of 8, so a change to that rounding shifts them. The
 * last test works on the globals and releases them itself.
 */
#include "static_mem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lines.h"
#include "static_mem_bufs.h"

namespace {

class BlockPool : public ::testing::Test {
protected:
    // Gap search starts off, so a test sees plain appending until an allocation first fails to
    // fit.
    void Make(int size, int capacity) { InitStaticMemory(&m_pool, size, 0, capacity); }
    void TearDown() override { ReleaseStaticMemory(&m_pool); }
    uint8_t* Base() const { return m_pool.aligned_base; }
    StaticMemory_t m_pool{};
};

TEST_F(BlockPool, EmptyPoolGivesWholeSizeAndAlignedBase) {
    Make(1000, 16);
    EXPECT_EQ(GetMaxBlockSize(&m_pool), 1000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Base()) % alignof(double), 0u);
    uint8_t* a = static_cast<uint8_t*>(StaticAlloc(&m_pool, 5));
    uint8_t* b = static_cast<uint8_t*>(StaticAlloc(&m_pool, 5));
    EXPECT_EQ(a, Base());
    // A request of 5 bytes occupies 8, so the second block starts at offset 8 and the highest end
    // is 16.
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(m_pool.peak_end, 16);
    EXPECT_EQ(m_pool.peak_blocks, 2);
}

TEST_F(BlockPool, EveryBlockIsAlignedForTheRecordsStoredThere) {
    Make(4000, 64);
    // The sizes mix values below, at and just above multiples of 8, because an unrounded size
    // would misalign the block that follows it.
    for (int size : {1, 3, 4, 5, 12, 13, 20, 100, 121, 8, 2}) {
        void* p = StaticAlloc(&m_pool, size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(ContourLine_t), 0u) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(double), 0u) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(void*), 0u) << size;
        // Only blocks that can hold a double are written, so the write never runs into the next
        // block.
        if (size >= static_cast<int>(sizeof(double)))
            *static_cast<double*>(p) = size;
    }
    // A block grown in place or moved stays aligned too.
    void* grown = StaticRealloc(&m_pool, m_pool.aligned_base + m_pool.offsets[3], 37);
    // Entry 3 is the 5-byte request, which sits at offset 24 and takes 8 bytes. Its neighbour
    // starts at 32, so growing to 37 bytes cannot happen in place.
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % alignof(double), 0u);
    EXPECT_EQ(m_pool.sizes[m_pool.blocks - 1] % alignof(double), 0u);
}

TEST_F(BlockPool, HoleOfAFullPoolIsReusedByFirstFit) {
    // Four requests of 100 bytes take 104 each, and 4 * 104 = 416 fills the pool to the last byte.
    Make(416, 16);
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i) {
        blocks.push_back(StaticAlloc(&m_pool, 100));
    }
    EXPECT_EQ(StaticAlloc(&m_pool, 4), nullptr);  // switches first fit on
    EXPECT_EQ(m_pool.gap_search, 1);
    StaticFree(&m_pool, blocks[1]);
    EXPECT_EQ(GetMaxBlockSize(&m_pool), 104);  // blocks of 100 take 104 bytes
    // The hole spans offsets 104 to 208. A request of 60 takes 64 bytes at its start, leaving 168
    // to 208, which is exactly the 40 bytes asked for next.
    EXPECT_EQ(StaticAlloc(&m_pool, 60), blocks[1]);
    EXPECT_EQ(StaticAlloc(&m_pool, 40), Base() + 168);
    EXPECT_EQ(StaticAlloc(&m_pool, 4), nullptr);
    // The flag outlives a reset: the pool keeps first fit for its whole life.
    ResetStaticMemory(&m_pool);
    EXPECT_EQ(m_pool.gap_search, 1);
    EXPECT_EQ(StaticAlloc(&m_pool, 8), Base());
}

TEST_F(BlockPool, FullBlockTableGivesNullAlthoughBytesAreFree) {
    Make(10000, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(StaticAlloc(&m_pool, 8), nullptr);
    }
    // Three blocks of 8 bytes leave 9976 of the 10000 free, so the refusal below can only come
    // from the full table.
    EXPECT_GT(GetMaxBlockSize(&m_pool), 9000);
    EXPECT_EQ(StaticAlloc(&m_pool, 8), nullptr);
    EXPECT_EQ(m_pool.blocks, 3);
}

TEST_F(BlockPool, FreeIgnoresNullAndForeignPointers) {
    Make(100, 4);
    void* a = StaticAlloc(&m_pool, 8);
    StaticFree(&m_pool, nullptr);
    // This address lies inside the first block but is not its start; a block is freed only by the
    // pointer that was handed out.
    StaticFree(&m_pool, Base() + 4);
    int outside = 0;
    StaticFree(&m_pool, &outside);
    EXPECT_EQ(m_pool.blocks, 1);
    StaticFree(&m_pool, a);
    EXPECT_EQ(m_pool.blocks, 0);
}

TEST_F(BlockPool, Reallocation) {
    Make(100, 8);
    uint8_t* a = static_cast<uint8_t*>(StaticAlloc(&m_pool, 40));
    std::memset(a, 7, 40);
    // Shrinking the last block keeps its pointer and frees its tail.
    EXPECT_EQ(StaticRealloc(&m_pool, a, 20), a);
    // The 20 bytes kept are rounded up to 24, so 100 - 24 = 76 remain.
    EXPECT_EQ(GetMaxBlockSize(&m_pool), 76);
    // Growing it within the pool keeps it in place.
    EXPECT_EQ(StaticRealloc(&m_pool, a, 60), a);
    // Beyond the pool's end with no free extent large enough: null, the old block intact.
    EXPECT_EQ(StaticRealloc(&m_pool, a, 120), nullptr);
    // The earlier growth to 60 left the block at 64 bytes, and the failed request must change
    // neither that size nor the contents.
    EXPECT_EQ(m_pool.sizes[0], 64);
    EXPECT_EQ(a[19], 7);
    // A block hemmed in by its neighbour moves, contents and all, when a large enough extent exists.
    uint8_t* b = static_cast<uint8_t*>(StaticAlloc(&m_pool, 8));
    // This block, at offsets 72 to 80, is the neighbour that stops b from growing in place.
    ASSERT_NE(StaticAlloc(&m_pool, 8), nullptr);
    StaticFree(&m_pool, a);
    b[0] = 42;
    uint8_t* moved = static_cast<uint8_t*>(StaticRealloc(&m_pool, b, 20));
    ASSERT_NE(moved, nullptr);
    // The 20 bytes asked for take 24. The tail from 80 to 100 is too short, so the block lands in
    // the hole that freeing a left at the base.
    EXPECT_EQ(moved, Base());
    EXPECT_EQ(moved[0], 42);
    // A move must give up the old block, so the count stays at two.
    EXPECT_EQ(m_pool.blocks, 2);
    // A pointer the pool does not hold changes nothing.
    EXPECT_EQ(StaticRealloc(&m_pool, Base() + 4, 8), nullptr);
    EXPECT_EQ(m_pool.blocks, 2);
    // A null pointer is a plain allocation.
    EXPECT_NE(StaticRealloc(&m_pool, nullptr, 8), nullptr);
}

// Slots are handed out in order up to the high-water mark, and a hole below the mark waits until
// that pass has reached the capacity.
TEST(ElementArray, FreedSlotComesBackAfterTheSequentialPass) {
    StaticArray_t array;
    InitStaticArray(&array, 256, 12);
    std::vector<uint8_t*> slots;
    for (int i = 0; i < 6; ++i) {
        slots.push_back(static_cast<uint8_t*>(AllocElement(&array)));
        EXPECT_EQ(slots.back(), array.data + i * 12);
    }
    FreeElementP(&array, slots[5]);
    EXPECT_EQ(array.high_water, 5);  // the slot just below high water is handed out again in sequence
    EXPECT_EQ(AllocElement(&array), slots[5]);
    FreeElementN(&array, 3);
    FreeElementN(&array, 3);  // a slot not in use is ignored
    EXPECT_EQ(array.in_use, 5);
    // Slot 3 is free during this loop, yet each allocation raises the mark from 6 towards 256,
    // leaving 255 slots in use.
    while (array.high_water < 256) {
        ASSERT_NE(AllocElement(&array), nullptr);
    }
    EXPECT_EQ(AllocElement(&array), array.data + 3 * 12);
    EXPECT_EQ(array.in_use, 256);
    // Slot 3 filled the last hole, so a full array answers with null.
    EXPECT_EQ(AllocElement(&array), nullptr);
    FreeElementN(&array, 400);  // outside the array: ignored
    FreeElementP(&array, nullptr);
    EXPECT_EQ(array.in_use, 256);
    ResetStaticArray(&array);
    EXPECT_EQ(AllocElement(&array), array.data);
    ReleaseStaticArray(&array);
}

// A slice holds as many elements as fit in the byte limit, unless that would need more than 32
// slices; the capacity is then raised until the count fits. For 9760 elements of 2048 bytes, 512
// fit in a slice, giving 19 full slices and a last one of 32.
TEST(SlicedArray, SlicingRule) {
    struct Case {
        int elements, element_size, slice_bytes;
        int slices, first_capacity, last_capacity;
    };
    const Case cases[] = {
        {9760, 2048, 1 << 20, 20, 512, 32},
        {100, 1 << 20, 1 << 20, 25, 4, 4},  // k = 100, 50, then 25
        {10, 64, 640, 1, 10, 10},
        {11, 64, 640, 2, 10, 1},
    };
    for (const Case& c : cases) {
        SlicedArray_t sliced;
        InitSlicedArray(&sliced, c.elements, c.element_size, c.slice_bytes);
        EXPECT_EQ(sliced.slice_count, c.slices) << c.elements;
        EXPECT_EQ(sliced.slices[0].capacity, c.first_capacity) << c.elements;
        EXPECT_EQ(sliced.slices[sliced.slice_count - 1].capacity, c.last_capacity) << c.elements;
        // Whatever the split, the capacities must add up to the number of elements asked for.
        EXPECT_EQ(SlicedCountAvailable(&sliced), c.elements);
        ReleaseSlicedArray(&sliced);
    }
}

TEST(SlicedArray, HandsOutSequentiallyThenReusesFreedElements) {
    SlicedArray_t sliced;
    InitSlicedArray(&sliced, 5, 64, 128);  // slices of 2, 2 and 1
    ASSERT_EQ(sliced.slice_count, 3);
    std::vector<void*> all;
    for (int i = 0; i < 5; ++i) {
        all.push_back(SlicedAlloc(&sliced));
        ASSERT_NE(all.back(), nullptr);
    }
    // The first slice holds two elements, so the third allocation is the first slot of the second
    // slice.
    EXPECT_EQ(all[2], sliced.slices[1].data);
    EXPECT_EQ(SlicedAlloc(&sliced), nullptr);
    SlicedFree(&sliced, all[3]);
    SlicedFree(&sliced, nullptr);
    int outside = 0;
    SlicedFree(&sliced, &outside);
    EXPECT_EQ(SlicedCountAvailable(&sliced), 1);
    // The freed element is the only one left, so it must be found again although it lies in a
    // middle slice.
    EXPECT_EQ(SlicedAlloc(&sliced), all[3]);
    ResetSlicedArray(&sliced);
    EXPECT_EQ(SlicedCountAvailable(&sliced), 5);
    ReleaseSlicedArray(&sliced);
}

TEST(LibraryPools, SizesWithTheEngineDefaults) {
    // The 0 selects the default feature memory, and 32 features per block give the 9760 blocks
    // checked below.
    ASSERT_EQ(InitAllBufs(320, 240, 0, 32), 0);
    EXPECT_EQ(g_ImgBufs.size, 320 * 240 * 25);
    EXPECT_EQ(g_ImgBufs.block_capacity, 256);
    EXPECT_EQ(g_FEMBufs.size, 1572864);
    EXPECT_EQ(g_FEMBufs.block_capacity, 2048);
    EXPECT_EQ(g_DscBuf.size, 259776);
    EXPECT_EQ(g_DscBuf.block_capacity, 1804);
    EXPECT_EQ(SlicedCountAvailable(&g_Features), 9760);
    EXPECT_EQ(g_Features.slice_count, 20);
    EXPECT_EQ(g_Sectors.capacity, 256);
    EXPECT_EQ(g_Scenes.capacity, 8192);
    // One allocation from a pool of each kind gives the reset something to undo.
    ASSERT_NE(StaticAlloc(&g_DscBuf, 100), nullptr);
    ASSERT_NE(SlicedAlloc(&g_Features), nullptr);
    ASSERT_NE(AllocElement(&g_Scenes), nullptr);
    ResetAllBufs();
    EXPECT_EQ(g_DscBuf.blocks, 0);
    EXPECT_EQ(SlicedCountAvailable(&g_Features), 9760);
    EXPECT_EQ(g_Scenes.in_use, 0);
    ReleaseAllBufs();
    // A released pool has no bytes to give, so allocation answers null. The refused creation after
    // it leaves nothing to release.
    EXPECT_EQ(StaticAlloc(&g_ImgBufs, 4), nullptr);
    EXPECT_EQ(InitAllBufs(320, 240, 0, 0), -1);
}

}  // namespace
