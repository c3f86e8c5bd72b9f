/*
 * Runs CUdpConnect over real loopback sockets. The UdpPair fixture joins a server and a client
 * whose greeting has already been consumed, so its tests begin with both ends knowing each other.
 * The other tests put a plain UDP socket in place of the peer, either to read the exact datagrams
 * or to send hand-made ones. Helpers build and read whole frames; a failed receive shows up as an
 * empty buffer, which then differs from the expected bytes.
 */
#include "link/udp_connect.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "link/link_test_support.h"
#include "osac/test_child.h"
#include "registry/object_for_name.h"

namespace {

// The assertion ends only this helper: after a failed send the calling test is marked as failed
// but goes on. An empty datagram is valid in UDP and makes sendto return 0, which equals its size.
void SendTo(int s, int port, const Bytes& datagram) {
    struct sockaddr_in to;
    memset(&to, 0, sizeof(to));
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(
        static_cast<ssize_t>(datagram.size()),
        sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<struct sockaddr*>(&to), sizeof(to)));
}

// The length goes out low byte first, so 300 (0x012C) becomes 0x2C, 0x01. Only 16 bits are sent,
// so a payload has to stay below 65536 bytes.
void SendFrameTo(int s, int port, const Bytes& payload) {
    SendTo(s, port, {0xAA});
    SendTo(s, port, {0x55});
    SendTo(s, port, {static_cast<uint8_t>(payload.size()), static_cast<uint8_t>(payload.size() >> 8)});
    SendTo(s, port, payload);
}

// Turns both 0 (no socket) and -1 (time-out) into an empty buffer; a test that has to tell them
// apart calls Receive itself.
Bytes ReceiveFrame(IConnect& link, int size = 65536, int timeout = 5000) {
    Bytes buffer(size);
    const int n = link.Receive(buffer.data(), size, timeout);
    buffer.resize(n > 0 ? n : 0);
    return buffer;
}

// A server on 127.0.0.1 that accepts the client host 127.0.0.1, and its client.
class UdpPair : public ::testing::Test {
protected:
    // The server is bound before the client connects, because a greeting sent to a port without a
    // socket is lost. Reading it here also takes it out of the queue, so that the first frame a
    // test receives is its own.
    void SetUp() override {
        m_nPort = FreeLoopbackPort(SOCK_DGRAM);
        m_oServer.Open(LoopbackAddress("server", "127.0.0.1", m_nPort).c_str());
        ASSERT_EQ(0, m_oServer.Connect());
        m_oClient.Open(LoopbackAddress("client", nullptr, m_nPort).c_str());
        ASSERT_EQ(0, m_oClient.Connect());
        // The server learns its client from the greeting, a frame of four zero bytes.
        EXPECT_EQ(Bytes(4, 0), ReceiveFrame(m_oServer));
    }
    void TearDown() override {
        m_oClient.Close();
        m_oServer.Close();
    }

    int m_nPort = 0;
    CUdpConnect m_oServer;
    CUdpConnect m_oClient;
};

}  // namespace

