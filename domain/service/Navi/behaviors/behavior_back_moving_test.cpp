/*
 * Checks the back move and the turn from the outside: the tests feed command, sensor and
 * motion-report frames to the behaviour and compare the statuses it returns with the motion
 * commands it sends. The usual order is a command, a sensor record that starts the motion, a
 * report, and a further sensor record that gives the result. The free-space tests count sensor
 * records exactly, so an added or dropped Sensor call shifts their outcome.
 */
#include "Navi/behaviors/behavior_back_moving.h"

#include <gtest/gtest.h>

#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

using namespace navi_test;

namespace {

// The helpers go through OnMessageHandler with whole frames, so the reading of the payload is
// tested along with the steps.
class BackMovingTest : public CBehaviorFixture<CBehaviorBackMoving, eNAVIGATION_BEHAVIOR_BACKMOVING> {
protected:
    // The record is sent as it lies in memory, so its fields have to stay in the order that the
    // handler reads at offsets 0, 4, 8 and 12.
    int Command(int distance, int angle, int kind, int check) {
        const NavigationBackMovingData_t stData = {distance, angle, kind, check};
        CLocalMessage oMessage(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, eNAVIGATION_BEHAVIOR_BACKMOVING, &stData,
                               static_cast<int>(sizeof(stData)));
        return m_oBehavior.OnMessageHandler(oMessage.Get());
    }
    // The free case relies on MakeSensor giving both front ranges as 250. Changing one of them to
    // 180 is enough to block the record, because both must be clear.
    int Sensor(bool free = true) {
        SensorData_t stSensor = MakeSensor(10, 20, 30);
        if (!free)
            stSensor.m_anUltrasonic[1] = 180;
        CLocalMessage oMessage(eDASSERVICE_PUBLISH_SENSORDATA, 0, &stSensor,
                               static_cast<int>(sizeof(stSensor)));
        return m_oBehavior.OnMessageHandler(oMessage.Get());
    }
    // Word 0 names the motion and word 4 its state; this behaviour acts on the state alone.
    int Report(int motion, int state) {
        const int32_t anWords[2] = {motion, state};
        CLocalMessage oMessage(eMOTIONSERVICE_PUBLISH_MOTIONSTATE, 0, anWords, 8);
        return m_oBehavior.OnMessageHandler(oMessage.Get());
    }
    // Gives the commands sent since the last call and takes them away, so a later empty result
    // means that nothing new was sent.
    std::vector<Frame_t> Motions() { return MotionCommands(); }
};

// The same behaviour object runs through every case, which also shows that a new command starts
// afresh after a completed or failed run.
TEST_F(BackMovingTest, MoveIsATimedRunThatEndsWithTheMotion) {
    struct Case {
        int nState;
        int nStatus;
    };
    const Case astCases[] = {
        {eMOTION_STATE_COMPLETE, eBEHAVIOR_STATUS_COMPLETE},
        {eMOTION_STATE_EXCEPTION_OBSTACLE, eBEHAVIOR_STATUS_EXCEPTION},
        {eMOTION_STATE_TIMEOUT, eBEHAVIOR_STATUS_EXCEPTION},
        {eMOTION_STATE_EMERGENCYMOTION_FAIL, eBEHAVIOR_STATUS_EXCEPTION},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nState);
        // The 77 is a marker: the 0 expected at the end must have been written by this run.
        m_oBehavior.GetData()->anData[0] = 77;
        EXPECT_EQ(Command(-200, 45, eNAVIGATION_BACKMOVING_MOVE, 0), eBEHAVIOR_STATUS_NONE);
        // The command alone moves nothing; the run goes out with the first sensor record.
        EXPECT_TRUE(Motions().empty());
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        std::vector<Frame_t> vecMotions = Motions();
        ASSERT_EQ(vecMotions.size(), 1u);
        EXPECT_EQ(vecMotions[0].nParam, eMOTION_MOVE_FORWARD);
        EXPECT_EQ(vecMotions[0].Word(0), 150);
        EXPECT_EQ(vecMotions[0].Word(4), -200);
        EXPECT_EQ(vecMotions[0].Word(8), 0);
        EXPECT_EQ(vecMotions[0].Word(12), eDISABLE_CLIFF | eDISABLE_DOORSILL);
        EXPECT_EQ(vecMotions[0].Word(20), 1);
        // A finished emergency motion lies below eMOTION_STATE_COMPLETE in the order of states, so
        // the run goes on waiting.
        EXPECT_EQ(Report(eMOTION_MOVE_FORWARD, eMOTION_STATE_EMERGENCYMOTION_COMPLETE),
                  eBEHAVIOR_STATUS_NONE);
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Report(eMOTION_MOVE_FORWARD, c.nState), eBEHAVIOR_STATUS_NONE);
        EXPECT_EQ(Sensor(), c.nStatus);
        EXPECT_EQ(m_oBehavior.GetData()->anData[0], 0);
        EXPECT_EQ(m_oBehavior.GetRobotPose()->nTheta, 30);
        EXPECT_TRUE(Motions().empty());
    }
}

