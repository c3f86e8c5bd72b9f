/*
 * Exercises CSocket over real loopback sockets: time-outs, cancelling a blocked call from another
 * thread, and a TCP exchange. Most sockets are made with plain system calls and then handed to
 * CSocket, so that the tests can inspect the descriptor themselves. Cancelling is tried only after
 * the kernel reports the other thread asleep.
 */
#include "osac/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>

using OSAC::CSocket;

namespace {
// Port 0 makes the system pick a free port at bind, so tests do not collide with ports in use.
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

timeval ReceiveTimeout(int descriptor) {
    // Starts at -1 so that a failed getsockopt cannot pass for 0, which means no time-out.
    timeval timeout = {-1, -1};
    socklen_t length = sizeof(timeout);
    getsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, &length);
    return timeout;
}

// A UDP socket of our own on 127.0.0.1, so the test can look at it from outside the class.
int BoundUdpDescriptor() {
    int descriptor = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = Loopback(0);
    bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    return descriptor;
}

// True once thread `tid` sleeps in the kernel (state S), within a generous bound.
bool WaitUntilSleeping(pid_t tid) {
    // At most 1000 rounds of 10 ms, so about 10 seconds.
    for (int i = 0; i < 1000; ++i) {
        std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The thread name stands in parentheses and may itself hold spaces or ')', so the last ')'
        // is the sure mark. The state letter follows after one space: in "12 (a b) S", end is 7
        // and the S is at 9.
        std::size_t end = line.rfind(')');
        if (end != std::string::npos && line.size() > end + 2 && line[end + 2] == 'S') {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
}  // namespace

TEST(SocketTest, ShortReceiveTimeoutIsIgnoredAndATimeoutIsNoDisconnection) {
    int descriptor = BoundUdpDescriptor();
    CSocket socket(descriptor);
    // 100 ms is below the 1000 ms minimum: the call reports success, yet the socket keeps no
    // time-out.
    EXPECT_EQ(socket.SetReceiveTimeout(100), 0);
    timeval none = ReceiveTimeout(descriptor);
    EXPECT_EQ(none.tv_sec, 0);
    EXPECT_EQ(none.tv_usec, 0);

    ASSERT_EQ(socket.SetReceiveTimeout(1000), 0);
    EXPECT_EQ(ReceiveTimeout(descriptor).tv_sec, 1);
    char buffer[16];
    // Nobody sends to this socket, so the receive ends through the one-second time-out.
    int received = socket.Receive(buffer, sizeof(buffer), 0);
    int disconnected = socket.IsDisconnected();  // right after the receive, before errno changes
    EXPECT_EQ(received, -1);
    EXPECT_EQ(disconnected, 0);

    EXPECT_EQ(socket.Close(), 0);
    EXPECT_FALSE(socket.IsSocketValid());
    // Without a descriptor the answer is 1, whatever the last error was.
    EXPECT_EQ(socket.IsDisconnected(), 1);
    EXPECT_EQ(socket.Close(), -1);
    // Here 0 means failure: this method returns 1 when the mode was set.
    EXPECT_EQ(socket.SetBlockingEnabled(1), 0);
}

// A TCP socket of our own listening on 127.0.0.1.
int ListeningTcpDescriptor() {
    int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(descriptor, 4);
    return descriptor;
}

// The blocked call ends, and its descriptor stays open (so its number cannot be handed out
// again under the blocked thread) until that thread's owner closes it.
TEST(SocketTest, CancelBlockingCallEndsACallOnAnotherThreadAndLeavesTheClosingToIt) {
    // Pairs a way to make a descriptor with the call that blocks on it. The lambdas capture
    // nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* name;
        int (*make)();
        int (*call)(CSocket*);
    } cases[] = {
        {"receive on UDP", BoundUdpDescriptor,
         [](CSocket* s) {
             char buffer[16];
             return s->Receive(buffer, sizeof(buffer), 0);
         }},
        {"accept on a listening TCP socket", ListeningTcpDescriptor,
         [](CSocket* s) {
             CSocket connection;
             return s->Accept(&connection, nullptr, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw number is kept so that fcntl can ask the kernel about it, past the class.
        const int descriptor = c.make();
        ASSERT_GE(descriptor, 0);
        CSocket socket(descriptor);
        std::atomic<pid_t> caller{0};
        auto result = std::async(std::launch::async, [&] {
            // The kernel's thread id is needed because /proc/self/task lists threads by it.
            // Storing it also ends the spin below, as 0 is never a thread's id.
            caller = static_cast<pid_t>(syscall(SYS_gettid));
            return c.call(&socket);
        });
        while (caller == 0) {
            std::this_thread::yield();
        }
        // Without this wait the cancel could come before the call had blocked, and waking a
        // sleeping thread would go untested.
        EXPECT_TRUE(WaitUntilSleeping(caller));
        EXPECT_EQ(socket.CancelBlockingCall(), 0);
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            std::fprintf(stderr, "the blocked call was not cancelled\n");
            // Leaves without running destructors: that of a future from std::async would wait for
            // the very thread that is stuck.
            std::_Exit(1);  // a hang would otherwise block the whole run
        }
        // A receive on a socket that was shut down gives 0, a failed accept -1.
        EXPECT_LE(result.get(), 0);
        EXPECT_TRUE(socket.IsSocketValid());
        EXPECT_NE(fcntl(descriptor, F_GETFD), -1) << "closed under the blocked thread";
        EXPECT_LE(c.call(&socket), 0);  // later calls end at once
        EXPECT_EQ(socket.Close(), 0);
        EXPECT_FALSE(socket.IsSocketValid());
        // Close() set the descriptor to -1, so there is nothing to shut down.
        EXPECT_EQ(socket.CancelBlockingCall(), -1);
    }
}

TEST(SocketTest, TcpConnectionCarriesBytesBothWays) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    // Replaces port 0 in the address with the one the system chose; the client connects to it
    // below.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    CSocket server(listener);
    ASSERT_EQ(server.Listen(4), 0);

    CSocket connection;
    // Non-blocking for the next check only: a blocking accept with no client would hang the test.
    ASSERT_EQ(server.SetBlockingEnabled(0), 1);
    EXPECT_EQ(server.Accept(&connection, nullptr, nullptr), -1);  // nobody is waiting
    // A failed accept leaves the target object as it was.
    EXPECT_FALSE(connection.IsSocketValid());
    ASSERT_EQ(server.SetBlockingEnabled(1), 1);

    CSocket client;
    ASSERT_EQ(client.Create(eSOCK_TCP, 4096), 0);
    // The kernel completes the connection in the listen backlog before Accept is called, so one
    // thread can play both sides.
    ASSERT_EQ(client.Connect(reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(server.Accept(&connection, nullptr, nullptr), 0);
    EXPECT_EQ(client.SetSendNoDelay(), 0);

    // 16 bytes hold the longest dotted IPv4 text, 15 characters, and its terminator.
    char peer[16] = {};
    EXPECT_EQ(connection.GetPeerIPAddress(peer, sizeof(peer)), 0);
    EXPECT_STREQ(peer, "127.0.0.1");
    EXPECT_EQ(client.Send("hello", 5, 0), 5);
    // The zeroed bytes after the 5 received ones terminate the text for the comparison.
    char buffer[8] = {};
    EXPECT_EQ(connection.Receive(buffer, 5, 0), 5);
    EXPECT_STREQ(buffer, "hello");

    EXPECT_EQ(client.Close(), 0);
    EXPECT_EQ(connection.Receive(buffer, 5, 0), 0);  // end of the stream
    EXPECT_EQ(connection.Close(), 0);
    EXPECT_EQ(server.Close(), 0);
}
