// CHARGING on the application's own thread: a short loss of contact, a loss that lasts, a
// start while the contact is already lost, the full battery, the power switch, the refusals.
#include "App/states/state_charging.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "App/robo_application_fixture_test_support.h"

namespace {

using namespace app_test;

class ChargingTest : public AppStateTest {
protected:
    // On the contacts, charging.
    void EnterCharging() {
        Enter(eAPPSTATE_STANDBY, 0);
        DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 1);
        ASSERT_EQ(State(), "CHARGING");
        for (const char* pcName : {"/Playback", "/Navi", "/BlackBox", "/Event", "/DAS"})
            Take(pcName);
    }
    // The timer requests to "/Event" as (timer, operation).
    static std::vector<std::pair<int, int>> Timers() {
        std::vector<std::pair<int, int>> timers;
        for (const ReceivedFrame_t& f : Of(Take("/Event"), 0x103)) {
            uint32_t anTimer[3] = {};
            memcpy(anTimer, f.vecPayload.data(), sizeof(anTimer));
            timers.emplace_back(f.nParam, static_cast<int>(anTimer[2]));
        }
        return timers;
    }
    static int BackMovingKind() {
        const std::vector<ReceivedFrame_t> frames = Of(Take("/Event"), 0x105);
        return frames.empty() ? -1 : frames.back().nParam;
    }
};

TEST_F(ChargingTest, AShortLossOfContactIsBridgedALastingOneEndsInStandby) {
    EnterCharging();
    DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 0);
    EXPECT_EQ(State(), "CHARGING");
    EXPECT_EQ(Timers(),
              (std::vector<std::pair<int, int>>{{eROBOTIMER_CHARGECONTACT_OFF, eROBOTIMER_RESTART}}));
    EXPECT_TRUE(Prompts().empty());
    // The contact is back within the delay: the docking sequence again.
    DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 1);
    EXPECT_EQ(State(), "CHARGING");
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_BATTERY_CHARGING_BEGIN.snd"});
    // A late expiry of the delay finds the contact and changes nothing.
    Timer(eROBOTIMER_CHARGECONTACT_OFF);
    EXPECT_EQ(State(), "CHARGING");
    // Lost for good: the delay expires.
    DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 0);
    Timer(eROBOTIMER_CHARGECONTACT_OFF);
    EXPECT_EQ(State(), "STANDBY");
    EXPECT_EQ(Reason(), "CHARGING_CONTACT_OFF");
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SYSTEM_DDING.snd"});
}

TEST_F(ChargingTest, AStartAfterTheContactWasLostStartsFromTheFloor) {
    EnterCharging();
    DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 0);
    Take("/Event");
    DeliverKey(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_CLICK, 3));
    // STANDBY handled the key: the start manoeuvre of the floor (a turn on the spot, 2), not
    // the backing off the dock (1).
    EXPECT_EQ(State(), "BACKMOVING");
    EXPECT_EQ(BackMovingKind(), 2);
}

TEST_F(ChargingTest, TheStartKeyBacksOffTheDock) {
    EnterCharging();
    DeliverKey(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_CLICK, 3));
    EXPECT_EQ(State(), "BACKMOVING");
    EXPECT_EQ(BackMovingKind(), 1);
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetDockState(), 0);
}

TEST_F(ChargingTest, AFullBatteryResumesTheInterruptedRunOrDarkensTheDisplay) {
    struct Case {
        int nRecleaning;
        const char* pcState;
    };
    for (const Case& c : {Case{1, "BACKMOVING"}, Case{0, "CHARGING"}}) {
        SCOPED_TRACE(c.nRecleaning);
        EnterCharging();
        AStateApp::m_poRobotDataManager->SetAutoRecleaning(static_cast<signed char>(c.nRecleaning));
        DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 3, 7);
        EXPECT_EQ(State(), c.pcState);
        if (c.nRecleaning == 0) {
            Timer(eROBOTIMER_DISPLAYOFF_FULLCHARGE1MIN);
            EXPECT_EQ(AStateApp::m_poRobotDataManager->GetRobotState(), 0x0D);
        } else {
            // The run goes on where it was interrupted: the manoeuvre of a continued run.
            EXPECT_EQ(BackMovingKind(), 4);
            EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_CLEANING_CONTINUE_PRECEDING.snd"});
        }
        TearDown();
    }
}

