// Keys, remote codes and main-board events of the simulated robot become application events on
// "Event", with the watchdog stand-in answering the event service's keep-alives.
#include <gtest/gtest.h>

#include <string>

#include "application/application_run.h"
#include "catalog/application_events.h"

namespace {

// Robot seconds: the input manager ignores the first 150 packets (3 s).
const char kRoom[] =
    "size 4000 4000\n"
    "start 2000 2000 0\n"
    "keys t=1 touch 4 hold=0.1\n"              // within the start-up packets: nothing
    "keys t=10 touch 4 hold=0.1\n"             // the start key, five packets: a click
    "keys t=12 remote 1 hold=0.06\n"           // a click-type remote key: start or resume
    "keys t=14 remote 11 hold=0.5\n"           // a hold-type remote key: joystick forward
    "event t=16 inject 3254779904 33554432\n"  // charger contact: charging
    "event t=17 inject 0 6\n";                 // battery level 6

TEST(ApplicationKeysRun, KeysRemoteCodesAndBoardEventsBecomeApplicationEvents) {
    ApplicationRunSetup_t setup;
    setup.strCase = "keys";
    setup.strRoomText = kRoom;
    CApplicationRun run(setup);
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    ASSERT_TRUE(run.AwaitEvent(eROBOEVENT_NOTICE_CHARGER_CONTACT, 30000));
    run.Event().SendRequestBackupData();
    ASSERT_TRUE(run.AwaitEvent(eROBOEVENT_SET_BACKUPDATA, 10000));
    const std::vector<RecordedEvent_t> events = run.Collect(500);
    ASSERT_TRUE(run.Finish(&error)) << error;

    // Exactly one start key event, its record holding the click and the key code only.
    const std::vector<RecordedEvent_t> start =
        APPRUN_EventsOf(events, eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME);
    ASSERT_EQ(start.size(), 1u);
    std::vector<unsigned char> expected(28, 0);
    expected[13] = 1;
    expected[14] = 3;
    EXPECT_EQ(start[0].vecPayload, expected);

    const std::vector<RecordedEvent_t> resume = APPRUN_EventsOf(events, eROBOEVENT_COMMAND_BEGIN_OR_RESUME);
    ASSERT_EQ(resume.size(), 1u);
    EXPECT_EQ(resume[0].stRecord.m_nInputType, 1);
    EXPECT_EQ(resume[0].stRecord.m_nInputCode, 0x0E);

    // The held key: its long press moves forward, its release (10 silent packets) stops.
    const std::vector<RecordedEvent_t> press = APPRUN_EventsOf(events, eROBOEVENT_COMMAND_JOY_PRESS);
    const std::vector<RecordedEvent_t> release = APPRUN_EventsOf(events, eROBOEVENT_COMMAND_JOY_RELEASE);
    ASSERT_EQ(press.size(), 1u);
    ASSERT_EQ(release.size(), 1u);
    EXPECT_EQ(press[0].stRecord.m_nInputType, 2);
    EXPECT_EQ(press[0].stRecord.m_nJoystick, 1);
    EXPECT_EQ(release[0].stRecord.m_nInputType, 4);
    EXPECT_EQ(release[0].stRecord.m_nJoystick, 0x10);
    EXPECT_EQ(release[0].stRecord.m_nHoldCount, 2);

    const std::vector<RecordedEvent_t> charger = APPRUN_EventsOf(events, eROBOEVENT_NOTICE_CHARGER_CONTACT);
    ASSERT_EQ(charger.size(), 1u);
    EXPECT_EQ(charger[0].stRecord.m_nChargerContact, 1);
    int nLevelSix = 0;
    for (const RecordedEvent_t& e : APPRUN_EventsOf(events, eROBOEVENT_NOTICE_BATTERY_LEVEL))
        nLevelSix += e.stRecord.m_nBatteryLevel == 6 ? 1 : 0;
    EXPECT_EQ(nLevelSix, 1);

    // The watchdog answered every keep-alive: its data came, and no exceptional condition.
    const std::vector<RecordedEvent_t> backup = APPRUN_EventsOf(events, eROBOEVENT_SET_BACKUPDATA);
    ASSERT_EQ(backup.size(), 1u);
    EXPECT_EQ(backup[0].vecPayload.size(), 20u);
    EXPECT_TRUE(APPRUN_EventsOf(events, eROBOEVENT_EXCEPTIONAL_CONDITION).empty());
    const std::vector<std::string> watchdog = run.Cleanerd().ServiceLog("/Watchdog");
    EXPECT_TRUE(HasLine(watchdog, "start 13"));
    EXPECT_TRUE(HasLine(watchdog, "keepalive 0"));
    // The raw key events the input manager published: the four seen above.
    EXPECT_EQ(run.KeyEvents().size(), 4u);
}

}  // namespace
