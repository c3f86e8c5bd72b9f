// RESERVATION on the application's own thread: the field rules at their edges, walking the
// fields, storing a reservation from the dock, setting and cancelling the clock, and the ways
// the edit is broken off (the escape timer, the contact lost, a low battery).
#include "App/states/state_reservation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "App/robo_application_fixture_test_support.h"
#include "driver/rtc.h"

namespace {

using namespace app_test;

// Entry reasons handed straight to EnterState. 2 opens the reservation edit at its daily-or-once
// field and 5 opens the clock edit at its hour, so together they reach both kinds of setting
// without going through CHARGING.
constexpr int kReasonChargingReserve = 2;
constexpr int kReasonChargingSetDate = 5;
// Index of the robot state byte in a display frame. While a field is being edited it reads 8 for
// the hour and 9 for the minute, and 2 when no field is marked.
constexpr size_t kDisplayState = 10;
constexpr const char* kClockOffsetFile = "/usr/tmp/.clock_offset";

class ReservationTest : public AppStateTest {
protected:
    // Gives access to the state's own instance, so that a test can read the step, which no message
    // carries in these tests.
    CStateReservation* Reservation() const { return CStateReservation::GetInstance(); }
    // The robot on its contacts, charging.
    void EnterCharging() {
        // Starts from STANDBY so that the contact notice is what brings the robot to CHARGING. A
        // failed ASSERT here returns from this helper only, and the calling test goes on. The
        // queues are emptied at the end, so later expectations see only what the test itself
        // causes.
        Enter(eAPPSTATE_STANDBY, 0);
        DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 1);
        ASSERT_EQ(State(), "CHARGING");
        for (const char* pcName : {"/Playback", "/Navi", "/BlackBox", "/Event", "/DAS"})
            Take(pcName);
    }
    // Sends one joystick event. The directions are 1 up, 2 down, 4 left and 8 right; holdCount
    // matters for a held key, where a value above 30 makes the field run two at a time.
    void Joy(int direction, int inputType, int holdCount = 0) {
        EventRobotState_t stKey = Key(inputType, 0x13, holdCount);
        stKey.m_nJoystick = static_cast<uint8_t>(direction);
        DeliverKey(eROBOEVENT_COMMAND_JOY_PRESS, stKey);
    }
    // The alarm requests to "/Event" as (kind, hour, minute).
    static std::vector<std::vector<int>> Alarms() {
        std::vector<std::vector<int>> alarms;
        // Picks the 0x108 frames out of the queue. The kind travels in the frame's parameter, and
        // the hour and minute are the first two 16-bit values of the payload, so {2, 8, 0} is a
        // daily alarm at 8:00. Reading empties "/Event", so a second call reports only newer
        // requests.
        for (const ReceivedFrame_t& f : Of(Take("/Event"), 0x108)) {
            int16_t anTime[2] = {};
            memcpy(anTime, f.vecPayload.data(), sizeof(anTime));
            alarms.push_back({f.nParam, anTime[0], anTime[1]});
        }
        return alarms;
    }
    // Judges by the presence of the offset file, which nothing here removes again. Once a test has
    // set the clock this stays true, so a check that the clock was not set has to come before the
    // first setting.
    static bool ClockWasSet() { return std::filesystem::exists(HostPath(kClockOffsetFile)); }
};

// One key press on one field. The entry reason and the number of right moves choose the field:
// reason 2 with two moves is the reservation's minute, reason 5 with one move is the clock's
// minute. A negative nShown means that no display frame may be sent.
struct FieldCase_t {
    const char* pcName;
    int nReason;
    int nRightMoves;  // from the first field
    int nHour, nMinute;
    int nDirection, nInputType, nHoldCount;
    int nHourAfter, nMinuteAfter;
    int nShown;  // robot state byte of the display
};

