/*
 * Sets up a small network of broker nodes for the tests and gives the tests the means to drive it.
 * Before the tests run, a port map template is filled in with free ports, saved to a file and
 * built for node /A in the test process. Other nodes are the same program started again with a
 * node name in its environment; they read that file and run services instead of tests. The test
 * process speaks as /Probe: it sends numbered requests to the test services, which answer or
 * report back to its mailbox. The mailbox link and its far end let a test act as the remote side
 * by hand.
 */
#include "broker/broker_test_support.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "message/service_message.h"
#include "osal/host.h"
#include "registry/class_entry.h"
#include "service/aservice.h"
#include "support/loopback_socket.h"
#include "support/port_map_fixture.h"
#include "support/send_message.h"
#include "support/service_process.h"
#include "xml/xml_node.h"

// These names repeat those in kPortMapTemplate, so a node, service, topic or broker renamed in one
// place must be renamed in the other.
const NodeLink_t kTcpLink = {"tcp", "/B", "/SvcB", "TopicB", "/broker_A_B", "/broker_B_A"};
const NodeLink_t kUdpLink = {"udp", "/C", "/SvcC", "TopicC", "/broker_A_C", "/broker_C_A"};
const NodeLink_t kSerialLink = {"serial", "/S", "/SvcS", "TopicS", "/broker_A_S", "/broker_S_A"};
const NodeLink_t kMailboxLink = {"mailbox", "/M", "/SvcM", "TopicM", "/broker_A_M", "/broker_M_A"};

namespace {

// StartNode sets this in the child only. Its mere presence turns a run of the program into a node
// process.
const char kNodeVariable[] = "BROKER_TEST_NODE";
const char kServicesVariable[] = "BROKER_TEST_SERVICES";
const char kPortMapVariable[] = "BROKER_TEST_PORTMAP";
// Appended to every mailbox name in the template through the @MB@ mark, so that both ends of a
// link open their mailboxes with the same settings. It must not contain '|', which separates the
// parts of a link address.
const char kLinkMailbox[] = ":64:4104:65536";
const char kSocat[] = "/usr/bin/socat";
constexpr int kGenerousMs = 30000;
// The result a synchronous call that was given up on returns.
constexpr int kAbandonedCall = 0x7ABA;

// Node /A links to /B over TCP (A listens), to /C over UDP (A is the server, "sync": bound
// before the services behind it start, so that the client's greeting is heard), to /S over a
// serial line (a pair of pseudo-terminals joined by socat) and to /M over mailboxes; /E (with
// the relay /F) and /G are driven by the in-process tests.
const char kPortMapTemplate[] = R"(<QVRP>
  <nodeTable>
    <node name="/A" id="1">
      <connect name="/B" path="server/127.0.0.1/127.0.0.1:@TCP@" param2="4096" class="CTcpConnect"/>
      <connect name="/C" path="server/127.0.0.1/127.0.0.1:@UDP@" param2="4096" mode="sync" class="CUdpConnect"/>
      <connect name="/E" path="/LinkE_in@MB@|/LinkE_out@MB@|0" param2="4096" class="CTestMailboxConnect"/>
      <connect name="/F" path="link:/E"/>
      <connect name="/G" path="/LinkG_in@MB@|/LinkG_out@MB@|2" param2="4096" mode="sync" class="CTestMailboxConnect"/>
      <connect name="/M" path="/LinkMA@MB@|/LinkAM@MB@|0" param2="4096" class="CTestMailboxConnect"/>
      <connect name="/S" path="server/:/dev/ttyBA:115200" param2="4096" class="CUartConnect"/>
    </node>
    <node name="/B" id="2">
      <connect name="/A" path="client/127.0.0.1/127.0.0.1:@TCP@" param2="4096" class="CTcpConnect"/>
    </node>
    <node name="/C" id="3">
      <connect name="/A" path="client/127.0.0.1/127.0.0.1:@UDP@" param2="4096" class="CUdpConnect"/>
    </node>
    <node name="/M" id="4">
      <connect name="/A" path="/LinkAM@MB@|/LinkMA@MB@|0" param2="4096" class="CTestMailboxConnect"/>
    </node>
    <node name="/S" id="8">
      <connect name="/A" path="client/:/dev/ttyBS:115200" param2="4096" class="CUartConnect"/>
    </node>
    <node name="/E" id="5"/>
    <node name="/F" id="6"/>
    <node name="/G" id="7"/>
  </nodeTable>
  <serviceTable>
    <service name="/broker_A_B" class="CBrokerService" node="/A" id="1" mailbox_size="16384"/>
    <service name="/broker_A_C" class="CBrokerService" id="2" mailbox_size="16384"/>
    <service name="/broker_A_E" class="CBrokerService" id="3" mailbox_size="16384"/>
    <service name="/broker_A_G" class="CBrokerService" id="4" mailbox_size="16384"/>
    <service name="/broker_A_M" class="CBrokerService" id="5" mailbox_size="16384"/>
    <service name="/broker_B_A" class="CBrokerService" node="/B" id="6" mailbox_size="16384"/>
    <service name="/broker_C_A" class="CBrokerService" node="/C" id="7" mailbox_size="16384"/>
    <service name="/broker_M_A" class="CBrokerService" node="/M" id="8" mailbox_size="16384"/>
    <service name="/broker_A_S" class="CBrokerService" node="/A" id="9" mailbox_size="16384"/>
    <service name="/broker_S_A" class="CBrokerService" node="/S" id="10" mailbox_size="16384"/>
    <service name="/SvcA" class="CBrokerTestService" node="/A" id="11" mailbox_size="8192"/>
    <service name="/SvcA2" class="CBrokerTestService" id="12" mailbox_size="8192"/>
    <service name="/Probe" class="CBrokerTestProbe" id="13" mailbox_size="65536"/>
    <service name="/SvcB" class="CBrokerTestService" node="/B" id="21" mailbox_size="8192"/>
    <service name="/SvcC" class="CBrokerTestService" node="/C" id="31" mailbox_size="8192"/>
    <service name="/SvcM" class="CBrokerTestService" node="/M" id="41" mailbox_size="8192"/>
    <service name="/SvcS" class="CBrokerTestService" node="/S" id="71" mailbox_size="8192"/>
    <service name="/SvcE" class="CBrokerTestService" node="/E" id="51"/>
    <service name="/SvcF" class="CBrokerTestService" node="/F" id="61"/>
  </serviceTable>
  <topicTable>
    <topic name="TopicA" id="1" publisher="/SvcA"/>
    <topic name="TopicB" id="2" publisher="/SvcB"/>
    <topic name="TopicC" id="3" publisher="/SvcC"/>
    <topic name="TopicM" id="4" publisher="/SvcM"/>
    <topic name="TopicE" id="5" publisher="/SvcE"/>
    <topic name="TopicS" id="6" publisher="/SvcS"/>
  </topicTable>
</QVRP>)";