TEST(UdpConnect, FrameIsFourDatagramsOnTheWire) {
    // Port 0 lets the system pick a free port; LocalPort then gives the number that goes into the
    // client's address.
    const int raw = BoundSocket(SOCK_DGRAM, "127.0.0.1", 0);
    ASSERT_GE(raw, 0);
    CUdpConnect link;
    const std::string address = LoopbackAddress("client", nullptr, LocalPort(raw));
    ASSERT_EQ(0, link.Open(address.c_str()));
    EXPECT_STREQ(address.c_str(), link.GetName());
    ASSERT_EQ(0, link.Connect());
    const Bytes greeting[] = {{0xAA}, {0x55}, {0x04, 0x00}, {0, 0, 0, 0}};
    for (const Bytes& expected : greeting)
        EXPECT_EQ(expected, ReadDatagram(raw));

    // The result counts the payload alone: 3, although the four datagrams carry 1 + 1 + 2 + 3 = 7
    // bytes.
    EXPECT_EQ(3, link.Send("abc", 3, -1));
    const Bytes frame[] = {{0xAA}, {0x55}, {0x03, 0x00}, BytesOf("abc")};
    for (const Bytes& expected : frame)
        EXPECT_EQ(expected, ReadDatagram(raw));

    // 300 does not fit one byte, so this frame shows that the high byte of the length is sent too.
    const Bytes large = Pattern(300);
    EXPECT_EQ(300, link.Send(large.data(), 300, 0));
    // The two preamble datagrams were checked above and are read here only to reach the length.
    ReadDatagram(raw);
    ReadDatagram(raw);
    EXPECT_EQ((Bytes{0x2C, 0x01}), ReadDatagram(raw));
    EXPECT_EQ(large, ReadDatagram(raw));
    link.Close();
    close(raw);
}

// Each frame is received before the next one is sent, so no more than one at a time needs room in
// a socket buffer. The largest, 60000 bytes, still fits one IPv4 datagram, whose payload ends at
// 65507.
TEST_F(UdpPair, FramesCrossBothWays) {
    for (int length : {1, 3, 255, 2000, 4000, 6000, 8000, 12000, 16000, 30000, 60000}) {
        SCOPED_TRACE(length);
        const Bytes out = Pattern(length, 1);
        ASSERT_EQ(length, m_oClient.Send(out.data(), length, -1));
        EXPECT_EQ(out, ReceiveFrame(m_oServer));
        const Bytes back = Pattern(length, 2);
        ASSERT_EQ(length, m_oServer.Send(back.data(), length, -1));
        EXPECT_EQ(back, ReceiveFrame(m_oClient));
    }
}

// The broker sends while the link worker sets the socket up again: every send goes out whole on
// the old socket or the new one (never on a closed or reused descriptor), and the link works after.
TEST_F(UdpPair, SendsDuringReconnectsGoOutWholeOrNotAtAll) {
    const Bytes out = Pattern(300, 3);
    std::atomic<bool> bStop{false};
    // Counts only the sends that succeeded. The reconnect loop runs at least 50 times and goes on
    // until this reaches 200.
    std::atomic<int> nSent{0};
    std::thread sender([&] {
        while (!bStop) {
            const int n = m_oClient.Send(out.data(), static_cast<int>(out.size()), -1);
            EXPECT_TRUE(n == static_cast<int>(out.size()) || n == -1) << n;
            if (n > 0)
                ++nSent;
        }
    });
    CReceiver receiver(&m_oServer, 4096);
    // Reconnects go on until many sends met them.
    for (int i = 0; i < 50 || nSent < 200; ++i) {
        ASSERT_EQ(0, m_oClient.Connect());
        std::this_thread::yield();
    }
    bStop = true;
    sender.join();
    EXPECT_GT(nSent.load(), 0);
    receiver.Stop();
    const Bytes greeting(4, 0);
    // The number of frames is not checked, since UDP may drop datagrams when the receive buffer is
    // full.
    for (const Bytes& frame : receiver.WaitFrames(0, 0)) {
        // Every Connect greets again, so frames of four zero bytes stand between the 300-byte
        // ones. Anything else must match byte for byte, which a frame pieced together from two
        // sends would not.
        if (frame != greeting) {
            ASSERT_EQ(out, frame);
        }
    }

    // What the burst left in the server's buffer goes first, so that the last frame finds room.
    while (!ReceiveFrame(m_oServer, 4096, 100).empty()) {
    }
    // 50 bytes, a length that neither the greeting nor the burst used, so a leftover frame cannot
    // pass for this one.
    const Bytes last = Pattern(50, 4);
    ASSERT_EQ(50, m_oClient.Send(last.data(), 50, -1));
    EXPECT_EQ(last, ReceiveFrame(m_oServer));
}