TEST_F(ReservationTest, FieldsWrapAtTheirEdgesAndKeepTheHalfOfTheDay) {
    // Hours are kept as 0 to 23, yet up and down stay within one half of the day: 11 goes up to 0
    // and 23 up to 12, while 12 goes down to 23 and 0 down to 11. Only the AM/PM field crosses
    // over, by twelve hours, as in 9 to 21. Minutes wrap without touching the hour. Hold counts 30
    // and 31 sit on either side of the change from steps of one to steps of two.
    const FieldCase_t cases[] = {
        {"minute 59 up", kReasonChargingReserve, 2, 7, 59, 1, eROBOINPUT_LONG_BEGIN, 0, 7, 0, 9},
        {"minute 0 down", kReasonChargingSetDate, 1, 7, 0, 2, eROBOINPUT_LONG_BEGIN, 0, 7, 59, 9},
        // Held long: two at a time, shown without the setting mark.
        {"minute 58 held up", kReasonChargingReserve, 2, 7, 58, 1, eROBOINPUT_LONG_HELD, 31, 7, 0, 2},
        {"hour 11 up stays AM", kReasonChargingReserve, 1, 11, 5, 1, eROBOINPUT_LONG_BEGIN, 0, 0, 5, 8},
        {"hour 23 up stays PM", kReasonChargingSetDate, 0, 23, 5, 1, eROBOINPUT_LONG_BEGIN, 0, 12, 5, 8},
        {"hour 12 down", kReasonChargingSetDate, 0, 12, 5, 2, eROBOINPUT_LONG_BEGIN, 0, 23, 5, 8},
        {"hour 0 down", kReasonChargingReserve, 1, 0, 5, 2, eROBOINPUT_LONG_BEGIN, 0, 11, 5, 8},
        {"hour 1 held down by two", kReasonChargingSetDate, 0, 1, 5, 2, eROBOINPUT_LONG_HELD, 31, 0, 5, 2},
        {"held slowly: one", kReasonChargingSetDate, 0, 1, 5, 1, eROBOINPUT_LONG_HELD, 30, 2, 5, 2},
        {"AM to PM", kReasonChargingReserve, 3, 9, 30, 1, eROBOINPUT_LONG_BEGIN, 0, 21, 30, 2},
        {"PM to AM", kReasonChargingSetDate, 2, 21, 30, 2, eROBOINPUT_LONG_BEGIN, 0, 9, 30, 2},
        {"AM/PM ignores a held key", kReasonChargingSetDate, 2, 9, 30, 1, eROBOINPUT_LONG_HELD, 31, 9, 30,
         -1},
    };
    Enter(eAPPSTATE_STANDBY, 0);
    for (const FieldCase_t& c : cases) {
        SCOPED_TRACE(c.pcName);
        // Entered directly for each case, so the edit starts again at the first field of its
        // setting and no step is left over from the case before.
        AStateApp::EnterState(eAPPSTATE_RESERVATION, c.nReason);
        for (int i = 0; i < c.nRightMoves; ++i)
            Joy(8, eROBOINPUT_LONG_BEGIN);
        // Drops the frames and prompts caused by entering and by moving between fields, so that
        // the checks below see the effect of the tested key alone.
        Take("/DAS");
        Take("/Playback");
        // Written after the entry and the moves, so the case starts from its own time and not from
        // whatever the entry loaded.
        AStateApp::m_stDisplayTimeData[4] = static_cast<unsigned char>(c.nHour);
        AStateApp::m_stDisplayTimeData[5] = static_cast<unsigned char>(c.nMinute);
        Joy(c.nDirection, c.nInputType, c.nHoldCount);
        EXPECT_EQ(AStateApp::m_stDisplayTimeData[4], c.nHourAfter);
        EXPECT_EQ(AStateApp::m_stDisplayTimeData[5], c.nMinuteAfter);
        const std::vector<unsigned char> display = LastDisplay();
        // The ignored key must leave the display alone as well as the time. The loop continues
        // here because the remaining checks need a frame to look at.
        if (c.nShown < 0) {
            EXPECT_TRUE(display.empty());
            continue;
        }
        ASSERT_FALSE(display.empty());
        EXPECT_EQ(display[kDisplayState], c.nShown);
        EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SYSTEM_DDING.snd"});
    }
}