// The services of this node process, finalized by eBT_SHUTDOWN.
std::vector<std::string> g_vecNodeServices;

// Replaces every occurrence, so the two ends of a link get the same port. The search resumes after
// the inserted value, so a value that contains the mark is not expanded again. An empty mark would
// match for ever.
void Replace(std::string* text, const std::string& mark, const std::string& value) {
    for (size_t at = text->find(mark); at != std::string::npos; at = text->find(mark, at + value.size()))
        text->replace(at, mark.size(), value);
}

// Declared early because StartSerialCable calls it when the line does not come up.
void StopSerialCable();

// The test process writes this file and the node processes read it. They agree on the path because
// a child inherits both CLEANER_ROOT and the working directory.
std::string PortMapPath() {
    const char* root = getenv("CLEANER_ROOT");
    return std::string(root != nullptr ? root : ".") + "/broker_test_portmap.xml";
}

// An empty text gives no parts and a trailing separator adds none, but two separators in a row
// give an empty part: "a||b" becomes "a", "", "b".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

// The node process: this program run again with the node's name in the environment.
[[noreturn]] void RunNode(const char* node) {
    std::ifstream file(PortMapPath());
    std::stringstream text;
    text << file.rdbuf();
    XMLNode root = XMLNode::parseString(text.str().c_str(), "QVRP");
    // The status 2 tells a node whose port map could not be built from one whose program could not
    // be started, which ends with 127.
    if (MakePortMap(root, node) != 0)
        _exit(2);
    const char* services = getenv(kServicesVariable);
    // Must be filled before the services run: the eBT_SHUTDOWN handler walks this list to finalize
    // them.
    g_vecNodeServices = Split(services != nullptr ? services : "", ',');
    test_support::RunServicesAndExit(g_vecNodeServices);
}

// socat joining the two ends of the serial line /A - /S, pseudo-terminals that appear under the
// robot root as the devices the port map names; 0 when it is not running.
pid_t g_nSerialCable = 0;

