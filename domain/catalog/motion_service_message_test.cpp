/*
 * Sends the commands and reports through the messaging layer and compares what arrives with byte
 * layouts written out by hand. The first test runs a table of commands to "/Motion", the second
 * publishes reports and reads them back through the getters, and the third checks that a wrapped
 * short frame refuses longer commands. Both tables reuse one message object, so the order of their
 * rows is part of the test: a row can show bytes left over from the row before it.
 */
#include "catalog/motion_service_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalog/robot_messages_test_support.h"

using namespace robot_messages_test;

namespace {

class MotionServiceMessageTest : public RobotMessageTest {};

struct Case {
    const char* pcName;
    // Each row wraps its call with fixed arguments, so one loop can run commands with different
    // signatures. The result is that of the send.
    std::function<int(CMotionServiceMessage&)> fnSend;
    int nId;
    int nParam;
    Bytes vecPayload;
};

// The values differ, so swapped words show, and the negative one checks that the sign survives the
// cut to 16 bits.
const short kFloorWords[3] = {0x11, -2, 0x33};

// Argument N of a command is 100 + N, so that a value at the wrong offset shows. The cases run
// in order on one message object; each command with unwritten bytes follows one that wrote
// them, and those bytes must go out as zeros.
TEST_F(MotionServiceMessageTest, MotionCommandsCarryTheirLayouts) {
    const std::vector<Case> vecCases = {
        {"follow line",
         [](auto& m) {
             // Arguments 12 and 14 are flags and cannot carry 100 + N; they are expected as single
             // 1 bytes at 48 and 56.
             return m.FollowLine(101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, true, 113, true);
         },
         0x203, 6,
         Golden(60)
             .I32(0, 107)
             .I32(4, 101)
             .I32(8, 102)
             .I32(12, 103)
             .I32(16, 104)
             .I32(20, 105)
             .I32(24, 106)
             .I32(28, 111)
             .I32(32, 108)
             .I32(36, 109)
             .I32(40, 110)
             .I32(44, 113)
             .U8(48, 1)
             .U8(56, 1)},
        {"follow arc",
         [](auto& m) { return m.FollowArc(101, 102, 103, true, 105, 106, 107, 108, true, 110, true); }, 0x203,
         10,
         Golden(112)
             .I32(8, 101)
             .I32(12, 102)
             .I32(16, 103)
             .I32(36, 110)
             .U8(48, 1)
             .I32(52, 105)
             .I32(60, 106)
             .I32(84, 107)
             .U8(96, 1)
             .I32(100, 108)
             .U8(104, 1)},
        {"absolute pose",
         [](auto& m) {
             // Eleven arguments select the overload with wMax, expected as 104 at offset 4. The
             // later row with ten arguments expects 45 there.
             return m.MoveToAbsolutePose(101, 102, 103, 104, 105, 106, 107, 108, true, 110, true);
         },
         0x203, 7,
         Golden(44)
             .I32(0, 103)
             .I32(4, 104)
             .I32(8, 101)
             .I32(12, 102)
             .I32(16, 105)
             .I32(20, 106)
             .I32(24, 107)
             .I32(28, 108)
             .I32(32, 110)
             .U8(36, 1)
             .U8(37, 1)},
        {"relative pose with flag",
         [](auto& m) { return m.MoveToRelativePose(101, 102, 103, 104, 105, 106, true); }, 0x203, 8,
         Golden(44).I32(0, 103).I32(4, 101).I32(8, 102).I32(12, 104).I32(16, 105).I32(20, 106).U8(36, 1)},
        {"absolute pose without wMax",
         [](auto& m) { return m.MoveToAbsolutePose(101, 102, 103, 104, 105, 106, 107, true, 109, false); },
         0x203, 7,
         Golden(44)
             .I32(0, 103)
             .I32(4, 45)
             .I32(8, 101)
             .I32(12, 102)
             .I32(16, 104)
             .I32(20, 105)
             .I32(24, 106)
             .I32(28, 107)
             .I32(32, 109)
             .U8(36, 1)},
        {"move forward", [](auto& m) { return m.MoveToRelativePose(-101, 102, 103, 104, 105); }, 0x203, 9,
         Golden(24).I32(0, 102).I32(4, -101).I32(8, 103).I32(12, 104).I32(16, 0).I32(20, 105)},
        {"follow wall", [](auto& m) { return m.FollowWall(101, 102, 103, 104, 105, true, 107); }, 0x203, 5,
         Golden(32).I32(0, 102).I32(4, 101).I32(8, 103).I32(12, 104).I32(16, 105).U8(20, 1).I32(24, 107)},
        {"bumping", [](auto& m) { return m.DoBumpingMotion(0x1000, 102, true, true, 105); }, 0x203, 11,
         Golden(20).I32(0, 0x1000).I32(4, 102).U8(8, 1).U8(9, 1).I32(16, 105)},
        {"cliff",
         [](auto& m) {
             // The fourth argument holds two coordinates, so it uses -104 and 204 to tell x at
             // offset 16 from y at offset 20.
             return m.DoCliffMotion(101, kFloorWords, true, XYInt32_t{-104, 204}, 105, 106);
         },
         0x203, 12,
         Golden(32)
             .I32(0, 101)
             .I16(4, 0x11)
             .I16(6, -2)
             .I16(8, 0x33)
             .U8(10, 1)
             .I32(16, -104)
             .I32(20, 204)
             .I32(24, 105)
             .I32(28, 106)},
        {"cliff without floor words",
         [](auto& m) {
             // Runs right after the row that filled bytes 4 to 10 with floor words and a flag. The
             // expected layout names no field there, so all of them must be back at zero.
             return m.DoCliffMotion(101, nullptr, false, XYInt32_t{1, 2}, 105, 106);
         },
         0x203, 12, Golden(32).I32(0, 101).I32(16, 1).I32(20, 2).I32(24, 105).I32(28, 106)},
        {"door sill", [](auto& m) { return m.DoDoorsillMotion(101, 102, 103, kFloorWords, true); }, 0x203, 14,
         Golden(28).I32(0, 102).I32(4, 101).U8(8, 1).I32(12, 103).I16(16, 0x11).I16(18, -2).I16(20, 0x33)},
        {"wheel drop", [](auto& m) { return m.DoWheelDropMotion(true, false, 103, 104); }, 0x203, 13,
         Golden(16).I32(0, 103).U8(4, 1).I32(8, 104)},
        {"follow circle",
         [](auto& m) { return m.FollowCircle(101, 102, 103, 104, 105, 106, 107, 108, 109, 110); }, 0x203, 16,
         Golden(44)
             .I32(0, 107)
             .I32(4, 101)
             .I32(8, 102)
             .I32(12, 105)
             .I32(16, 106)
             .I32(20, 103)
             .I32(24, 104)
             .I32(28, 108)
             .I32(32, 109)
             .I32(36, 110)},
        {"rotate absolute", [](auto& m) { return m.RotateToAbsoluteAngle(101, 102, 103, 104, 105, true); },
         0x203, 2, Golden(24).I32(0, 102).I32(4, 101).I32(8, 103).I32(12, 104).I32(16, 105).U8(20, 1)},
        {"rotate relative", [](auto& m) { return m.RotateToRelativeAngle(-101, 102, 103, 104, 105); }, 0x203,
         3, Golden(20).I32(0, 102).I32(4, -101).I32(8, 103).I32(12, 104).I32(16, 105)},
        {"move by velocity", [](auto& m) { return m.MoveByVelocity(101, -102, 103); }, 0x203, 1,
         Golden(16).I32(0, 101).I32(4, -102).I32(8, 103)},
        {"stop", [](auto& m) { return m.Stop(300, 1); }, 0x203, 0, Golden(12).I32(0, 300).I32(4, 1)},
        {"joystick drive", [](auto& m) { return m.MoveByJoydrive(-101, 102); }, 0x203, 4,
         Golden(12).I32(0, -101).I32(4, 102)},
        {"motor error", [](auto& m) { return m.DoMotorErrorMotion(); }, 0x203, 15, {}},
        {"test mode 1", [](auto& m) { return m.StartTestMode1(); }, 0x203, 17, {}},
        {"test mode 2", [](auto& m) { return m.StartTestMode2(); }, 0x203, 18, {}},
        {"motion state request", [](auto& m) { return m.RequestMotionState(); }, 0x204, 0, {}},
        {"pause", [](auto& m) { return m.Pause(); }, 0x205, 0, {}},
        {"resume", [](auto& m) { return m.Resume(); }, 0x206, 0, {}},
        {"bumping setting", [](auto& m) { return m.SetBumping(7); }, 0x207, 7, {}},
        {"safe mode", [](auto& m) { return m.SetSafeMode(2); }, 0x20C, 2, Golden(4)},
        {"cleaning mode", [](auto& m) { return m.SetCleaningMode(3); }, 0x20D, 3, Golden(4)},
        {"mop", [](auto& m) { return m.SetMopAttachmentCondition(1); }, 0x20E, 1, Golden(4)},
        {"spot mode", [](auto& m) { return m.SetSpotMode(1); }, 0x20F, 1, Golden(4)},
        {"door sill climbing", [](auto& m) { return m.SetDoorsillClimbingMotionEnable(0); }, 0x210, 0,
         Golden(4)},
    };
    // Built with its own 112-byte payload, so even the follow-arc command fits. A message per row
    // would hide a missing clear.
    CMotionServiceMessage oMessage("/Navi", "/Motion");
    for (const Case& c : vecCases) {
        // Stops the test on a failed send, as the receive below would then have no frame for this
        // row.
        ASSERT_EQ(c.fnSend(oMessage), 0) << c.pcName;
        // Each frame is taken before the next send, which keeps frames and rows in step.
        const ReceivedFrame_t stReceived = Receive("/Motion");
        EXPECT_EQ(stReceived.nType, eMSGTYPE_FRAME_USER) << c.pcName;
        EXPECT_EQ(stReceived.nTimeout, -1) << c.pcName;
        EXPECT_EQ(stReceived.nSender, ServiceId("/Navi")) << c.pcName;
        EXPECT_EQ(stReceived.nId, c.nId) << c.pcName;
        EXPECT_EQ(stReceived.nParam, c.nParam) << c.pcName;
        // Comparing whole vectors checks the length and the gaps too: a joystick command must
        // arrive with 12 bytes although it writes 8.
        EXPECT_EQ(stReceived.vecPayload, c.vecPayload) << c.pcName;
    }
}

TEST_F(MotionServiceMessageTest, ReportsArePublishedAndReadBack) {
    // All three getters are tried on every report, whatever its kind. nMotionId and nDockingState
    // come from the same word at offset 0, so they are equal in each row.
    struct Report {
        const char* pcName;
        std::function<int(CMotionServiceMessage&)> fnPublish;
        const char* pcTopic;
        int nId;
        int nParam;
        Bytes vecPayload;
        int nMotionId;
        int nMotionState;
        int nDockingState;
    };
    // The first row fills all 8 bytes with FF by sending -1 twice. The docking report after it
    // writes just the first word, so a missing clear would show as -1 instead of 0 in the second.
    const std::vector<Report> vecCases = {
        {"motion state", [](auto& m) { return m.PublishMotionState(-1, -1); }, "MotionState", 0x208, 0,
         Golden(8).I32(0, -1).I32(4, -1), -1, -1, -1},
        {"docking station", [](auto& m) { return m.PublishDockingStationState(1); }, "MotionState", 0x209, 0,
         Golden(8).I32(0, 1), 1, 0, 1},
        {"motion state again", [](auto& m) { return m.PublishMotionState(5, 7); }, "MotionState", 0x208, 0,
         Golden(8).I32(0, 5).I32(4, 7), 5, 7, 5},
        {"reverse state", [](auto& m) { return m.PublishMotionReverseState(6, true); }, "MotionState", 0x20B,
         0, Golden(8).I32(0, 6).U8(4, 1), 6, 1, 6},
        // Four bytes of payload: the motion state word is not in the frame.
        {"failure", [](auto& m) { return m.PublishMotionFailure(2); }, "WheeldropMotionFail", 0x20A, 2,
         Golden(4).I32(0, 2), 2, 0, 2},
    };
    CMotionServiceMessage oMessage("/Motion", "/Motion");
    for (const Report& c : vecCases) {
        ASSERT_EQ(c.fnPublish(oMessage), 0) << c.pcName;
        // The report is collected at "/Probe" although the message names "/Motion" as receiver: a
        // publication is delivered by topic.
        ReceivedFrame_t stReceived = Receive("/Probe");
        EXPECT_EQ(stReceived.nType, eMSGTYPE_FRAME_PUBLISH) << c.pcName;
        // The topic travels as a number in the frame's own parameter, separate from the message
        // parameter checked below, which is 2 for the failure report and 0 for the others.
        EXPECT_EQ(stReceived.nFrameParam, TopicId(c.pcTopic)) << c.pcName;
        EXPECT_EQ(stReceived.nSender, ServiceId("/Motion")) << c.pcName;
        EXPECT_EQ(stReceived.nId, c.nId) << c.pcName;
        EXPECT_EQ(stReceived.nParam, c.nParam) << c.pcName;
        EXPECT_EQ(stReceived.vecPayload, c.vecPayload) << c.pcName;

        // The reader works on the bytes held by stReceived, so that frame has to outlive both
        // wrappers.
        AServiceMessage oFrame = stReceived.Wrap();
        CMotionServiceMessage oReader(&oFrame);
        EXPECT_EQ(oReader.GetMotionID(), c.nMotionId) << c.pcName;
        // For the reverse state this reads the flag byte and three zeros as 1. For the failure the
        // word would need bytes 4 to 7 of a 4-byte payload, so the getter gives 0.
        EXPECT_EQ(oReader.GetMotionState(), c.nMotionState) << c.pcName;
        EXPECT_EQ(oReader.GetDockingStationState(), c.nDockingState) << c.pcName;
    }
}

// A message that wraps a received frame writes into that frame: a command longer than the
// frame's payload is refused instead of written past its end.
TEST_F(MotionServiceMessageTest, CommandsDoNotWritePastAShortWrappedFrame) {
    // A real publication supplies the frame, with a payload of 8 bytes that no command below fits
    // into.
    CMotionServiceMessage oPublisher("/Motion", "/Motion");
    ASSERT_EQ(oPublisher.PublishMotionState(5, 7), 0);
    ReceivedFrame_t stReceived = Receive("/Probe");
    // Fixes the payload at 8 bytes before the refusals are tested; with a larger frame a stop of
    // 12 bytes could fit, and the test would prove nothing.
    ASSERT_EQ(stReceived.vecFrame.size(), static_cast<size_t>(FRAME_PAYLOAD_OFFSET + 8));
    // A copy taken before wrapping, since writes through the wrapper would change stReceived
    // itself.
    const Bytes vecBefore = stReceived.vecFrame;

    AServiceMessage oFrame = stReceived.Wrap();
    CMotionServiceMessage oWrapper(&oFrame);
    // Needs 12 bytes and is just 4 too long; the arc below needs 112. Both must fail at the
    // capacity check, before the payload is cleared.
    EXPECT_EQ(oWrapper.Stop(300, 1), -1);
    EXPECT_EQ(oWrapper.FollowArc(1, 2, 3, true, 1, 0, 1, 0, false, 3, false), -1);
    // The whole frame is compared, header included, so a refused command that had already zeroed
    // the payload or altered the header would show.
    EXPECT_EQ(stReceived.vecFrame, vecBefore);
}

}  // namespace