// The walk is a ring inside one kind of setting. Left from 0x1000 lands on 0x1003, not on the
// stored step 0x1004, and left from 0x2000 lands on 0x2002, from where right returns to 0x2000.
TEST_F(ReservationTest, LeftAndRightGoRoundTheFieldsOfTheirSetting) {
    Enter(eAPPSTATE_STANDBY, 0);
    AStateApp::EnterState(eAPPSTATE_RESERVATION, kReasonChargingReserve);
    EXPECT_EQ(Reservation()->GetStep(), CStateReservation::eSTEP_RESERVE_DAILY);
    Joy(4, eROBOINPUT_LONG_BEGIN);
    EXPECT_EQ(Reservation()->GetStep(), CStateReservation::eSTEP_RESERVE_AMPM);
    // Only the beginning of a press moves.
    Joy(4, eROBOINPUT_LONG_HELD, 10);
    EXPECT_EQ(Reservation()->GetStep(), CStateReservation::eSTEP_RESERVE_AMPM);
    AStateApp::EnterState(eAPPSTATE_RESERVATION, kReasonChargingSetDate);
    Joy(4, eROBOINPUT_LONG_BEGIN);
    EXPECT_EQ(Reservation()->GetStep(), CStateReservation::eSTEP_CLOCK_AMPM);
    Joy(8, eROBOINPUT_LONG_BEGIN);
    EXPECT_EQ(Reservation()->GetStep(), CStateReservation::eSTEP_CLOCK_HOUR);
}

// While the key is held the value runs with the plain state byte 2 and a key sound. The release
// brings back the hour mark 8 and must stay silent, or each long press would end with an extra
// sound.
TEST_F(ReservationTest, AHeldKeyRunsWithoutTheMarkAndItsReleaseRedrawsSilently) {
    Enter(eAPPSTATE_STANDBY, 0);
    AStateApp::EnterState(eAPPSTATE_RESERVATION, kReasonChargingSetDate);
    Take("/DAS");
    Joy(1, eROBOINPUT_LONG_HELD, 10);
    EXPECT_EQ(LastDisplay()[kDisplayState], 2);
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SYSTEM_DDING.snd"});
    DeliverKey(eROBOEVENT_COMMAND_JOY_RELEASE, Key(eROBOINPUT_LONG_RELEASE, 0x13));
    EXPECT_EQ(LastDisplay()[kDisplayState], 8);
    EXPECT_TRUE(Prompts().empty());
}

TEST_F(ReservationTest, TheReservationKeyOnTheDockStoresADailyReservationAndReturnsToCharging) {
    EnterCharging();
    DeliverKey(eROBOEVENT_COMMAND_RESERVATION, Key(eROBOINPUT_CLICK, 0x1B));
    ASSERT_EQ(State(), "RESERVATION");
    EXPECT_EQ(Reason(), "CHARGING_RESERVE");
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_FUNCTION_RESERVATION_SET_START.snd"});
    // Once becomes daily; the hour goes from the default 7 to 8.
    Joy(1, eROBOINPUT_LONG_BEGIN);
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_FUNCTION_RESERVATION_DAILY_SELECTED.snd"});
    Joy(8, eROBOINPUT_LONG_BEGIN);
    Joy(1, eROBOINPUT_LONG_BEGIN);
    Take("/Playback");
    // A held reservation key does not store; its press does.
    DeliverKey(eROBOEVENT_COMMAND_RESERVATION, Key(eROBOINPUT_LONG_HELD, 0x1B, 10));
    EXPECT_TRUE(Alarms().empty());
    DeliverKey(eROBOEVENT_COMMAND_RESERVATION, Key(eROBOINPUT_LONG_BEGIN, 0x1B));
    // Kind 2 is a daily alarm. The minute was never touched and is still 0.
    EXPECT_EQ(Alarms(), (std::vector<std::vector<int>>{{2, 8, 0}}));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_FUNCTION_RESERVATION_DAILY_SET_END.snd"});
    // The stored word holds 0x8000 for an active reservation, 0x4000 for daily, the hour in the
    // bits from 8 up and the minute at the bottom, so daily 8:00 is 0xC800.
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetReservationData(), 0xC000 | (8 << 8));
    EXPECT_EQ(Reservation()->GetStep(), CStateReservation::eSTEP_RESERVE_STORED);
    // Stored: the keys do nothing until the end of the setting.
    Take("/DAS");
    Joy(1, eROBOINPUT_LONG_BEGIN);
    DeliverKey(eROBOEVENT_COMMAND_RESERVATION, Key(eROBOINPUT_LONG_BEGIN, 0x1B));
    EXPECT_TRUE(Prompts().empty());
    EXPECT_TRUE(LastDisplay().empty());
    EXPECT_TRUE(Alarms().empty());
    EXPECT_EQ(State(), "RESERVATION");
    // Storing does not leave the state by itself; the end-of-setting timer does, and the reason
    // then tells a completed edit from a broken one.
    Timer(eROBOTIMER_END_SETTING);
    EXPECT_EQ(State(), "CHARGING");
    EXPECT_EQ(Reason(), "RESERVATION_COMPLETE");
}