void StartSerialCable() {
    // Without socat the process id stays 0, so SerialLineIsUp reports false and tests can tell
    // that the line is absent.
    if (access(kSocat, X_OK) != 0)
        return;
    char devices[PATH_MAX];
    char endA[PATH_MAX];
    char endS[PATH_MAX];
    // The result is ignored because the directory may exist already.
    mkdir(HOST_ResolvePath("/dev", devices, sizeof(devices)), 0755);
    HOST_ResolvePath("/dev/ttyBA", endA, sizeof(endA));
    HOST_ResolvePath("/dev/ttyBS", endS, sizeof(endS));
    const std::string argA = std::string("pty,raw,echo=0,link=") + endA;
    const std::string argS = std::string("pty,raw,echo=0,link=") + endS;
    g_nSerialCable = fork();
    if (g_nSerialCable == 0) {
        // execl returns only when it fails. The child then leaves with _exit, so that it does not
        // run the exit handlers it copied from the test process.
        execl(kSocat, "socat", argA.c_str(), argS.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    // socat creates the two links at its own pace, so both must be there before anything opens the
    // devices.
    while (access(endA, F_OK) != 0 || access(endS, F_OK) != 0) {
        // With WNOHANG, waitpid returns 0 as long as socat is running. Any other result means that
        // there is no process left to wait for, so the wait ends at once instead of after 30
        // seconds.
        if (std::chrono::steady_clock::now() > deadline || waitpid(g_nSerialCable, nullptr, WNOHANG) != 0) {
            StopSerialCable();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void StopSerialCable() {
    // The guard matters for more than the idle case: kill with 0 or -1 would signal a whole group
    // of processes, not one child.
    if (g_nSerialCable <= 0)
        return;
    kill(g_nSerialCable, SIGTERM);
    waitpid(g_nSerialCable, nullptr, 0);
    g_nSerialCable = 0;
}

class CBrokerTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // RunNode does not return, so a node process never gets as far as running a test.
        if (const char* node = getenv(kNodeVariable))
            RunNode(node);
        std::string text = kPortMapTemplate;
        Replace(&text, "@TCP@", std::to_string(test_support::FreeLoopbackPort(SOCK_STREAM)));
        Replace(&text, "@UDP@", std::to_string(test_support::FreeLoopbackPort(SOCK_DGRAM)));
        Replace(&text, "@MB@", kLinkMailbox);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a test can start a node that reads it.
        std::ofstream(PortMapPath()) << text;
        StartSerialCable();
        test_support::BuildPortMap(text.c_str(), "/A");
    }
    void TearDown() override {
        DeletePortMap();
        StopSerialCable();
    }
};
::testing::Environment* const g_poEnvironment =
    ::testing::AddGlobalTestEnvironment(new CBrokerTestEnvironment);

// The service that runs on the nodes and reacts to the eBT_ messages. What a handler returns is
// the result of a synchronous call; the other requests are answered by a separate message that
// carries the parameter back, so the asker can match the two.
class CBrokerTestService : public AService {
public:
    int OnInitialize() override {
        // The parameter is the service's id, by which AwaitHello ticks it off its list.
        Tell("/Probe", eBT_HELLO, Id());
        return 0;
    }

    int OnMessage(AServiceMessage* message) override {
        const int param = message->GetMessageParam();
        // Built from pointer and length, so the payload needs no closing zero.
        const std::string payload(reinterpret_cast<const char*>(message->GetPayload()),
                                  message->GetMessagePayloadLength());
        CPortMap* map = CPortMap::GetInstance();
        switch (message->GetMessageType()) {
            case eBT_PING:
                return Tell(message->GetMessageSenderName(), eBT_PONG, param);
            case eBT_PONG:
                return Tell("/Probe", eBT_RELAYED, param);
            case eBT_PING_VIA:
                // The ping leaves in this service's name, so the pong comes back here and not to
                // the probe. With parameter 7 and payload "/SvcB" sent to /SvcA: eBT_PING 7 goes
                // to /SvcB, eBT_PONG 7 returns to /SvcA, and /SvcA tells the probe eBT_RELAYED 7.
                return Tell(payload.c_str(), eBT_PING, param);
            case eBT_SUBSCRIBE:
            case eBT_UNSUBSCRIBE: {
                // The request is addressed to the topic's publisher as named in the port map, for
                // example /SvcB for "TopicB".
                AServiceMessage subscription(GetName(), map->GetTopicPublisherName(payload.c_str()), 0);
                if (message->GetMessageType() == eBT_SUBSCRIBE)
                    subscription.Subscribe(GetName(), payload.c_str(), 0, 0, 0);
                else
                    subscription.Unsubscribe(GetName(), payload.c_str(), 0, 0, 0);
                return Tell(message->GetMessageSenderName(), eBT_DONE, param);
            }
            case eBT_PUBLISH: {
                AServiceMessage publication(GetName(), nullptr, 0);
                // Numbers run from 0 to param - 1, so 3 publishes 0, 1 and 2. A receiver can tell
                // lost, repeated or reordered copies by them. eBT_DONE follows the last one.
                for (int i = 0; i < param; ++i)
                    publication.PublishMessage(payload.c_str(), eBT_PUBLICATION, i, 0);
                return Tell(message->GetMessageSenderName(), eBT_DONE, param);
            }
            case eBT_PUBLICATION:
                return Tell("/Probe", eBT_RECEIVED, param);
            case eBT_CALL:
                return param;
            case eBT_COUNT:
                // Counts the subscribers recorded in this process's own port map with this service
                // as publisher, so the question must go to the service that publishes the topic.
                return static_cast<int>(map->GetSubscriberList(Id(), param).size());
            case eBT_SHUTDOWN:
                // This service goes last because it is the one sending the finalize requests to
                // the others.
                for (const std::string& name : g_vecNodeServices) {
                    if (name != GetName())
                        AServiceMessage(GetName(), name.c_str(), 0).Finalize(0);
                }
                AServiceMessage(GetName(), GetName(), 0).Finalize(0);
                return 0;
            default:
                return -2;
        }
    }

private:
    int Id() { return CPortMap::GetInstance()->GetServiceId(GetName()); }

    int Tell(const char* to, int id, int param) {
        AServiceMessage message(GetName(), to, 0);
        return message.SendMessage(static_cast<unsigned short>(id), param, 0, IPort::IPORT_INFINITE_TIMEOUT);
    }
};
// The port map names both classes as text in its class attributes, so the names registered here
// must match the template.
REGISTER_CLASS_FOR_NAME(IService, CBrokerTestService);
REGISTER_CLASS_FOR_NAME(IConnect, CTestMailboxConnect);

}  // namespace

bool SerialLineIsUp() {
    return g_nSerialCable > 0;
}

bool ProbeAwait(int id, ProbeFrame_t* frame, int timeoutMs, std::vector<ProbeFrame_t>* skipped) {
    // The deadline is fixed once, so a stream of other frames cannot prolong the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        // The cast drops fractions, so less than one whole millisecond left counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        ProbeFrame_t received = test_support::ReceiveMessage("/Probe", static_cast<int>(left.count()));
        if (!received.HasBody())
            continue;
        if (received.nId == id) {
            *frame = received;
            return true;
        }
        if (skipped != nullptr)
            skipped->push_back(received);
    }
}

void ProbeDrain() {
    test_support::DrainMailbox("/Probe");
}

int ProbeSend(const char* service, int id, int param, const std::string& payload) {
    return test_support::SendUserMessage("/Probe", service, id, param, payload.data(),
                                         static_cast<int>(payload.size()));
}

bool ProbeCall(const char* service, int id, int param, int* result) {
    std::promise<int> promise;
    std::future<int> future = promise.get_future();
    // The call blocks, so it runs on its own thread while this one watches the time.
    std::thread caller([&] { promise.set_value(test_support::CallService("/Probe", service, id, param)); });
    const bool answered =
        future.wait_for(std::chrono::milliseconds(kGenerousMs)) == std::future_status::ready;
    // Releases the blocked caller with kAbandonedCall as its result. Without this the join below
    // would wait as long as the call does.
    if (!answered)
        CPortMap::GetInstance()->GetServicePort("/Probe")->SignalSyncCall(kAbandonedCall);
    caller.join();
    *result = future.get();
    return answered;
}

bool AwaitPong(const char* service, int tries, int tryMs) {
    for (int i = 0; i < tries; ++i) {
        // Each try has its own number: the first sends 1000, the second 1001. A late answer 1000
        // during the second try is read and passed over.
        ProbeSend(service, eBT_PING, 1000 + i);
        // Answers to earlier tries may still come in: only this try's answer counts.
        ProbeFrame_t frame;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(tryMs);
        for (auto now = std::chrono::steady_clock::now(); now < deadline;
             now = std::chrono::steady_clock::now()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            // One millisecond is added because the cast above rounds down, and a wait of 0 would
            // make ProbeAwait give up without looking. Frames of other kinds that arrive meanwhile
            // are dropped.
            if (!ProbeAwait(eBT_PONG, &frame, static_cast<int>(left.count()) + 1))
                break;
            if (frame.nParam == 1000 + i)
                return true;
        }
    }
    return false;
}

pid_t StartNode(const char* node, const std::vector<std::string>& services) {
    std::string list;
    for (const std::string& name : services)
        list += (list.empty() ? "" : ",") + name;
    const pid_t pid = fork();
    // The parent gets the child's id, or -1 when fork failed. Everything below runs in the child,
    // so the parent's environment stays as it was.
    if (pid != 0)
        return pid;
    setenv(kNodeVariable, node, 1);
    setenv(kServicesVariable, list.c_str(), 1);
    char program[] = "/proc/self/exe";
    // No arguments are handed on; the node learns its role from the environment alone.
    char* argv[] = {program, nullptr};
    execv(program, argv);
    _exit(127);
}

bool AwaitHello(const std::vector<std::string>& services) {
    std::vector<int> waiting;
    for (const std::string& name : services)
        waiting.push_back(CPortMap::GetInstance()->GetServiceId(name.c_str()));
    ProbeFrame_t frame;
    // Hellos may come in any order, and one from a service not listed is ignored. The default
    // time-out starts anew for each hello, so the whole wait can be longer than 30 seconds.
    while (!waiting.empty() && ProbeAwait(eBT_HELLO, &frame)) {
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (*it == frame.nParam) {
                waiting.erase(it);
                break;
            }
        }
    }
    return waiting.empty();
}

