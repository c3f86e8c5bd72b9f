// One endpoint of the control link against a plain TCP client on loopback.
#include "library/communication_worker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/icommunication_worker_notify.h"
#include "support/loopback_socket.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Records what the worker tells its owner; optionally answers every frame from the worker's
// own thread, or drops the client after answering.
class CRecordingOwner : public ICommunicationWorkerNotify {
public:
    int OnCWConnect() override { return Push("connect"); }
    int OnCWDisconnect() override { return Push("disconnect"); }
    int OnCWRecvNotify(void* frame, unsigned int size) override {
        // Read before the event is told: the test changes the flags once it has seen the event.
        const bool bDrop = m_bDropAfterAnswer;
        CCommunicationWorker* poAnswering = m_poAnswering;
        const char* pcFrame = static_cast<const char*>(frame);
        Push("frame " + std::to_string(size) + " " + std::string(pcFrame + 12, size - 12));
        if (poAnswering != nullptr) {
            m_nAnswerResult = poAnswering->SendJSON("{\"A\":1}", 7);
            if (bDrop)
                poAnswering->DoReconnect();
        }
        return 0;
    }

    // The next event within the time, "" when none came.
    std::string Next(int timeoutMs = 5000) {
        std::unique_lock<std::mutex> oLock(m_oLock);
        if (!m_oCondition.wait_for(oLock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return !m_queEvents.empty(); }))
            return "";
        std::string event = m_queEvents.front();
        m_queEvents.pop_front();
        return event;
    }

    std::atomic<CCommunicationWorker*> m_poAnswering{nullptr};
    std::atomic<bool> m_bDropAfterAnswer{false};
    std::atomic<int> m_nAnswerResult{0};

private:
    int Push(const std::string& event) {
        std::lock_guard<std::mutex> oLock(m_oLock);
        m_queEvents.push_back(event);
        m_oCondition.notify_all();
        return 0;
    }

    std::mutex m_oLock;
    std::condition_variable m_oCondition;
    std::deque<std::string> m_queEvents;
};

int ConnectTo(int port) {
    const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in stAddress;
    memset(&stAddress, 0, sizeof(stAddress));
    stAddress.sin_family = AF_INET;
    stAddress.sin_port = htons(static_cast<uint16_t>(port));
    stAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Up to 10 s: under a full machine the worker's thread may take seconds to listen.
    for (int i = 0; i < 1000; ++i) {
        if (connect(nSocket, reinterpret_cast<struct sockaddr*>(&stAddress), sizeof(stAddress)) == 0)
            return nSocket;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(nSocket);
    return -1;
}

Bytes Frame(const std::string& body, unsigned char mark = 13) {
    Bytes frame(12 + body.size(), 0);
    frame[0] = mark;
    frame[1] = 4;
    frame[6] = 1;
    frame[8] = static_cast<unsigned char>(body.size() & 0xFF);
    frame[9] = static_cast<unsigned char>(body.size() >> 8);
    memcpy(frame.data() + 12, body.data(), body.size());
    return frame;
}

void SendBytes(int socket, const Bytes& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL));
}

// Reads exactly `length` bytes (empty on a time-out or a close).
Bytes ReadBytes(int socket, size_t length, int timeoutMs = 5000) {
    Bytes bytes(length);
    size_t nRead = 0;
    while (nRead < length) {
        struct pollfd stPoll = {socket, POLLIN, 0};
        if (poll(&stPoll, 1, timeoutMs) <= 0)
            return {};
        const ssize_t nResult = recv(socket, bytes.data() + nRead, length - nRead, 0);
        if (nResult <= 0)
            return {};
        nRead += static_cast<size_t>(nResult);
    }
    return bytes;
}

class CommunicationWorker : public ::testing::Test {
protected:
    void SetUp() override {
        m_nPort = test_support::FreeLoopbackPort(SOCK_STREAM);
        m_poWorker = new CCommunicationWorker(&m_oOwner, static_cast<unsigned short>(m_nPort), nullptr);
        ASSERT_EQ(0, m_poWorker->DoStart("/TestWork", 0, 4096));
    }
    void TearDown() override {
        for (int nSocket : m_vecSockets)
            close(nSocket);
        m_poWorker->DoFinalize();
        delete m_poWorker;
    }
    int Client() {
        const int nSocket = ConnectTo(m_nPort);
        m_vecSockets.push_back(nSocket);
        return nSocket;
    }
    // Closes a client early and forgets it: its number goes to the next descriptor opened,
    // maybe the worker's next connection, which TearDown must not close under the worker.
    void CloseClient(int socket) {
        close(socket);
        m_vecSockets.erase(std::remove(m_vecSockets.begin(), m_vecSockets.end(), socket), m_vecSockets.end());
    }

    CRecordingOwner m_oOwner;
    CCommunicationWorker* m_poWorker = nullptr;
    int m_nPort = 0;
    std::vector<int> m_vecSockets;
};

