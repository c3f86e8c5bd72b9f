/*
 * Feeds hand-built messages straight to the behaviour's handler and checks both of its outputs:
 * the frames that reach "/Motion" and the status it returns. The command tests compare payload
 * words by byte offset, because the record and the motion payload order their words differently.
 * The status test walks through command, report and sensor packet, since only the last of these
 * may answer with something other than running.
 */
#include "Navi/behaviors/behavior_generic.h"

#include <gtest/gtest.h>

#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

using namespace navi_test;

namespace {

class GenericTest : public CBehaviorFixture<CBehaviorGeneric, eNAVIGATION_BEHAVIOR_GENERIC> {
protected:
    // The id selects the request type, so one helper covers both ordinary and joystick requests.
    // The record is always sent at full size.
    int Command(int id, const NavigationGenericBehaviorParam_t& param) {
        CLocalMessage oMessage(id, eNAVIGATION_BEHAVIOR_GENERIC, &param, static_cast<int>(sizeof(param)));
        return m_oBehavior.OnMessageHandler(oMessage.Get());
    }
    int Sensor() {
        // A fixed pose with distinct values, so the status test can tell that the packet's pose
        // was copied.
        const SensorData_t stSensor = MakeSensor(-40, 70, 9000);
        CLocalMessage oMessage(eDASSERVICE_PUBLISH_SENSORDATA, 0, &stSensor,
                               static_cast<int>(sizeof(stSensor)));
        return m_oBehavior.OnMessageHandler(oMessage.Get());
    }
    int Report(int state) {
        // A report is two words, the motion number and then the state. The number stays at wall
        // following, the motion the status test commands.
        const int32_t anWords[2] = {eMOTION_WALL_FOLLOWING, state};
        CLocalMessage oMessage(eMOTIONSERVICE_PUBLISH_MOTIONSTATE, 0, anWords, 8);
        return m_oBehavior.OnMessageHandler(oMessage.Get());
    }
};

// Fills the record from anParam[0] on and leaves the rest zero. The list must not be longer than
// anParam, as the index is not checked.
NavigationGenericBehaviorParam_t Param(int motion, std::vector<int32_t> words) {
    NavigationGenericBehaviorParam_t stParam = {};
    stParam.nGenericMotion = static_cast<uint16_t>(motion);
    for (size_t i = 0; i < words.size(); ++i)
        stParam.anParam[i] = words[i];
    return stParam;
}

// Each row pairs a record with the frame it must produce. In the absolute rotation, for example,
// {180, 40, 5000} goes out with 40 at offset 0 and 180 at offset 4: the record has the angle
// first, the payload the speed.
TEST_F(GenericTest, EachGenericMotionStartsItsMotionWithTheCommandsWords) {
    struct Case {
        const char* pcName;
        NavigationGenericBehaviorParam_t stParam;
        int nMotion;                                   // -1: nothing sent
        std::vector<std::pair<size_t, int>> vecWords;  // payload offset, value
    };
    // The words within a row mostly differ, so a swapped argument shows up as a wrong value at its
    // offset. The last two rows use numbers outside 1 to 8 with nonzero words, to show that the
    // number alone decides whether anything is sent.
    const std::vector<Case> vecCases = {
        {"joystick", Param(1, {0, 200, -30}), eMOTION_JOY_DRIVE, {{0, 200}, {4, -30}}},
        {"move to absolute pose",
         Param(2, {1000, -2000, 250, 2, 99, 1, 8000}),
         eMOTION_ABS_MOVE,
         {{0, 250}, {4, 45}, {8, 1000}, {12, -2000}, {16, 2}, {24, 1}, {28, 8000}, {32, 1}}},
        {"rotate to absolute angle",
         Param(3, {180, 40, 5000}),
         eMOTION_ABS_ROTATE,
         {{0, 40}, {4, 180}, {8, 5000}, {12, 0}, {16, 0}}},
        {"rotate to relative angle",
         Param(4, {-90, 35, 3000}),
         eMOTION_REL_ROTATE,
         {{0, 35}, {4, -90}, {8, 3000}, {12, 0}, {16, 0}}},
        {"move to relative pose",
         Param(5, {700, 180, 9000}),
         eMOTION_MOVE_FORWARD,
         {{0, 180}, {4, 700}, {8, 9000}, {12, 0}, {20, 0}}},
        // Built as GenericMotionWallFollowing(30, 300, 2, 60000, true, 1): mode at 16, time-out at 12.
        {"wall following",
         Param(6, {30, 300, 60000, 2, 1, 1}),
         eMOTION_WALL_FOLLOWING,
         {{0, 300}, {4, 30}, {8, 2}, {12, 60000}, {16, 0}, {24, 1}}},
        {"test mode 1", Param(7, {}), eMOTION_TEST_MODE_1, {}},
        {"test mode 2", Param(8, {}), eMOTION_TEST_MODE_2, {}},
        {"no such generic motion", Param(9, {1, 2, 3}), -1, {}},
        {"generic motion 0", Param(0, {1, 2, 3}), -1, {}},
    };
    for (const Case& c : vecCases) {
        SCOPED_TRACE(c.pcName);
        EXPECT_EQ(Command(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, c.stParam), eBEHAVIOR_STATUS_RUNNING);
        // Taking the frames in every round keeps one row's command from being counted in the next.
        std::vector<Frame_t> vecMotions = TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND);
        if (c.nMotion < 0) {
            EXPECT_TRUE(vecMotions.empty());
            continue;
        }
        // Exactly one frame per command; the assertion also guards the index below, ending the
        // test if the list is empty.
        ASSERT_EQ(vecMotions.size(), 1u);
        EXPECT_EQ(vecMotions[0].nParam, c.nMotion);
        for (const auto& stWord : c.vecWords)
            EXPECT_EQ(vecMotions[0].Word(stWord.first), stWord.second) << "offset " << stWord.first;
    }
    // Wall following's island-escaping flag is the byte at 20.
    Command(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, Param(6, {30, 300, 60000, 2, 1, 1}));
    std::vector<Frame_t> vecMotions = TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND);
    ASSERT_EQ(vecMotions.size(), 1u);
    // Read as a single byte, unlike the words in the table, because the flag fills just the byte
    // at this offset.
    EXPECT_EQ(vecMotions[0].vecPayload.at(20), 1);
}

