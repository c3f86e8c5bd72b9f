#include "rd2/rd2.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "priqueue/priqueue.h"

namespace {

std::vector<int> g_vecFired;
std::vector<int> g_vecResults;
std::vector<std::string> g_vecEvents;
Connection* g_poAccepted = nullptr;

void Record(Timer*, int user) {
    g_vecFired.push_back(user);
}

void OnResult(Connection* connection, int, int, void* argument) {
    g_vecResults.push_back(*static_cast<int*>(argument));
    g_vecEvents.push_back(connection == nullptr ? "none" : "connection");
}

void OnData(Connection*, int, int, void* argument) {
    const ConnData* data = static_cast<ConnData*>(argument);
    g_vecEvents.push_back("data:" + std::string(data->data, data->length));
}

void OnReleased(Connection*, int, int, void*) {
    g_vecEvents.push_back("released");
}

void Accepted(Connection* connection) {
    g_poAccepted = connection;
    rd2_add_callback(connection, eCONN_READABLE, rd2_read, 0);
    rd2_add_callback(connection, eCONN_DATA, OnData, 0);
    rd2_add_callback(connection, eCONN_RELEASED, OnReleased, 0);
}

// A handler that waits for something else (as a mail test or a link connect does) in the loop.
void SlowAnswer(Connection* connection, int, int, void*) {
    rd2_run_for(2500);
    rd2_write_text(connection, "answer");
}

void* FailingRealloc(void*, unsigned long) {
    return nullptr;
}

// A listener on a free loopback port and a client connected to it, accepted by the loop.
class LoopbackPair : public ::testing::Test {
protected:
    void SetUp() override {
        g_vecEvents.clear();
        g_poAccepted = nullptr;
        rd2_set_accept_handler(Accepted);
        for (m_iPort = 24000 + getpid() % 20000; (m_poListener = rd2_listen(m_iPort)) == nullptr; ++m_iPort) {
        }
        m_iClient = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<unsigned short>(m_iPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(m_iClient, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)), 0);
        for (int i = 0; i < 100 && g_poAccepted == nullptr; ++i)
            rd2_run_for(10);
        ASSERT_NE(g_poAccepted, nullptr);
    }
    void TearDown() override {
        if (m_iClient >= 0)
            close(m_iClient);
        rd2_close(m_poListener);
        if (g_poAccepted != nullptr && g_poAccepted->releaseTime == 0)
            rd2_close(g_poAccepted);
    }

    int m_iPort = 0;
    int m_iClient = -1;
    Connection* m_poListener = nullptr;
};

TEST(EventLoopTimers, RunInDueOrderUnlessCancelled) {
    g_vecFired.clear();
    rd2_timer_add(60, Record, 60);
    rd2_timer_add(20, Record, 20);
    Timer* cancelled = rd2_timer_add(40, Record, 40);
    rd2_timer_add(40, Record, 41);
    rd2_timer_cancel(cancelled);
    rd2_run_for(150);
    EXPECT_EQ(g_vecFired, (std::vector<int>{20, 41, 60}));
}

TEST(EventLoopTimers, ATimerThatCannotBeQueuedIsReportedNotLost) {
    std::vector<Timer*> timers;
    for (int i = 0; i < 50; ++i)
        timers.push_back(rd2_timer_add(60000, Record, i));
    priqueue_set_realloc(FailingRealloc);
    Timer* refused = nullptr;
    for (int i = 0; i < 200 && refused == nullptr; ++i) {
        Timer* timer = rd2_timer_add(60000, Record, 1000 + i);
        if (timer == nullptr)
            refused = reinterpret_cast<Timer*>(1);
        else
            timers.push_back(timer);
    }
    priqueue_set_realloc(nullptr);
    EXPECT_NE(refused, nullptr);
    for (Timer* timer : timers)
        rd2_timer_cancel(timer);
}

