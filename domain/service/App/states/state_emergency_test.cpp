// EMERGENCY on the application's own thread: the robot lifted during a run and set down on the
// floor or the charger, the bin put back, the keys while a fault is still recorded.
#include "App/states/state_emergency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/robo_application_fixture_test_support.h"
#include "catalog/smart_control_manager_service_message.h"

namespace {

using namespace app_test;

class EmergencyTest : public AppStateTest {
protected:
    // In EMERGENCY after a fault of a run of `cleaning` mode, recovery `recovery`.
    void EnterAfter(int cleaning, int recovery) {
        Enter(eAPPSTATE_EMERGENCY, 5);
        CRobotDataManager* d = AStateApp::m_poRobotDataManager;
        d->SetModeCleaning(static_cast<signed char>(cleaning));
        d->SetRecoveryRequired(static_cast<signed char>(recovery));
        d->SetRobotState(11);
    }
    void WheelDrop(int lift) {
        EventRobotState_t stRecord = {};
        stRecord.m_nWheelDrop = static_cast<uint8_t>(lift);
        Deliver(eROBOEVENT_EMERGENCY_WHEEL_DROP, &stRecord);
    }
};

TEST_F(EmergencyTest, LiftedDuringAZigzagRunAndSetDownPausesAndResumesThroughRecovery) {
    EnterAfter(eMODE_PLANNING_ZZ, 1);
    WheelDrop(1);
    EXPECT_EQ(State(), "EMERGENCY");
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetRecoveryRequired(), 2);
    WheelDrop(0);
    EXPECT_EQ(State(), "JOY");
    EXPECT_EQ(Reason(), "EMERGENCY_PAUSE");
    EXPECT_EQ(AStateApp::m_poRobotDataManager->GetRobotState(), 5);
}

TEST_F(EmergencyTest, SetDownWhereTheRunCannotGoOnOrOnTheCharger) {
    struct Case {
        const char* pcCase;
        int nCleaning;
        int nRecovery;
        int nDock;
        const char* pcState;
    };
    const std::vector<Case> cases = {
        {"zigzag, position lost", eMODE_PLANNING_ZZ, 0, 0, "STANDBY"},
        {"spot run", eMODE_PLANNING_SPOT, 1, 0, "STANDBY"},
        {"nothing running", 0, 0, 0, "STANDBY"},
        {"on the charger", eMODE_PLANNING_ZZ, 1, 1, "CHARGING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcCase);
        EnterAfter(c.nCleaning, c.nRecovery);
        WheelDrop(1);
        AStateApp::m_poRobotDataManager->SetDockState(static_cast<signed char>(c.nDock));
        WheelDrop(0);
        EXPECT_EQ(State(), c.pcState);
        if (c.nDock == 0) {
            EXPECT_EQ(AStateApp::m_poRobotDataManager->GetModeCleaning(), 0);
            EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SYSTEM_DDING.snd"});
        }
        TearDown();
    }
}

TEST_F(EmergencyTest, CommandsWaitWhileTheFaultIsRecordedAndGoOnOnceItIsClear) {
    EnterAfter(eMODE_PLANNING_ZZ, 1);
    WheelDrop(1);
    for (int event : {eROBOEVENT_COMMAND_BEGIN, eROBOEVENT_COMMAND_RESUME, eROBOEVENT_COMMAND_HOMING})
        Deliver(event);
    EXPECT_EQ(State(), "EMERGENCY");
    // The phone is told the state again; no prompt repeats the error.
    EXPECT_FALSE(Of(Take("/SmartControl"), eSMARTCONTROLMANAGER_RESPONSE_ROBOT_STATE).empty());
    EXPECT_TRUE(Prompts().empty());
    // The robot stands on the floor again, the flags clear: a start begins from STANDBY.
    AStateApp::m_poRobotDataManager->SetRobotLift(0);
    AStateApp::m_poRobotDataManager->SetRobotState(2);
    DeliverKey(eROBOEVENT_COMMAND_BEGIN, Key(eROBOINPUT_CLICK, 3));
    EXPECT_NE(State(), "EMERGENCY");
}

TEST_F(EmergencyTest, TheBinPutBackPausesARunAndAbandonsASpotRun) {
    for (int cleaning : {eMODE_PLANNING_ZZ, eMODE_PLANNING_SPOT}) {
        SCOPED_TRACE(cleaning);
        EnterAfter(cleaning, 0);
        EventRobotState_t stBin = {};
        stBin.m_nDustBin = 1;
        Deliver(eROBOEVENT_EMERGENCY_DUSTBIN, &stBin);
        EXPECT_EQ(State(), cleaning == eMODE_PLANNING_SPOT ? "STANDBY" : "JOY");
        TearDown();
    }
}

TEST_F(EmergencyTest, AContactWithThePowerSwitchOffStillCharges) {
    EnterAfter(eMODE_PLANNING_ZZ, 1);
    DeliverNotice(eROBOEVENT_NOTICE_CHARGER_CONTACT, 2);
    EXPECT_EQ(State(), "CHARGING");
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_ERROR_POWER_SWITCH.snd"});
}

}  // namespace
