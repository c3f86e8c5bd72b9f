/*
 * Checks the runtime functions where they differ from the C library, and the stopwatch with
 * made-up ticks so that the expected sums are exact. Only one timer case reads the real clock for
 * a started interval, and it tests just an upper bound.
 */
#include "qvr_stdlib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/nfile_test_util.h"

TEST(QvrStdlib, StringsCopyAndCompareAsTheRecogniserExpects) {
    char buffer[16];
    QVR_strcpy(buffer, "ab");
    QVR_strcat(buffer, "cd");
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(QVR_strlen(buffer), 4u);

    // Exactly n bytes: past a NUL, no terminator added.
    std::memset(buffer, 'x', sizeof(buffer));
    QVR_strncpy(buffer, "a\0b", 3);
    // The 'x' fill makes the untouched fourth byte visible; a terminator or padding would have
    // replaced it.
    EXPECT_EQ(std::string(buffer, 4), std::string("a\0bx", 4));
    EXPECT_EQ(QVR_strncpy(buffer, "zz", 0), buffer);
    EXPECT_EQ(QVR_strncpy(buffer, "zz", -5), buffer);
    // Still the 'a' of the first copy, so counts of 0 and -5 wrote nothing.
    EXPECT_EQ(buffer[0], 'a');

    struct Case {
        char const* a;
        char const* b;
        int expected;
    };
    const Case cases[] = {
        {"abc", "abc", 0},
        {"abc", "abd", -1},
        {"abd", "abc", 1},
        {"ab", "abc", -1},
        {"", "", 0},
        // Signed characters: a byte of 0x80 or more sorts before ASCII.
        {"\xb0", "a", -1},
        {"a", "\xb0", 1},
    };
    for (Case const& c : cases)
        EXPECT_EQ(QVR_strcmp(c.a, c.b), c.expected) << c.a << " / " << c.b;

    char* copy = QVR_strdup("Marlo");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "Marlo");
    QVR_free(copy);
}

TEST(QvrStdlib, MemcpyCopiesOverlappingBlocksEitherWay) {
    char forward[] = "0123456789";
    QVR_memcpy(forward + 2, forward, 6);  // destination inside the source: copied backwards
    // A plain forward byte loop would read bytes it had already overwritten and give "0101010189".
    EXPECT_STREQ(forward, "0101234589");
    char backward[] = "0123456789";
    QVR_memcpy(backward, backward + 2, 6);
    EXPECT_STREQ(backward, "2345676789");
    char moved[] = "0123456789";
    QVR_memmove(moved + 1, moved, 4);
    EXPECT_STREQ(moved, "0012356789");
    QVR_memset(moved, '-', 3);
    EXPECT_STREQ(moved, "---2356789");
}

TEST(QvrStdlib, AllocationAndFileRemoval) {
    unsigned char* block = static_cast<unsigned char*>(QVR_calloc(64, 4));
    ASSERT_NE(block, nullptr);
    // 64 items of 4 bytes make the 256 bytes checked here.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(block[i], 0) << i;
    QVR_free(block);
    void* raw = QVR_malloc(10);
    EXPECT_NE(raw, nullptr);
    QVR_free(raw);

    ScratchFile file("qvr_delete_me");
    WriteBytes(file.path, "x");
    EXPECT_EQ(QVR_DeleteFile(file.path.c_str()), 1);
    // The file is already gone, so the second removal reports 0.
    EXPECT_EQ(QVR_DeleteFile(file.path.c_str()), 0);
}

TEST(QvrTimer, CountsIntervalsWithLongestAndShortest) {
    _QVR_Timer t;
    QVR_TimerReset(&t);
    EXPECT_EQ(t.nShortest, 1000000000u);
    EXPECT_EQ(t.nCount, 0u);

    const uint32_t lengths[] = {3000, 9000, 1000, 4000};
    for (uint32_t length : lengths) {
        QVR_TimerOn(&t);
        EXPECT_EQ(t.nRunning, 1u);
        // The stop tick is derived from the recorded start, which makes each interval exactly
        // `length` however long the loop takes.
        QVR_TimerOffAt(&t, t.nStartTick + length);
        EXPECT_EQ(t.nRunning, 0u);
    }
    EXPECT_EQ(t.nCount, 4u);
    EXPECT_EQ(t.nTotal, 17000u);
    // 3000 + 9000 + 1000 + 4000 = 17000, and 17000 / 4 = 4250. The second interval is the longest
    // and the third the shortest.
    EXPECT_EQ(t.nAverage, 4250u);
    EXPECT_EQ(t.nLongest, 9000u);
    EXPECT_EQ(t.nLongestAt, 2u);
    EXPECT_EQ(t.nShortest, 1000u);
    EXPECT_EQ(t.nShortestAt, 3u);

    // In place, into milliseconds (unit 0) or any unit.
    _QVR_Timer ms = t;
    // Works on a copy, so `t` keeps its microseconds for the conversion below. Division truncates:
    // 4250 / 1000 gives 4.
    QVR_TimerResult(&ms, 0);
    EXPECT_EQ(ms.nTotal, 17u);
    EXPECT_EQ(ms.nAverage, 4u);
    EXPECT_EQ(ms.nLongest, 9u);
    EXPECT_EQ(ms.nShortest, 1u);
    QVR_TimerResult(&t, 500);
    EXPECT_EQ(t.nTotal, 34u);
    // 4250 / 500 is 8.5, cut to 8.
    EXPECT_EQ(t.nAverage, 8u);
}

TEST(QvrTimer, NeverStartedOffCountsZeroAndWrapKeepsTheInterval) {
    _QVR_Timer t;
    QVR_TimerReset(&t);
    QVR_TimerOff(&t);
    EXPECT_EQ(t.nCount, 1u);
    EXPECT_EQ(t.nTotal, 0u);
    // An interval of 0 is below the reset value, so it counts as the shortest.
    EXPECT_EQ(t.nShortest, 0u);
    EXPECT_EQ(t.nShortestAt, 1u);

    // The 32-bit tick wraps between start and stop: the interval is still 512 us.
    QVR_TimerReset(&t);
    t.nRunning = 1;
    // Set by hand to 256 ticks before the wrap; stopping 256 ticks after it gives 512.
    t.nStartTick = 0xFFFFFF00u;
    QVR_TimerOffAt(&t, 0x100u);
    EXPECT_EQ(t.nTotal, 512u);
    EXPECT_EQ(t.nLongest, 512u);

    // Real ticks: an interval is small and never wraps to a huge value.
    QVR_TimerReset(&t);
    QVR_TimerOn(&t);
    QVR_TimerOff(&t);
    EXPECT_LT(t.nTotal, 60000000u);

    // Passes by returning at all, since each call must leave a null record alone.
    QVR_TimerReset(nullptr);
    QVR_TimerOn(nullptr);
    QVR_TimerOff(nullptr);
    QVR_TimerResult(nullptr, 0);
}
