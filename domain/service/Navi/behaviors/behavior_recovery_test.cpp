/*
 * Feeds hand-built messages to the recovery behaviour and checks the status it returns and the
 * motion command it sends. One test follows a command through to the outgoing motion frame and
 * then checks the pose copy; the other runs through motion states to see which of them end the
 * turn.
 */
#include "Navi/behaviors/behavior_recovery.h"

#include <gtest/gtest.h>

#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

using namespace navi_test;

namespace {

class RecoveryTest : public CBehaviorFixture<CBehaviorRecovery, eNAVIGATION_BEHAVIOR_RECOVERY> {
protected:
    // Takes the length in bytes. Going through OnMessageHandler also covers the dispatch by
    // message id, as the individual handlers are private in the behaviour.
    int Handle(int id, const void* payload, int length) {
        CLocalMessage oMessage(id, 0, payload, length);
        return m_oBehavior.OnMessageHandler(oMessage.Get());
    }
};

TEST_F(RecoveryTest, CommandTurnsByTheAngle) {
    const int32_t anCommand[3] = {-120, 25, 7000};
    EXPECT_EQ(Handle(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, anCommand, 12), eBEHAVIOR_STATUS_RUNNING);
    std::vector<Frame_t> vecMotions = TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND);
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_REL_ROTATE);
    // The motion frame carries velocity before angle, the reverse of the command payload: 25 moves
    // to offset 0 and -120 to offset 4.
    EXPECT_EQ(vecMotions[0].Word(0), 25);
    EXPECT_EQ(vecMotions[0].Word(4), -120);
    EXPECT_EQ(vecMotions[0].Word(8), 7000);
    EXPECT_EQ(vecMotions[0].Word(12), 0);
    EXPECT_EQ(vecMotions[0].Word(16), 0);

    const SensorData_t stSensor = MakeSensor(5, 6, 7);
    EXPECT_EQ(Handle(eDASSERVICE_PUBLISH_SENSORDATA, &stSensor, 80), eBEHAVIOR_STATUS_NONE);
    EXPECT_EQ(m_oBehavior.GetRobotPose()->nYmm, 6);
}

// An obstacle exception of the turn does not end it; only the end of a motion or its time-out.
TEST_F(RecoveryTest, OnlyCompletionAndTimeOutEndTheTurn) {
    for (int nState = 0; nState <= 13; ++nState) {
        int nExpected = eBEHAVIOR_STATUS_RUNNING;
        if (nState == eMOTION_STATE_EMERGENCYMOTION_COMPLETE || nState == eMOTION_STATE_COMPLETE)
            nExpected = eBEHAVIOR_STATUS_COMPLETE;
        if (nState == eMOTION_STATE_TIMEOUT)
            nExpected = eBEHAVIOR_STATUS_TIMEOUT;
        // The state is the second word of the report, after the motion type.
        const int32_t anReport[2] = {eMOTION_REL_ROTATE, nState};
        EXPECT_EQ(Handle(eMOTIONSERVICE_PUBLISH_MOTIONSTATE, anReport, 8), nExpected) << nState;
    }
}

}  // namespace
