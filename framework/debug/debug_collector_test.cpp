/*
 * Tests the debug collector at two levels. One fixture owns a collector in this process and hands
 * it mailbox frames one at a time, so the shipments of each step can be read at once from the
 * probe's mailbox. The other runs logger, collector and writer as separate processes and reads
 * what the logger passes on. In both, the collector must be told the logger's name before reports
 * or records can reach the probe, and a buffer must be announced before its records are harvested.
 * The tests share the mailboxes, so both fixtures drain them before and after each test.
 */
#include "debug/debug_collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config/parameter_list.h"
#include "config/port_map.h"
#include "debug/debug_buffer.h"
#include "debug/debug_buffer_reader.h"
#include "debug/debug_message.h"
#include "debug/debug_test_support.h"
#include "message/service_message.h"
#include "osal/host_lockstep.h"
#include "osal/osal_test_util.h"
#include "port/port.h"
#include "registry/class_entry.h"
#include "service/aservice.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"
#include "support/service_process.h"

namespace {

// The tag takes a fixed width in a log request, so the writer finds the data at offset 32 whatever
// the tag's length.
constexpr int kTagField = 32;
const char kCollector[] = "/collector_n_t";

// Node /n/t: its collector, a service that writes records, a logger that passes every
// debug-control frame on to the probe (this test process), and names for buffers that the
// test process creates itself (a buffer is announced only under a known name).
const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/n/t" id="1"/></nodeTable>
  <serviceTable>
    <service name="/collector_n_t" class="CDebugCollector" node="local" id="11" mail_size="1024" mailbox_size="16384"/>
    <service name="/Writer" class="CTestDebugWriter" id="12" mail_size="4096" mailbox_size="16384"/>
    <service name="/Logger" class="CTestDebugLogger" id="13" mail_size="8192" mailbox_size="65536"/>
    <service name="/Probe" class="CTestProbe" id="14" mail_size="8192" mailbox_size="65536"/>
    <service name="/Svc1" class="CTestProbe" id="15"/>
    <service name="/Svc2" class="CTestProbe" id="16"/>
    <service name="/AServiceNameOfMoreThanThirtyOneCharacters" class="CTestProbe" id="17"/>
  </serviceTable>
</QVRP>)";

enum eWriterRequest {
    eWRITE_PRINT = 0x100,  // payload: the text
    eWRITE_LOG = 0x101,    // payload: the tag in 32 bytes, then the record's data
};

// Turns each request of the test into one Print or Log call inside the writer's process. The
// result goes back as the answer to the synchronous call, so the test sees a refused record as -1;
// -2 marks an unknown request.
class CTestDebugWriter : public AService {
public:
    int OnMessage(AServiceMessage* message) override {
        const char* payload = reinterpret_cast<const char*>(message->GetPayload());
        const int length = static_cast<int>(message->GetMessagePayloadLength());
        switch (message->GetMessageType()) {
            case eWRITE_PRINT:
                // The text arrives without a terminating zero, so its length has to be given to
                // the format.
                return Print("%.*s", length, payload);
            case eWRITE_LOG:
                // Needs a payload of at least 32 bytes, or the data length would be negative;
                // WriterLog pads the tag to that width. A request of 42 bytes logs 10 bytes of
                // data.
                return Log(std::string(payload, strnlen(payload, kTagField)).c_str(),
                           reinterpret_cast<const signed char*>(payload + kTagField), length - kTagField);
            default:
                return -2;
        }
    }
};
REGISTER_CLASS_FOR_NAME(IService, CTestDebugWriter);

class CTestDebugLogger : public AService {
public:
    int OnReceive(AServiceMessage* message) override {
        // Frames of other kinds must reach the base class, among them the finalize frame that ends
        // this process.
        if (message->GetMessageFrameworkType() != eMSGTYPE_FRAME_DEBUG) {
            return AService::OnReceive(message);
        }
        // The frame is passed on unchanged, so the probe still sees the collector as its sender.
        // The send waits for room without limit, because a lost shipment would break the byte
        // counts checked later.
        CPortMap::GetInstance()->GetServicePort("/Probe")->Send(
            message->Serialize(nullptr), static_cast<int>(message->GetMessageFrameworkSize()),
            IPort::IPORT_INFINITE_TIMEOUT);
        return 0;
    }
    int OnMessage(AServiceMessage*) override { return 0; }
};
REGISTER_CLASS_FOR_NAME(IService, CTestDebugLogger);

