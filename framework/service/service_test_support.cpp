/*
 * Gives the service tests a port map, a service that reacts to test messages, and helpers that act
 * as the endpoint /Probe. The service answers by its return value or by a frame to /Probe, which
 * ProbeReceive picks up. Hello frames from OnInitialize and gone frames from the destructor mark
 * the life of a service, and AwaitHello and StopServiceProcess count them off by service id. The
 * tests share one probe mailbox, so CleanUpAfterTest drains what a test left unread.
 */
#include "service/service_test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "config/port_map.h"
#include "message/service_message.h"
#include "port/port.h"
#include "registry/class_entry.h"
#include "service/iloggable.h"
#include "service/service_activation.h"
#include "support/port_map_fixture.h"
#include "support/send_message.h"

const char kTestLoggableTag[] = "TESTOBJ";
const char kTestLoggableData[11] = "serialised";

namespace {

// Node /A with two direct links (/B, /C) and a relay (/D over /B). The broker instances and the
// test services run CTestEchoService; /Slow has a mailbox of a few frames only; "/Probe" is the
// test process; "/collector_A" is read by the tests (its class is not linked here).
const char kPortMap[] = R"(<QVRP>
  <nodeTable>
    <node name="/A" id="1">
      <connect name="/B" path="127.0.0.1:1" param2="1024" class="CTestNoConnector"/>
      <connect name="/C" path="127.0.0.1:2" param2="1024" class="CTestNoConnector"/>
      <connect name="/D" path="link:/B"/>
    </node>
    <node name="/B" id="2"/>
    <node name="/C" id="3"/>
    <node name="/D" id="4"/>
  </nodeTable>
  <serviceTable>
    <service name="/broker_A_B" class="CTestEchoService" node="local" id="1"/>
    <service name="/broker_A_C" class="CTestEchoService" id="2"/>
    <service name="/broker_A_D" class="CTestEchoService" id="3"/>
    <service name="/Echo" class="CTestEchoService" id="11"/>
    <service name="/Peer" class="CTestEchoService" id="12"/>
    <service name="/Slow" class="CTestEchoService" id="13" mailbox_size="300"/>
    <service name="/Probe" class="CTestProbe" id="14" mailbox_size="16384"/>
    <service name="/NoClass" class="CTestNoSuchClass" id="15"/>
    <service name="/collector_A" class="CDebugCollector" id="16" mailbox_size="16384"/>
    <service name="/Remote" class="CTestEchoService" node="/B" id="20"/>
  </serviceTable>
  <topicTable>
    <topic name="EchoAck" id="49" publisher="/Echo" ack="true"/>
    <topic name="EchoLossy" id="50" ack="false"/>
  </topicTable>
</QVRP>)";

class CTestLoggable : public ILoggable {
public:
    // The length is 11, since sizeof counts the closing zero as well as the ten letters.
    const signed char* GetLogData(int* length) override {
        *length = sizeof(kTestLoggableData);
        return reinterpret_cast<const signed char*>(kTestLoggableData);
    }
    const char* GetLogTag() override { return kTestLoggableTag; }
};

class CTestEchoService : public AService {
public:
    ~CTestEchoService() override { TellProbe(eTEST_GONE, Id()); }

    int OnInitialize() override {
        TellProbe(eTEST_HELLO, Id());
        return 0;
    }
    // The first start returns 1 and a second one 2, so a test can tell a restart from a new
    // object.
    int OnStart() override { return ++m_nStarts; }

    int OnMessage(AServiceMessage* message) override {
        const int param = message->GetMessageParam();
        switch (message->GetMessageType()) {
            case eTEST_ECHO:
                return Reply(message->GetMessageSenderName(), eTEST_ECHO_REPLY, param);
            case eTEST_ECHO_REPLY:
                return TellProbe(eTEST_RELAYED, param);
            // With payload "/Peer" and parameter 7 sent to /Echo, /Peer gets eTEST_ECHO in /Echo's
            // name, replies to /Echo, and /Echo tells the probe eTEST_RELAYED with 7.
            case eTEST_FORWARD: {
                const std::string target(reinterpret_cast<const char*>(message->GetPayload()),
                                         message->GetMessagePayloadLength());
                return Reply(target.c_str(), eTEST_ECHO, param);
            }
            case eTEST_CALL:
                return param * 2;
            case eTEST_COUNT_STARTS:
                return m_nStarts;
            case eTEST_PUBLISH: {
                int topic = 0;
                // Copied as bytes because the payload need not be aligned for an int; the sender
                // must supply at least sizeof(int) bytes.
                std::memcpy(&topic, message->GetPayload(), sizeof(topic));
                return Publish(topic, param);
            }
            case eTEST_PUBLICATION:
                ++m_nPublications;
                return TellProbe(eTEST_FORWARDED, param);
            case eTEST_FLUSH:
                // The count covers the publications handled before this message, since one thread
                // takes the frames in turn.
                return TellProbe(eTEST_FLUSHED, m_nPublications);
            case eTEST_PRINT:
                return Print("%s", std::string(param, 'x').c_str());
            case eTEST_PRINT_FROM_WORKER: {
                int result = 0;
                std::thread worker([&result] { result = Print("from a worker"); });
                // Joining first makes sure the worker has written result, which it holds by
                // reference, before it is read.
                worker.join();
                return result;
            }
            case eTEST_HAS_BUFFER:
                return *GetDebugBufferPtr() != nullptr ? 1 : 0;
            case eTEST_LOG_OBJECT: {
                CTestLoggable object;
                return Log(&object);
            }
            default:
                return -2;
        }
    }

private:
    // Looks the id up in the port map by name, as AwaitHello and StopServiceProcess do, so both
    // sides compare the same number, 11 for /Echo.
    int Id() { return CPortMap::GetInstance()->GetServiceId(GetName()); }

