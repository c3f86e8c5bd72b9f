/*
 * Checks the frames that CEventServiceMessage produces against expected ids, parameters and
 * payload bytes. Two tests walk a table in which each case holds a call and the frame it must
 * yield; the loop makes the call, receives the frame and compares it before going on. Requests are
 * received at "/Event" and publications at "/Probe". The other tests check that refused requests
 * leave no frame behind and that a published record can be read back from a received message.
 */
#include "catalog/event_service_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "catalog/robot_messages_test_support.h"

using namespace robot_messages_test;

namespace {

class EventServiceMessageTest : public RobotMessageTest {};

// One call with the frame it must produce. For a request nParam is the value sent with it; for a
// publication it is the event id, while nId stays 0x102.
struct Case {
    const char* pcName;
    // Takes the message as an argument, so the table can be built before the message exists and
    // every case runs on the same object.
    std::function<int(CEventServiceMessage&)> fnSend;
    int nId;
    int nParam;
    // Compared as a whole, so a wrong length fails as well as a wrong byte. An empty one means
    // that the frame has no payload.
    Bytes vecPayload;
};

// Each field gets a different value, so that a swapped or shifted field shows up in the payload.
BackupDataFromWatchdogService_t MakeBackupData() {
    BackupDataFromWatchdogService_t stData = {};
    stData.m_nFirst = 0x0102;
    stData.m_nSecond = 0x1000;
    stData.m_nThird = 0x0A0B0C0D;
    stData.m_anUniqueId[0] = 0x11111111;
    stData.m_anUniqueId[1] = 0x22222222;
    stData.m_anUniqueId[2] = 0x33333333;
    return stData;
}

// The cases run in order on one message object: each fuller payload comes before a request
// that leaves bytes of it unwritten, which must then go out as zeros.
TEST_F(EventServiceMessageTest, RequestsCarryTheirIdParameterAndPayload) {
    // The lambda for the backup data captures this by reference, so it must stay alive until the
    // loop has run.
    const BackupDataFromWatchdogService_t stBackup = MakeBackupData();
    // Some values sit on a limit. Timer 0xCF is the last one allowed, as 0x130 + 0xCF is 0x1FF.
    // Working state 0x10203 does not fit 16 bits and shows that the parameter is wider. The edit
    // puts 0xFE in byte 0, and the addition after it expects 0 there. Reservation text starts at
    // byte 8 of 20, and of the twenty letters only A to K remain, eleven characters and a zero. A
    // new case must keep the order described above.
    const std::vector<Case> vecCases = {
        {"ready", [](auto& m) { return m.EventSendReadyMsg(5); }, 0x100, 5, {}},
        {"initialize", [](auto& m) { return m.SendRequestInitializeRobot(2); }, 0x101, 2, {}},
        {"last timer", [](auto& m) { return m.SendRequestTimer(0xCF, 60, 0xFFFFFFFF, 3); }, 0x103, 0xCF,
         Golden(12).I32(0, 60).I32(4, 0xFFFFFFFF).I32(8, 3)},
        {"timer", [](auto& m) { return m.SendRequestTimer(8, 600, 1, 0); }, 0x103, 8,
         Golden(12).I32(0, 600).I32(4, 1).I32(8, 0)},
        {"recovery", [](auto& m) { return m.SendRequestRecovery(); }, 0x104, 0, {}},
        {"back moving", [](auto& m) { return m.SendRequestBackMoving(2); }, 0x105, 2, {}},
        {"backup data", [&](auto& m) { return m.SendBackupData(&stBackup); }, 0x106, 0,
         Golden(8).I16(0, 0x0102).I16(2, 0x1000).I32(4, 0x0A0B0C0D)},
        {"working state", [](auto& m) { return m.SendWorkingState(0x10203); }, 0x107, 0x10203, {}},
        {"alarm", [](auto& m) { return m.SendRequestAlarm(2, 7, 30); }, 0x108, 2,
         Golden(4).I16(0, 7).I16(2, 30)},
        {"alarm cleared", [](auto& m) { return m.SendRequestAlarm(0, -1, -1); }, 0x108, 0,
         Golden(4).I16(0, -1).I16(2, -1)},
        {"voice recognition", [](auto& m) { return m.SendVoiceRecognitionEnable(1); }, 0x109, 1, {}},
        {"backup data request", [](auto& m) { return m.SendRequestBackupData(); }, 0x10A, 0, {}},
        {"reservation edit",
         [](auto& m) { return m.SendResponseSmartReservationEdit(-2, 1, 1, 7, 30, 0xFF, "ZZ"); }, 0x10B, 2,
         Golden(20).U8(0, 0xFE).U8(1, 1).U8(2, 1).U8(3, 7).U8(4, 30).U8(5, 0xFF).Text(8, "ZZ")},
        {"reservation add",
         [](auto& m) { return m.SendResponseSmartReservationAdd(1, 0, 23, 59, 0x41, "SB"); }, 0x10B, 1,
         Golden(20).U8(1, 1).U8(3, 23).U8(4, 59).U8(5, 0x41).Text(8, "SB")},
        {"reservation list", [](auto& m) { return m.SendResponseSmartReservationRequest("ZZ"); }, 0x10B, 0,
         Golden(20).Text(8, "ZZ")},
        {"reservation text cut",
         [](auto& m) { return m.SendResponseSmartReservationRequest("ABCDEFGHIJKLMNOPQRST"); }, 0x10B, 0,
         Golden(20).Text(8, "ABCDEFGHIJK")},
        {"reservation without text",
         [](auto& m) { return m.SendResponseSmartReservationAdd(2, 1, 6, 0, 0x7F, nullptr); }, 0x10B, 1,
         Golden(20).U8(1, 2).U8(2, 1).U8(3, 6).U8(5, 0x7F)},
        {"reservation remove", [](auto& m) { return m.SendResponseSmartReservationRemove(); }, 0x10B, 3, {}},
    };
    CEventServiceMessage oMessage("/App", "/Event");
    for (const Case& c : vecCases) {
        // A failed send ends the test, since the comparisons below need the frame of this very
        // case.
        ASSERT_EQ(c.fnSend(oMessage), 0) << c.pcName;
        const ReceivedFrame_t stReceived = Receive("/Event");
        EXPECT_EQ(stReceived.nType, eMSGTYPE_FRAME_USER) << c.pcName;
        // -1 is the infinite timeout that SendRequest passes on.
        EXPECT_EQ(stReceived.nTimeout, -1) << c.pcName;
        EXPECT_EQ(stReceived.nSender, ServiceId("/App")) << c.pcName;
        EXPECT_EQ(stReceived.nId, c.nId) << c.pcName;
        EXPECT_EQ(stReceived.nParam, c.nParam) << c.pcName;
        EXPECT_EQ(stReceived.vecPayload, c.vecPayload) << c.pcName;
    }
}

TEST_F(EventServiceMessageTest, RefusedRequestsSendNothing) {
    CEventServiceMessage oMessage("/App", "/Event");
    // Here the lambda takes no argument and captures the message instead. nResult differs by
    // reason: -99 for a timer out of range, -1 for a missing record.
    struct Refusal {
        const char* pcName;
        std::function<int()> fnSend;
        int nResult;
    };
    // 0xD0 is the first timer too high, as it would become id 0x200; -1 would become 0x12F, just
    // below the base.
    const std::vector<Refusal> vecCases = {
        {"timer 0xD0", [&] { return oMessage.SendRequestTimer(0xD0, 1, 1, 0); }, -99},
        {"timer far out", [&] { return oMessage.SendRequestTimer(0x7FFFFFF0, 1, 1, 0); }, -99},
        {"negative timer", [&] { return oMessage.SendRequestTimer(-1, 1, 1, 0); }, -99},
        {"null backup data", [&] { return oMessage.SendBackupData(nullptr); }, -1},
    };
    for (const Refusal& c : vecCases) {
        EXPECT_EQ(c.fnSend(), c.nResult) << c.pcName;
        // A type of 0 means that no frame was waiting. Checking it after each call ties a stray
        // frame to the case that sent it.
        EXPECT_EQ(Receive("/Event").nType, 0) << c.pcName;
    }
}

// Fills nearly the whole record with nonzero values. Bytes 2, 5, 26 and 27 stay zero, and vecState
// below expects them so; a value changed here must be changed there too.
EventRobotState_t MakeRobotState() {
    EventRobotState_t stState = {};
    stState.m_nWheelDrop = 0x11;
    stState.m_nWheelStuckLeft = 1;
    stState.m_nWheelError = 5;
    stState.m_nAgitator = 2;
    stState.m_nDustBin = 2;
    stState.m_nMop = 1;
    stState.m_nChargerContact = 3;
    stState.m_nFloor = 1;
    stState.m_nJoystick = 16;
    stState.m_nBatteryLevel = 8;
    stState.m_nSubCode = 255;
    stState.m_nInputType = 3;
    stState.m_nInputCode = 0x14;
    stState.m_nAutoDocking = 1;
    stState.m_nHoldCount = 30;
    // The field is unsigned, so -45 is stored as 65491, or 0xFFD3. A reader has to cast it back to
    // a signed 16-bit value.
    stState.m_nAngle = static_cast<uint16_t>(-45);
    stState.m_nNetworkConnection = 1;
    stState.m_nRegisterMode = 6;
    stState.m_nTurboRequest = 2;
    stState.m_nRepeatRequest = 1;
    stState.m_nSoundSetRequest = 2;
    stState.m_nSmartVoiceCommand = 5;
    return stState;
}

// As the requests, in an order where a record left out follows a fuller one.
TEST_F(EventServiceMessageTest, EventsArePublishedWithTheirRecords) {
    const EventRobotState_t stState = MakeRobotState();
    const BackupDataFromWatchdogService_t stBackup = MakeBackupData();
    EventSmartReservation_t stReservation = {};
    stReservation.m_nIndex = 3;
    stReservation.m_nEnable = 1;
    stReservation.m_nHour = 9;
    stReservation.m_nMinute = 15;
    stReservation.m_nRequest = 1;
    // Three bytes, so the zero after "SB" is copied too.
    memcpy(stReservation.m_acText, "SB", 3);
    // 40 characters must be cut, while the 31 of the next text are the most that go out whole.
    const std::string strLong(40, 'x');
    const std::string str31(31, 'y');
    // Written out by offset and not copied from stState, so that a field which moves within the
    // record makes the case fail.
    const Bytes vecState = Golden(28)
                               .U8(0, 0x11)
                               .U8(1, 1)
                               .U8(3, 5)
                               .U8(4, 2)
                               .U8(6, 2)
                               .U8(7, 1)
                               .U8(8, 3)
                               .U8(9, 1)
                               .U8(10, 16)
                               .U8(11, 8)
                               .U8(12, 255)
                               .U8(13, 3)
                               .U8(14, 0x14)
                               .U8(15, 1)
                               .I16(16, 30)
                               .I16(18, -45)
                               .U8(20, 1)
                               .U8(21, 6)
                               .U8(22, 2)
                               .U8(23, 1)
                               .U8(24, 2)
                               .U8(25, 5);
    // Each record passed as null follows the same record filled in, so bytes left over from the
    // earlier case would show: the event without a record must give 28 zeros, the backup data and
    // the reservation 20 each. The extra data shrinks from 32 bytes to 4 and then to 1, which
    // shows that the length follows the text and not the buffer. Events without a value expect
    // four zero bytes.
    const std::vector<Case> vecCases = {
        {"event with record", [&](auto& m) { return m.PublishEvent(0x1005, &stState); }, 0x102, 0x1005,
         vecState},
        {"event without record", [](auto& m) { return m.PublishEvent(0x1022, nullptr); }, 0x102, 0x1022,
         Golden(28)},
        {"backup data", [&](auto& m) { return m.PublishBackupData(&stBackup); }, 0x102, 0x1000,
         Golden(20)
             .I16(0, 0x0102)
             .I16(2, 0x1000)
             .I32(4, 0x0A0B0C0D)
             .I32(8, 0x11111111)
             .I32(12, 0x22222222)
             .I32(16, 0x33333333)},
        {"backup data left out", [](auto& m) { return m.PublishBackupData(nullptr); }, 0x102, 0x1000,
         Golden(20)},
        {"shut down", [](auto& m) { return m.PublishShutDown(); }, 0x102, 0x101D, Golden(4)},
        {"update request", [](auto& m) { return m.PublishSmartUpdateRequest(); }, 0x102, 0x101E, Golden(4)},
        {"diagnosis result", [](auto& m) { return m.PublishDiagnosisResult(0x80000001u); }, 0x102, 0x103A,
         Golden(4).I32(0, 0x80000001u)},
        {"motion reverse",
         [](auto& m) { return m.PublishEventNoticeMotionReverseState(9, 1, eEVENTFLOOR_CARPET); }, 0x102,
         0x103C, Golden(8).I32(0, 9).I16(4, 1).I16(6, 1)},
        {"reservation", [&](auto& m) { return m.PublishSmartReservation(&stReservation); }, 0x102, 0x1040,
         Golden(20).U8(0, 3).U8(1, 1).U8(3, 9).U8(4, 15).U8(7, 1).Text(8, "SB")},
        {"reservation left out", [](auto& m) { return m.PublishSmartReservation(nullptr); }, 0x102, 0x1040,
         Golden(20)},
        {"inner state request", [](auto& m) { return m.PublishSmartDiagnosisInnerStateRequest(); }, 0x102,
         0x1041, Golden(4)},
        {"jig", [](auto& m) { return m.PublishSmartJigInformation(1); }, 0x102, 0x1047, Golden(4).I32(0, 1)},
        {"cleaning time request", [](auto& m) { return m.PublishCleaningTimeRequest(); }, 0x102, 0x1042,
         Golden(4)},
        {"extra data cut", [&](auto& m) { return m.PublishEventExtraData(strLong.c_str()); }, 0x102, 0x1049,
         Golden(32).Text(0, std::string(31, 'x').c_str())},
        {"extra data of 31", [&](auto& m) { return m.PublishEventExtraData(str31.c_str()); }, 0x102, 0x1049,
         Golden(32).Text(0, str31.c_str())},
        {"extra data", [](auto& m) { return m.PublishEventExtraData("abc"); }, 0x102, 0x1049,
         Golden(4).Text(0, "abc")},
        {"extra data empty", [](auto& m) { return m.PublishEventExtraData(nullptr); }, 0x102, 0x1049,
         Golden(1)},
        {"timer", [](auto& m) { return m.PublishEventTimer(3); }, 0x102, 0x104A, Golden(4).I32(0, 3)},
    };
    // The receiver named here plays no part in the checks: a publication goes out by topic, and
    // the loop picks it up at "/Probe".
    CEventServiceMessage oMessage("/Event", "/Event");
    for (const Case& c : vecCases) {
        ASSERT_EQ(c.fnSend(oMessage), 0) << c.pcName;
        const ReceivedFrame_t stReceived = Receive("/Probe");
        EXPECT_EQ(stReceived.nType, eMSGTYPE_FRAME_PUBLISH) << c.pcName;
        // For a publication the frame's own parameter holds the topic id; the event id is in the
        // message parameter, nParam.
        EXPECT_EQ(stReceived.nFrameParam, TopicId("Event")) << c.pcName;
        EXPECT_EQ(stReceived.nSender, ServiceId("/Event")) << c.pcName;
        EXPECT_EQ(stReceived.nId, c.nId) << c.pcName;
        EXPECT_EQ(stReceived.nParam, c.nParam) << c.pcName;
        EXPECT_EQ(stReceived.vecPayload, c.vecPayload) << c.pcName;
    }
}

// Takes the receiver's side: the frame is wrapped as a plain message, then read through the event
// class.
TEST_F(EventServiceMessageTest, ReceivedEventReadsBackAsItsRecord) {
    CEventServiceMessage oPublisher("/Event", "/Event");
    const EventRobotState_t stState = MakeRobotState();
    ASSERT_EQ(oPublisher.PublishEvent(0x1014, &stState), 0);
    ReceivedFrame_t stReceived = Receive("/Probe");
    AServiceMessage oFrame = stReceived.Wrap();
    // Reads oFrame in place, so oFrame has to outlive it.
    CEventServiceMessage oEvent(&oFrame);
    EXPECT_EQ(oEvent.GetMessageType(), eEVENTSERVICE_PUBLISH_EVENT);
    EXPECT_EQ(oEvent.GetMessageParam(), 0x1014);
    // Stops the test on a wrong length, because the cast below may only be read through when the
    // payload holds the full record.
    ASSERT_EQ(oEvent.GetMessagePayloadLength(), static_cast<int>(sizeof(EventRobotState_t)));
    const auto* pstState = reinterpret_cast<const EventRobotState_t*>(oEvent.GetPayload());
    EXPECT_EQ(pstState->m_nInputCode, 0x14);
    EXPECT_EQ(pstState->m_nHoldCount, 30);
    // The cast turns the stored 65491 back into -45.
    EXPECT_EQ(static_cast<int16_t>(pstState->m_nAngle), -45);
    EXPECT_EQ(pstState->m_nSmartVoiceCommand, 5);
}

}  // namespace
