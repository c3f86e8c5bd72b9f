#include "base/nstring_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/nstring.h"

namespace {

// Made before the pool module's own static set-up and destroyed after its exit hook (this file
// is linked before the library): the pool must still take the block back then.
NString g_staticShortString("made during static initialisation");

// Takes every free block, so that the next short string has to come from the heap.
struct FullPool {
    FullPool() {
        while (_nstring_pool_used() < static_cast<int>(_ReservedMemory::kBlockCount))
            strings.emplace_back(new NString("x1"));
    }
    std::vector<std::unique_ptr<NString>> strings;
};

}  // namespace

TEST(NStringPoolTest, ShortStringsTakePoolBlocksAndLongOnesTheHeap) {
    struct Case {
        unsigned int nLength;
        bool bInPool;
    };
    const Case cases[] = {{2, true}, {63, true}, {64, false}, {200, false}};
    for (const Case& c : cases) {
        const int nUsedBefore = _nstring_pool_used();
        {
            const NString s('a', c.nLength);
            EXPECT_EQ(_nstring_in_pool(s.pointer()), c.bInPool) << c.nLength;
            EXPECT_EQ(_nstring_pool_used(), nUsedBefore + (c.bInPool ? 1 : 0)) << c.nLength;
        }
        EXPECT_EQ(_nstring_pool_used(), nUsedBefore) << c.nLength;
    }
    EXPECT_TRUE(_nstring_in_pool(g_staticShortString.pointer()));
}

TEST(NStringPoolTest, EmptyStringsShareOneBufferAndTakeNothing) {
    const int nUsedBefore = _nstring_pool_used();
    const NString empty;
    const NString fromText("");
    const NString oneChar('z', 1);
    EXPECT_EQ(empty.pointer(), fromText.pointer());
    EXPECT_EQ(empty.pointer(), _nstring_empty());
    EXPECT_FALSE(_nstring_in_pool(empty.pointer()));
    EXPECT_TRUE(_nstring_in_pool(oneChar.pointer()));
    EXPECT_EQ(_nstring_pool_used(), nUsedBefore + 1);
}

TEST(NStringPoolTest, AFullPoolFallsBackToTheHeapAndAReleasedBlockIsHandedOutNext) {
    FullPool full;
    ASSERT_EQ(_nstring_pool_used(), static_cast<int>(_ReservedMemory::kBlockCount));
    {
        const NString fromHeap("short");
        EXPECT_FALSE(_nstring_in_pool(fromHeap.pointer()));
    }
    EXPECT_EQ(_nstring_pool_used(), static_cast<int>(_ReservedMemory::kBlockCount));

    char const* pcReleased = full.strings[123]->pointer();
    full.strings[123].reset();
    EXPECT_EQ(_nstring_pool_used(), static_cast<int>(_ReservedMemory::kBlockCount) - 1);
    const NString next("next");
    EXPECT_EQ(next.pointer(), pcReleased);
}