TEST(EventLoopConnect, ReportsBadAddressesAtOnceAndRefusedPorts) {
    g_vecResults.clear();
    g_vecEvents.clear();
    rd2_connect("localhost", "80", 500, OnResult, 0);
    rd2_connect("127.0.0.1.5", "80", 500, OnResult, 0);
    EXPECT_EQ(g_vecResults, (std::vector<int>{eCONNECT_BAD_ADDRESS, eCONNECT_BAD_ADDRESS}));
    EXPECT_EQ(g_vecEvents, (std::vector<std::string>{"none", "none"}));
    // A port nobody listens on (bound, never listening).
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(holder, reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(holder, reinterpret_cast<struct sockaddr*>(&address), &length);
    rd2_connect("127.0.0.1", std::to_string(ntohs(address.sin_port)).c_str(), 500, OnResult, 0);
    for (int i = 0; i < 100 && g_vecResults.size() < 3; ++i)
        rd2_run_for(10);
    close(holder);
    ASSERT_EQ(g_vecResults.size(), 3u);
    EXPECT_EQ(g_vecResults[2], eCONNECT_ERROR);
}

TEST_F(LoopbackPair, DataThenEndOfStreamThenReleaseWithinASecond) {
    send(m_iClient, "hello", 5, 0);
    close(m_iClient);
    m_iClient = -1;
    for (int i = 0; i < 300 && (g_vecEvents.empty() || g_vecEvents.back() != "released"); ++i)
        rd2_run_for(10);
    EXPECT_EQ(g_vecEvents, (std::vector<std::string>{"data:hello", "released"}));
    EXPECT_NE(g_poAccepted->releaseTime, 0);
}

bool Walked(const Connection* connection) {
    for (const Connection* c = rd2_first_connection(); c != nullptr; c = rd2_next_connection(c)) {
        if (c == connection)
            return true;
    }
    return false;
}

// Under a churn of connections, closed ones must neither hold their buffers until a cleanup nor
// lengthen the list every pass of the loop walks while their records wait to be freed.
TEST_F(LoopbackPair, APeerThatClosesIsReleasedAtOnceAndLeavesTheWalkedList) {
    send(m_iClient, "hello", 5, 0);
    close(m_iClient);
    m_iClient = -1;
    for (int i = 0; i < 300 && g_poAccepted->socket >= 0; ++i)
        rd2_run_for(10);
    ASSERT_EQ(g_poAccepted->socket, -1);
    EXPECT_EQ(g_vecEvents, (std::vector<std::string>{"data:hello", "released"}));
    EXPECT_EQ(g_poAccepted->receive, nullptr);
    EXPECT_EQ(g_poAccepted->send, nullptr);
    // The record stays readable for handlers that still hold it, off the walked list.
    for (int i = 0; i < 300 && Walked(g_poAccepted); ++i)
        rd2_run_for(10);
    EXPECT_FALSE(Walked(g_poAccepted));
    EXPECT_NE(g_poAccepted->releaseTime, 0);
}

TEST_F(LoopbackPair, APeerThatReadsNothingIsDroppedAtTheSendLimit) {
    const std::string block(4096, 'x');
    int result = 0;
    long queued = 0;
    for (int i = 0; i < 64 * 256 && result >= 0; ++i) {
        result = rd2_write(g_poAccepted, block.data(), static_cast<int>(block.size()));
        if (result > 0)
            queued += result;
        if (g_poAccepted->send != nullptr) {
            EXPECT_LE(g_poAccepted->send->size, 10 * 16384);
        }
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(g_poAccepted->socket, -1);
    EXPECT_GT(queued, 10 * 16384);
}

TEST_F(LoopbackPair, AnAnswerClosedWhenSentArrivesWhole) {
    const std::string answer(1 << 20, 'a');
    // More than the socket takes at once: the loop sends the rest whenever it is writable.
    size_t sent = 0;
    for (; sent + 50000 <= answer.size(); sent += 50000) {
        ASSERT_EQ(rd2_write(g_poAccepted, answer.data() + sent, 50000), 50000);
        if (rd2_pending(g_poAccepted) > 100000) {
            ASSERT_EQ(rd2_flush(g_poAccepted), 0);
        }
    }
    rd2_close_when_sent(g_poAccepted);
    size_t received = 0;
    char buffer[65536];
    for (int i = 0; i < 2000; ++i) {
        rd2_run_for(5);
        struct pollfd p = {m_iClient, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0)
            continue;
        const ssize_t got = recv(m_iClient, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        received += got;
    }
    EXPECT_EQ(received, sent);
}

TEST_F(LoopbackPair, ASilentConnectionIsClosedAfterItsIdleLimitButNotWhileItsRequestIsHandled) {
    g_poAccepted->idleLimitMs = 300;
    rd2_add_callback(g_poAccepted, eCONN_DATA, SlowAnswer, 0);
    send(m_iClient, "slow", 4, 0);
    for (int i = 0; i < 500 && g_vecEvents.empty(); ++i)
        rd2_run_for(10);
    // The handler's wait ran the cleanup more than once past the limit: the connection stayed.
    ASSERT_EQ(g_vecEvents, (std::vector<std::string>{"data:slow"}));
    EXPECT_GE(g_poAccepted->socket, 0);
    char acAnswer[16] = {0};
    EXPECT_EQ(recv(m_iClient, acAnswer, sizeof(acAnswer), 0), 6);
    // Silent from then on, it is closed by the cleanup.
    for (int i = 0; i < 500 && g_poAccepted->releaseTime == 0; ++i)
        rd2_run_for(10);
    EXPECT_NE(g_poAccepted->releaseTime, 0);
    EXPECT_EQ(g_vecEvents.back(), "released");
    EXPECT_EQ(recv(m_iClient, acAnswer, sizeof(acAnswer), 0), 0);
}

}  // namespace