// The same record layout under the joystick request: anParam[1] and anParam[2] arrive as payload
// words 0 and 4, without a prior behaviour request.
TEST_F(GenericTest, InstantJoystickRequestDrivesAtOnce) {
    EXPECT_EQ(Command(eNAVIGATIONSERVICE_REQUEST_JOYDRIVE, Param(1, {0, -150, 20})),
              eBEHAVIOR_STATUS_RUNNING);
    std::vector<Frame_t> vecMotions = TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND);
    ASSERT_EQ(vecMotions.size(), 1u);
    EXPECT_EQ(vecMotions[0].nParam, eMOTION_JOY_DRIVE);
    EXPECT_EQ(vecMotions[0].Word(0), -150);
    EXPECT_EQ(vecMotions[0].Word(4), 20);
}

TEST_F(GenericTest, SensorRecordsReportTheLastMotionState) {
    EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);  // before any command
    struct Case {
        int nState;
        int nStatus;
    };
    // The first three states leave the behaviour running, among them the end of an emergency
    // motion, which must not pass for the end of the commanded one. The last three lie in the
    // range reported as exceptions.
    const Case astCases[] = {
        {eMOTION_STATE_RUNNING, eBEHAVIOR_STATUS_RUNNING},
        {eMOTION_STATE_WALL_RIGHT, eBEHAVIOR_STATUS_RUNNING},
        {eMOTION_STATE_EMERGENCYMOTION_COMPLETE, eBEHAVIOR_STATUS_RUNNING},
        {eMOTION_STATE_COMPLETE, eBEHAVIOR_STATUS_COMPLETE},
        {eMOTION_STATE_EXCEPTION_OBSTACLE, eBEHAVIOR_STATUS_EXCEPTION},
        {eMOTION_STATE_TIMEOUT, eBEHAVIOR_STATUS_EXCEPTION},
        {eMOTION_STATE_LINE_END_PASSED, eBEHAVIOR_STATUS_EXCEPTION},
    };
    for (const Case& c : astCases) {
        // A new command each round must clear the end state left by the round before; the sensor
        // packet right after it proves that, ahead of the new report.
        Command(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, Param(6, {30, 300, 0, 2}));
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
        // The report itself answers running even for an end state; the following sensor packet
        // carries the result.
        EXPECT_EQ(Report(c.nState), eBEHAVIOR_STATUS_RUNNING);
        EXPECT_EQ(Sensor(), c.nStatus) << c.nState;
        // Checked for every state, so the pose must also be copied on packets that end the
        // behaviour.
        EXPECT_EQ(m_oBehavior.GetRobotPose()->nXmm, -40);
        EXPECT_EQ(m_oBehavior.GetRobotPose()->nTheta, 9000);
    }
    // A command with an unknown generic motion keeps reporting running.
    Command(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, Param(12, {}));
    // The loop ended on an exception state, so running here also shows that an unknown motion
    // number resets the state.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Sensor(), eBEHAVIOR_STATUS_RUNNING);
}

}  // namespace