TEST_F(UdpPair, BrokenFramesAreSkippedAndTheNextOneArrives) {
    struct Case {
        const char* pcWhat;
        std::vector<Bytes> datagrams;
    };
    // In the case of the larger frame the bytes 0x00, 0x02 announce 0x0200 = 512 bytes: the frame
    // is well formed, but the receive below offers only 256.
    const Case cases[] = {
        {"preamble repeated", {{0xAA}, {0xAA}}},
        {"second byte wrong", {{0xAA}, {0x56}}},
        {"length of three bytes", {{0xAA}, {0x55}, {0x01, 0x00, 0x00}}},
        {"payload shorter than announced", {{0xAA}, {0x55}, {0x05, 0x00}, BytesOf("abc")}},
        {"payload longer than announced", {{0xAA}, {0x55}, {0x01, 0x00}, BytesOf("abc")}},
        {"empty frame", {{0xAA}, {0x55}, {0x00, 0x00}, {}}},
        {"frame larger than the buffer", {{0xAA}, {0x55}, {0x00, 0x02}, Pattern(512)}},
        {"stray bytes", {BytesOf("\x55\x55"), {0x55}, {0x00, 0x00}}},
    };
    // The server knows its client by host and not by port, so datagrams from this second socket
    // count as the client's.
    const int raw = BoundSocket(SOCK_DGRAM, "127.0.0.1", 0);
    ASSERT_GE(raw, 0);
    // All cases run against the same server, so assembly state left behind by one would also spoil
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcWhat);
        for (const Bytes& datagram : c.datagrams)
            SendTo(raw, m_nPort, datagram);
        // This must be the first frame that the receive returns; a broken one handed out, or an
        // assembly left out of step, fails the comparison.
        SendFrameTo(raw, m_nPort, BytesOf("good"));
        EXPECT_EQ(BytesOf("good"), ReceiveFrame(m_oServer, 256));
    }
    close(raw);
}

TEST_F(UdpPair, ServerIgnoresOtherHostsAndAnswersOnlyItsClient) {
    // A stranger on another loopback address sends a whole frame first.
    const int stranger = BoundSocket(SOCK_DGRAM, "127.0.0.2", 0);
    ASSERT_GE(stranger, 0);
    SendFrameTo(stranger, m_nPort, BytesOf("intruder"));
    ASSERT_EQ(3, m_oClient.Send("own", 3, -1));
    EXPECT_EQ(BytesOf("own"), ReceiveFrame(m_oServer));
    // The server's answer goes to its client, not to the stranger.
    ASSERT_EQ(5, m_oServer.Send("reply", 5, -1));
    EXPECT_EQ(BytesOf("reply"), ReceiveFrame(m_oClient));
    // Silence can only be shown by waiting: 100 ms without a datagram counts as nothing sent.
    EXPECT_TRUE(ReadDatagram(stranger, 100).empty());
    close(stranger);
}

TEST_F(UdpPair, IdleReceiveComesBackSoAStopIsNoticed) {
    EXPECT_TRUE(IdleLoopStops(&m_oServer, 10));
    EXPECT_TRUE(IdleLoopStops(&m_oClient, 10));
    EXPECT_TRUE(IdleLoopStops(&m_oClient, 0));
}

