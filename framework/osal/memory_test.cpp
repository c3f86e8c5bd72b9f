/*
 * Exercises the allocator and the global new and delete through the pointers they return, the
 * bytes they leave and the text they print. Reports are captured from stdout and compared whole,
 * so the caller's site, the wording and the assert numbers are all pinned here. The debug level
 * decides whether a report appears and outlasts a test, so the fixture puts it back to error after
 * each one.
 */
#include "osal/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "osal/debug.h"

namespace {

class Memory : public ::testing::Test {
protected:
    void TearDown() override { DEBG_SetLevel(eDEBG_ERROR); }
};

TEST_F(Memory, FreeOfNullReportsItsSiteBelowLevelNone) {
    // Relies on the levels being consecutive integers; the report shows at each level below
    // eDEBG_NONE.
    for (int level = eDEBG_INFO; level <= eDEBG_NONE; ++level) {
        DEBG_SetLevel(level);
        ::testing::internal::CaptureStdout();
        _MMRY_Free(nullptr, "X", 7);
        fflush(stdout);
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(
            level < eDEBG_NONE ? "MMRY_Free : addr is zero (X : 7)\nDEBG_Assert(0):_MMRY_Free, 225\n" : "",
            output)
            << "level " << level;
    }
}

TEST_F(Memory, FailedAllocationReportsItsSite) {
    DEBG_SetLevel(eDEBG_ERROR);
    // volatile hides the impossible size from the compiler, so the request is really made at run
    // time.
    volatile std::size_t huge = SIZE_MAX / 2;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, _MMRY_Alloc(huge, 0, "Y", 9));
    // The report comes before the throw and names the operator's fixed site, not this line.
    EXPECT_THROW(static_cast<void>(::operator new(huge)), std::bad_alloc);
    fflush(stdout);
    EXPECT_EQ(
        "MMRY_Alloc Fail : malloc (Y : 9)\nDEBG_Assert(pvMemory):_MMRY_Alloc, 209\n"
        "MMRY_Alloc Fail : malloc (operator new : 25)\nDEBG_Assert(pvMemory):_MMRY_Alloc, 209\n",
        ::testing::internal::GetCapturedStdout());
}

TEST_F(Memory, AllocFillsEveryByte) {
    auto* pc = static_cast<unsigned char*>(_MMRY_Alloc(100, 0x5A, "t", 1));
    ASSERT_NE(nullptr, pc);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(0x5A, pc[i]) << i;
    _MMRY_Free(pc, "t", 2);
}

TEST_F(Memory, ReallocKeepsWhatBothBlocksHoldAndZeroFillsTheRest) {
    auto* pc = static_cast<char*>(_MMRY_Alloc(10, 0, "t", 1));
    ASSERT_NE(nullptr, pc);
    memcpy(pc, "abcdefghij", 10);

    // The copy covers the old block's usable size, which may exceed 10. The bytes past the text
    // are still zero because the allocation filled the whole usable block.
    auto* pcGrown = static_cast<char*>(_MMRY_Realloc(pc, 4000, "t", 2));
    ASSERT_NE(nullptr, pcGrown);
    EXPECT_EQ(0, memcmp(pcGrown, "abcdefghij", 10));
    for (int i = 10; i < 4000; ++i)
        ASSERT_EQ(0, pcGrown[i]) << i;

    // Copies the smaller of the old usable size and 4, so only "abcd" survives.
    auto* pcShrunk = static_cast<char*>(_MMRY_Realloc(pcGrown, 4, "t", 3));
    ASSERT_NE(nullptr, pcShrunk);
    EXPECT_EQ(0, memcmp(pcShrunk, "abcd", 4));
    _MMRY_Free(pcShrunk, "t", 4);
}

TEST_F(Memory, ReallocOfNullReportsTheFreeAndGivesAZeroBlock) {
    ::testing::internal::CaptureStdout();
    // The new block is allocated before the null one is freed, so the report does not cost the
    // caller the result.
    auto* pc = static_cast<char*>(_MMRY_Realloc(nullptr, 8, "Z", 3));
    fflush(stdout);
    EXPECT_EQ("MMRY_Free : addr is zero (Z : 3)\nDEBG_Assert(0):_MMRY_Free, 225\n",
              ::testing::internal::GetCapturedStdout());
    ASSERT_NE(nullptr, pc);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0, pc[i]);
    _MMRY_Free(pc, "Z", 4);
}

TEST_F(Memory, NewOfNothingAndDeleteOfNull) {
    // At this level a report would show, so empty output proves that operator delete skips null
    // before reaching _MMRY_Free.
    DEBG_SetLevel(eDEBG_INFO);
    // A size of zero is raised to one byte, which gives a real block to free.
    void* pv = ::operator new(0);
    EXPECT_NE(nullptr, pv);
    ::testing::internal::CaptureStdout();
    ::operator delete(pv);
    ::operator delete(nullptr);
    fflush(stdout);
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
}

TEST_F(Memory, TaggedPlacementNewBuildsInPlace) {
    alignas(int) unsigned char acPlace[sizeof(int)];
    // The int argument selects the tagged placement form; the storage is the local array, so
    // nothing is deleted.
    int* pn = new (acPlace, 0) int(42);
    EXPECT_EQ(static_cast<void*>(acPlace), static_cast<void*>(pn));
    EXPECT_EQ(42, *pn);
}

}  // namespace
