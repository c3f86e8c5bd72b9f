/*
 * Checks what the sensor/actuator messages put on the wire and how they read back. Tables pair a
 * call with the frame it must produce; each loop makes the call, takes the frame with Receive and
 * compares header and payload. Requests are read at "/DAS" and publications at "/Probe". Expected
 * ids are plain numbers and most payloads are built by byte offset, so a changed enum value or
 * record layout fails here. The remaining tests wrap received frames and go through the getters,
 * or check that refused calls send nothing.
 */
#include "catalog/das_service_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalog/robot_messages_test_support.h"

using namespace robot_messages_test;

namespace {

class DasServiceMessageTest : public RobotMessageTest {};

// One request and the frame it must produce. An empty vecPayload means that no payload bytes may
// arrive, and pcName tells in a failure message which row broke.
struct RequestCase {
    const char* pcName;
    std::function<int(CDataAccessServiceMessage&)> fnSend;
    int nId;
    int nParam;
    Bytes vecPayload;
};

// The last byte is not zero, so a packet cut short cannot compare equal. Each -1 appears as 0xFF
// in the expected bytes.
const signed char kDashboardPacket[DAS_DASHBOARD_PACKET_LENGTH] = {-1, -1, 0, 0,    0, 0, 0,
                                                                   0,  0,  0, 0x0F, 0, 1};

TEST_F(DasServiceMessageTest, RequestsCarryTheirIdParameterAndPayload) {
    // These fractions are exact in binary floating point, so the payload can be compared byte by
    // byte. The values also differ from the default pose, which shows whether the given pose or
    // the default was sent.
    const PoseData_t stPose = {1200.5f, -340.25f, 180.0f};
    const RtcTimeDate_t stDate = {3, 12, 25, 24, 13, 45, 30, 0};
    // The gyro-only row passes a pose on purpose and expects an empty payload, because that mode
    // ignores the argument. Some rows capture stPose and stDate by reference, so both must live
    // until the loop ends.
    const std::vector<RequestCase> vecCases = {
        {"bump event", [](auto& m) { return m.DasSendBumpEvent(0x200); }, 0x308, 0x200, {}},
        {"acquisition", [](auto& m) { return m.DasSendDoAcquisition(); }, 0x309, 0, {}},
        {"wheel velocity", [](auto& m) { return m.DasSendWheelVelocity(250, -30); }, 0x30A, 0,
         Golden(8).I32(0, 250).I32(4, -30)},
        {"pose", [](auto& m) { return m.DasSendPose(550.0f, 50.0f, -90.5f); }, 0x30B, 0,
         Golden(12).F32(0, 550.0f).F32(4, 50.0f).F32(8, -90.5f)},
        {"pose correction", [](auto& m) { return m.DasSendPoseCorrection(-1.5f, 2.25f, 0.125f); }, 0x30C, 0,
         Golden(12).F32(0, -1.5f).F32(4, 2.25f).F32(8, 0.125f)},
        {"agitator and suction", [](auto& m) { return m.DasSendAgitatorAndSuctionCommand(1, 3, 1, -2); },
         0x30D, 0, Golden(8).I16(0, 1).I16(2, 3).I16(4, 1).I16(6, -2)},
        {"dashboard", [](auto& m) { return m.DasSendPacketToDashboard(kDashboardPacket, 7); }, 0x30E, 7,
         Golden(13).U8(0, 0xFF).U8(1, 0xFF).U8(10, 0x0F).U8(12, 1)},
        {"current state", [](auto& m) { return m.DasSendRequestCurrentState(); }, 0x30F, 0, {}},
        {"clock date", [&](auto& m) { return m.DasSendSetRTCDate(&stDate); }, 0x310, 0,
         Golden(8).U8(0, 3).U8(1, 12).U8(2, 25).U8(3, 24).U8(4, 13).U8(5, 45).U8(6, 30)},
        {"init pose", [&](auto& m) { return m.DasRequestSensorInit(0x20000, &stPose); }, 0x313, 0x20000,
         Golden(12).F32(0, 1200.5f).F32(4, -340.25f).F32(8, 180.0f)},
        {"init pose default", [](auto& m) { return m.DasRequestSensorInit(0x20000, nullptr); }, 0x313,
         0x20000, Golden(12).F32(0, 550.0f).F32(4, 50.0f).F32(8, 0.0f)},
        {"init pose map reuse", [&](auto& m) { return m.DasRequestSensorInit(0x60000, &stPose); }, 0x313,
         0x60000, Golden(12).F32(0, 1200.5f).F32(4, -340.25f).F32(8, 180.0f)},
        {"init gyro only",
         [&](auto& m) { return m.DasRequestSensorInit(0x10000, &stPose); },
         0x313,
         0x10000,
         {}},
        {"init map reuse",
         [](auto& m) { return m.DasRequestSensorInit(0x40000, nullptr); },
         0x313,
         0x40000,
         {}},
        {"init mop", [](auto& m) { return m.DasRequestSensorInit(0x80000, nullptr); }, 0x313, 0x80000, {}},
        {"fusion mode", [](auto& m) { return m.DasSendSetFusionMode(1); }, 0x314, 1, {}},
        {"internal using", [](auto& m) { return m.DasTriggerInternalUsing(); }, 0x315, 0, {}},
    };
    // One message object serves every row, so payload bytes of an earlier row would show up in a
    // later one: "current state" must arrive empty although the 13-byte dashboard packet went out
    // just before it.
    CDataAccessServiceMessage oMessage("/Motion", "/DAS");
    for (const RequestCase& c : vecCases) {
        // A failed send ends the test here, since there would be no matching frame to take. The
        // checks below are EXPECTs, so one run reports every field that differs.
        ASSERT_EQ(c.fnSend(oMessage), 0) << c.pcName;
        const ReceivedFrame_t stReceived = Receive("/DAS");
        EXPECT_EQ(stReceived.nType, eMSGTYPE_FRAME_USER) << c.pcName;
        // Requests go out with IPORT_INFINITE_TIMEOUT, which arrives as -1.
        EXPECT_EQ(stReceived.nTimeout, -1) << c.pcName;
        EXPECT_EQ(stReceived.nSender, ServiceId("/Motion")) << c.pcName;
        EXPECT_EQ(stReceived.nId, c.nId) << c.pcName;
        EXPECT_EQ(stReceived.nParam, c.nParam) << c.pcName;
        EXPECT_EQ(stReceived.vecPayload, c.vecPayload) << c.pcName;
    }
}

TEST_F(DasServiceMessageTest, ReceivedRequestsReadBackThroughTheAccessors) {
    CDataAccessServiceMessage oSender("/App", "/DAS");
    const RtcTimeDate_t stDate = {1, 2, 29, 36, 23, 59, 58, 0};
    // All three requests are sent before the first is read, so the blocks below must take them in
    // this same order: date, pose, packet.
    ASSERT_EQ(oSender.DasSendSetRTCDate(&stDate), 0);
    ASSERT_EQ(oSender.DasSendPose(10.0f, 20.0f, 30.0f), 0);
    ASSERT_EQ(oSender.DasSendPacketToDashboard(kDashboardPacket, 0), 0);

    ReceivedFrame_t stDateFrame = Receive("/DAS");
    AServiceMessage oDateFrame = stDateFrame.Wrap();
    // The typed message reads the wrapped one in place, so oDateFrame has to outlive the getter
    // calls.
    CDataAccessServiceMessage oDate(&oDateFrame);
    // The getter returns null for a frame that is too short; stopping here keeps the next lines
    // from dereferencing it.
    ASSERT_NE(oDate.DasGetRTCData(), nullptr);
    // No two values in stDate are equal, so a getter that looked at the wrong byte could not
    // return 29 or 58 by chance.
    EXPECT_EQ(oDate.DasGetRTCData()->nDay, 29);
    EXPECT_EQ(oDate.DasGetRTCData()->nSecond, 58);

    ReceivedFrame_t stPose = Receive("/DAS");
    AServiceMessage oPoseFrame = stPose.Wrap();
    CDataAccessServiceMessage oPose(&oPoseFrame);
    ASSERT_NE(oPose.DasGetPoseData(), nullptr);
    EXPECT_EQ(oPose.DasGetPoseData()->m_fXmm, 10.0f);
    EXPECT_EQ(oPose.DasGetPoseData()->m_fTheta, 30.0f);

    ReceivedFrame_t stPacket = Receive("/DAS");
    AServiceMessage oPacketFrame = stPacket.Wrap();
    CDataAccessServiceMessage oPacket(&oPacketFrame);
    ASSERT_NE(oPacket.DasGetPacketForSendingDashboard(), nullptr);
    EXPECT_EQ(
        memcmp(oPacket.DasGetPacketForSendingDashboard(), kDashboardPacket, DAS_DASHBOARD_PACKET_LENGTH), 0);
    // A 13-byte packet cannot be read as a sensor packet.
    EXPECT_EQ(oPacket.DasGetSensorData(), nullptr);
}

TEST_F(DasServiceMessageTest, RefusedRequestsSendNothing) {
    CDataAccessServiceMessage oMessage("/App", "/DAS");
    // The pose is a valid pointer, so the row that uses it can be refused only for its mode.
    const PoseData_t stPose = {};
    struct Case {
        const char* pcName;
        std::function<int()> fnSend;
    };
    // Mode 0x30000 is 0x10000 and 0x20000 together, two modes that are accepted singly; it must
    // fail because modes are matched as whole values. The null rows cover each publication that
    // takes a record.
    const std::vector<Case> vecCases = {
        {"unknown init mode", [&] { return oMessage.DasRequestSensorInit(0x30000, &stPose); }},
        {"init mode 0", [&] { return oMessage.DasRequestSensorInit(0, nullptr); }},
        {"null dashboard packet", [&] { return oMessage.DasSendPacketToDashboard(nullptr, 0); }},
        {"null clock date", [&] { return oMessage.DasSendSetRTCDate(nullptr); }},
        {"null sensor packet", [&] { return oMessage.DasPublishSensorData(nullptr); }},
        {"null raw record", [&] { return oMessage.DasPublishSensorRawData(nullptr); }},
        {"null event", [&] { return oMessage.DasPublishEvent(nullptr); }},
        {"null bumper record", [&] { return oMessage.DasPublishAccBumperSensorData(nullptr); }},
        {"null diagnosis record", [&] { return oMessage.DasPublishExtraSensorData(nullptr); }},
    };
    for (const Case& c : vecCases) {
        EXPECT_EQ(c.fnSend(), -1) << c.pcName;
        // The return value alone would not show a frame that slipped out, so both places are
        // checked: "/DAS", where requests arrive, and "/Probe", where publications do. Type 0
        // means that no frame was waiting.
        EXPECT_EQ(Receive("/DAS").nType, 0) << c.pcName;
        EXPECT_EQ(Receive("/Probe").nType, 0) << c.pcName;
    }
}

// Builds the packet that both publication tests share. The coordinates differ from each other and
// some are negative, so swapped fields or a lost sign are noticed. Members not set here stay 0
// through the empty initialiser, the reserved ones included.
SensorData_t MakeSensorPacket() {
    SensorData_t stData = {};
    stData.m_nOdometryXmm = -1001;
    stData.m_nOdometryYmm = 1002;
    stData.m_nOdometryTheta = 9003;
    stData.m_nPoseXmm = 2001;
    stData.m_nPoseYmm = -2002;
    // In hundredths of a degree this is 179.99, just below a half turn.
    stData.m_nPoseTheta = 17999;
    // Two full turns, 720.00 degrees: a value that only an unwrapped angle can hold.
    stData.m_nAccumulatedTheta = 72000;
    stData.m_nDistancemm = 123456;
    stData.m_anFloor[0] = 0x01;
    stData.m_anFloor[1] = 0x04;
    stData.m_anFloor[2] = 0x42;
    stData.m_anUltrasonic[0] = 250;
    stData.m_anUltrasonic[1] = 180;
    stData.m_anUltrasonic[2] = 1;
    stData.m_anUltrasonic[3] = 2;
    stData.m_anPSDRangemm[0] = 77;
    stData.m_anPSDRangemm[1] = 88;
    stData.m_anAcceleration[0] = -5;
    stData.m_anAcceleration[1] = 6;
    stData.m_anAcceleration[2] = -700;
    stData.m_nTouchKeys = 0x10;
    stData.m_anRemoteCode[0] = 0x21;
    stData.m_anRemoteCode[3] = 0x22;
    stData.m_anDockingSignal[0] = 0x10;
    stData.m_anDockingSignal[1] = 0x01;
    stData.m_anDockingSignal[3] = 0x2A;
    stData.m_nSLAMFlag = 1;
    stData.m_nSlipState = 2;
    return stData;
}

TEST_F(DasServiceMessageTest, PublicationsReachTheSubscribersWithTheirRecords) {
    const SensorData_t stSensor = MakeSensorPacket();
    // Offsets 50 and 78 are the reserved members, which are expected to be 0. The four docking
    // bytes are written as one little-endian word: 0x2A000110 becomes 0x10, 0x01, 0x00, 0x2A,
    // matching receivers 0 to 3. A change in SensorData_t has to be repeated here by hand.
    const Bytes vecSensor = Golden(80)
                                .I32(0, -1001)
                                .I32(4, 1002)
                                .I32(8, 9003)
                                .I32(12, 2001)
                                .I32(16, -2002)
                                .I32(20, 17999)
                                .I32(24, 72000)
                                .I32(28, 123456)
                                .I16(32, 0x01)
                                .I16(34, 0x04)
                                .I16(36, 0x42)
                                .I16(38, 250)
                                .I16(40, 180)
                                .I16(42, 1)
                                .I16(44, 2)
                                .I16(46, 77)
                                .I16(48, 88)
                                .I32(52, -5)
                                .I32(56, 6)
                                .I32(60, -700)
                                .I32(64, 0x10)
                                .U8(68, 0x21)
                                .U8(71, 0x22)
                                .I32(72, 0x2A000110)
                                .U8(76, 1)
                                .U8(77, 2);
    SensorRawData_t stRaw = {};
    // The cast wraps at 256: index 36 gives 253 and index 37 gives 260, stored as 4. As 7 shares
    // no factor with 256, all 158 bytes differ, so a lost or moved byte is noticed.
    for (size_t i = 0; i < sizeof(stRaw.m_anData); ++i)
        stRaw.m_anData[i] = static_cast<uint8_t>(i * 7 + 1);
    AccBumperSensorData_t stBumper = {};
    // Counts down from 0xF0 to 0xC9 over the 40 bytes, so again no value repeats.
    for (size_t i = 0; i < sizeof(stBumper.m_anData); ++i)
        stBumper.m_anData[i] = static_cast<uint8_t>(0xF0 - i);
    SensorRawDataForDiagnosis_t stDiagnosis = {};
    stDiagnosis.m_anCliff[0] = 100;
    stDiagnosis.m_anCliff[1] = -200;
    stDiagnosis.m_anCliff[2] = 300;
    // The top bit is set to check that all 32 bits arrive unchanged.
    stDiagnosis.m_nFloorSensor = 0xA0B0C0D0;
    stDiagnosis.m_nAgitator = -4;
    stDiagnosis.m_nSuction = 5;
    stDiagnosis.m_anWheelCurrent[0] = 600;
    // Above the signed 16-bit range, so the field must keep its full unsigned width; it arrives as
    // the bytes 0xFE, 0xFF.
    stDiagnosis.m_anWheelCurrent[1] = 0xFFFE;
    stDiagnosis.m_nGyroTheta = -9000;
    const DasEvent_t stEvent = {eDASEVENT_CHARGER, 0x2000000};

    struct Case {
        const char* pcName;
        std::function<int(CDataAccessServiceMessage&)> fnPublish;
        const char* pcTopic;
        int nId;
        Bytes vecPayload;
    };
    // The raw and bumper records are plain byte arrays, so their expected payload is simply their
    // own bytes. The records with named fields are spelled out by offset, which also pins their
    // layout.
    const std::vector<Case> vecCases = {
        {"sensor", [&](auto& m) { return m.DasPublishSensorData(&stSensor); }, "Sensor", 0x303, vecSensor},
        {"raw sensor", [&](auto& m) { return m.DasPublishSensorRawData(&stRaw); }, "RawSensor", 0x304,
         Bytes(stRaw.m_anData, stRaw.m_anData + sizeof(stRaw.m_anData))},
        {"time tick", [](auto& m) { return m.DasPublishTimetick(); }, "Timetick", 0x305, {}},
        {"event", [&](auto& m) { return m.DasPublishEvent(&stEvent); }, "DasEvent", 0x306,
         Golden(8).I32(0, 0xC2000000).I32(4, 0x2000000)},
        {"acceleration bumper", [&](auto& m) { return m.DasPublishAccBumperSensorData(&stBumper); },
         "SensorAccBump", 0x307, Bytes(stBumper.m_anData, stBumper.m_anData + sizeof(stBumper.m_anData))},
        {"diagnosis sensor", [&](auto& m) { return m.DasPublishExtraSensorData(&stDiagnosis); }, "ExtSensor",
         0x312,
         Golden(28)
             .I32(0, 100)
             .I32(4, -200)
             .I32(8, 300)
             .I32(12, 0xA0B0C0D0)
             .I16(16, -4)
             .I16(18, 5)
             .I16(20, 600)
             .I16(22, 0xFFFE)
             .I16(24, -9000)},
    };
    // The receiver name does not decide where these frames are read: they are published on a topic
    // and taken at "/Probe".
    CDataAccessServiceMessage oMessage("/DAS", "/DAS");
    for (const Case& c : vecCases) {
        ASSERT_EQ(c.fnPublish(oMessage), 0) << c.pcName;
        const ReceivedFrame_t stReceived = Receive("/Probe");
        EXPECT_EQ(stReceived.nType, eMSGTYPE_FRAME_PUBLISH) << c.pcName;
        // The topic's id travels in the frame's own parameter, apart from the message parameter,
        // which publications leave at 0.
        EXPECT_EQ(stReceived.nFrameParam, TopicId(c.pcTopic)) << c.pcName;
        EXPECT_EQ(stReceived.nSender, ServiceId("/DAS")) << c.pcName;
        EXPECT_EQ(stReceived.nId, c.nId) << c.pcName;
        EXPECT_EQ(stReceived.nParam, 0) << c.pcName;
        EXPECT_EQ(stReceived.vecPayload, c.vecPayload) << c.pcName;
    }
}

TEST_F(DasServiceMessageTest, ReceivedSensorPacketsAndEventsReadBackThroughTheAccessors) {
    CDataAccessServiceMessage oPublisher("/DAS", "/DAS");
    const SensorData_t stSensor = MakeSensorPacket();
    const DasEvent_t stEvent = {eDASEVENT_RESPONSE_STATE, 0x01000040};
    // Both publications wait unread until the blocks below take them, so the sensor packet must be
    // read first and the event second.
    ASSERT_EQ(oPublisher.DasPublishSensorData(&stSensor), 0);
    ASSERT_EQ(oPublisher.DasPublishEvent(&stEvent), 0);

    ReceivedFrame_t stPacket = Receive("/Probe");
    AServiceMessage oPacketFrame = stPacket.Wrap();
    CDataAccessServiceMessage oPacket(&oPacketFrame);
    // The pointer leads into the received message, so oPacket and the objects beneath it must stay
    // alive while the fields are read.
    const SensorData_t* pstSensor = oPacket.DasGetSensorData();
    ASSERT_NE(pstSensor, nullptr);
    // The fields sampled from here on lie from offset 12 to 77 and include array elements past the
    // first, so a shift inside the record would show.
    EXPECT_EQ(pstSensor->m_nPoseXmm, 2001);
    EXPECT_EQ(pstSensor->m_nPoseTheta, 17999);
    EXPECT_EQ(pstSensor->m_anFloor[2], 0x42);
    EXPECT_EQ(pstSensor->m_anUltrasonic[1], 180);
    EXPECT_EQ(pstSensor->m_anAcceleration[2], -700);
    EXPECT_EQ(pstSensor->m_anDockingSignal[3], 0x2A);
    EXPECT_EQ(pstSensor->m_nSlipState, 2);

    ReceivedFrame_t stEventFrame = Receive("/Probe");
    AServiceMessage oEventFrame = stEventFrame.Wrap();
    CDataAccessServiceMessage oEvent(&oEventFrame);
    ASSERT_NE(oEvent.DasGetEvent(), nullptr);
    // Type and parameter are different numbers, so a getter that swapped the two words would fail.
    EXPECT_EQ(oEvent.DasGetEvent()->m_nEventType, 0xFF30F3FFu);
    EXPECT_EQ(oEvent.DasGetEvent()->m_nEventParam, 0x01000040u);
    // An 8-byte event frame is too short to be read as a sensor packet.
    EXPECT_EQ(oEvent.DasGetSensorData(), nullptr);
}

}  // namespace
