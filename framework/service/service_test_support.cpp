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
#include "config/port_map_reader.h"
#include "message/service_message.h"
#include "port/port.h"
#include "registry/class_entry.h"
#include "service/iloggable.h"
#include "service/service_activation.h"
#include "xml/xml_node.h"

const char kTestLoggableTag[] = "TESTOBJ";
const char kTestLoggableData[11] = "serialised";

namespace {

constexpr int kMailSize = 256;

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

const char* const kLocalServices[] = {"/broker_A_B", "/broker_A_C", "/broker_A_D", "/Echo",
                                      "/Peer",       "/Slow",       "/Probe",      "/collector_A"};

class CTestLoggable : public ILoggable {
public:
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
    int OnStart() override { return ++m_nStarts; }

    int OnMessage(AServiceMessage* message) override {
        const int param = message->GetMessageParam();
        switch (message->GetMessageType()) {
            case eTEST_ECHO:
                return Reply(message->GetMessageSenderName(), eTEST_ECHO_REPLY, param);
            case eTEST_ECHO_REPLY:
                return TellProbe(eTEST_RELAYED, param);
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
                std::memcpy(&topic, message->GetPayload(), sizeof(topic));
                return Publish(topic, param);
            }
            case eTEST_PUBLICATION:
                ++m_nPublications;
                return TellProbe(eTEST_FORWARDED, param);
            case eTEST_FLUSH:
                return TellProbe(eTEST_FLUSHED, m_nPublications);
            case eTEST_PRINT:
                return Print("%s", std::string(param, 'x').c_str());
            case eTEST_PRINT_FROM_WORKER: {
                int result = 0;
                std::thread worker([&result] { result = Print("from a worker"); });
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
    int Id() { return CPortMap::GetInstance()->GetServiceId(GetName()); }

    int Reply(const char* to, int id, int param) {
        AServiceMessage reply(GetName(), to, 0);
        return reply.SendMessage(static_cast<unsigned short>(id), param, 0, IPort::IPORT_INFINITE_TIMEOUT);
    }
    int TellProbe(int id, int param) { return Reply("/Probe", id, param); }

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

class CPortMapEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        XMLNode root = XMLNode::parseString(kPortMap, "QVRP");
        ASSERT_EQ(0, MakePortMap(root, "/A"));
    }
    void TearDown() override { DeletePortMap(); }
};
::testing::Environment* const g_poEnvironment = ::testing::AddGlobalTestEnvironment(new CPortMapEnvironment);

IPort* ProbePort() {
    return CPortMap::GetInstance()->GetServicePort("/Probe");
}

}  // namespace

bool ProbeReceive(ProbeFrame_t* frame, int timeoutMs) {
    signed char buffer[kMailSize] = {};
    const int received = ProbePort()->Receive(buffer, sizeof(buffer), timeoutMs);
    if (received < FRAME_HEADER_SIZE) {
        return false;
    }
    AServiceMessage message(buffer, received);
    frame->nType = message.GetMessageFrameworkType();
    frame->nFrameParam = message.GetMessageFrameworkParam();
    frame->nId = message.GetMessageType();
    frame->nParam = message.GetMessageParam();
    frame->nSender = message.GetMessageSender();
    frame->nTotalSize = message.GetMessageFrameworkSize();
    const int payload = received > FRAME_PAYLOAD_OFFSET
                            ? std::min(message.GetMessagePayloadLength(), received - FRAME_PAYLOAD_OFFSET)
                            : 0;
    frame->vecPayload.assign(message.GetPayload(), message.GetPayload() + payload);
    return true;
}

bool ProbeIsEmpty() {
    signed char buffer[kMailSize];
    return ProbePort()->Receive(buffer, sizeof(buffer), IPort::IPORT_NONBLOCK_TIMEOUT) < 0;
}

int ProbeSend(const char* service, int id, int param, const void* payload, int length) {
    AServiceMessage message("/Probe", service, 128);
    return message.SendMessage(static_cast<unsigned short>(id), param, payload, length,
                               IPort::IPORT_INFINITE_TIMEOUT);
}

int ProbeCall(const char* service, int id, int param) {
    AServiceMessage message("/Probe", service, 0);
    ServiceMessageBody_t* body = message.GetBody();
    body->m_nFrameMessageType = static_cast<uint16_t>(id);
    body->m_nParam = param;
    body->m_nLength = 0;
    return message.SendSyncMessage(FRAME_BODY_HEAD_SIZE);
}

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

pid_t StartServiceProcess(const std::vector<std::string>& names) {
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    std::vector<char*> argv;
    for (const std::string& name : names) {
        argv.push_back(const_cast<char*>(name.c_str()));
    }
    CPortMap* portMap = CPortMap::GetInstance();
    const int result = rprun(static_cast<int>(argv.size()), argv.data(), portMap);
    _exit(result == 0 && portMap->GetServiceActivities().empty() ? 0 : 1);
}

bool AwaitHello(const std::vector<std::string>& names) {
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
        kill(pid, SIGKILL);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

void DrainMailbox(const char* service) {
    IPort* port = CPortMap::GetInstance()->GetServicePort(service);
    signed char buffer[kMailSize];
    while (port != nullptr && port->Receive(buffer, sizeof(buffer), IPort::IPORT_NONBLOCK_TIMEOUT) >= 0) {
    }
}

void CleanUpAfterTest(std::vector<pid_t>* processes) {
    for (pid_t pid : *processes) {
        if (waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    processes->clear();
    for (const char* service : kLocalServices) {
        DrainMailbox(service);
    }
}