// Initialised with the other globals of the file, so the port map stands before the tests run; the
// value itself is not read.
const bool g_bPortMap = test_support::BuildPortMapForAllTests(kPortMap, "/n/t");

// One debug-control frame as it arrived at the probe.
using Shipment_t = ControlFrame_t;

// Returns false only when no frame came in time. A frame with a wrong type or length is reported
// as a failure but still handed back, so the caller can go on reading.
bool ReceiveShipment(Shipment_t* shipment, int timeoutMs = 30000) {
    if (!ReceiveControlFrame("/Probe", shipment, timeoutMs)) {
        return false;
    }
    EXPECT_TRUE(shipment->bValid);
    EXPECT_EQ(eMSGTYPE_FRAME_DEBUG, shipment->nType);
    EXPECT_EQ(static_cast<uint32_t>(shipment->nDataLength), shipment->stControl.nLength);
    return true;
}

bool ProbeIsEmpty() {
    // A timeout of 0 looks only at what has already arrived, so this is meaningful only after the
    // collector in this process has finished its call.
    return test_support::ReceiveFrame("/Probe", 0).empty();
}

std::string DataText(const Shipment_t& shipment) {
    // Built from the size, so a terminating zero in the data stays part of the string and is
    // compared too.
    return std::string(reinterpret_cast<const char*>(shipment.vecData.data()), shipment.vecData.size());
}

std::vector<signed char> Bytes(int length, int seed) {
    std::vector<signed char> bytes(length);
    for (int i = 0; i < length; ++i) {
        bytes[i] = static_cast<signed char>(seed + i);
    }
    return bytes;
}

// One harvested record with the overflow flag of the shipment that carried it.
struct Record_t {
    std::string strService;
    std::string strTag;
    std::vector<signed char> vecPayload;
    int nOverflow;
};

// Appends instead of replacing, so records from several shipments stay in the order in which they
// arrived.
void AppendRecords(const Shipment_t& shipment, std::vector<Record_t>* records) {
    CDebugRecordReader reader(shipment.vecData.data(), static_cast<int>(shipment.vecData.size()));
    DebugRecordHead_t head;
    const signed char* payload = nullptr;
    while (reader.Next(&head, &payload)) {
        records->push_back({CDebugRecordReader::Text(head.acService), CDebugRecordReader::Text(head.acTag),
                            std::vector<signed char>(payload, payload + head.nLength),
                            shipment.stControl.nValue});
    }
    EXPECT_FALSE(reader.IsDamaged()) << "a shipment holds whole records only";
}

// Takes shipments (record data, then the harvest's flush) until a harvest brought a record with
// `tag` and `payload`; every flush must count the bytes shipped since the previous one.
std::vector<Record_t> CollectUntil(const std::string& tag, const std::vector<signed char>& payload) {
    // The wanted record may come in any harvest, so everything is kept and returned, including
    // records that arrived before it. If no shipment comes within the receive timeout, the test
    // fails and the caller gets what was collected so far.
    std::vector<Record_t> records;
    bool found = false;
    uint32_t shipped = 0;
    Shipment_t shipment;
    while (ReceiveShipment(&shipment)) {
        const uint32_t command = shipment.stControl.nCommand;
        EXPECT_EQ(CPortMap::GetInstance()->GetServiceId(kCollector), shipment.nSender);
        if (command == eDEBUG_BUFFER_DATA) {
            AppendRecords(shipment, &records);
            shipped += shipment.stControl.nLength;
            for (const Record_t& record : records) {
                // Once set, the flag stays set; the return waits for the flush, so the caller gets
                // the complete harvest and its flush is not left in the mailbox.
                found = found || (record.strTag == tag && record.vecPayload == payload);
            }
        } else {
            EXPECT_EQ(static_cast<uint32_t>(eDEBUG_BUFFER_FLUSH), command);
            // Data shipments of 100 and 86 bytes, for example, must be followed by a flush of 186.
            // The count then starts again from 0.
            EXPECT_EQ(shipped, static_cast<uint32_t>(shipment.stControl.nValue));
            shipped = 0;
            if (found) {
                return records;
            }
        }
    }
    ADD_FAILURE() << "no record " << tag << " arrived";
    return records;
}

std::vector<signed char> TextPayload(const char* text) {
    // The extra byte is the terminating zero that a printed record carries: "hello 1" gives 8
    // bytes.
    return std::vector<signed char>(text, text + strlen(text) + 1);
}