// A dock-level battery while cleaning sends the robot home and marks the run for continuing,
// a run that is itself a continuation as well (its plan still holds floor to clean): the full
// battery then backs off the dock to go on. Only spot cleaning is not continued.
TEST_F(ChargingTest, EveryLowBatteryHomingOfACleaningRunIsContinuedAfterTheCharge) {
    struct Case {
        int nPlanning;
        int nRecleaningBefore;  // 2: the run was continued after an earlier charge
        int nRecleaningAfter;
        const char* pcStateWhenFull;
    };
    for (const Case& c :
         {Case{eMODE_PLANNING_SB, 0, 1, "BACKMOVING"}, Case{eMODE_PLANNING_ZZ, 0, 1, "BACKMOVING"},
          Case{eMODE_PLANNING_SB, 2, 1, "BACKMOVING"}, Case{eMODE_PLANNING_ZZ, 2, 1, "BACKMOVING"},
          Case{eMODE_PLANNING_SPOT, 0, 0, "CHARGING"}}) {
        SCOPED_TRACE(::testing::Message() << c.nPlanning << " " << c.nRecleaningBefore);
        Enter(eAPPSTATE_WORKING, 0);
        CRobotDataManager* d = AStateApp::m_poRobotDataManager;
        d->SetModePlanning(static_cast<signed char>(c.nPlanning));
        d->SetAutoRecleaning(static_cast<signed char>(c.nRecleaningBefore));
        DeliverNotice(eROBOEVENT_NOTICE_BATTERY_LEVEL, 0, 3);
        EXPECT_EQ(State(), "HOMING");
        EXPECT_EQ(d->GetAutoRecleaning(), c.nRecleaningAfter);
        // Home on the contacts, then charged full.
        DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 1, 3);
        EXPECT_EQ(State(), "CHARGING");
        DeliverNotice(eROBOEVENT_NOTICE_BATTERY_LEVEL, 1, 6);
        Take("/Event");
        DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 3, 7);
        EXPECT_EQ(State(), c.pcStateWhenFull);
        if (c.nRecleaningAfter == 1) {
            EXPECT_EQ(BackMovingKind(), 4);
        }
        TearDown();
    }
}

TEST_F(ChargingTest, ThePowerSwitchOffRepeatsItsWarningAndHoldsEveryCommand) {
    EnterCharging();
    DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 2);
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_ERROR_POWER_SWITCH.snd"});
    DeliverKey(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_CLICK, 3));
    EXPECT_EQ(State(), "CHARGING");
    EXPECT_TRUE(Prompts().empty());
    for (int i = 0; i < 2; ++i) {
        Timer(eROBOTIMER_ESCAPE_STATE);
        EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_ERROR_POWER_SWITCH.snd"});
    }
    DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 1);
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_BATTERY_CHARGING_BEGIN.snd"});
    Timer(eROBOTIMER_ESCAPE_STATE);
    EXPECT_TRUE(Prompts().empty());
}

TEST_F(ChargingTest, WhatKeepsTheRobotOnTheDock) {
    struct Case {
        const char* pcCase;
        int nEvent;
        EventRobotState_t stPayload;
        int nBattery;
        std::vector<std::string> vecPrompts;
    };
    EventRobotState_t stForward = {};
    stForward.m_nJoystick = 1;
    const std::vector<Case> cases = {
        {"dock-level battery",
         eROBOEVENT_COMMAND_BEGIN,
         Key(eROBOINPUT_CLICK, 3),
         3,
         {"SND_BATTERY_LOW_CHARGING.snd"}},
        {"joystick forward", eROBOEVENT_COMMAND_JOY_PRESS, stForward, 6, {}},
        {"homing", eROBOEVENT_COMMAND_HOMING, {}, 6, {}},
        {"clean here", eROBOEVENT_COMMAND_CLEAN_HERE, {}, 6, {}},
        {"macro", eROBOEVENT_COMMAND_MACRO, {}, 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcCase);
        EnterCharging();
        AStateApp::m_poRobotDataManager->SetBatteryLevel(static_cast<signed char>(c.nBattery));
        Deliver(c.nEvent, &c.stPayload);
        EXPECT_EQ(State(), "CHARGING");
        EXPECT_EQ(Prompts(), c.vecPrompts);
        TearDown();
    }
}