TEST_F(BackMovingTest, RotationTurnsByTheAngleAndEndsWithTheMotion) {
    struct Case {
        int nState;
        int nStatus;
    };
    for (const Case& c : {Case{eMOTION_STATE_COMPLETE, eBEHAVIOR_STATUS_COMPLETE},
                          Case{eMOTION_STATE_EXCEPTION_OBSTACLE, eBEHAVIOR_STATUS_EXCEPTION},
                          Case{eMOTION_STATE_TIMEOUT, eBEHAVIOR_STATUS_EXCEPTION}}) {
        SCOPED_TRACE(c.nState);
        // The distance of -200 must have no effect on a turn: the command word at 4 below is the
        // angle, 90.
        EXPECT_EQ(Command(-200, 90, eNAVIGATION_BACKMOVING_ROTATE, 0), eBEHAVIOR_STATUS_NONE);
        // With the check off, a blocked record neither delays the turn nor counts, so the turn
        // starts on the very first record.
        EXPECT_EQ(Sensor(false), eBEHAVIOR_STATUS_RUNNING);
        std::vector<Frame_t> vecMotions = Motions();
        ASSERT_EQ(vecMotions.size(), 1u);
        EXPECT_EQ(vecMotions[0].nParam, eMOTION_REL_ROTATE);
        EXPECT_EQ(vecMotions[0].Word(0), 30);
        EXPECT_EQ(vecMotions[0].Word(4), 90);
        EXPECT_EQ(vecMotions[0].Word(8), 0);
        EXPECT_EQ(vecMotions[0].Word(16), eDISABLE_DOORSILL);
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        Report(eMOTION_REL_ROTATE, c.nState);
        EXPECT_EQ(Sensor(), c.nStatus);
        // Data word 0 is 1 for the failed turns as well as for the completed one.
        EXPECT_EQ(m_oBehavior.GetData()->anData[0], 1);
        // The step is over: later records start nothing.
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(Motions().empty());
    }
}

TEST_F(BackMovingTest, FreeSpaceCheckMayEndTheRotationBeforeItStarts) {
    EXPECT_EQ(Command(0, 90, eNAVIGATION_BACKMOVING_ROTATE, 1), eBEHAVIOR_STATUS_NONE);
    // Five free records bring the count to 5, which is not yet above the limit of 5; the sixth
    // makes it 6 and finishes without a turn.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING) << i;
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_EQ(m_oBehavior.GetData()->anData[0], 1);
    EXPECT_TRUE(Motions().empty());

    // One blocked reading among the first six: the turn starts on the seventh record.
    EXPECT_EQ(Command(0, 90, eNAVIGATION_BACKMOVING_ROTATE, 1), eBEHAVIOR_STATUS_NONE);
    // The third record is blocked, so the count runs 1, 2, 0, 1, 2, 3 and the window passes
    // without a finish.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Sensor(i != 2), eBEHAVIOR_STATUS_RUNNING) << i;
    EXPECT_TRUE(Motions().empty());
    // This record starts the turn and clears the 3 left from the window; it does not count as free
    // itself, so the loop below begins at zero.
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    ASSERT_EQ(Motions().size(), 1u);

    // During the turn 51 free records in a row end it.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Sensor(i != 20), eBEHAVIOR_STATUS_RUNNING) << i;
    for (int i = 0; i < 21; ++i)  // 29 free so far, the 51st ends the turn
        ASSERT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING) << i;
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_COMPLETE);
    EXPECT_TRUE(Motions().empty());
}

// A kind other than move or rotate is refused, and nothing of the previous command runs again.
TEST_F(BackMovingTest, UnknownKindIsRefusedWithoutReplayingTheLastStep) {
    EXPECT_EQ(Command(-200, 0, eNAVIGATION_BACKMOVING_MOVE, 0), eBEHAVIOR_STATUS_NONE);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    Report(eMOTION_MOVE_FORWARD, eMOTION_STATE_COMPLETE);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_COMPLETE);
    ASSERT_EQ(Motions().size(), 1u);

    // The earlier move had a distance of -200. If the refusal left its step in place, the first of
    // these records would send that run again.
    for (int nKind : {2, -1, 100}) {
        EXPECT_EQ(Command(-300, 90, nKind, 0), eBEHAVIOR_STATUS_EXCEPTION) << nKind;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_TRUE(Motions().empty()) << nKind;
    }

    // A rotation half-way is dropped just the same.
    EXPECT_EQ(Command(0, 90, eNAVIGATION_BACKMOVING_ROTATE, 0), eBEHAVIOR_STATUS_NONE);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    ASSERT_EQ(Motions().size(), 1u);
    EXPECT_EQ(Command(0, 90, 5, 0), eBEHAVIOR_STATUS_EXCEPTION);
    // The report of the dropped turn still arrives and is stored, but with no step armed the next
    // record stays at running instead of complete.
    Report(eMOTION_REL_ROTATE, eMOTION_STATE_COMPLETE);
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
    EXPECT_TRUE(Motions().empty());
}

}  // namespace