int SendControl(const char* receiver, int command, int value, const char* name = nullptr) {
    CDebugMessage tool("/Probe", receiver, 128);
    // The logger's name travels as data and needs its own call; the other commands carry only a
    // value and no data.
    if (command == eDEBUG_SET_LOGGER_NAME) {
        return tool.SendCollectorSetLoggerName(name);
    }
    return tool.SendDebugMessage(command, value, 0);
}

// The collector driven in this process: each frame of its mailbox is handed over by hand.

class DebugCollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::DrainAllMailboxes();
        // Neither Initialize nor Start is called, so no ticker runs and this collector harvests
        // only when a test makes it.
        m_oCollector.SetName(kCollector);
    }
    void TearDown() override { test_support::DrainAllMailboxes(); }

    // Hands the next frame of the collector's mailbox to the collector.
    void Deliver() {
        // One call handles one frame, so a test needs as many calls as it caused frames. An empty
        // frame means that nothing arrived within 30 seconds.
        test_support::ReceivedFrame_t stFrame = test_support::ReceiveMessage(kCollector, 30000);
        ASSERT_FALSE(stFrame.vecFrame.empty());
        AServiceMessage message = stFrame.Wrap();
        EXPECT_EQ(0, m_oCollector.OnReceive(&message));
    }
    void NameLogger(const char* logger) {
        ASSERT_EQ(0, SendControl(kCollector, eDEBUG_SET_LOGGER_NAME, 0, logger));
        Deliver();
    }
    // The collector's answer to a buffer's announcement.
    void ExpectNewBuffer(const std::string& name, int ringSize) {
        Shipment_t shipment;
        ASSERT_TRUE(ReceiveShipment(&shipment));
        EXPECT_EQ(static_cast<uint32_t>(eDEBUG_NEW_BUFFER), shipment.stControl.nCommand);
        EXPECT_EQ(ringSize, shipment.stControl.nValue);
        // The reported name is shipped with its terminating zero, which the expected text must
        // therefore include.
        EXPECT_EQ(name + std::string(1, '\0'), DataText(shipment));
    }

    CDebugCollector m_oCollector;
};

TEST_F(DebugCollectorTest, AnnouncedBufferIsOpenedAndReportedToTheLogger) {
    // Naming the probe as logger sends the collector's reports straight to this test, with no
    // logger process between.
    NameLogger("/Probe");
    struct Case {
        std::string strService;
        std::string strReported;  // at most 31 characters
    };
    const std::string longName = "/AServiceNameOfMoreThanThirtyOneCharacters";  // 42
    const Case cases[] = {{"/Svc1", "/Svc1"}, {longName, longName.substr(0, 31)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strService);
        {
            // The inner scope ends the buffer's life while the collector still holds its own view.
            // That queues the withdrawal, which the Deliver after the scope hands over.
            CDebugBuffer own(c.strService.c_str(), 500);
            Deliver();
            ExpectNewBuffer(c.strReported, 500);
        }
        Deliver();  // its withdrawal
    }
    // Nobody created a ring with this name, so opening it fails and nothing is reported. The empty
    // probe also shows that withdrawing buffers without records shipped neither data nor a flush.
    EXPECT_EQ(-1, m_oCollector.AddDebugBuffer("/Nobody"));
    EXPECT_TRUE(ProbeIsEmpty());
}

TEST_F(DebugCollectorTest, HarvestShipsEachBufferThatHeldRecordsThenOneFlush) {
    NameLogger("/Probe");
    CDebugBuffer first("/Svc1", 1000);
    CDebugBuffer second("/Svc2", 1000);
    // Two announcements wait in the mailbox, one for each buffer, and their reports are expected
    // in the order of creation.
    Deliver();
    Deliver();
    ExpectNewBuffer("/Svc1", 1000);
    ExpectNewBuffer("/Svc2", 1000);

    const std::vector<signed char> payload = Bytes(24, 3);
    // Written directly and not through LogData, so the log switch does not have to be turned on.
    ASSERT_EQ(0, first.WriteLogMessage("REC", payload.data(), 24));  // 76 + 24 = 100 bytes
    ASSERT_EQ(0, SendControl(kCollector, eDEBUG_DO_HARVEST, 0));
    Deliver();
    Shipment_t data;
    // Only the first ring held a record, so the very next frame after this one must be the flush;
    // the second ring ships nothing.
    ASSERT_TRUE(ReceiveShipment(&data));
    EXPECT_EQ(static_cast<uint32_t>(eDEBUG_BUFFER_DATA), data.stControl.nCommand);
    EXPECT_EQ(100u, data.stControl.nLength);
    EXPECT_EQ(0, data.stControl.nValue);
    std::vector<Record_t> records;
    AppendRecords(data, &records);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("/Svc1", records[0].strService);
    EXPECT_EQ("REC", records[0].strTag);
    EXPECT_EQ(payload, records[0].vecPayload);
    Shipment_t flush;
    ASSERT_TRUE(ReceiveShipment(&flush));
    EXPECT_EQ(static_cast<uint32_t>(eDEBUG_BUFFER_FLUSH), flush.stControl.nCommand);
    EXPECT_EQ(100, flush.stControl.nValue);

    EXPECT_EQ(0, m_oCollector.DoDebugHarvest()) << "the rings were emptied";
    EXPECT_TRUE(ProbeIsEmpty());
}

