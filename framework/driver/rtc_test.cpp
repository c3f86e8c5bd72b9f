/*
 * Checks the clock functions and their driver against the robot clock of the OS layer, with local
 * time pinned to UTC. The tests set that clock, directly or through a written record, and then
 * read it back as a record or as seconds. The clock keeps running between the steps, so
 * comparisons of seconds allow a small advance instead of asking for equality. The clock is shared
 * by the tests, and those that depend on its value set it first.
 */
#include "driver/rtc.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <time.h>
#include <cstdlib>
#include <cstring>

#include "driver/rtc_driver.h"
#include "osal/host.h"

namespace {

// Local time is the clock's time zone; UTC keeps the expected bytes independent of the machine.
const bool g_bUtc = (setenv("TZ", "UTC", 1), tzset(), true);

constexpr time_t kFriday20140516_103744 = 1400236664;  // 2014-05-16 10:37:44 UTC

// A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
void SetRobotClock(time_t seconds) {
    struct timeval when = {seconds, 0};
    ASSERT_EQ(0, HOST_SetTimeOfDay(&when));
}

time_t RobotNow() {
    struct timeval now = {0, 0};
    HOST_GetTimeOfDay(&now);
    return now.tv_sec;
}

TEST(Rtc, RefusesMissingBuffersAndWrongLengthsWithoutTouchingTheBuffer) {
    char acRecord[8];
    memset(acRecord, 0x5A, sizeof(acRecord));
    char acUnchanged[8];
    memcpy(acUnchanged, acRecord, sizeof(acRecord));
    struct Case {
        int nLength;
        int nExpected;
    };
    // The lengths sit just below and just above 8, then at zero and at minus 8, so only an exact
    // match can pass. The 0x5A pattern would show a stray write.
    for (const Case& c : {Case{7, -3}, Case{9, -3}, Case{0, -3}, Case{-8, -3}}) {
        SCOPED_TRACE(c.nLength);
        EXPECT_EQ(c.nExpected, RTC_Read(0, acRecord, c.nLength, 0));
        EXPECT_EQ(c.nExpected, RTC_Write(0, acRecord, c.nLength, 0));
        EXPECT_EQ(0, memcmp(acUnchanged, acRecord, sizeof(acRecord)));
    }
    // The length is right here, so the -2 can come only from the null pointer.
    EXPECT_EQ(-2, RTC_Read(0, nullptr, 8, 0));
    EXPECT_EQ(-2, RTC_Write(0, nullptr, 8, 0));
}

TEST(Rtc, ReadsTheRobotClockAsLocalTime) {
    SetRobotClock(kFriday20140516_103744);
    unsigned char acRecord[8];
    memset(acRecord, 0xEE, sizeof(acRecord));
    ASSERT_EQ(0, RTC_Read(0, reinterpret_cast<char*>(acRecord), 8, 0));
    // Friday is weekday 5, then month 5, day 16, year 14 and 10:37:44. Only six bytes are
    // compared, because the seconds may have moved on.
    const unsigned char expected[7] = {5, 5, 16, 14, 10, 37, 44};
    EXPECT_EQ(0, memcmp(expected, acRecord, 6));
    EXPECT_GE(acRecord[6], 44);  // a loaded machine may have crossed into the next second
    EXPECT_LE(acRecord[6], 45);
    EXPECT_EQ(0xEE, acRecord[7]);  // the spare byte is not written
}

TEST(Rtc, WriteThenReadRoundTripsAndComputesTheWeekday) {
    struct Case {
        unsigned char record[8];
        unsigned char nWeekDay;
    };
    // The weekday byte written is wrong on purpose: the clock works it out from the date.
    const Case cases[] = {
        {{0, 2, 29, 24, 23, 59, 30, 0x77}, 4},  // 2024-02-29, a Thursday
        {{6, 1, 1, 0, 0, 0, 0, 0}, 6},          // 2000-01-01, a Saturday
        {{0, 3, 1, 45, 12, 0, 0, 0}, 3},    // 2045-03-01, a Wednesday, beyond 2038, kept with a 64-bit clock
        {{1, 12, 31, 99, 8, 30, 0, 0}, 4},  // 2099-12-31, the last day of the record's range
    };
    // Going through the driver also covers its forwarding to RTC_Read and RTC_Write.
    CRTCDriver oDriver;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.record[3]));
        unsigned char acWritten[8];
        memcpy(acWritten, c.record, 8);
        ASSERT_EQ(0, oDriver.Write(reinterpret_cast<char*>(acWritten), 8, 0));
        EXPECT_EQ(0, memcmp(c.record, acWritten, 8));  // the caller's record stays as it was
        unsigned char acRead[8] = {};
        ASSERT_EQ(0, oDriver.Read(reinterpret_cast<char*>(acRead), 8, 0));
        EXPECT_EQ(c.nWeekDay, acRead[0]);
        // Month, day, year, hour and minute must match exactly. The weekday is computed and the
        // seconds advance, so both are checked apart; starting at second 0 or 30 keeps the minute
        // from turning over during the test.
        EXPECT_EQ(0, memcmp(c.record + 1, acRead + 1, 5));
        EXPECT_LE(acRead[6] - c.record[6], 1);
    }
}

