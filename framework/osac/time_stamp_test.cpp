/*
 * Checks the arithmetic, ordering, calendar fields and clock reading of CTimeStamp. Arithmetic and
 * ordering run through tables of cases, and the failure messages name the operands so that a
 * failing row can be found. The clock test reads the host clock before and after the call instead
 * of expecting a fixed time.
 */
#include "osac/time_stamp.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include "osal/host.h"

using OSAC::CTimeStamp;

TEST(TimeStampTest, ArithmeticCarriesAndBorrows) {
    struct Case {
        CTimeStamp a;
        char op;
        CTimeStamp b;
        uint32_t seconds;
        uint32_t microseconds;
    };
    // The second row lands exactly on a full second, which must become 4 s 0 us and not 3 s
    // 1000000 us. The fourth has equal microseconds and must not borrow.
    const Case cases[] = {
        {{5, 900000}, '+', {1, 200000}, 7, 100000}, {{3, 999999}, '+', {0, 1}, 4, 0},
        {{5, 100000}, '-', {1, 200000}, 3, 900000}, {{10, 500}, '-', {4, 500}, 6, 0},
        {{1, 0}, '-', {2, 0}, 0xFFFFFFFFu, 0},  // a negative difference wraps
    };
    for (const Case& c : cases) {
        CTimeStamp r = c.op == '+' ? c.a + c.b : c.a - c.b;
        EXPECT_EQ(r.m_nSeconds, c.seconds) << c.a.m_nSeconds << c.op << c.b.m_nSeconds;
        EXPECT_EQ(r.m_nMicroSeconds, c.microseconds) << c.a.m_nSeconds << c.op << c.b.m_nSeconds;
    }
}

TEST(TimeStampTest, ComparesSecondsThenMicroseconds) {
    struct Case {
        CTimeStamp a;
        CTimeStamp b;
        bool less;
        bool equal;
    };
    const Case cases[] = {
        {{3, 5}, {3, 6}, true, false},
        {{2, 999999}, {3, 0}, true, false},
        {{3, 6}, {3, 6}, false, true},
        {{4, 0}, {3, 999999}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less) << c.a.m_nSeconds << "." << c.a.m_nMicroSeconds;
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.m_nSeconds << "." << c.a.m_nMicroSeconds;
        // Exactly one of less, equal and greater must hold for each pair.
        EXPECT_EQ(c.a > c.b, !c.less && !c.equal) << c.a.m_nSeconds << "." << c.a.m_nMicroSeconds;
    }
}

TEST(TimeStampTest, DateInfoIsUtcOfTheSeconds) {
    DATEINFO_T info = {};
    // The last second of 2015: 999999 microseconds must not push the date into 2016.
    ASSERT_EQ(CTimeStamp(1451606399, 999999).GetDateInfo(&info), 0);
    EXPECT_EQ(info.nYear, 2015);
    EXPECT_EQ(info.nMonth, 12);
    EXPECT_EQ(info.nDay, 31);
    EXPECT_EQ(info.nWeekDay, 4);
    EXPECT_EQ(info.nHour, 23);
    EXPECT_EQ(info.nMinute, 59);
    EXPECT_EQ(info.nSecond, 59);
    EXPECT_EQ(CTimeStamp(0, 0).GetDateInfo(nullptr), -1);
}

TEST(TimeStampTest, DateTimeIsTheRobotClock) {
    struct timeval before;
    struct timeval after;
    ASSERT_EQ(HOST_GetTimeOfDay(&before), 0);
    CTimeStamp now = CTimeStamp::GetDateTime();
    ASSERT_EQ(HOST_GetTimeOfDay(&after), 0);
    // Holds as long as the host clock is not set back between the readings.
    EXPECT_GE(now.m_nSeconds, static_cast<uint32_t>(before.tv_sec));
    EXPECT_LE(now.m_nSeconds, static_cast<uint32_t>(after.tv_sec));
    EXPECT_LT(now.m_nMicroSeconds, 1000000u);
}
