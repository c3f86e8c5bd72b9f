// RECOVERY on the application's own thread: where a found position leads by what the robot was
// doing and its battery, what a failure hands on to STANDBY, and the keys and the lift meanwhile.
#include "App/states/state_recovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "App/robo_application_fixture_test_support.h"
#include "catalog/black_box_service_message.h"

namespace {

using namespace app_test;

// Entry reasons of RECOVERY. The value 2 must match kRecoverChangeMode in state_recovery.cpp,
// which is private to that file and therefore repeated here.
constexpr int kJoyRecover = 1;
constexpr int kJoyRecoverChangeMode = 2;

CRobotDataManager* Data() {
    return AStateApp::m_poRobotDataManager;
}

// Looks for one exact pair wherever it stands, so further requests and their order do not make a
// test fail.
bool Has(const std::vector<std::pair<int, int>>& requests, int id, int param) {
    return std::find(requests.begin(), requests.end(), std::make_pair(id, param)) != requests.end();
}

// The table tests call TearDown after each case and gtest calls it once more at the end, so it has
// to bear repeated calls. Each case sets its own data through Recovering.
class RecoveryTest : public AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        m_oParameters.AddParameter("JOYDRIVE_VSPEED", "200");
        // Nobody answers "/Navi"'s map request when a run log ends here.
        AStateApp::m_bEndingWithoutMap = true;
    }
    void TearDown() override {
        AppStateTest::TearDown();
        AStateApp::m_bEndingWithoutMap = false;
    }
    // Names of the statistics counted up.
    static std::vector<std::string> Counts() {
        // The name starts after the first four payload bytes and is read as a C string, so the
        // payload must hold its terminating zero.
        std::vector<std::string> names;
        for (const ReceivedFrame_t& f : Of(Take("/BlackBox"), eBLACKBOX_STATISTIC))
            names.emplace_back(reinterpret_cast<const char*>(f.vecPayload.data()) + 4);
        return names;
    }
    // Recovering (`reason`) a run of `cleaning` on `battery`.
    void Recovering(int cleaning, int battery = 6, int reason = kJoyRecover) {
        // The state is entered first and the data set afterwards, so the values a test asks for
        // are the ones the handlers find, whatever entering did to them.
        Enter(eAPPSTATE_RECOVERY, reason);
        Data()->SetModeCleaning(static_cast<signed char>(cleaning));
        // Neither 1 (found) nor 3 (lost), so a test can tell that a handler has changed it.
        Data()->SetRecoveryRequired(2);
        Data()->SetBatteryLevel(static_cast<signed char>(battery));
        Data()->SetRobotState(12);
    }
};