TEST(Rtc, RefusesImpossibleDatesAndKeepsTheClock) {
    // Each row breaks one field and leaves the others valid, so a missing check shows up as its
    // own failing row.
    const unsigned char cases[][8] = {
        {0, 6, 1, 100, 10, 0, 0, 0},  // year byte beyond 99
        {0, 0, 1, 20, 10, 0, 0, 0},   // month 0
        {0, 13, 1, 20, 10, 0, 0, 0},  // month 13
        {0, 6, 0, 20, 10, 0, 0, 0},   // day 0
        {0, 1, 32, 20, 10, 0, 0, 0},  // day 32
        {0, 4, 31, 20, 10, 0, 0, 0},  // 31 April
        {0, 2, 29, 23, 10, 0, 0, 0},  // 29 February of a common year
        {0, 6, 1, 20, 24, 0, 0, 0},   // hour 24
        {0, 6, 1, 20, 10, 60, 0, 0},  // minute 60
        {0, 6, 1, 20, 10, 0, 60, 0},  // second 60
    };
    SetRobotClock(kFriday20140516_103744);
    for (const auto& record : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(record, record + 8)));
        unsigned char acRecord[8];
        memcpy(acRecord, record, 8);
        EXPECT_EQ(-3, RTC_Write(0, reinterpret_cast<char*>(acRecord), 8, 0));
        EXPECT_EQ(0, memcmp(record, acRecord, 8));
        // The clock may run on from its 2014 start for up to a minute. A rejected record that
        // still reached it would move it by years.
        EXPECT_LE(RobotNow() - kFriday20140516_103744, 60);
        EXPECT_GE(RobotNow(), kFriday20140516_103744);
    }
}

// The record names a day in 2003, so had it reached the machine's clock, the second time() would
// lie far before the first.
TEST(Rtc, SettingTheDateLeavesTheMachineClockAlone) {
    const time_t before = time(nullptr);
    const unsigned char record[8] = {0, 1, 2, 3, 4, 5, 6, 0};  // 2003-01-02 04:05:06
    ASSERT_EQ(0, RTC_Write(0, reinterpret_cast<const char*>(record), 8, 0));
    const time_t after = time(nullptr);
    EXPECT_GE(after, before);
    EXPECT_LE(after - before, 1);
    struct tm expected = {};
    // 103 stands for 2003, and tm_mon stays 0 for January. timegm reads the fields as UTC, which
    // matches the pinned time zone.
    expected.tm_year = 103;
    expected.tm_mday = 2;
    expected.tm_hour = 4;
    expected.tm_min = 5;
    expected.tm_sec = 6;
    EXPECT_LE(RobotNow() - timegm(&expected), 5);
}

TEST(RtcDriver, OnlyReadAndWriteAreSupported) {
    CRTCDriver oDriver;
    EXPECT_EQ(-99, oDriver.Open("RTC", 0));
    EXPECT_EQ(-99, oDriver.Close());
    EXPECT_EQ(-99, oDriver.Control(0, nullptr));
    EXPECT_EQ(-99, oDriver.Wait(0));
    char acRecord[7];
    // The -3 and -2 show that Read and Write do reach the clock functions, unlike the four
    // operations above.
    EXPECT_EQ(-3, oDriver.Read(acRecord, 7, 0));
    EXPECT_EQ(-2, oDriver.Write(nullptr, 8, 0));
}

}  // namespace