TEST_F(DebugCollectorTest, ShippingMessageHoldsAFullRingOfTheLargestBuffer) {
    NameLogger("/Probe");
    // A ring too small for any record still gets its announcement.
    CDebugBuffer tiny("/Svc1", 16);
    Deliver();
    ExpectNewBuffer("/Svc1", 16);
    // The message built for the tiny ring has room for 32 bytes only, so this announcement must
    // make the collector build a larger one.
    CDebugBuffer large("/Svc2", 3000);
    Deliver();
    ExpectNewBuffer("/Svc2", 3000);

    int written = 0;
    // Stops after 17 records of 176 bytes, 2992 in all, because an eighteenth would need 3168.
    // That nearly fills the 3000-byte ring, and the harvest has to ship it in a single message.
    for (int i = 0; written + 176 < 3000; ++i) {
        const std::vector<signed char> payload = Bytes(100, i);
        ASSERT_EQ(0, large.WriteLogMessage("FILL", payload.data(), 100));
        written += 176;
    }
    // The result counts buffers that held records, so the empty tiny one is left out.
    EXPECT_EQ(1, m_oCollector.DoDebugHarvest());
    Shipment_t data;
    ASSERT_TRUE(ReceiveShipment(&data));
    EXPECT_EQ(static_cast<uint32_t>(written), data.stControl.nLength);
    Shipment_t flush;
    ASSERT_TRUE(ReceiveShipment(&flush));
    EXPECT_EQ(written, flush.stControl.nValue);
}

TEST_F(DebugCollectorTest, WithdrawnBufferIsHarvestedOnceMoreThenDropped) {
    NameLogger("/Probe");
    {
        CDebugBuffer own("/Svc1", 1000);
        Deliver();
        ExpectNewBuffer("/Svc1", 1000);
        // LogData refuses records until this switch is on. A record without data still takes its
        // 76-byte head in the ring.
        own.SetSendLogEnable(1);
        ASSERT_EQ(0, own.LogData("LAST", nullptr, 0));
    }  // the service's buffer withdraws itself and removes its segment
    // The service's own object is gone by now, so the record can only come from the view that the
    // collector opened at the announcement. Handling the withdrawal harvests through that view
    // before dropping it.
    Deliver();
    Shipment_t data;
    ASSERT_TRUE(ReceiveShipment(&data));
    std::vector<Record_t> records;
    AppendRecords(data, &records);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("LAST", records[0].strTag);
    Shipment_t flush;
    ASSERT_TRUE(ReceiveShipment(&flush));
    EXPECT_EQ(static_cast<uint32_t>(eDEBUG_BUFFER_FLUSH), flush.stControl.nCommand);
    EXPECT_EQ(-1, m_oCollector.DeleteDebugBuffer("/Svc1")) << "already dropped";
}

TEST_F(DebugCollectorTest, HarvestPeriodComesFromItsParameter) {
    struct Case {
        const char* pcValue;
        int nPeriod;
    };
    // Periods of 0 or less would make the ticker spin and count as missing.
    const Case cases[] = {{"250", 250}, {"0", 100}, {"-5", 100}};
    // Without a parameter list the lookup gives null, which leads to the default period as well.
    CDebugCollector withoutParameters;
    withoutParameters.Initialize();
    EXPECT_EQ(100, withoutParameters.GetHarvestPeriod());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcValue);
        // Declared before the collector and therefore destroyed after it, since the collector only
        // borrows the list.
        CParameterList parameters;
        parameters.AddParameter("HARVEST_PERIOD", c.pcValue);
        CDebugCollector collector;
        collector.SetParameterList(&parameters);
        collector.Initialize();
        EXPECT_EQ(c.nPeriod, collector.GetHarvestPeriod());
    }
}

