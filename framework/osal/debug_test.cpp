/*
 * Tests the date functions with tables of fixed values and the diagnostics by capturing standard
 * output. Date records are written with microseconds first, so {100, 10} means 10 s and 100 us.
 * The level is global to the process, so tests that change it use the DebugLevel fixture, which
 * puts the error level back afterwards.
 */
#include "osal/debug.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DebugLevel : public ::testing::Test {
protected:
    void TearDown() override { DEBG_SetLevel(eDEBG_ERROR); }
};

// Takes a plain function pointer, so a lambda passed here cannot capture anything from the test.
std::string Captured(void (*print)()) {
    ::testing::internal::CaptureStdout();
    print();
    // Pushes text still buffered by printf into the capture before it is read back.
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

TEST(DebugDate, CalendarFieldsInUtc) {
    struct Case {
        uint32_t nSeconds;
        DATEINFO_T expected;
    };
    // The rows cover day 0, a leap day, the last second of a year, the day after the leap day
    // (86400 s later) and a time with nonzero hour, minute and second. The weekday comes fourth in
    // the expected record, before the hour.
    const Case cases[] = {
        {0, {1970, 1, 1, 4, 0, 0, 0}},
        {951782400, {2000, 2, 29, 2, 0, 0, 0}},
        {1451606399, {2015, 12, 31, 4, 23, 59, 59}},
        {951868800, {2000, 3, 1, 3, 0, 0, 0}},
        {1700000000, {2023, 11, 14, 2, 22, 13, 20}},
    };
    for (const Case& c : cases) {
        // Nonzero microseconds show that they do not affect the calendar fields.
        const DEBG_TIMEDATE_T value = {123456, c.nSeconds};
        DATEINFO_T info = {};
        ASSERT_EQ(0, DEBG_GetDateInfo(&value, &info)) << c.nSeconds;
        EXPECT_EQ(c.expected.nYear, info.nYear) << c.nSeconds;
        EXPECT_EQ(c.expected.nMonth, info.nMonth) << c.nSeconds;
        EXPECT_EQ(c.expected.nDay, info.nDay) << c.nSeconds;
        EXPECT_EQ(c.expected.nWeekDay, info.nWeekDay) << c.nSeconds;
        EXPECT_EQ(c.expected.nHour, info.nHour) << c.nSeconds;
        EXPECT_EQ(c.expected.nMinute, info.nMinute) << c.nSeconds;
        EXPECT_EQ(c.expected.nSecond, info.nSecond) << c.nSeconds;
    }
    DATEINFO_T info;
    EXPECT_EQ(-1, DEBG_GetDateInfo(nullptr, &info));
    const DEBG_TIMEDATE_T value = {0, 0};
    EXPECT_EQ(-1, DEBG_GetDateInfo(&value, nullptr));
}

TEST(DebugDate, Arithmetic) {
    using Operation = void (*)(DEBG_TIMEDATE_T*, const DEBG_TIMEDATE_T*, const DEBG_TIMEDATE_T*);
    struct Case {
        const char* pcName;
        Operation operation;
        DEBG_TIMEDATE_T a, b, expected;  // {microseconds, seconds}
    };
    // In the first row the borrow gives 100 + 1000000 - 200 = 999900 us and 10 - 5 - 1 = 4 s.
    const Case cases[] = {
        {"minus with borrow", DEBG_MinusDate, {100, 10}, {200, 5}, {999900, 4}},
        {"minus", DEBG_MinusDate, {700, 10}, {200, 5}, {500, 5}},
        {"plus with carry", DEBG_PlusDate, {900000, 5}, {200000, 1}, {100000, 7}},
        {"plus", DEBG_PlusDate, {1, 5}, {2, 1}, {3, 6}},
        {"average", DEBG_AvgDate, {3, 5}, {4, 2}, {3, 3}},
        {"average of late dates", DEBG_AvgDate, {0, 4000000000u}, {0, 4000000002u}, {0, 4000000001u}},
        {"max by seconds", DEBG_MaxDate, {999999, 2}, {0, 3}, {0, 3}},
        {"max by microseconds", DEBG_MaxDate, {6, 3}, {5, 3}, {6, 3}},
    };
    for (const Case& c : cases) {
        // 77 appears in no expected value, so an operation that wrote nothing would fail.
        DEBG_TIMEDATE_T result = {77, 77};
        c.operation(&result, &c.a, &c.b);
        EXPECT_EQ(c.expected.nSeconds, result.nSeconds) << c.pcName;
        EXPECT_EQ(c.expected.nMicroSeconds, result.nMicroSeconds) << c.pcName;
    }
}

TEST(DebugDate, MillisecondsOfADate) {
    DEBG_TIMEDATE_T value = {999999, 5};
    EXPECT_EQ(5999u, DEBG_GetMsTimeDate(&value));
    EXPECT_EQ(0u, DEBG_GetMsTimeDate(nullptr));
}

TEST(DebugDate, TimeMeasureGivesWholeMillisecondsAndTheMicrosecondPart) {
    DEBG_TIMEDATE_T now;
    DEBG_TimeDate(&now);
    // Started 2.5 s ago.
    DEBG_TIMEMEASURE_T start = {now.nSeconds - 3, now.nMicroSeconds};
    // Going back 3 s and forward 0.5 s makes 2.5 s. With a clock at 700000 us the sum is 1200000,
    // so a second is carried to keep the start normalised.
    start.nMicroSeconds += 500000;
    if (start.nMicroSeconds >= 1000000) {
        start.nMicroSeconds -= 1000000;
        start.nSeconds += 1;
    }
    int ms = -1;
    int us = -1;
    DEBG_TimeMeasureGet(&start, &ms, &us);
    EXPECT_GE(ms, 2500);
    // The upper bound leaves ten seconds for a slow machine.
    EXPECT_LT(ms, 12500);
    EXPECT_GE(us, 0);
    EXPECT_LT(us, 1000000);
    // Both outputs come from one elapsed time: 2503120 us gives ms 2503 and us 503120, and both
    // sides are 503.
    EXPECT_EQ(ms % 1000, us / 1000);

    int untouched = 42;
    DEBG_TimeMeasureGet(&start, &untouched, nullptr);
    EXPECT_EQ(42, untouched);
}

TEST_F(DebugLevel, DiagnosticPrintsAtItsLevelAndBelow) {
    // At level 2 only the error appears, and at level 4 neither message does.
    for (int level = eDEBG_INFO; level <= eDEBG_NONE; ++level) {
        DEBG_SetLevel(level);
        const std::string output = Captured([] {
            DEBG_Print(eDEBG_WARN, "warn %d\n", 1);
            DEBG_Print(eDEBG_ERROR, "error %d\n", 3);
        });
        std::string expected;
        if (level <= eDEBG_WARN)
            expected += "warn 1\n";
        if (level <= eDEBG_ERROR)
            expected += "error 3\n";
        EXPECT_EQ(expected, output) << "level " << level;
    }
}

TEST_F(DebugLevel, AssertionTextAtEveryLevelButNone) {
    for (int level = eDEBG_INFO; level <= eDEBG_NONE; ++level) {
        DEBG_SetLevel(level);
        const std::string output = Captured([] { DEBG_AssertFailed("pvMemory", "_MMRY_Alloc", 209); });
        EXPECT_EQ(level < eDEBG_NONE ? "DEBG_Assert(pvMemory):_MMRY_Alloc, 209\n" : "", output) << level;
    }
}

}  // namespace
