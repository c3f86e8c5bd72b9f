// JOY on the application's own thread: what a resume, a homing and the joystick do after a
// pause, what a lift while paused leaves for the resume, and the wait-a-moment's timer.
#include "App/states/state_joy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "App/robo_application_fixture_test_support.h"

namespace {

using namespace app_test;

// Checks JOY from the outside: a test puts the robot into a paused state, delivers events, keys or
// timers, and reads back state, reason, prompts, requests and the shared robot data. Paused comes
// first in each test, because it both enters JOY and describes the interrupted run. Several tests
// loop over cases and call TearDown after each one; the framework then calls it once more, so
// TearDown must bear two calls in a row.
constexpr int kWorkingPause = 7;
// Entering with this number starts a wait-a-moment; a pause during it changes the reason to
// WORKING_PAUSE while the state stays JOY.
constexpr int kWorkingWait = 8;

CRobotDataManager* Data() {
    return AStateApp::m_poRobotDataManager;
}

bool Has(const std::vector<std::pair<int, int>>& requests, int id, int param) {
    // Looks for the exact pair anywhere in the list, so further requests and their order do not
    // matter.
    return std::find(requests.begin(), requests.end(), std::make_pair(id, param)) != requests.end();
}

// The joystick requests "/Navi" got: linear and angular speed of each.
std::vector<std::pair<int, int>> JoyDrives(const std::vector<ReceivedFrame_t>& frames) {
    std::vector<std::pair<int, int>> drives;
    for (const ReceivedFrame_t& f : frames) {
        // Two 32-bit speeds are read from offset 8, so a frame needs 8 + 8 = 16 bytes; shorter
        // ones are skipped and not read past their end.
        if (f.nType != eMSGTYPE_FRAME_USER || f.nId != 0x60B || f.vecPayload.size() < 16)
            continue;
        int32_t anSpeed[2];
        // Copied and not cast, because the payload bytes need not be aligned for an int32_t.
        memcpy(anSpeed, f.vecPayload.data() + 8, sizeof(anSpeed));
        drives.emplace_back(anSpeed[0], anSpeed[1]);
    }
    return drives;
}

class JoyTest : public AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        // The joystick test expects exactly these values: direction 1 gives {200, 0} and direction
        // 4 gives {0, 40}.
        m_oParameters.AddParameter("JOYDRIVE_VSPEED", "200");
        m_oParameters.AddParameter("JOYDRIVE_WSPEED", "40");
        // Nobody answers "/Navi"'s map request when a run log ends here.
        AStateApp::m_bEndingWithoutMap = true;
    }
    void TearDown() override {
        // The flag is static and would outlast the test, so it is reset, but only after the base
        // teardown, which may still end a run.
        AppStateTest::TearDown();
        AStateApp::m_bEndingWithoutMap = false;
    }
    // Paused in JOY (`reason`) after a run of `cleaning`, with `recovery` and `battery`.
    void Paused(int cleaning, int recovery, int battery = 6, int reason = kWorkingPause) {
        // Entered before the data is written, so that nothing set on entering JOY can overwrite
        // the values of the case.
        Enter(eAPPSTATE_JOY, reason);
        CRobotDataManager* d = Data();
        d->SetModeCleaning(static_cast<signed char>(cleaning));
        d->SetRecoveryRequired(static_cast<signed char>(recovery));
        d->SetBatteryLevel(static_cast<signed char>(battery));
        // State 2 goes with no interrupted run and 5 with one; the lift test expects the same pair
        // after the robot is set down.
        d->SetRobotState(cleaning == 0 ? 2 : 5);
        d->SetModePlanning(eMODE_PLANNING_PAUSE);
    }
    void Joystick(int event, int inputType, int direction) {
        EventRobotState_t stRecord = Key(inputType, 0x13);
        // The direction travels in its own field; the key code is the same for press, hold and
        // release.
        stRecord.m_nJoystick = static_cast<uint8_t>(direction);
        DeliverKey(event, stRecord);
    }
    void WheelDrop(int lift) {
        EventRobotState_t stRecord = {};
        // 1 means lifted, 0 set down again.
        stRecord.m_nWheelDrop = static_cast<uint8_t>(lift);
        Deliver(eROBOEVENT_EMERGENCY_WHEEL_DROP, &stRecord);
    }
};