TEST_F(ReservationTest, WhichInputsStoreTheReservation) {
    const struct {
        int nInputType;
        // A click, the start of a long press and a phone command store once each. The held and
        // release events that follow a long press must not, or one press would act several times.
        bool bStores;
    } cases[] = {{eROBOINPUT_CLICK, true},
                 {eROBOINPUT_LONG_BEGIN, true},
                 {eROBOINPUT_PHONE, true},
                 {eROBOINPUT_LONG_HELD, false},
                 {eROBOINPUT_LONG_RELEASE, false}};
    Enter(eAPPSTATE_STANDBY, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nInputType);
        // Entered anew each time because a stored reservation makes the state deaf to further
        // keys, which would hide the result of the next case.
        AStateApp::EnterState(eAPPSTATE_RESERVATION, kReasonChargingReserve);
        Take("/Event");
        DeliverKey(eROBOEVENT_COMMAND_RESERVATION, Key(c.nInputType, 0x1B));
        EXPECT_EQ(Alarms().size(), c.bStores ? 1u : 0u);
    }
}

TEST_F(ReservationTest, TheConfirmingPauseKeyStoresOrSetsOtherwiseItCancels) {
    Enter(eAPPSTATE_STANDBY, 0);
    AStateApp::EnterState(eAPPSTATE_RESERVATION, kReasonChargingReserve);
    Take("/Event");
    // The last argument, 10, makes this the confirming pause key. The same key without it cancels,
    // as the end of this test shows.
    DeliverKey(eROBOEVENT_COMMAND_PAUSE, Key(eROBOINPUT_CLICK, 0x12, 0, 10));
    EXPECT_EQ(Alarms().size(), 1u);
    Timer(eROBOTIMER_END_SETTING);
    EXPECT_EQ(Reason(), "RESERVATION_COMPLETE");

    ASSERT_EQ(State(), "STANDBY");
    DeliverKey(eROBOEVENT_COMMAND_SETDATE, Key(eROBOINPUT_CLICK, 0x1F));
    ASSERT_EQ(State(), "RESERVATION");
    DeliverKey(eROBOEVENT_COMMAND_PAUSE, Key(eROBOINPUT_CLICK, 0x12, 0, 10));
    EXPECT_TRUE(ClockWasSet());
    // Only the last prompt is compared, since the prompts from the earlier steps have not been
    // taken from the queue yet.
    EXPECT_EQ(Prompts().back(), "SND_FUNCTION_CLOCK_SET_END.snd");

    AStateApp::EnterState(eAPPSTATE_RESERVATION, kReasonChargingReserve);
    Take("/Playback");
    DeliverKey(eROBOEVENT_COMMAND_PAUSE, Key(eROBOINPUT_CLICK, 0x12));
    // The cancel leaves at once, with no end-of-setting timer, and carries the reason of a broken
    // edit.
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_FUNCTION_CANCELED.snd"});
    EXPECT_EQ(State(), "STANDBY");
    EXPECT_EQ(Reason(), "RESERVATION_BREAK");
}

