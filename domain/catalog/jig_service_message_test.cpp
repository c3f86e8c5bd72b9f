/*
 * Sends jig requests from "/A" to "/Jig" over a small port map and checks the frames that arrive.
 * The main test runs a table of cases, each pairing a send call with the id and payload bytes it
 * must produce, and reads every frame back through a second CJigServiceMessage. Two further tests
 * cover the refused calls, which must leave the mailbox empty, and the log lines of two requests.
 * The port map is built once for the suite, because both the connector cases and the mailboxes
 * depend on it.
 */
#include "catalog/jig_service_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalog/catalog_test_support.h"
#include "config/port_map.h"
#include "link/iconnect.h"
#include "registry/class_entry.h"
#include "support/port_map_fixture.h"

using catalog_test::Bytes;
using catalog_test::ReceivedFrame_t;
using catalog_test::ReceiveMessage;

namespace {

// A connector that only exists, so that the port map holds links to name.
class CJigTestConnect : public IConnect {
public:
    // The stubs report success, apart from Receive, which returns -1 because there is never any
    // data to hand over.
    int Open(const char*) override { return 0; }
    int Close() override { return 0; }
    int Send(const void*, int, int) override { return 0; }
    int Receive(void*, int, int) override { return -1; }
    const char* GetName() override { return "jig test"; }
    int Connect() override { return 0; }
    int Disconnect() override { return 0; }
    int Reconnect() override { return 0; }
};
// The port map text names this class in the class attribute of "/Fixture", so the registered name
// and that attribute must stay the same.
REGISTER_CLASS_FOR_NAME(IConnect, CJigTestConnect);

// The node reaches "/Fixture" (node id 0x0107) directly and "/Relay" through that link.
const char* const kPortMap = R"(<QVRP>
  <nodeTable>
    <node name="/N" id="1">
      <connect name="/Fixture" path="client/127.0.0.1:7000" rx_buff_size="1024" class="CJigTestConnect"/>
      <connect name="/Relay" path="link:/Fixture"/>
    </node>
    <node name="/Fixture" id="263"/>
    <node name="/Relay" id="8"/>
  </nodeTable>
  <serviceTable>
    <service name="/A" class="CTestService" node="/N" id="11" mail_size="512" mailbox_size="4096"/>
    <service name="/Jig" class="CTestService" id="12" mail_size="512" mailbox_size="4096"/>
  </serviceTable>
</QVRP>)";

class JigServiceMessageTest : public test_support::MailboxTest {
protected:
    // Built as node "/N", which makes the links listed under that node the local ones that
    // ConnectorHandle searches.
    static void SetUpTestSuite() { test_support::BuildPortMap(kPortMap, "/N"); }
};

// Byte i is seed + 13 * i, cut to eight bits: size 5 with seed 2 gives 2, 15, 28, 41, 54. As 13 is
// odd, no value repeats within 256 bytes, so a shifted or shortened copy of a record shows up in
// the comparison.
Bytes Pattern(size_t size, unsigned char seed) {
    Bytes vecData(size);
    for (size_t i = 0; i < size; ++i)
        vecData[i] = static_cast<unsigned char>(seed + i * 13);
    return vecData;
}

// Reads sizeof(T) bytes whatever the vector's size, so the pattern passed in must be at least as
// long as the record. T must be trivially copyable.
template <typename T>
T RecordOf(const Bytes& bytes) {
    T stRecord;
    memcpy(&stRecord, bytes.data(), sizeof(stRecord));
    return stRecord;
}

// One row of the table: a label for the failure trace, the call to make, and the id and payload
// expected at the receiver.
struct Case {
    const char* pcName;
    std::function<int(CJigServiceMessage&)> fnSend;
    int nId;
    Bytes vecPayload;
};