TEST_F(JoyTest, ResumeContinuesRecoversRestartsOrGoesHomeByWhatWasInterrupted) {
    struct Case {
        const char* pcCase;
        int nCleaning;
        int nRecovery;
        int nBattery;
        const char* pcState;
        const char* pcReason;
        std::pair<int, int> stRequest;  // a request to "/Event" (id, parameter); id 0 for none
        std::vector<std::string> vecPrompts;
    };
    // The rows also fix which condition wins. Level 3 sends a plain zigzag homing, but with
    // recovery 2 the same level goes to RECOVERY first. Recovery 3, a lost position, restarts
    // through BACKMOVING, as a spot does even with recovery 0.
    const std::vector<Case> cases = {
        {"zigzag",
         eMODE_PLANNING_ZZ,
         0,
         6,
         "WORKING",
         "WORKING_JOY_RESUME",
         {0, 0},
         {"SND_CLEANING_RESUME.snd"}},
        {"sector, recovery ready",
         eMODE_PLANNING_SB,
         2,
         6,
         "RECOVERY",
         "JOY_RECOVER",
         {0x104, 0},
         {"SND_KIDNAP_RECOVERING.snd"}},
        {"zigzag, position lost", eMODE_PLANNING_ZZ, 3, 6, "BACKMOVING", "JOY_INPUTCOMMAND", {0x105, 2}, {}},
        {"spot", eMODE_PLANNING_SPOT, 0, 6, "BACKMOVING", "JOY_INPUTCOMMAND", {0x105, 2}, {}},
        {"dock level",
         eMODE_PLANNING_ZZ,
         0,
         3,
         "HOMING",
         "JOY_INPUTCOMMAND",
         {0, 0},
         {"SND_BATTERY_LOW_SEARCH_CHARGER.snd"}},
        {"dock level, recovery ready", eMODE_PLANNING_ZZ, 2, 3, "RECOVERY", "JOY_RECOVER", {0x104, 0}, {}},
        {"moveless", eMODE_PLANNING_ZZ, 0, 2, "JOY", "WORKING_PAUSE", {0, 0}, {"SND_BATTERY_LOW.snd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcCase);
        Paused(c.nCleaning, c.nRecovery, c.nBattery);
        Deliver(eROBOEVENT_COMMAND_RESUME);
        EXPECT_EQ(State(), c.pcState);
        EXPECT_EQ(Reason(), c.pcReason);
        // Id 0 means the row makes no claim about requests, not that none were sent.
        if (c.stRequest.first != 0) {
            EXPECT_TRUE(Has(Requests(Take("/Event")), c.stRequest.first, c.stRequest.second));
        }
        // Likewise an empty list leaves the prompts unchecked; it does not assert silence.
        if (!c.vecPrompts.empty()) {
            EXPECT_EQ(Prompts(), c.vecPrompts);
        }
        // Selected by the row's name, so renaming the row would silently drop these checks. The
        // refused resume also gives up the run: robot state goes from 5 to 2 and the cleaning mode
        // to 0.
        if (std::string(c.pcCase) == "moveless") {
            EXPECT_EQ(Data()->GetRobotState(), 2);
            EXPECT_EQ(Data()->GetModeCleaning(), 0);
        }
        TearDown();
    }
}

TEST_F(JoyTest, HomingContinuesWhatWasInterruptedOrLeavesFromWhereTheRobotStands) {
    struct Case {
        const char* pcCase;
        int nCleaning;
        int nRecovery;
        const char* pcState;
        const char* pcReason;
        int nCleaningAfter;
    };
    // An interrupted homing or docking is continued as it was. A zigzag is turned into a homing,
    // directly or, with recovery 2, by way of RECOVERY, and its cleaning mode changes to HOMING in
    // both cases.
    const std::vector<Case> cases = {
        {"nothing interrupted", 0, 0, "BACKMOVING", "JOY_INPUTCOMMAND", 0},
        {"homing interrupted", eMODE_PLANNING_HOMING, 0, "HOMING", "JOY_INPUTCOMMAND", eMODE_PLANNING_HOMING},
        {"docking interrupted", eMODE_PLANNING_DOCKING, 0, "DOCKING", "HOMING_COMPLETE",
         eMODE_PLANNING_DOCKING},
        {"zigzag", eMODE_PLANNING_ZZ, 0, "HOMING", "JOY_INPUTCOMMAND", eMODE_PLANNING_HOMING},
        {"zigzag, recovery ready", eMODE_PLANNING_ZZ, 2, "RECOVERY", "JOY_RECOVER_CHANGEMODE",
         eMODE_PLANNING_HOMING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcCase);
        Paused(c.nCleaning, c.nRecovery);
        // Set beforehand so that the later check for 0 proves that homing switched it off.
        Data()->SetTurbo(1);
        Deliver(eROBOEVENT_COMMAND_HOMING);
        EXPECT_EQ(State(), c.pcState);
        EXPECT_EQ(Reason(), c.pcReason);
        EXPECT_EQ(Data()->GetModeCleaning(), c.nCleaningAfter);
        // Only the row with nothing interrupted starts from where the robot stands, so only there
        // are the back-moving request and the fresh homing settings expected.
        if (c.nCleaning == 0) {
            EXPECT_EQ(Data()->GetModePlanning(), eMODE_PLANNING_HOMING);
            EXPECT_EQ(Data()->GetRobotState(), 4);
            EXPECT_EQ(Data()->GetTurbo(), 0);
            EXPECT_TRUE(Has(Requests(Take("/Event")), 0x105, 2));
        }
        TearDown();
    }
}

TEST_F(JoyTest, TheJoystickDrivesBeepsOnceHoldsBackTheStartsAndStopsOnRelease) {
    Paused(eMODE_PLANNING_ZZ, 0);
    Joystick(eROBOEVENT_COMMAND_JOY_PRESS, eROBOINPUT_LONG_BEGIN, 1);
    // A held key must not send a second drive, while the new press in direction 4 must, but
    // without another beep. Three events therefore give two drives and one prompt.
    Joystick(eROBOEVENT_COMMAND_JOY_PRESS, eROBOINPUT_LONG_HELD, 1);
    Joystick(eROBOEVENT_COMMAND_JOY_PRESS, eROBOINPUT_LONG_BEGIN, 4);
    // Taking the frames here also keeps the drives out of the later check that the blocked starts
    // sent nothing.
    EXPECT_EQ(JoyDrives(Take("/Navi")), (std::vector<std::pair<int, int>>{{200, 0}, {0, 40}}));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SYSTEM_DDING.snd"});
    EXPECT_EQ(Data()->GetJoyState(), 1);

    // While driving the starts wait for the release.
    Deliver(eROBOEVENT_COMMAND_RESUME);
    Deliver(eROBOEVENT_COMMAND_HOMING);
    DeliverKey(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_CLICK, 3));
    EXPECT_EQ(State(), "JOY");
    EXPECT_TRUE(Requests(Take("/Navi")).empty());

    Joystick(eROBOEVENT_COMMAND_JOY_RELEASE, eROBOINPUT_LONG_RELEASE, 0x10);
    EXPECT_TRUE(Has(Requests(Take("/Navi")), 0x60D, 0));
    EXPECT_EQ(Data()->GetJoyState(), 0);
    // The same key that was ignored during the drive now resumes the run, which shows that the
    // release lifted the block.
    DeliverKey(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_CLICK, 3));
    EXPECT_EQ(State(), "WORKING");
    // The zigzag planner's command, resumed.
    EXPECT_TRUE(Has(Requests(Take("/Navi")), 0x609, 1));
}

