#pragma once
// What the broker tests share. One port map serves every process of the test: node /A, whose
// port map this test process holds (it is the probe "/Probe" of node /A), and the nodes linked
// to it: /B over TCP, /C over UDP, /S over a serial line (pseudo-terminals joined by socat, when
// it is installed), /M over a pair of mailboxes (CTestMailboxConnect below), and
// /E and /G, whose links (mailbox pairs too) the in-process tests drive by hand. Node processes
// are this program run again for one node (StartNode), each building its own port map and
// running its services with rprun, as the supervisor's children do.
#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

#include "link/iconnect.h"
#include "port/mailbox_port.h"
#include "support/received_frame.h"

// Message ids understood by CBrokerTestService.
enum eBrokerTestMessage {
    eBT_HELLO = 0x100,  // told to the probe by OnInitialize, parameter = the service's id
    eBT_PING = 0x101,   // answered with eBT_PONG and the same parameter to the sender
    eBT_PONG = 0x102,   // arriving at a service: passed on to the probe as eBT_RELAYED
    eBT_RELAYED = 0x103,
    eBT_PING_VIA = 0x104,     // sends eBT_PING with the parameter to the service named in the payload
    eBT_SUBSCRIBE = 0x110,    // subscribes to the topic named in the payload; eBT_DONE to the sender
    eBT_UNSUBSCRIBE = 0x111,  // likewise
    eBT_PUBLISH = 0x112,      // publishes `param` copies on the topic named in the payload; eBT_DONE
    eBT_PUBLICATION = 0x113,  // parameter = sequence number; passed on to the probe as eBT_RECEIVED
    eBT_RECEIVED = 0x114,
    eBT_DONE = 0x115,
    eBT_CALL = 0x120,      // synchronous: returns the parameter
    eBT_COUNT = 0x121,     // synchronous: the number of subscribers recorded for topic `param`
    eBT_SHUTDOWN = 0x130,  // finalizes every service of the node process, itself last
};

// The port-map names of the nodes.
struct NodeLink_t {
    const char* pcKind;     // "tcp", "udp", "serial", "mailbox"
    const char* pcNode;     // the peer node
    const char* pcService;  // the test service of the peer node
    const char* pcTopic;    // the topic that service publishes
    const char* pcBrokerA;  // node /A's broker instance for the link
    const char* pcBrokerPeer;
};
extern const NodeLink_t kTcpLink;
extern const NodeLink_t kUdpLink;
extern const NodeLink_t kSerialLink;
extern const NodeLink_t kMailboxLink;

// Whether the serial line between /A and /S is there (socat joins its two ends).
bool SerialLineIsUp();

// One frame received by the probe.
using ProbeFrame_t = test_support::ReceivedFrame_t;

// The probe's next frame whose message id is `id` within `timeoutMs`; the frames before it are
// skipped, or collected into `skipped`.
bool ProbeAwait(int id, ProbeFrame_t* frame, int timeoutMs = 30000,
                std::vector<ProbeFrame_t>* skipped = nullptr);
// Empties the probe's mailbox.
void ProbeDrain();
int ProbeSend(const char* service, int id, int param, const std::string& payload = std::string());
// A synchronous call that gives up after a generous bound (the test then fails); the result.
bool ProbeCall(const char* service, int id, int param, int* result);
// Pings `service` until it answers (each try waits `tryMs`), at most `tries` times.
bool AwaitPong(const char* service, int tries = 60, int tryMs = 500);

// Runs node `node` with `services` (rprun's names) in a new process tree.
pid_t StartNode(const char* node, const std::vector<std::string>& services);
// Waits for each service's eBT_HELLO.
bool AwaitHello(const std::vector<std::string>& services);
// Asks `service` (a test service of the node) to finalize its node and waits for the process to
// end: its exit status (0: rprun returned with every service ended), or -1 when it did not end
// within a generous bound (it is then killed).
int StopNode(pid_t pid, const char* service);
// Kills the process now and collects it.
void KillNode(pid_t pid);

// A link over two mailboxes, for tests: frames sent go into the "out" mailbox, frames received
// come from the "in" mailbox. Address: "<in mailbox address>|<out mailbox address>|<n>", where
// the first n calls of Connect and Reconnect fail. A mail of one byte arriving is taken for a
// lost link (Receive returns 0).
class CTestMailboxConnect : public IConnect {
public:
    int Open(const char* address) override;
    int Close() override;
    int Send(const void* data, int length, int timeout) override;
    int Receive(void* buffer, int size, int timeout) override;
    const char* GetName() override { return m_strAddress.c_str(); }
    int Connect() override;
    int Disconnect() override { return 0; }
    int Reconnect() override;

    int GetConnects() const { return m_nConnects; }
    int GetReconnects() const { return m_nReconnects; }
    int GetCloses() const { return m_nCloses; }
    int GetLastTimeout() const { return m_nLastTimeout; }
    bool IsConnected() const { return m_nConnected != 0; }

private:
    int Attempt();

    std::string m_strAddress;
    CMailboxPort* m_poIn = nullptr;
    CMailboxPort* m_poOut = nullptr;
    std::atomic<int> m_nFailures{0};
    std::atomic<int> m_nConnects{0};
    std::atomic<int> m_nReconnects{0};
    std::atomic<int> m_nCloses{0};
    std::atomic<int> m_nLastTimeout{0};
    std::atomic<int> m_nConnected{0};
};

// The far ends of the hand-driven links /E and /G: frames put in arrive at the broker's worker,
// frames the broker sends are taken out.
class CFarEnd {
public:
    explicit CFarEnd(const char* connect);
    ~CFarEnd();
    int Put(const void* frame, int length);
    // Tells the broker's worker that the link was lost.
    int PutLoss();
    // The next frame the broker sent within `timeoutMs`; empty when none.
    std::vector<signed char> Take(int timeoutMs = 0);
    void Drain();
    IPort* ToBroker() { return &m_oToBroker; }

private:
    CMailboxPort m_oToBroker;
    CMailboxPort m_oFromBroker;
};