// Hidden key 9 starts an endless test run from the dock: a start without a key's record.
TEST_F(ChargingTest, TheHiddenRepeatKeyStartsAnEndlessRun) {
    EnterCharging();
    const EventRobotState_t stRepeatKey = SubCode(9);
    Deliver(eROBOEVENT_COMMAND_HIDDEN, &stRepeatKey);
    EXPECT_EQ(State(), "BACKMOVING");
    EXPECT_EQ(BackMovingKind(), 1);
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetTestModeInfiniteRepeat(), 1);
    AStateApp::m_poRobotDataManager->SetTestModeInfiniteRepeat(0);
}

// Hidden key 10: the clock as one run of twelve digits, year to minute.
TEST_F(ChargingTest, TheHiddenClockKeySpeaksTwelveDigits) {
    EnterCharging();
    const EventRobotState_t stClockKey = SubCode(10);
    Deliver(eROBOEVENT_COMMAND_HIDDEN, &stClockKey);
    const std::vector<std::string> prompts = Prompts();
    ASSERT_EQ(prompts.size(), 12u) << ::testing::PrintToString(prompts);
    for (const std::string& prompt : prompts)
        EXPECT_EQ(prompt.rfind("SND_NUM_", 0), 0u) << prompt;
    EXPECT_EQ(prompts[0], "SND_NUM_2.snd");  // the year 20..
    EXPECT_EQ(prompts[1], "SND_NUM_0.snd");
}

// A reservation from the phone on the dock: stored at once, as a new alarm or an edit of the one
// there; a cancel still goes the common way.
TEST_F(ChargingTest, APhoneReservationOnTheDockIsStored) {
    struct Case {
        const char* pcCase;
        bool bExisting;
        uint8_t nDaily;
        uint8_t nCancel;
        int nEventParam;
        std::string strPrompt;
        unsigned short nWord;
    };
    const std::vector<Case> cases = {
        {"new, once", false, 0, 0, 1, "SND_FUNCTION_RESERVATION_SET_END.snd", 0x8000 | (7 << 8) | 30},
        {"edit, daily", true, 1, 0, 2, "SND_FUNCTION_RESERVATION_DAILY_SET_END.snd", 0xC000 | (7 << 8) | 30},
        {"cancel", true, 0, 1, 3, "SND_FUNCTION_RESERVATION_CANCEL.snd", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcCase);
        EnterCharging();
        CRobotDataManager* d = AStateApp::m_poRobotDataManager;
        d->SetReservationData(c.bExisting ? 1 : 0, 0, 9, 0);
        EventSmartReservation_t stRecord = {};
        stRecord.m_nEnable = 1;
        stRecord.m_nDaily = c.nDaily;
        stRecord.m_nHour = 7;
        stRecord.m_nMinute = 30;
        stRecord.m_nCancel = c.nCancel;
        // A text that fills its field without a terminating zero.
        memset(stRecord.m_acText, 'Z', sizeof(stRecord.m_acText));
        Deliver(eROBOEVENT_NOTICE_SMART_RESERVATION, &stRecord, sizeof(stRecord));
        EXPECT_EQ(State(), "CHARGING");
        const std::vector<ReceivedFrame_t> answers = Of(Take("/Event"), 0x10B);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].nParam, c.nEventParam);
        EXPECT_EQ(Prompts(), std::vector<std::string>{c.strPrompt});
        EXPECT_EQ(d->GetReservationData(), c.nWord);
        d->SetReservationData(0, 0, 0, 0);
        TearDown();
    }
}

}  // namespace