TEST_F(JoyTest, AJoystickPressIsRefusedOnALowBattery) {
    // These are the two levels IsMoveless accepts. The exact prompt list also shows that the usual
    // joystick beep is left out.
    for (int battery : {1, 2}) {
        SCOPED_TRACE(battery);
        Paused(eMODE_PLANNING_ZZ, 0, battery);
        Joystick(eROBOEVENT_COMMAND_JOY_PRESS, eROBOINPUT_LONG_BEGIN, 1);
        EXPECT_TRUE(JoyDrives(Take("/Navi")).empty());
        EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_BATTERY_LOW.snd"});
        TearDown();
    }
}

TEST_F(JoyTest, ALiftWhilePausedKeepsTheRunForARecoveryOrDropsIt) {
    struct Case {
        const char* pcCase;
        int nCleaning;
        int nRecovery;
        int nRecoveryLifted;
        int nRecoverySetDown;
        int nCleaningSetDown;
        const char* pcResumeState;
    };
    // Lifting turns recovery 1 into 2 and 0 into 3. Setting down keeps a zigzag with 2, so its
    // resume goes to RECOVERY; a spot or macro falls from 2 to 3 and loses its cleaning mode, so
    // its resume starts afresh.
    const std::vector<Case> cases = {
        {"zigzag, recovery ready", eMODE_PLANNING_ZZ, 1, 2, 2, eMODE_PLANNING_ZZ, "RECOVERY"},
        {"zigzag, no recovery", eMODE_PLANNING_ZZ, 0, 3, 3, 0, "BACKMOVING"},
        {"spot, recovery ready", eMODE_PLANNING_SPOT, 1, 2, 3, 0, "BACKMOVING"},
        {"macro, recovery ready", eMODE_PLANNING_MACRO, 1, 2, 3, 0, "BACKMOVING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcCase);
        Paused(c.nCleaning, c.nRecovery);
        WheelDrop(1);
        // A lift while paused is no emergency, unlike one during a drive.
        EXPECT_EQ(State(), "JOY");
        EXPECT_EQ(Data()->GetRecoveryRequired(), c.nRecoveryLifted);
        WheelDrop(0);
        // Read once after both events, so a single beep covers the lift and the set-down together.
        EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SYSTEM_DDING.snd"});
        EXPECT_EQ(Data()->GetRecoveryRequired(), c.nRecoverySetDown);
        EXPECT_EQ(Data()->GetModeCleaning(), c.nCleaningSetDown);
        EXPECT_EQ(Data()->GetRobotState(), c.nCleaningSetDown == 0 ? 2 : 5);
        Deliver(eROBOEVENT_COMMAND_RESUME);
        EXPECT_EQ(State(), c.pcResumeState);
        TearDown();
    }
}

TEST_F(JoyTest, ALiftWhileDrivingIsAnError) {
    // Recovery 1 would let a paused robot be lifted without leaving JOY, so the error below comes
    // from the driving alone.
    Paused(eMODE_PLANNING_ZZ, 1);
    Joystick(eROBOEVENT_COMMAND_JOY_PRESS, eROBOINPUT_LONG_BEGIN, 1);
    // Discards the beep of the joystick press, leaving only the wheel-drop prompt for the last
    // check.
    Prompts();
    WheelDrop(1);
    EXPECT_EQ(State(), "EMERGENCY");
    EXPECT_EQ(Reason(), "JOY_ERROR");
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_ERROR_WHEEL_DROP.snd"});
}

TEST_F(JoyTest, TheWaitAMomentResumesByItsTimerUnlessPausedMeanwhile) {
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused);
        Paused(eMODE_PLANNING_ZZ, 0, 6, kWorkingWait);
        Data()->SetWaitAMomentFlag(1);
        if (paused) {
            // The pause arrives while the wait is pending and makes it permanent.
            Deliver(eROBOEVENT_COMMAND_PAUSE);
            EXPECT_EQ(Reason(), "WORKING_PAUSE");
        }
        // Fired in both rounds, so the paused one shows that a timer arriving late no longer
        // resumes the run.
        Timer(eROBOTIMER_RESUME_FROM_WAIT);
        EXPECT_EQ(State(), paused ? "JOY" : "WORKING");
        TearDown();
    }
}

TEST_F(JoyTest, AReservationAlarmStartsNothingAndTheSetBirthKeyHandsOverToStandby) {
    Paused(0, 0);
    Data()->SetRobotState(2);
    // The begin comes from an internal input and not from a key, and must not start a run even
    // though the robot is idle in state 2.
    DeliverKey(eROBOEVENT_COMMAND_BEGIN, Key(eROBOINPUT_INTERNAL, 0, 0, 5));
    EXPECT_EQ(State(), "JOY");
    // 0x105 with 2 is the request a start through BACKMOVING sends, as the resume and homing tests
    // show.
    EXPECT_FALSE(Has(Requests(Take("/Event")), 0x105, 2));
    // One count short of the 30 the handler compares with, so nothing may happen yet.
    DeliverKey(eROBOEVENT_COMMAND_SET_BIRTH, Key(eROBOINPUT_LONG_HELD, 3, 29));
    EXPECT_EQ(State(), "JOY");
    DeliverKey(eROBOEVENT_COMMAND_SET_BIRTH, Key(eROBOINPUT_LONG_HELD, 3, 30));
    EXPECT_EQ(State(), "STANDBY");
    EXPECT_EQ(Reason(), "JOY_SETBIRTH");
}

}  // namespace