    int Reply(const char* to, int id, int param) {
        AServiceMessage reply(GetName(), to, 0);
        return reply.SendMessage(static_cast<unsigned short>(id), param, 0, IPort::IPORT_INFINITE_TIMEOUT);
    }
    int TellProbe(int id, int param) { return Reply("/Probe", id, param); }

    // Three copies carry the parameters 0, 1 and 2, and then the probe hears eTEST_DONE with 3.
    // The copies have no payload, so the size is the body head alone.
    int Publish(int topic, int copies) {
        AServiceMessage publication(GetName(), nullptr, 0);
        for (int i = 0; i < copies; ++i) {
            ServiceMessageBody_t* body = publication.GetBody();
            body->m_nFrameMessageType = eTEST_PUBLICATION;
            body->m_nParam = i;
            body->m_nLength = 0;
            publication.Publish(topic, FRAME_BODY_HEAD_SIZE);
        }
        return TellProbe(eTEST_DONE, copies);
    }

    int m_nStarts = 0;
    int m_nPublications = 0;
};
REGISTER_CLASS_FOR_NAME(IService, CTestEchoService);

// Built during static initialisation, so the map exists before a test body looks up an id or forks
// a service.
const bool g_bPortMap = test_support::BuildPortMapForAllTests(kPortMap, "/A");

}  // namespace

bool ProbeReceive(ProbeFrame_t* frame, int timeoutMs) {
    *frame = test_support::ReceiveMessage("/Probe", timeoutMs);
    // A timeout and a truncated frame both count as nothing received.
    if (frame->vecFrame.size() < static_cast<size_t>(FRAME_HEADER_SIZE)) {
        return false;
    }
    // Of 20 payload bytes a length of 4 keeps 4, a length of 50 keeps the 20 that arrived, and a
    // negative length keeps none.
    frame->vecPayload.resize(
        std::min(frame->vecPayload.size(), static_cast<size_t>(std::max(frame->nLength, 0))));
    return true;
}

bool ProbeIsEmpty() {
    return test_support::ReceiveFrame("/Probe", 0).empty();
}

int ProbeSend(const char* service, int id, int param, const void* payload, int length) {
    return test_support::SendUserMessage("/Probe", service, id, param, payload, length);
}

int ProbeCall(const char* service, int id, int param) {
    return test_support::CallService("/Probe", service, id, param);
}

// The result is that of the send; a type outside these four sends nothing and gives -1.
int ProbeLifecycle(const char* service, int type, int replyId) {
    AServiceMessage message("/Probe", service, 0);
    switch (type) {
        case eMSGTYPE_FRAME_START:
            return message.Start(replyId);
        case eMSGTYPE_FRAME_RESET:
            return message.Reset(replyId);
        case eMSGTYPE_FRAME_STOP:
            return message.Stop(replyId);
        case eMSGTYPE_FRAME_FINALIZE:
            return message.Finalize(replyId);
        default:
            return -1;
    }
}

bool AwaitHello(const std::vector<std::string>& names) {
    // Each hello strikes one id off, so a name listed twice needs two hellos. The time limit
    // applies to each receive, not to the whole wait.
    std::vector<int> waiting;
    for (const std::string& name : names) {
        waiting.push_back(CPortMap::GetInstance()->GetServiceId(name.c_str()));
    }
    ProbeFrame_t frame;
    while (!waiting.empty() && ProbeReceive(&frame)) {
        EXPECT_EQ(eTEST_HELLO, frame.nId);
        auto it = std::find(waiting.begin(), waiting.end(), frame.nParam);
        EXPECT_NE(waiting.end(), it) << "hello from service " << frame.nParam;
        if (it != waiting.end()) {
            waiting.erase(it);
        }
    }
    return waiting.empty();
}

int StopServiceProcess(pid_t pid, const std::vector<std::string>& names) {
    std::vector<int> waiting;
    // All services are asked before any answer is awaited, so their farewells may come in any
    // order.
    for (const std::string& name : names) {
        EXPECT_EQ(0, ProbeLifecycle(name.c_str(), eMSGTYPE_FRAME_FINALIZE, 0));
        waiting.push_back(CPortMap::GetInstance()->GetServiceId(name.c_str()));
    }
    ProbeFrame_t frame;
    while (!waiting.empty() && ProbeReceive(&frame)) {
        EXPECT_EQ(eTEST_GONE, frame.nId) << "unexpected frame " << frame.nId << " while finalizing";
        auto it = std::find(waiting.begin(), waiting.end(), frame.nParam);
        if (frame.nId == eTEST_GONE && it != waiting.end()) {
            waiting.erase(it);
        }
    }
    EXPECT_TRUE(waiting.empty()) << "a finalized service was never deleted";
    if (!waiting.empty()) {
        // A process with a service still alive might not exit, and waitpid below has no time
        // limit. A killed process fails WIFEXITED, which gives -1.
        kill(pid, SIGKILL);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

void CleanUpAfterTest(std::vector<pid_t>* processes) {
    // Killing comes first, because a process still running could put new frames into mailboxes
    // already drained.
    test_support::KillLeftOver(processes);
    test_support::DrainAllMailboxes();
}