// A lockstep run's first packet waits for a quiet program: the collector harvests nothing
// before it (its ticks on the machine's clock kept the start from ever being quiet), and on the
// period once the robot clock runs.
TEST_F(DebugCollectorTest, NoHarvestBeforeALockstepRunsFirstPacket) {
    // The test named here is marked as disabled, so a normal run skips it; this one runs it in a
    // child process and checks that it passed.
    EXPECT_TRUE(ChildPassed(RunTestInCountingChild("DebugCollectorChild.DISABLED_FirstPacket", {})));
}

TEST(DebugCollectorChild, DISABLED_FirstPacket) {
    ASSERT_EQ(0, HOST_LockstepRobotTime()) << "the object is missing";
    test_support::DrainAllMailboxes();
    CParameterList parameters;
    parameters.AddParameter("HARVEST_PERIOD", "10");
    CDebugCollector collector;
    collector.SetName(kCollector);
    collector.SetParameterList(&parameters);
    collector.Initialize();
    collector.Start();
    // 300 ms cover 30 periods of 10 ms, so a ticker that ignored the robot clock would have sent a
    // request by now.
    EXPECT_TRUE(test_support::ReceiveMessage(kCollector, 300).vecFrame.empty())
        << "a harvest before the first packet";
    HOST_LockstepSetRobotTime(20000);
    // Nobody hands this frame to OnReceive, so the pending flag stays set and one request is all
    // that can be expected here.
    EXPECT_FALSE(test_support::ReceiveMessage(kCollector, 5000).vecFrame.empty()) << "no harvest once it runs";
    // Stop waits for the ticker to end, so no request can arrive after the mailboxes are drained.
    collector.Stop();
    test_support::DrainAllMailboxes();
}

// Collector, writer and logger each in a process of its own, as the supervisor runs them.

int CallWriter(int id, const std::vector<signed char>& payload) {
    // Sends a synchronous call: it returns only with the writer's answer, which is the result of
    // its Print or Log. Consecutive calls are therefore handled in order, and their records can be
    // compared as a fixed sequence.
    AServiceMessage call("/Probe", "/Writer", static_cast<int>(payload.size()));
    ServiceMessageBody_t* body = call.GetBody();
    body->m_nFrameMessageType = static_cast<uint16_t>(id);
    body->m_nParam = 0;
    body->m_nLength = static_cast<uint32_t>(payload.size());
    std::memcpy(call.GetPayload(), payload.data(), payload.size());
    return call.SendSyncMessage(FRAME_BODY_HEAD_SIZE + static_cast<int>(payload.size()));
}

int WriterPrint(const char* text) {
    return CallWriter(eWRITE_PRINT, std::vector<signed char>(text, text + strlen(text)));
}

int WriterLog(const char* tag, const std::vector<signed char>& data) {
    // The field starts as zeros, which end a shorter tag; a tag longer than 32 characters would
    // write past it.
    std::vector<signed char> payload(kTagField, 0);
    std::memcpy(payload.data(), tag, strlen(tag));
    payload.insert(payload.end(), data.begin(), data.end());
    return CallWriter(eWRITE_LOG, payload);
}

class DebugCollectorProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::DrainAllMailboxes();
        CParameterList* parameters = CPortMap::GetInstance()->GetServiceParameterList(kCollector);
        ASSERT_NE(nullptr, parameters);
        // Set before the processes are started, so that the collector finds it when it
        // initialises. 20 ms keeps the wait for a harvest short.
        parameters->AddParameter("HARVEST_PERIOD", "20");
    }
    void TearDown() override {
        // Processes that a failed test left running are ended first, or they could still send
        // frames after the drain.
        test_support::KillLeftOver(&m_vecProcesses);
        test_support::DrainAllMailboxes();
    }

    void StartAll() {
        // The order fixes the indexes used later: 0 is the logger, 1 the collector, 2 the writer.
        for (const char* service : {"/Logger", kCollector, "/Writer"}) {
            m_vecProcesses.push_back(test_support::StartServiceProcess({service}));
        }
    }
    // Sizes the writer's buffer and switches its records on once the collector reported it.
    void OpenWriterBuffer(int ringSize, bool loggerNamed) {
        ASSERT_EQ(0, SendControl("/Writer", eDEBUG_SET_BUFFER_SIZE, ringSize));
        // Without a logger the report does not reach the probe, so waiting for it would only run
        // into the timeout.
        if (loggerNamed) {
            Shipment_t added;
            ASSERT_TRUE(ReceiveShipment(&added));
            EXPECT_EQ(static_cast<uint32_t>(eDEBUG_NEW_BUFFER), added.stControl.nCommand);
            EXPECT_EQ(ringSize, added.stControl.nValue);
            EXPECT_EQ(std::string("/Writer") + '\0', DataText(added));
        }
        ASSERT_EQ(0, SendControl("/Writer", eDEBUG_SET_SEND_LOG, 1));
    }
    void FinalizeAndExpectCleanExit(const char* service, pid_t pid) {
        AServiceMessage control("/Probe", service, 0);
        EXPECT_EQ(0, control.Finalize(0));
        EXPECT_EQ(0, test_support::AwaitExit(pid)) << service;
    }
    // The writer ends first, while the collector can still take its withdrawal and harvest its
    // last records, and the logger ends last, because it must pass on what the collector's final
    // harvest ships.
    void FinalizeAll() {
        FinalizeAndExpectCleanExit("/Writer", m_vecProcesses[2]);
        FinalizeAndExpectCleanExit(kCollector, m_vecProcesses[1]);
        FinalizeAndExpectCleanExit("/Logger", m_vecProcesses[0]);
    }

    std::vector<pid_t> m_vecProcesses;
};

TEST_F(DebugCollectorProcessTest, RecordsReachTheLoggerInOrderAndADroppedOneSetsTheOverflowFlag) {
    StartAll();
    ASSERT_EQ(0, SendControl(kCollector, eDEBUG_SET_LOGGER_NAME, 0, "/Logger"));
    OpenWriterBuffer(2048, true);

    const std::vector<signed char> dataA = Bytes(10, 1);
    const std::vector<signed char> dataB = Bytes(5, 50);
    EXPECT_EQ(0, WriterPrint("hello 1"));
    EXPECT_EQ(0, WriterLog("TAG_A", dataA));
    EXPECT_EQ(-1, WriterLog("BIG", Bytes(2048, 0))) << "a record larger than the ring never fits";
    EXPECT_EQ(0, WriterLog("TAG_B", dataB));
    EXPECT_EQ(0, WriterPrint("hello 2"));

    // The records may be spread over several harvests; the helper joins them into one list.
    const std::vector<Record_t> records = CollectUntil("DBGPRNT", TextPayload("hello 2"));
    // Each handled frame is framed by its header record and an end record.
    const char kHead[] = "LOGMSGSTART_ONLYHEADER";
    const char kEnd[] = "LOGMSGEND";
    struct Expected {
        const char* pcTag;
        std::vector<signed char> vecPayload;
    };
    // The list stops at the text of "hello 2". The end record of that call may come in a later
    // harvest, so the number of received records is only checked against a lower bound.
    const std::vector<Expected> expected = {{kHead, {}},      {"DBGPRNT", TextPayload("hello 1")},
                                            {kEnd, {}},       {kHead, {}},
                                            {"TAG_A", dataA}, {kEnd, {}},
                                            {kHead, {}},  // the dropped record
                                            {kEnd, {}},       {kHead, {}},
                                            {"TAG_B", dataB}, {kEnd, {}},
                                            {kHead, {}},      {"DBGPRNT", TextPayload("hello 2")}};
    ASSERT_GE(records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ("/Writer", records[i].strService);
        EXPECT_EQ(expected[i].pcTag, records[i].strTag);
        // Start records hold the raw request, which has no fixed expected bytes, so the empty
        // payloads listed for them are not compared; only the frame type and the recorded size are
        // checked.
        if (records[i].strTag == kHead) {
            // The handled request's first 52 bytes, or all of a shorter one.
            FrameworkMessageHeader_t frame;
            ASSERT_GE(records[i].vecPayload.size(), sizeof(frame));
            std::memcpy(&frame, records[i].vecPayload.data(), sizeof(frame));
            EXPECT_EQ(eMSGTYPE_FRAME_SYNC_CALL, frame.m_nFrameworkType);
            // A request has 44 bytes before its payload. "hello 1" makes it 51 bytes, recorded
            // whole, while TAG_A with its 32 + 10 bytes makes 86, cut to 52.
            EXPECT_EQ(std::min<size_t>(AServiceMessage::GetMessageHeaderSize(), frame.m_nTotalSize),
                      records[i].vecPayload.size());
        } else {
            EXPECT_EQ(expected[i].vecPayload, records[i].vecPayload);
        }
    }
    // Index 7 is the end record of the request whose own record was dropped, the first one written
    // after the drop. Earlier records may have been shipped before or after it, so their flag is
    // not checked.
    for (size_t i = 7; i < expected.size(); ++i) {
        EXPECT_EQ(1, records[i].nOverflow) << "record " << i << " was shipped after the drop";
    }
    FinalizeAll();
}

