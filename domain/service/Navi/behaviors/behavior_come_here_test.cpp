/*
 * Checks how motion reports lead the behaviour from the turn to the drive and on to a final
 * status. The tests send a command frame, then report frames, and after each compare the returned
 * status, the phase and the motion commands sent. No sensor records are needed, as the behaviour
 * moves on with the reports themselves. The large table fixes one status and one phase for each
 * kind of report during the drive.
 */
#include "Navi/behaviors/behavior_come_here.h"

#include <gtest/gtest.h>

#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

using namespace navi_test;

namespace {

class ComeHereTest : public CBehaviorFixture<CBehaviorComeHere, eNAVIGATION_BEHAVIOR_COMEHERE> {
protected:
    // The words go out as angle, distance, angular velocity and line velocity, the order in which
    // the handler reads them.
    int Command(int angle, int move, int angularVelocity, int lineVelocity) {
        const int32_t anWords[4] = {angle, move, angularVelocity, lineVelocity};
        CLocalMessage oMessage(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, eNAVIGATION_BEHAVIOR_COMEHERE, anWords,
                               16);
        return m_oBehavior.OnMessageHandler(oMessage.Get());
    }
    // Both words count here, unlike a behaviour that looks at the state alone: the same state
    // gives different statuses for different motions.
    int Report(int motion, int state) {
        const int32_t anWords[2] = {motion, state};
        CLocalMessage oMessage(eMOTIONSERVICE_PUBLISH_MOTIONSTATE, 0, anWords, 8);
        return m_oBehavior.OnMessageHandler(oMessage.Get());
    }
    std::vector<Frame_t> Motions() { return MotionCommands(); }
    // A command that is moving: no turn first.
    void StartMoving() {
        // The angle of 0 skips the turn. Taking the drive command out below leaves the list empty,
        // so a later check sees just what the reports caused.
        Command(0, 800, 40, 200);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(Motions().size(), 1u);
        ASSERT_EQ(m_oBehavior.GetPhase(), CBehaviorComeHere::ePHASE_MOVING);
    }
};

TEST_F(ComeHereTest, TurnsFirstAndDrivesAfterTheTurnCompletes) {
    EXPECT_EQ(Command(-45, 600, 40, 200), eBEHAVIOR_STATUS_RUNNING);
    std::vector<Frame_t> vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_REL_ROTATE);
    EXPECT_EQ(vecMotions[0].Word(0), 40);
    EXPECT_EQ(vecMotions[0].Word(4), -45);
    EXPECT_EQ(vecMotions[0].Word(8), 0);
    EXPECT_EQ(vecMotions[0].Word(16), eDISABLE_DOORSILL);

