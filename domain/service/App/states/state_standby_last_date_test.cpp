// The last-date file: a stored date later than the clock sets the clock and leaves the file; an
// earlier one, a missing or short file, is rewritten with the clock's date; a stored year past
// 2038 counts as 2000.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "App/sound_set_test_support.h"
#include "App/states/state_standby.h"
#include "driver/rtc.h"
#include "driver/rtc_driver.h"

namespace {

constexpr const char* kPath = "/usr/data/lastdate.dat";

struct LastDateCase_t {
    const char* pcName;
    // Record() puts zero bytes in here, which std::string keeps because it stores its own length.
    std::string strStored;  // the file's bytes; empty: no file
    bool bClockSet;
};

// Reads the clock through the same driver call the code under test uses, so both see the same
// clock.
RTC_DATETIME_T Clock() {
    CRTCDriver oClock;
    RTC_DATETIME_T stNow = {};
    oClock.Read(reinterpret_cast<char*>(&stNow), sizeof(stNow), 0);
    return stNow;
}

// Builds the eight-byte record: month in byte 1, day in byte 2, two-digit year in byte 3.
// Record(37, 5, 3) gives 0, 5, 3, 37, 12, 0, 0, 0. The braces select the list constructor; a
// constructor from a C string would stop at the first zero.
std::string Record(int year, int month, int day) {
    return std::string{0, static_cast<char>(month), static_cast<char>(day), static_cast<char>(year), 12, 0, 0,
                       0};
}

// The tests write the real clock and a real file, so each case starts from an empty directory and
// puts the clock back afterwards.
class StandbyLastDate : public ::testing::TestWithParam<LastDateCase_t> {
protected:
    void SetUp() override {
        // Taken before the case runs, because the "Later" case moves the clock to 2037.
        m_stStart = Clock();
        std::filesystem::remove_all(app_test::HostPath("/usr/data"));
        std::filesystem::create_directories(app_test::HostPath("/usr/data"));
    }
    void TearDown() override {
        // The robot clock of the test goes back to where it was.
        CRTCDriver oClock;
        oClock.Write(reinterpret_cast<char*>(&m_stStart), sizeof(m_stStart), 0);
    }
    RTC_DATETIME_T m_stStart = {};
};

TEST_P(StandbyLastDate, ALaterDateSetsTheClockAnyOtherIsRewritten) {
    const LastDateCase_t& c = GetParam();
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the function opens the file.
    if (!c.strStored.empty())
        std::ofstream(app_test::HostPath(kPath), std::ios::binary) << c.strStored;
    const RTC_DATETIME_T stBefore = Clock();
    EXPECT_EQ(STANDBY_CheckBackupLastDate(kPath), c.bClockSet);
    std::ifstream in(app_test::HostPath(kPath), std::ios::binary);
    const std::string strFile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const RTC_DATETIME_T stAfter = Clock();
    if (c.bClockSet) {
        EXPECT_EQ(strFile, c.strStored);
        EXPECT_EQ(stAfter.nYear, static_cast<uint8_t>(c.strStored[3]));
        EXPECT_EQ(stAfter.nMonth, static_cast<uint8_t>(c.strStored[1]));
        EXPECT_EQ(stAfter.nDay, static_cast<uint8_t>(c.strStored[2]));
        return;
    }
    // Even the three-byte file of the "Short" case must come back as a whole record. The assertion
    // also guards the indexed reads below.
    ASSERT_EQ(strFile.size(), 8u);
    EXPECT_EQ(static_cast<uint8_t>(strFile[3]), stBefore.nYear);
    EXPECT_EQ(static_cast<uint8_t>(strFile[1]), stBefore.nMonth);
    EXPECT_EQ(static_cast<uint8_t>(strFile[2]), stBefore.nDay);
    EXPECT_EQ(strFile[7], 0);
    EXPECT_EQ(stAfter.nYear, stBefore.nYear);
}

// "Later" and "Earlier" hold only while the test machine's clock lies between 2014-05-03 and
// 2037-05-03. For "YearPast2038" the year 39 is taken as 0, so the stored date compares as 1231,
// below 10101 for 2001-01-01, and the file is rewritten.
INSTANTIATE_TEST_SUITE_P(Cases, StandbyLastDate,
                         ::testing::Values(LastDateCase_t{"Later", Record(37, 5, 3), true},
                                           LastDateCase_t{"Earlier", Record(14, 5, 3), false},
                                           LastDateCase_t{"YearPast2038", Record(39, 12, 31), false},
                                           LastDateCase_t{"Missing", "", false},
                                           LastDateCase_t{"Short", std::string(3, '\x25'), false}),
                         [](const ::testing::TestParamInfo<LastDateCase_t>& info) {
                             return info.param.pcName;
                         });

}  // namespace