// Walks through the branches of the success handler: three resumable kinds of work, the two
// battery detours, and a mode with no state to follow.
TEST_F(RecoveryTest, SuccessResumesWhatTheRobotDidOrSendsAWeakRobotHomeOrToRest) {
    struct Case {
        const char* pcCase;
        int nCleaning;
        int nBattery;
        int nReason;
        const char* pcState;
        const char* pcReason;
        // An id of 0 skips the check; it does not claim that nothing was sent. The moveless and
        // spot cases use it.
        std::pair<int, int> stNavi;  // a request to "/Navi": id, parameter
        std::vector<std::string> vecPrompts;
    };
    // Low-battery homing and continued homing expect the same request, {0x609, 3}, so the prompt
    // is what tells them apart. The homing case on level 3 shows that the battery detour is not
    // taken when the robot is already heading home. The spot case keeps its entry reason,
    // JOY_RECOVER, because no state is entered.
    const std::vector<Case> cases = {
        {"zigzag",
         eMODE_PLANNING_ZZ,
         6,
         kJoyRecover,
         "WORKING",
         "RECOVERY_SUCCESS",
         {0x609, 1},
         {"SND_CLEANING_RESUME.snd"}},
        {"sector, battery unknown",
         eMODE_PLANNING_SB,
         0,
         kJoyRecover,
         "WORKING",
         "RECOVERY_SUCCESS",
         {0x609, 2},
         {"SND_CLEANING_RESUME.snd"}},
        {"zigzag, dock level",
         eMODE_PLANNING_ZZ,
         3,
         kJoyRecover,
         "HOMING",
         "RECOVERY_SUCCESS",
         {0x609, 3},
         {"SND_BATTERY_LOW_SEARCH_CHARGER.snd"}},
        {"zigzag, moveless",
         eMODE_PLANNING_ZZ,
         2,
         kJoyRecover,
         "STANDBY",
         "RECOVERY_MOVELESS",
         {0, 0},
         {"SND_BATTERY_LOW.snd"}},
        {"homing, dock level",
         eMODE_PLANNING_HOMING,
         3,
         kJoyRecover,
         "HOMING",
         "RECOVERY_SUCCESS",
         {0x609, 3},
         {"SND_KIDNAP_RECOVERED_CONTINUE_HOMING.snd"}},
        {"homing asked for in JOY",
         eMODE_PLANNING_HOMING,
         6,
         kJoyRecoverChangeMode,
         "HOMING",
         "RECOVERY_SUCCESS",
         {0x609, 3},
         {"SND_KIDNAP_RECOVERED_CONTINUE_HOMING.snd"}},
        {"docking",
         eMODE_PLANNING_DOCKING,
         6,
         kJoyRecover,
         "DOCKING",
         "RECOVERY_SUCCESS",
         {0x60A, 4},
         {"SND_KIDNAP_RECOVERED_CONTINUE_HOMING.snd"}},
        {"spot: not resumable", eMODE_PLANNING_SPOT, 6, kJoyRecover, "RECOVERY", "JOY_RECOVER", {0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcCase);
        Recovering(c.nCleaning, c.nBattery, c.nReason);
        Deliver(eROBOEVENT_RESPONSE_RECOVERY_SUCCESS);
        EXPECT_EQ(State(), c.pcState);
        EXPECT_EQ(Reason(), c.pcReason);
        // Holds for the moveless and spot cases too, since the mark is set before the handler
        // branches.
        EXPECT_EQ(Data()->GetRecoveryRequired(), 1);
        const std::vector<std::pair<int, int>> toNavi = Requests(Take("/Navi"));
        if (c.stNavi.first != 0) {
            EXPECT_TRUE(Has(toNavi, c.stNavi.first, c.stNavi.second)) << ::testing::PrintToString(toNavi);
        }
        // The whole list is compared, so an extra prompt fails the case as much as a missing one.
        EXPECT_EQ(Prompts(), c.vecPrompts);
        const std::vector<std::string> counts = Counts();
        // Counts this one name, as other statistics may be in the list; a second RECOVERY_OK would
        // fail.
        EXPECT_EQ(std::count(counts.begin(), counts.end(), "RECOVERY_OK"), 1)
            << ::testing::PrintToString(counts);
        TearDown();
    }
}

TEST_F(RecoveryTest, AHomingCommandDuringACleaningRecoveryMakesTheSuccessHomeInstead) {
    Recovering(eMODE_PLANNING_ZZ);
    // Sent while zigzag is being recovered: the state stays, the mode alone changes, and the
    // prompt is heard at once rather than on success.
    Deliver(eROBOEVENT_COMMAND_HOMING);
    EXPECT_EQ(State(), "RECOVERY");
    EXPECT_EQ(Data()->GetModeCleaning(), eMODE_PLANNING_HOMING);
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_HOMING_SEARCH_CHARGER.snd"});
    Deliver(eROBOEVENT_RESPONSE_RECOVERY_SUCCESS);
    EXPECT_EQ(State(), "HOMING");
    // A resumed homing.
    const std::vector<ReceivedFrame_t> commands = Of(Take("/Navi"), 0x609);
    // Stops the test here on an empty list, because back() below needs an element.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().nParam, 3);
    // The same value that the success handler passes to GeneralProcessHoming for entry reason 1;
    // entered with reason 2, it would pass 0.
    EXPECT_EQ(commands.back().vecPayload.at(0), 2);
}

TEST_F(RecoveryTest, AFailureGivesTheRunUpAndStandbyStartsItAfresh) {
    Recovering(eMODE_PLANNING_ZZ);
    Deliver(eROBOEVENT_RESPONSE_RECOVERY_FAIL);
    // Not STANDBY: the failure handler returns 1, so STANDBY receives the same event and moves on
    // within this one delivery.
    EXPECT_EQ(State(), "BACKMOVING");
    const std::vector<std::string> counts = Counts();
    EXPECT_EQ(std::count(counts.begin(), counts.end(), "RECOVERY_FAIL"), 1)
        << ::testing::PrintToString(counts);
    // The homing point is forgotten; the new run turns where it stands.
    const std::vector<std::pair<int, int>> toNavi = Requests(Take("/Navi"));
    // Only the request's id matters here, so the parameter is left open, which Has could not do.
    EXPECT_TRUE(std::any_of(toNavi.begin(), toNavi.end(), [](const std::pair<int, int>& r) {
        return r.first == 0x619;
    })) << ::testing::PrintToString(toNavi);
    EXPECT_TRUE(Has(Requests(Take("/Event")), 0x105, 2));
}

TEST_F(RecoveryTest, KeysHandTheRobotToJoyAndAJoystickPressDrivesAtOnce) {
    struct Case {
        const char* pcCase;
        int nEvent;
        EventRobotState_t stKey;
        const char* pcReason;
        bool bDrives;
    };
    // The long press with a joystick direction set stands for a user already pushing the stick.
    EventRobotState_t stPress = Key(eROBOINPUT_LONG_BEGIN, 0x13);
    stPress.m_nJoystick = 1;
    const std::vector<Case> cases = {
        {"pause", eROBOEVENT_COMMAND_PAUSE, Key(eROBOINPUT_CLICK, 0x12), "RECOVERY_PAUSE", false},
        {"start key", eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_CLICK, 3), "RECOVERY_PAUSE",
         false},
        {"joystick", eROBOEVENT_COMMAND_JOY_PRESS, stPress, "RECOVERY_JOYPRESS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcCase);
        Recovering(eMODE_PLANNING_ZZ);
        DeliverKey(c.nEvent, c.stKey);
        EXPECT_EQ(State(), "JOY");
        EXPECT_EQ(Reason(), c.pcReason);
        const std::vector<ReceivedFrame_t> drives = Of(Take("/Navi"), 0x60B);
        // Checks both ways: the joystick press must produce a drive request, and the pause and
        // start keys must produce none.
        EXPECT_EQ(drives.empty(), !c.bDrives);
        TearDown();
    }
}

TEST_F(RecoveryTest, AWheelDropArmsTheTimerAndARobotStillLiftedLosesItsPosition) {
    Recovering(eMODE_PLANNING_ZZ);
    EventRobotState_t stDrop = {};
    // The drop is reported and no later event takes it back, so the robot still counts as lifted
    // when the timer runs out.
    stDrop.m_nWheelDrop = 1;
    Deliver(eROBOEVENT_EMERGENCY_WHEEL_DROP, &stDrop);
    // The drop alone must not leave RECOVERY; it only requests the timer checked next.
    EXPECT_EQ(State(), "RECOVERY");
    EXPECT_TRUE(Has(Requests(Take("/Event")), 0x103, eROBOTIMER_WHEEL_DROP));
    Timer(eROBOTIMER_WHEEL_DROP);
    EXPECT_EQ(State(), "EMERGENCY");
    EXPECT_EQ(Reason(), "RECOVERY_ERROR");
    // 3 is kPositionLost, the same mark a failed recovery leaves.
    EXPECT_EQ(Data()->GetRecoveryRequired(), 3);
}

TEST_F(RecoveryTest, ThePhoneIsToldWhetherTheRobotRecoversAWorkOrAHoming) {
    // Docking is listed next to homing because both must give the same name. No event is needed:
    // the name follows from the cleaning mode alone.
    for (int cleaning : {eMODE_PLANNING_ZZ, eMODE_PLANNING_HOMING, eMODE_PLANNING_DOCKING}) {
        SCOPED_TRACE(cleaning);
        Recovering(cleaning);
        EXPECT_STREQ(m_oApp.GetCurrentState()->GetStateNameForResponseToSmartControl(),
                     cleaning == eMODE_PLANNING_ZZ ? "RECOVERY_WORKING" : "RECOVERY_HOMING");
        TearDown();
    }
}

}  // namespace