int StopNode(pid_t pid, const char* service) {
    ProbeSend(service, eBT_SHUTDOWN, 0);
    return test_support::AwaitExit(pid);
}

void KillNode(pid_t pid) {
    // SIGKILL cannot be caught, so the services get no chance to finalize, as in a crash. The
    // waitpid then collects the child so that no zombie remains.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int CTestMailboxConnect::Open(const char* address) {
    m_strAddress = address != nullptr ? address : "";
    const std::vector<std::string> parts = Split(m_strAddress, '|');
    // Checked before a port is created, so a refused address leaves the ports as they were.
    if (parts.size() != 3)
        return -1;
    m_poIn = new CMailboxPort;
    m_poIn->Open(parts[0].c_str());
    m_poOut = new CMailboxPort;
    m_poOut->Open(parts[1].c_str());
    m_nFailures = atoi(parts[2].c_str());
    m_nConnects = 0;
    m_nReconnects = 0;
    m_nCloses = 0;
    m_nConnected = 0;
    return 0;
}

int CTestMailboxConnect::Close() {
    for (CMailboxPort** port : {&m_poIn, &m_poOut}) {
        if (*port != nullptr)
            (*port)->Close();
        delete *port;
        *port = nullptr;
    }
    m_nConnected = 0;
    ++m_nCloses;
    return 0;
}