TEST_F(CommunicationWorker, FramesArriveWholeAndBadHeadersCostOnlyThemselves) {
    const int nClient = Client();
    ASSERT_EQ("connect", m_oOwner.Next());
    EXPECT_EQ(1, m_poWorker->DoStart("/TestWork", 0, 4096));  // started once

    const Bytes alive = Frame("{\"SESSION\":\"ALIVE\"}");
    SendBytes(nClient, Bytes(alive.begin(), alive.begin() + 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SendBytes(nClient, Bytes(alive.begin() + 1, alive.begin() + 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SendBytes(nClient, Bytes(alive.begin() + 20, alive.end()));
    EXPECT_EQ("frame 31 {\"SESSION\":\"ALIVE\"}", m_oOwner.Next());

    SendBytes(nClient, Frame("", 12));  // wrong start mark
    Bytes oversize = Frame("");
    oversize[8] = 0x01;
    oversize[9] = 0x10;  // 4097 bytes announced
    SendBytes(nClient, oversize);
    // An empty body is a frame, not the end of the connection.
    SendBytes(nClient, Frame(""));
    EXPECT_EQ("frame 12 ", m_oOwner.Next());
    SendBytes(nClient, Frame("{}"));
    EXPECT_EQ("frame 14 {}", m_oOwner.Next());
    EXPECT_EQ(1, m_poWorker->CheckIsConnected());
}

TEST_F(CommunicationWorker, SendsRefuseWhatCannotGo) {
    EXPECT_EQ(-10, m_poWorker->SendJSON("{}", 2));
    Client();
    ASSERT_EQ("connect", m_oOwner.Next());
    const std::string longest(4097, 'x');
    EXPECT_EQ(-3, m_poWorker->SendJSON(longest.data(), 4097));
    EXPECT_EQ(-12, m_poWorker->SendJSON(nullptr, 3));
    EXPECT_EQ(-12, m_poWorker->SendFile(1, "f", nullptr, 3));
    EXPECT_EQ(12 + 4096, m_poWorker->SendJSON(longest.data(), 4096));
}

// The owner answers and drops its client from within its notification, on the worker's own
// thread: the answer goes out, and the connection is not closed by the answer itself.
TEST_F(CommunicationWorker, TheOwnerMaySendFromItsNotification) {
    m_oOwner.m_poAnswering = m_poWorker;
    const int nClient = Client();
    ASSERT_EQ("connect", m_oOwner.Next());
    SendBytes(nClient, Frame("{\"Q\":1}"));
    ASSERT_EQ("frame 19 {\"Q\":1}", m_oOwner.Next());
    EXPECT_EQ(Frame("{\"A\":1}"), ReadBytes(nClient, 19));
    SendBytes(nClient, Frame("{\"Q\":2}"));
    ASSERT_EQ("frame 19 {\"Q\":2}", m_oOwner.Next());
    EXPECT_EQ(19, m_oOwner.m_nAnswerResult);  // of the first answer: the second follows its event
    EXPECT_EQ(1, m_poWorker->CheckIsConnected());

    m_oOwner.m_bDropAfterAnswer = true;
    SendBytes(nClient, Frame("{\"Q\":3}"));
    ASSERT_EQ("frame 19 {\"Q\":3}", m_oOwner.Next());
    EXPECT_EQ("disconnect", m_oOwner.Next());
}

TEST_F(CommunicationWorker, OneClientAtATime) {
    const int nFirst = Client();
    ASSERT_EQ("connect", m_oOwner.Next());
    const int nSecond = Client();
    SendBytes(nSecond, Frame("{\"second\":1}"));
    EXPECT_EQ("", m_oOwner.Next(300));
    CloseClient(nFirst);
    EXPECT_EQ("disconnect", m_oOwner.Next());
    EXPECT_EQ("connect", m_oOwner.Next());
    EXPECT_EQ("frame 24 {\"second\":1}", m_oOwner.Next());
}

// Files travel in packets of 4084 body bytes, the name first; a total that fills its packets
// exactly ends with a full packet, never with an empty one.
TEST_F(CommunicationWorker, FilesTravelInPacketsWithoutAnEmptyLastOne) {
    const int nClient = Client();
    ASSERT_EQ("connect", m_oOwner.Next());
    const std::string name = "d.bbl";
    struct Case {
        unsigned int nSize;
        unsigned int nPackets;
    };
    for (const Case& c : {Case{4079, 1}, Case{4078, 1}, Case{4080, 2}, Case{2 * 4084 - 5, 2}}) {
        std::string data(c.nSize, '\0');
        for (unsigned int i = 0; i < c.nSize; ++i)
            data[i] = static_cast<char>('a' + i % 26);
        const int nSent = m_poWorker->SendFile(2, name.c_str(), data.data(), c.nSize);
        EXPECT_EQ(static_cast<int>(c.nSize + 5 + 12 * c.nPackets), nSent) << c.nSize;
        std::string received;
        for (unsigned int nIndex = 0; nIndex < c.nPackets; ++nIndex) {
            const Bytes header = ReadBytes(nClient, 12);
            ASSERT_EQ(12u, header.size());
            EXPECT_EQ(13, header[0]);
            EXPECT_EQ(2, header[1]);
            EXPECT_EQ(5, header[3]);
            EXPECT_EQ(nIndex, header[4] | (header[5] << 8u));
            EXPECT_EQ(c.nPackets, header[6] | (header[7] << 8u));
            const unsigned int nBody = header[8] | (header[9] << 8u);
            EXPECT_GT(nBody, 0u);
            const Bytes body = ReadBytes(nClient, nBody);
            received.append(body.begin(), body.end());
        }
        EXPECT_EQ(name + data, received) << c.nSize;
    }
}

// A stop that comes while the worker's thread is still setting its port up ends the worker all
// the same: a cancel before the socket listened left the accept after it waiting for good, and
// the stop with it (a service finalized as a busy machine started it never ended).
TEST(CommunicationWorkerStop, AStopRightAfterTheStartEndsTheWorker) {
    CRecordingOwner oOwner;
    for (int i = 0; i < 3000; ++i) {
        const int nPort = test_support::FreeLoopbackPort(SOCK_STREAM);
        CCommunicationWorker* poWorker =
            new CCommunicationWorker(&oOwner, static_cast<unsigned short>(nPort), nullptr);
        ASSERT_EQ(0, poWorker->DoStart("/TestWork", 0, 4096));
        std::this_thread::sleep_for(std::chrono::microseconds(i % 100));
        // Stopped on a thread of its own, so that a stop that never ends fails the case instead of
        // hanging the test.
        auto poDone = std::make_shared<std::promise<void>>();
        std::future<void> oDone = poDone->get_future();
        std::thread([poWorker, poDone] {
            poWorker->DoFinalize();
            poDone->set_value();
        }).detach();
        ASSERT_EQ(std::future_status::ready, oDone.wait_for(std::chrono::seconds(10))) << "start " << i;
        delete poWorker;
    }
}

// A worker stopped while its last client lingers in TIME_WAIT gets its port back at once.
TEST_F(CommunicationWorker, ARestartedServerGetsItsPortBack) {
    const int nClient = Client();
    ASSERT_EQ("connect", m_oOwner.Next());
    m_poWorker->DoReconnect();  // the server closes first: its side waits in TIME_WAIT
    ASSERT_EQ("disconnect", m_oOwner.Next());
    ReadBytes(nClient, 1, 1000);
    m_poWorker->DoFinalize();
    delete m_poWorker;
    m_poWorker = new CCommunicationWorker(&m_oOwner, static_cast<unsigned short>(m_nPort), nullptr);
    ASSERT_EQ(0, m_poWorker->DoStart("/TestWork", 0, 4096));
    Client();
    EXPECT_EQ("connect", m_oOwner.Next());
}

// An accept that fails (here: no descriptor left) costs that attempt only: once descriptors are
// free again the port serves the next client.
TEST_F(CommunicationWorker, AFailedAcceptIsNotTheEndOfThePort) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers test whether memory is readable through a pipe of their own: with every
    // descriptor taken they report faults that are not there (an "invalid vptr" they could not read).
    GTEST_SKIP() << "takes every file descriptor, which the sanitizers' own checks need";
#endif
    // The port listens before the descriptors run out, or its own socket would find none (under
    // a full machine the worker's thread may not have set it up yet).
    const int nProbe = Client();
    ASSERT_GE(nProbe, 0);
    ASSERT_EQ("connect", m_oOwner.Next());
    CloseClient(nProbe);
    ASSERT_EQ("disconnect", m_oOwner.Next());
    struct rlimit stOld;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &stOld));
    struct rlimit stLow = stOld;
    stLow.rlim_cur = 256;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &stLow));
    std::vector<int> vecFilled;
    for (int nFd = dup(2); nFd >= 0; nFd = dup(2))
        vecFilled.push_back(nFd);
    ASSERT_FALSE(vecFilled.empty());
    // Leave exactly one descriptor: the client's socket takes it, the accept finds none.
    close(vecFilled.back());
    vecFilled.pop_back();
    const int nFirst = ConnectTo(m_nPort);
    ASSERT_GE(nFirst, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int nFd : vecFilled)
        close(nFd);
    setrlimit(RLIMIT_NOFILE, &stOld);
    close(nFirst);
    const int nSecond = Client();
    SendBytes(nSecond, Frame("{}"));
    std::string event;
    for (int i = 0; i < 6 && event.rfind("frame", 0) != 0; ++i)
        event = m_oOwner.Next(5000);
    EXPECT_EQ("frame 14 {}", event);
}

}  // namespace
