// A reservation: the alarm request writes the 40-byte alarm file under the root, and at the
// alarm's minute the event service starts the run (COMMAND_BEGIN, reservation sub-code) once.
#include <gtest/gtest.h>

#include <string>

#include "application/application_run.h"
#include "catalog/application_events.h"
#include "driver/rtc.h"

namespace {

TEST(ApplicationAlarmRun, AnAlarmIsWrittenAndFiresOnceInItsMinute) {
    ApplicationRunSetup_t setup;
    setup.strCase = "alarm";
    setup.strRoomText = "size 4000 4000\nstart 2000 2000 0\n";
    CApplicationRun run(setup);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    // Two minutes on by the robot clock, which the run shares with this process: the alarm
    // cannot fire before the file is checked.
    RTC_DATETIME_T now = {};
    ASSERT_EQ(RTC_Read(0, reinterpret_cast<char*>(&now), RTC_RECORD_LENGTH, 0), 0);
    const int hour = (now.nHour + (now.nMinute + 2) / 60) % 24;
    const int minute = (now.nMinute + 2) % 60;
    ASSERT_EQ(run.Event().SendRequestAlarm(1, static_cast<short>(hour), static_cast<short>(minute)), 0);
    run.Collect(500);
    const std::string file = run.Cleanerd().ReadFile("/usr/data/alarm_info.dat");
    ASSERT_EQ(file.size(), 40u);
    EXPECT_EQ(file.substr(0, 4),
              std::string({'\x02', '\x7f', static_cast<char>(hour), static_cast<char>(minute)}));
    EXPECT_EQ(file.substr(4), std::string(36, '\0'));

    // One robot minute is 6 s here: the alarm's minute begins within 12 s and lasts 6 s.
    ASSERT_TRUE(run.AwaitEvent(eROBOEVENT_COMMAND_BEGIN, 30000));
    const std::vector<RecordedEvent_t> events = run.Collect(8000);
    ASSERT_TRUE(run.Finish(&error)) << error;
    const std::vector<RecordedEvent_t> begins = APPRUN_EventsOf(events, eROBOEVENT_COMMAND_BEGIN);
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].stRecord.m_nSubCode, 5);
    // Fired once: the one-shot alarm is kept disabled in the file.
    EXPECT_EQ(run.Cleanerd().ReadFile("/usr/data/alarm_info.dat").substr(0, 1), std::string(1, '\x01'));
}

}  // namespace