    EXPECT_EQ(Report(eMOTION_REL_ROTATE, eMOTION_STATE_RUNNING), eBEHAVIOR_STATUS_RUNNING);
    // An emergency motion that ends during the turn is not the end of the turn, so no drive may go
    // out yet.
    EXPECT_EQ(Report(eMOTION_REL_ROTATE, eMOTION_STATE_EMERGENCYMOTION_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
    // The status stays at running although the turn is complete, because the same call has already
    // sent the drive.
    EXPECT_EQ(Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_MOVE_FORWARD);
    EXPECT_EQ(vecMotions[0].Word(0), 200);
    EXPECT_EQ(vecMotions[0].Word(4), 600);
    EXPECT_EQ(vecMotions[0].Word(8), 0);
    // This word is the timed-run flag; 0 makes the drive an ordinary one.
    EXPECT_EQ(vecMotions[0].Word(20), 0);

    EXPECT_EQ(Report(eMOTION_MOVE_FORWARD, eMOTION_STATE_RUNNING), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(Report(eMOTION_MOVE_FORWARD, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(m_oBehavior.GetPhase(), CBehaviorComeHere::ePHASE_IDLE);
}

TEST_F(ComeHereTest, NoTurnDrivesAtOnce) {
    EXPECT_EQ(Command(0, 500, 40, 180), eBEHAVIOR_STATUS_RUNNING);
    std::vector<Frame_t> vecMotions = Motions();
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_MOVE_FORWARD);
    EXPECT_EQ(vecMotions[0].Word(4), 500);
}

TEST_F(ComeHereTest, TurnTimeOutEndsWithTimeOut) {
    Command(90, 500, 40, 180);
    // Takes the turn command out, so the check for an empty list proves that the time-out started
    // no drive.
    Motions();
    EXPECT_EQ(Report(eMOTION_REL_ROTATE, eMOTION_STATE_TIMEOUT), eBEHAVIOR_STATUS_TIMEOUT);
    EXPECT_TRUE(Motions().empty());
}

TEST_F(ComeHereTest, ReportsDuringTheMoveTurnIntoStatuses) {
    // Each row gives the mop flag and the report, then the status and the phase that must be left
    // behind.
    struct Case {
        const char* pcName;
        bool bMop;
        int nMotion;
        int nState;
        int nStatus;
        int nPhase;
    };
    // Statuses are 2 running, 3 complete, 4 exception and 5 time-out; phases are 0 idle and 2
    // moving. Rows that end in phase 2 with a final status were ended by CheckMotionIsCorrect,
    // which leaves the phase as it was. In "bump failed" the check lets the report through, and
    // StepComeHereMove sets phase 0 and gives 5.
    const Case astCases[] = {
        {"move complete", false, eMOTION_MOVE_FORWARD, eMOTION_STATE_COMPLETE, 3, 0},
        {"move at obstacle", false, eMOTION_MOVE_FORWARD, eMOTION_STATE_EXCEPTION_OBSTACLE, 4, 0},
        {"move timed out", false, eMOTION_MOVE_FORWARD, eMOTION_STATE_TIMEOUT, 5, 0},
        {"move not finished", false, eMOTION_MOVE_FORWARD, eMOTION_STATE_WALL_LEFT, 2, 2},
        {"relative move complete", false, eMOTION_REL_MOVE, eMOTION_STATE_COMPLETE, 3, 0},
        {"stop motion", false, eMOTION_STOP, eMOTION_STATE_COMPLETE, 2, 0},
        {"door sill without mop", false, eMOTION_DOORSILL, eMOTION_STATE_EMERGENCYMOTION_COMPLETE, 2, 0},
        {"door sill with mop", true, eMOTION_DOORSILL, eMOTION_STATE_EMERGENCYMOTION_COMPLETE, 4, 0},
        {"door sill running", true, eMOTION_DOORSILL, eMOTION_STATE_RUNNING, 2, 2},
        {"bump handled", false, eMOTION_BUMPING, eMOTION_STATE_EMERGENCYMOTION_COMPLETE, 4, 2},
        {"bump in progress", false, eMOTION_BUMPING, eMOTION_STATE_RUNNING, 2, 2},
        {"bump failed", false, eMOTION_BUMPING, eMOTION_STATE_EMERGENCYMOTION_FAIL, 5, 0},
        {"cliff handled", false, eMOTION_CLIFF, eMOTION_STATE_EMERGENCYMOTION_COMPLETE, 4, 2},
        {"obstacle of another motion", false, eMOTION_WALL_FOLLOWING, eMOTION_STATE_EXCEPTION_OBSTACLE, 4, 2},
        {"wheel drop recovered", false, eMOTION_WHEEL_DROP, eMOTION_STATE_COMPLETE, 4, 2},
        {"wheel drop failed", false, eMOTION_WHEEL_DROP, eMOTION_STATE_EMERGENCYMOTION_FAIL, 2, 0},
        {"motor error failed", false, eMOTION_MOTOR_ERROR, eMOTION_STATE_EMERGENCYMOTION_FAIL, 2, 0},
        {"motor error recovered", false, eMOTION_MOTOR_ERROR, eMOTION_STATE_COMPLETE, 5, 2},
        {"rotation report while moving", false, eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE, 5, 2},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.pcName);
        m_oBehavior.SetMopAttachment(c.bMop);
        // A fresh command puts the phase back to moving, so no row depends on how the one before
        // it ended.
        StartMoving();
        EXPECT_EQ(Report(c.nMotion, c.nState), c.nStatus);
        EXPECT_EQ(m_oBehavior.GetPhase(), c.nPhase);
        EXPECT_TRUE(Motions().empty());
    }
}

// After a door-sill report without a mop the behaviour waits in phase 0 for a report that ends it.
TEST_F(ComeHereTest, DoorSillDuringTheMoveLeavesTheBehaviourWaiting) {
    StartMoving();
    EXPECT_EQ(Report(eMOTION_DOORSILL, eMOTION_STATE_EMERGENCYMOTION_COMPLETE), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_EQ(m_oBehavior.GetPhase(), CBehaviorComeHere::ePHASE_IDLE);
    // In the idle phase the drive's own report no longer belongs to a phase, so it falls through
    // all tests of CheckMotionIsCorrect to the time-out, even though its state is complete.
    EXPECT_EQ(Report(eMOTION_MOVE_FORWARD, eMOTION_STATE_COMPLETE), eBEHAVIOR_STATUS_TIMEOUT);
}

}  // namespace