TEST_F(DebugCollectorProcessTest, WithoutLoggerNameTheHarvestEmptiesTheRingsAndShipsNothing) {
    StartAll();
    OpenWriterBuffer(2048, false);
    EXPECT_EQ(0, WriterPrint("lost"));
    {
        // Header (the whole 48-byte request), text and end record of the call, all harvested.
        const int written = (76 + 48) + (76 + 5) + 76;
        // A second view of the writer's ring lets the test watch the collector from outside,
        // because nothing arrives at the probe.
        CDebugBuffer view("/Writer");
        ASSERT_NE(nullptr, view.GetDebugBufferHeader());
        const DebugBufferHeader_t* header = view.GetDebugBufferHeader();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Another process moves the read position, so it is loaded atomically at each turn. In the
        // new 2048-byte ring it starts at 0 and does not wrap; 124 + 81 + 76 = 281 means that all
        // three records were taken.
        while (__atomic_load_n(&header->nRead, __ATOMIC_ACQUIRE) != written &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(written, __atomic_load_n(&header->nRead, __ATOMIC_ACQUIRE));
    }

    // Naming the logger retargets the buffers already added: the writer's buffer made anew is
    // reported to it (the old one is harvested once more on its withdrawal, and held nothing),
    // and what is written from then on reaches it.
    ASSERT_EQ(0, SendControl(kCollector, eDEBUG_SET_LOGGER_NAME, 0, "/Logger"));
    // Size 0 gives up the old buffer, so that the next request creates a new one and causes a new
    // announcement.
    ASSERT_EQ(0, SendControl("/Writer", eDEBUG_SET_BUFFER_SIZE, 0));
    OpenWriterBuffer(2048, true);
    EXPECT_EQ(0, WriterPrint("found"));
    const std::vector<Record_t> records = CollectUntil("DBGPRNT", TextPayload("found"));
    ASSERT_GE(records.size(), 2u);
    // The first record to arrive belongs to the "found" call, which shows that the text harvested
    // before the logger was named is not shipped later.
    EXPECT_EQ("LOGMSGSTART_ONLYHEADER", records[0].strTag);
    EXPECT_EQ(TextPayload("found"), records[1].vecPayload);
    FinalizeAll();
}

TEST_F(DebugCollectorProcessTest, FinalizeHarvestsOnceMoreAndEndsTheTickerAtOnce) {
    // A period far beyond the test's bounds: only the final harvest can ship, and a ticker that
    // slept its period out would hold the collector's exit.
    CPortMap::GetInstance()->GetServiceParameterList(kCollector)->AddParameter("HARVEST_PERIOD", "600000");
    // Started only after the period was changed, so the collector reads ten minutes instead of the
    // fixture's 20 ms.
    StartAll();
    ASSERT_EQ(0, SendControl(kCollector, eDEBUG_SET_LOGGER_NAME, 0, "/Logger"));
    OpenWriterBuffer(2048, true);
    EXPECT_EQ(0, WriterPrint("last words"));

    // The collector ends first here, while the logger still runs to pass on its final harvest. The
    // awaited exit also proves that the ticker was woken out of its long wait.
    FinalizeAndExpectCleanExit(kCollector, m_vecProcesses[1]);
    const std::vector<Record_t> records = CollectUntil("DBGPRNT", TextPayload("last words"));
    EXPECT_GE(records.size(), 2u);
    // The writer now withdraws its buffer with no collector left to answer, and must still exit
    // cleanly.
    FinalizeAndExpectCleanExit("/Writer", m_vecProcesses[2]);
    FinalizeAndExpectCleanExit("/Logger", m_vecProcesses[0]);
}

}  // namespace
