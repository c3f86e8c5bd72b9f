/*
 * Runs the SOCK_ calls on real sockets over the loopback address, so no outside peer is needed.
 * TcpPair builds a listener, a client and the accepted end before each of its tests and closes
 * them afterwards; the plain tests open and close their own sockets. Ports are chosen by the
 * system and read back with PortOf, which keeps parallel runs from colliding. Socket options and
 * flags are checked with getsockopt and fcntl directly, so that the layer is not used to confirm
 * itself.
 */
#include "osal/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Port 0 asks bind to choose a free port.
struct sockaddr_in Loopback(int port) {
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

const struct sockaddr* Generic(const struct sockaddr_in& address) {
    return reinterpret_cast<const struct sockaddr*>(&address);
}

// Gives a usable number only once the socket has a port, after a bind or, for an unbound UDP
// socket, after its first send.
int PortOf(int s) {
    struct sockaddr_in address = {};
    socklen_t length = sizeof(address);
    getsockname(s, reinterpret_cast<struct sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A connected pair over loopback TCP: m_nClient and m_nServer.
class TcpPair : public ::testing::Test {
protected:
    // One thread can play both sides because the system completes the connection into the
    // listener's backlog, so connect returns before accept is called. Listening must therefore
    // come before the connect.
    void SetUp() override {
        m_nListener = SOCK_Create(eSOCK_TCP);
        ASSERT_GE(m_nListener, 0);
        const struct sockaddr_in any = Loopback(0);
        ASSERT_EQ(0, SOCK_Bind(m_nListener, Generic(any), sizeof(any)));
        ASSERT_EQ(0, SOCK_Listen(m_nListener, 4));
        m_nClient = SOCK_Create(eSOCK_TCP);
        const struct sockaddr_in server = Loopback(PortOf(m_nListener));
        ASSERT_EQ(0, SOCK_Connect(m_nClient, Generic(server), sizeof(server)));
        struct sockaddr_in peer = {};
        int length = sizeof(peer);
        m_nServer = SOCK_Accept(m_nListener, reinterpret_cast<struct sockaddr*>(&peer), &length);
        ASSERT_GE(m_nServer, 0);
        EXPECT_EQ(static_cast<int>(sizeof(peer)), length);
        EXPECT_EQ(htonl(INADDR_LOOPBACK), peer.sin_addr.s_addr);
    }
    // Runs even when SetUp stopped at a failed assertion, so -1 marks the sockets that were never
    // opened or are already closed.
    void TearDown() override {
        for (int s : {m_nClient, m_nServer, m_nListener}) {
            if (s >= 0)
                SOCK_Close(s);
        }
    }
    int m_nListener = -1, m_nClient = -1, m_nServer = -1;
};

TEST_F(TcpPair, CarriesBytesAndTellsAddresses) {
    EXPECT_EQ(5, SOCK_Send(m_nClient, "hello", 5));
    char ac[8] = {};
    EXPECT_EQ(5, SOCK_Receive(m_nServer, ac, sizeof(ac)));
    // The array starts zeroed and only 5 of its 8 bytes are filled, which is what terminates the
    // string.
    EXPECT_STREQ("hello", ac);

    char acText[16];
    EXPECT_EQ(0, SOCK_GetLocalIPAddress(m_nServer, acText, sizeof(acText)));
    EXPECT_STREQ("127.0.0.1", acText);
    EXPECT_EQ(0, SOCK_GetPeerIPAddress(m_nClient, acText, sizeof(acText)));
    EXPECT_STREQ("127.0.0.1", acText);
    EXPECT_EQ(-2, SOCK_GetPeerIPAddress(m_nClient, acText, 9));
    // A listening socket has no peer, so getpeername fails.
    EXPECT_EQ(-1, SOCK_GetPeerIPAddress(m_nListener, acText, sizeof(acText)));
    EXPECT_EQ(-1, SOCK_GetLocalIPAddress(m_nClient, nullptr, sizeof(acText)));
}

TEST_F(TcpPair, NonBlockingReceiveReportsWouldBlock) {
    ASSERT_EQ(0, SOCK_SetBlockingEnable(m_nServer, 0));
    EXPECT_NE(0, fcntl(m_nServer, F_GETFL) & O_NONBLOCK);
    char c;
    // Nothing has been sent, so a blocking socket would wait here forever.
    EXPECT_EQ(-1, SOCK_Receive(m_nServer, &c, 1));
    EXPECT_EQ(EAGAIN, SOCK_GetError());
    ASSERT_EQ(0, SOCK_SetBlockingEnable(m_nServer, 1));
    EXPECT_EQ(0, fcntl(m_nServer, F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(-1, SOCK_SetBlockingEnable(-1, 1));
}

// A lost peer shows as a failed send; the process lives on to reconnect.
TEST_F(TcpPair, SendToALostPeerFailsWithoutSignal) {
    SOCK_Close(m_nServer);
    // Keeps TearDown from closing the same number twice, when it might already belong to another
    // descriptor.
    m_nServer = -1;
    int result = 0;
    // The first send can still succeed, because the system accepts the byte before it learns that
    // the peer is gone. Repeating it up to 50 times lets the loss show.
    for (int i = 0; i < 50 && result >= 0; ++i)
        result = SOCK_Send(m_nClient, "x", 1);
    EXPECT_EQ(-1, result);
    EXPECT_EQ(EPIPE, SOCK_GetError());
}

TEST(Socket, TimeoutsBelowOneSecondChangeNothing) {
    const int s = SOCK_Create(eSOCK_UDP);
    ASSERT_GE(s, 0);
    struct Case {
        int nMs;
        long nSeconds, nMicros;
    };
    // All cases use one socket, so their order matters: 999 meets the untouched default of zero,
    // and 100 must leave the 1.5 s set by 1500 in place.
    const Case cases[] = {{999, 0, 0}, {1500, 1, 500000}, {100, 1, 500000}, {2000, 2, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, SOCK_SetReceiveTimeout(s, c.nMs));
        EXPECT_EQ(0, SOCK_SetSendTimeout(s, c.nMs));
        for (int option : {SO_RCVTIMEO, SO_SNDTIMEO}) {
            struct timeval timeout = {};
            socklen_t length = sizeof(timeout);
            getsockopt(s, SOL_SOCKET, option, &timeout, &length);
            EXPECT_EQ(c.nSeconds, timeout.tv_sec) << c.nMs;
            EXPECT_EQ(c.nMicros, timeout.tv_usec) << c.nMs;
        }
    }
    EXPECT_EQ(0, SOCK_Close(s));
}

TEST(Socket, KindsAndBuffers) {
    EXPECT_EQ(-1, SOCK_Create(3));
    EXPECT_EQ(0, SOCK_StartUp());
    EXPECT_EQ(0, SOCK_CleanUp());
    const int s = SOCK_Create(eSOCK_TCP);
    ASSERT_GE(s, 0);
    int type = 0;
    socklen_t length = sizeof(type);
    getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &length);
    EXPECT_EQ(SOCK_STREAM, type);
    EXPECT_EQ(0, SOCK_SetSendBufferSize(s, 65536));
    EXPECT_EQ(0, SOCK_SetReceiveBufferSize(s, 65536));
    int size = 0;
    length = sizeof(size);
    getsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, &length);
    // The kernel may grant more than was asked, as Linux does by doubling the value, so only a
    // lower bound is checked.
    EXPECT_GE(size, 65536);
    SOCK_Close(s);
}

TEST(Socket, DatagramsWithAddresses) {
    const int receiver = SOCK_Create(eSOCK_UDP);
    const int sender = SOCK_Create(eSOCK_UDP);
    ASSERT_GE(receiver, 0);
    ASSERT_GE(sender, 0);
    const struct sockaddr_in any = Loopback(0);
    ASSERT_EQ(0, SOCK_Bind(receiver, Generic(any), sizeof(any)));
    const struct sockaddr_in target = Loopback(PortOf(receiver));
    // The sender was never bound; the system gives it a port with this first send, and the
    // receiver must see that same port as the origin.
    EXPECT_EQ(2, SOCK_Sendto(sender, "\xAA\x55", 2, 0, Generic(target), sizeof(target)));

    char ac[4] = {};
    struct sockaddr_in from = {};
    int length = sizeof(from);
    EXPECT_EQ(
        2, SOCK_ReceiveFrom(receiver, ac, sizeof(ac), 0, reinterpret_cast<struct sockaddr*>(&from), &length));
    EXPECT_EQ(0, memcmp(ac, "\xAA\x55", 2));
    EXPECT_EQ(PortOf(sender), ntohs(from.sin_port));
    SOCK_Close(receiver);
    SOCK_Close(sender);
}

TEST(Socket, CurrentAddressNeedsRoomForAnyAddress) {
    char acText[16];
    EXPECT_EQ(-1, SOCK_GetCurrentIPAddress(nullptr, sizeof(acText)));
    EXPECT_EQ(-1, SOCK_GetCurrentIPAddress(acText, 15));
    strcpy(acText, "unchanged");
    EXPECT_EQ(0, SOCK_GetCurrentIPAddress(acText, sizeof(acText)));
    struct in_addr address;
    // A machine with no IPv4 interface up leaves the buffer alone, so either outcome is accepted.
    EXPECT_TRUE(std::string(acText) == "unchanged" || inet_pton(AF_INET, acText, &address) == 1) << acText;
}

}  // namespace