TEST_F(JigServiceMessageTest, RequestsCarryTheirIdAndExactPayload) {
    // The sizes are those of the records on the wire. They are written as numbers so that a
    // changed struct size makes the length check fail.
    const Bytes vecRaw = Pattern(158, 1), vecMotor = Pattern(5, 2), vecUI = Pattern(2, 3),
                vecCamera = Pattern(4, 4), vecRTC = Pattern(7, 5);
    IConnect* poFixture = CPortMap::GetInstance()->GetConnectPort("/Fixture");
    ASSERT_NE(poFixture, nullptr);
    // Node id 263 is 0x0107, sent as an int32 with the lowest byte first.
    const Bytes vecHandle = {0x07, 0x01, 0x00, 0x00};
    using M = CJigServiceMessage;
    // Both connector rows expect the same handle. "/Relay" borrows the connector of "/Fixture",
    // and the lookup skips relay entries, so sending the relay's connector also yields 263 and not
    // the relay's own id 8.
    const std::vector<Case> vecCases = {
        {"fake raw sensor data",
         [&](M& m) {
             // The record ends with this lambda, before the frame is read, so the payload check
             // also proves that the send copied the bytes and did not keep the pointer.
             SensorRawData_t stRaw = RecordOf<SensorRawData_t>(vecRaw);
             return m.JigSendFakeRawSensorData(&stRaw);
         },
         0x304, vecRaw},
        {"connector", [&](M& m) { return m.JigSendConnector(poFixture); }, 0xC03, vecHandle},
        {"connector of a relayed link",
         [&](M& m) { return m.JigSendConnector(CPortMap::GetInstance()->GetConnectPort("/Relay")); }, 0xC03,
         vecHandle},
        {"start sending sensor data", [](M& m) { return m.JigGetSetSendData(); }, 0xC04, {}},
        {"motor control",
         [&](M& m) {
             JigMotorControlData_t stMotor = RecordOf<JigMotorControlData_t>(vecMotor);
             return m.JigSendMotorControl(&stMotor);
         },
         0xC05, vecMotor},
        {"keys and display",
         [&](M& m) {
             JigUIControlData_t stUI = RecordOf<JigUIControlData_t>(vecUI);
             return m.JigSendUIControl(&stUI);
         },
         0xC06, vecUI},
        {"camera control",
         [&](M& m) {
             JigCameraControlData_t stCamera = RecordOf<JigCameraControlData_t>(vecCamera);
             return m.JigSendCameraControl(&stCamera);
         },
         0xC07, vecCamera},
        {"set clock",
         [&](M& m) {
             JigRTCData_t stRTC = RecordOf<JigRTCData_t>(vecRTC);
             return m.JigSendSetRTCControl(&stRTC);
         },
         0xC08, vecRTC},
        {"get clock", [](M& m) { return m.JigGetRTCDATA(); }, 0xC09, {}},
        {"get versions", [](M& m) { return m.JigGetVERDATA(); }, 0xC0A, {}},
        {"get camera result", [](M& m) { return m.JigGetCameraResultDATA(); }, 0xC0B, {}},
        {"get camera image", [](M& m) { return m.JigGetCameraImageDATA(); }, 0xC0C, {}},
        {"connect end", [](M& m) { return m.JigConnectEnd(); }, 0xC0D, {}},
        {"voice recording", [](M& m) { return m.JigVoiceRecordingStart(); }, 0xC0E, {}},
        {"noise mode", [](M& m) { return m.JigVoiceSetNoiseMode(); }, 0xC0F, {}},
        {"silence mode", [](M& m) { return m.JigVoiceSetSilenceMode(); }, 0xC10, {}},
        {"product information", [](M& m) { return m.JigSetProductInformation(); }, 0xC11, {}},
        {"initialise black box", [](M& m) { return m.JigInitializeBlackBox(); }, 0xC12, {}},
        {"check national", [](M& m) { return m.JigCheckNational(); }, 0xC13, {}},
        {"wi-fi information", [](M& m) { return m.JigLocalGetWifiInfo(); }, 0xC14, {}},
        {"jig marker file", [](M& m) { return m.JigLocalMakeJigOkFile(); }, 0xC15, {}},
        {"reboot", [](M& m) { return m.JigLocalReboot(); }, 0xC16, {}},
        {"access-point mode", [](M& m) { return m.JigLocalRunAPMode(); }, 0xC17, {}},
    };
    // One message object serves all the cases. The 158-byte raw record goes first, so the shorter
    // payloads and the empty ones after it would reveal a length or bytes left over from an
    // earlier send. The capacity of 160 leaves two bytes to spare for that largest record.
    CJigServiceMessage oMessage("/A", "/Jig");
    EXPECT_EQ(oMessage.GetPayloadCapacity(), 160);
    for (const Case& c : vecCases) {
        SCOPED_TRACE(c.pcName);
        ASSERT_EQ(c.fnSend(oMessage), 0);
        // Each frame is taken out before the next send. Jig requests wait without limit for room,
        // so letting frames pile up in the 4096-byte mailbox could hang the test.
        ReceivedFrame_t stReceived = ReceiveMessage("/Jig", 0);
        ASSERT_FALSE(stReceived.vecFrame.empty());
        // The received bytes, the wrapper and the typed reader are declared in this order so that
        // each outlives the one built on it.
        AServiceMessage oFrame = stReceived.Wrap();
        CJigServiceMessage oRead(&oFrame);
        EXPECT_TRUE(oRead.IsFrameValid());
        EXPECT_EQ(oRead.GetMessageFrameworkType(), eMSGTYPE_FRAME_USER);
        EXPECT_EQ(oRead.GetMessageType(), c.nId);
        EXPECT_EQ(oRead.GetMessageParam(), 0);
        // The infinite time-out that both send helpers pass travels in the frame as -1.
        EXPECT_EQ(oRead.GetMessageTimeout(), -1);
        EXPECT_EQ(oRead.GetMessagePayloadLength(), static_cast<int>(c.vecPayload.size()));
        EXPECT_TRUE(stReceived.vecPayload == c.vecPayload) << "payload differs";
        // The reader must find the direct link's connector for both connector rows. For the other
        // ids it must give null, even where the payload is long enough to hold a handle, as with
        // the 5-byte motor record.
        EXPECT_EQ(oRead.JigGetConnector(), c.nId == 0xC03 ? poFixture : nullptr);
    }
}