int CTestMailboxConnect::Send(const void* data, int length, int timeout) {
    if (m_poOut == nullptr)
        return -1;
    return m_poOut->Send(data, length, timeout) == 0 ? length : -1;
}

int CTestMailboxConnect::Receive(void* buffer, int size, int timeout) {
    if (m_poIn == nullptr)
        return -1;
    m_nLastTimeout = timeout;
    const int received = m_poIn->Receive(buffer, size, timeout);
    if (received == 1) {
        m_nConnected = 0;
        return 0;
    }
    return received;
}

int CTestMailboxConnect::Connect() {
    ++m_nConnects;
    return Attempt();
}

int CTestMailboxConnect::Reconnect() {
    ++m_nReconnects;
    return Attempt();
}

int CTestMailboxConnect::Attempt() {
    if (m_nFailures > 0) {
        --m_nFailures;
        return -1;
    }
    m_nConnected = 1;
    return 0;
}

CFarEnd::CFarEnd(const char* connect) {
    const CConnectTag* tag = CPortMap::GetInstance()->GetConnectMap()->at(connect).get();
    const std::vector<std::string> parts = Split(tag->GetPath(), '|');
    m_oToBroker.Open(parts.at(0).c_str());
    m_oFromBroker.Open(parts.at(1).c_str());
}

CFarEnd::~CFarEnd() {
    m_oToBroker.Close();
    m_oFromBroker.Close();
}

int CFarEnd::Put(const void* frame, int length) {
    return m_oToBroker.Send(frame, length, IPort::IPORT_INFINITE_TIMEOUT);
}

int CFarEnd::PutLoss() {
    const char lost = 0;
    return Put(&lost, 1);
}

std::vector<signed char> CFarEnd::Take(int timeoutMs) {
    std::vector<signed char> frame(4096);
    const int length = m_oFromBroker.Receive(frame.data(), static_cast<int>(frame.size()), timeoutMs);
    frame.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return frame;
}

void CFarEnd::Drain() {
    while (!Take().empty()) {
    }
}