TEST(UdpConnect, ClientIgnoresDatagramsNotFromItsServer) {
    const int raw = BoundSocket(SOCK_DGRAM, "127.0.0.1", 0);
    ASSERT_GE(raw, 0);
    CUdpConnect client;
    client.Open(LoopbackAddress("client", nullptr, LocalPort(raw)).c_str());
    ASSERT_EQ(0, client.Connect());
    // The greeting tells the raw server where the client is.
    struct sockaddr_in from;
    socklen_t length = sizeof(from);
    uint8_t byte = 0;
    // Takes only the first preamble byte, which is enough to learn the source address. The rest of
    // the greeting stays unread, as this socket only sends from here on.
    ASSERT_EQ(1, recvfrom(raw, &byte, 1, 0, reinterpret_cast<struct sockaddr*>(&from), &length));
    const int clientPort = ntohs(from.sin_port);

    // Same host as the server, another port.
    const int stranger = BoundSocket(SOCK_DGRAM, "127.0.0.1", 0);
    ASSERT_GE(stranger, 0);
    // A client compares the port as well as the host, unlike the server, which accepts any port of
    // its client's host.
    SendFrameTo(stranger, clientPort, BytesOf("intruder"));
    SendFrameTo(raw, clientPort, BytesOf("server"));
    EXPECT_EQ(BytesOf("server"), ReceiveFrame(client));
    client.Close();
    close(stranger);
    close(raw);
}

TEST(UdpConnect, ServerWithoutItsClientsAddressDoesNotStart) {
    CUdpConnect link;
    link.Open(("server/127.0.0.1:" + std::to_string(FreeLoopbackPort(SOCK_DGRAM))).c_str());
    EXPECT_EQ(-1, link.Connect());
    Bytes buffer(16);
    // No socket: reported as a lost link, so that the worker reconnects instead of spinning.
    EXPECT_EQ(0, link.Receive(buffer.data(), 16, 10));
    // Without a socket Reconnect tries Connect again, and the address still names no client, so it
    // fails the same way.
    EXPECT_EQ(-1, link.Reconnect());
    link.Close();
}

TEST(UdpConnect, ServerSendsNothingBeforeItHearsItsClient) {
    CUdpConnect link;
    link.Open(LoopbackAddress("server", "127.0.0.1", FreeLoopbackPort(SOCK_DGRAM)).c_str());
    ASSERT_EQ(0, link.Connect());
    // The result is 0 and not -1: the socket is fine, but there is no peer to send to yet.
    EXPECT_EQ(0, link.Send("abc", 3, -1));
    link.Close();
}

TEST(UdpConnect, ServerInAnotherProcessEchoesFrames) {
    const int port = FreeLoopbackPort(SOCK_DGRAM);
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    if (child == 0) {
        CUdpConnect server;
        server.Open(LoopbackAddress("server", "127.0.0.1", port).c_str());
        // The exit code tells the parent which step failed: 1 for Connect, 2 for a receive, 3 for
        // an echo.
        int result = server.Connect() == 0 ? 0 : 1;
        (void)!write(ready[1], "r", 1);
        Bytes buffer(4096);
        // The greeting, then three frames to echo.
        for (int i = 0; i < 4 && result == 0; ++i) {
            const int n = server.Receive(buffer.data(), 4096, 10000);
            if (n <= 0)
                result = 2;
            else if (i > 0 && server.Send(buffer.data(), n, -1) != n)
                result = 3;
        }
        server.Close();
        // _exit leaves without running the exit handlers and stream flushes that the child
        // inherited from the test program.
        _exit(result);
    }
    ASSERT_GT(child, 0);
    char c;
    // Waits until the child has bound its port. The child counts the greeting as its first frame,
    // so a client that connected too early would leave it one frame short.
    ASSERT_EQ(1, read(ready[0], &c, 1));
    CUdpConnect client;
    client.Open(LoopbackAddress("client", nullptr, port).c_str());
    ASSERT_EQ(0, client.Connect());
    for (int length : {10, 1000, 3000}) {
        const Bytes out = Pattern(length, length);
        ASSERT_EQ(length, client.Send(out.data(), length, -1));
        EXPECT_EQ(out, ReceiveFrame(client));
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    client.Close();
    close(ready[0]);
    close(ready[1]);
}

TEST(UdpConnect, IsRegisteredUnderItsClassName) {
    std::unique_ptr<IConnect> link(ConnectForName("CUdpConnect"));
    ASSERT_NE(nullptr, link);
    EXPECT_NE(nullptr, dynamic_cast<CUdpConnect*>(link.get()));
}