TEST_F(JigServiceMessageTest, RefusedRequestsSendNothing) {
    // This connector is never entered in the port map, so the search runs to the end and returns
    // 0, which JigSendConnector turns into -1.
    CJigTestConnect oStranger;
    CJigServiceMessage oMessage("/A", "/Jig");
    EXPECT_EQ(oMessage.JigSendConnector(nullptr), -1);
    EXPECT_EQ(oMessage.JigSendConnector(&oStranger), -1);
    EXPECT_EQ(oMessage.JigSendFakeRawSensorData(nullptr), -1);
    EXPECT_EQ(oMessage.JigSendMotorControl(nullptr), -1);
    EXPECT_EQ(oMessage.JigSendUIControl(nullptr), -1);
    EXPECT_EQ(oMessage.JigSendCameraControl(nullptr), -1);
    EXPECT_EQ(oMessage.JigSendSetRTCControl(nullptr), -1);
    // A single read at the end is enough, since a frame sent by any of the seven calls would still
    // be waiting here.
    EXPECT_TRUE(ReceiveMessage("/Jig", 0).vecFrame.empty());
}

TEST_F(JigServiceMessageTest, SensorStartAndConnectEndAreAnnouncedAtInfoLevel) {
    struct PrintCase {
        const char* pcName;
        std::function<int(CJigServiceMessage&)> fnSend;
        const char* pcText;
    };
    const std::vector<PrintCase> vecCases = {
        {"start sending sensor data", [](CJigServiceMessage& m) { return m.JigGetSetSendData(); },
         "CJigServiceMassage : eJIGSERVICE_START_SEND_SENSOR_DATA\n"},
        {"connect end", [](CJigServiceMessage& m) { return m.JigConnectEnd(); },
         "CJigServiceMassage : eJIGSERVICE_CONNECT_END_MSG\n"},
    };
    CJigServiceMessage oMessage("/A", "/Jig");
    for (const PrintCase& c : vecCases) {
        SCOPED_TRACE(c.pcName);
        // The inner check covers the send and the outer one the captured text. The request must
        // succeed at both levels, while its line appears at info level and disappears at warning
        // level.
        EXPECT_EQ(catalog_test::CaptureOutput(eDEBG_INFO, [&] { EXPECT_EQ(c.fnSend(oMessage), 0); }),
                  c.pcText);
        EXPECT_EQ(catalog_test::CaptureOutput(eDEBG_WARN, [&] { EXPECT_EQ(c.fnSend(oMessage), 0); }), "");
        // Each case sends twice, so two frames have to be cleared before the next one.
        test_support::DrainMailbox("/Jig");
    }
}

}  // namespace