TEST_F(ReservationTest, TheClockIsWrittenOnlyWhenSetAndACancelAfterwardsIsSilent) {
    Enter(eAPPSTATE_STANDBY, 0);
    DeliverKey(eROBOEVENT_COMMAND_SETDATE, Key(eROBOINPUT_CLICK, 0x1F));
    ASSERT_EQ(State(), "RESERVATION");
    EXPECT_EQ(Reason(), "STANDBY_SETDATE");
    DeliverKey(eROBOEVENT_COMMAND_PAUSE, Key(eROBOINPUT_CLICK, 0x12));
    EXPECT_EQ(Prompts(),
              (std::vector<std::string>{"SND_FUNCTION_CLOCK_SET_BEGIN.snd", "SND_FUNCTION_CANCELED.snd"}));
    EXPECT_FALSE(ClockWasSet());
    EXPECT_EQ(Reason(), "RESERVATION_BREAK");

    DeliverKey(eROBOEVENT_COMMAND_SETDATE, Key(eROBOINPUT_CLICK, 0x1F));
    // Sets 10:20 as the edited time. The joystick press raises the hour to 11, and the second date
    // key then stores 11:20.
    AStateApp::m_stDisplayTimeData[4] = 10;
    AStateApp::m_stDisplayTimeData[5] = 20;
    Joy(1, eROBOINPUT_LONG_BEGIN);
    Take("/Playback");
    DeliverKey(eROBOEVENT_COMMAND_SETDATE, Key(eROBOINPUT_CLICK, 0x1F));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_FUNCTION_CLOCK_SET_END.snd"});
    ASSERT_TRUE(ClockWasSet());
    RTC_DATETIME_T now = {};
    ASSERT_EQ(RTC_Read(0, reinterpret_cast<char*>(&now), RTC_RECORD_LENGTH, 0), 0);
    EXPECT_EQ(now.nHour, 11);
    // The clock runs on between the setting and this read, so the minute may already have turned.
    EXPECT_TRUE(now.nMinute == 20 || now.nMinute == 21) << static_cast<int>(now.nMinute);
    // After the clock is set, the pause key no longer cancels anything: it leaves at once without
    // a sound and still reports the edit as complete.
    DeliverKey(eROBOEVENT_COMMAND_PAUSE, Key(eROBOINPUT_CLICK, 0x12));
    EXPECT_TRUE(Prompts().empty());
    EXPECT_EQ(State(), "STANDBY");
    EXPECT_EQ(Reason(), "RESERVATION_COMPLETE");
}

// Each case saves a one-time reservation for 9:30, turns it into a daily one, and then breaks the
// edit off. The word expected back is 0x8000 | 0x0900 | 30, which is 0x891E, without the daily bit
// 0x4000. The contact and battery values serve the notices only; the timer case does not use them.
TEST_F(ReservationTest, AnEditBrokenOffLeavesTheReservationAsItWas) {
    const struct {
        const char* pcName;
        int nEvent;  // a notice, or the escape timer
        int nContact, nBattery;
        unsigned short nWordAfter;
        std::vector<std::vector<int>> vecAlarms;
        const char* pcState;
        const char* pcReason;
    } cases[] = {
        {"ten ticks without a command",
         eROBOEVENT_TIMER,
         1,
         6,
         0x8000 | (9 << 8) | 30,
         {},
         "CHARGING",
         "RESERVATION_BREAK"},
        // The one-time reservation the edit restores goes as the robot leaves the dock, alarm and all.
        {"taken off the dock",
         eROBOEVENT_NOTICE_CHARGER_CONTACT,
         0,
         6,
         0,
         {{0, -1, -1}},
         "STANDBY",
         "RESERVATION_BREAK"},
        {"battery too low to move",
         eROBOEVENT_NOTICE_BATTERY_LEVEL,
         1,
         2,
         0x8000 | (9 << 8) | 30,
         {},
         "STANDBY",
         "RESERVATION_MOVELESS"},
    };
    Enter(eAPPSTATE_STANDBY, 0);
    CRobotDataManager* d = AStateApp::m_poRobotDataManager;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        // Back on the dock, charging.
        d->SetBatteryLevel(6);
        d->SetDockState(0);
        AStateApp::EnterState(eAPPSTATE_STANDBY, 0);
        DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 1);
        ASSERT_EQ(State(), "CHARGING");
        d->SetReservationData(1, 0, 9, 30);
        DeliverKey(eROBOEVENT_COMMAND_RESERVATION, Key(eROBOINPUT_CLICK, 0x1B));
        // Edited from once to daily.
        Joy(1, eROBOINPUT_LONG_BEGIN);
        // The edit reaches the data manager at once, before any confirming key. That is why
        // breaking it off has to put the old word back.
        ASSERT_TRUE(d->GetReservationType());
        // Empties the queue, so that only alarm requests made by the break-off are counted.
        Take("/Event");
        if (c.nEvent == eROBOEVENT_TIMER)
            Timer(eROBOTIMER_ESCAPE_STATE);
        else
            DeliverNotice(c.nEvent, c.nContact, c.nBattery);
        EXPECT_EQ(d->GetReservationData(), c.nWordAfter);
        EXPECT_EQ(Alarms(), c.vecAlarms);
        EXPECT_EQ(State(), c.pcState);
        EXPECT_EQ(Reason(), c.pcReason);
    }
}

}  // namespace
