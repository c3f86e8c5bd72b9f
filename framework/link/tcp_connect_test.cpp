/*
 * Exercises CTcpConnect over real loopback sockets. Where the bytes on the stream matter, a raw
 * socket plays the peer and records are built by hand; where the conversation matters, two
 * connectors talk to each other, one of them sometimes in a forked child. A server's first Connect
 * is expected to find nobody, yet it has to come before the client connects, because it puts up
 * the listener. After that the server is polled with Reconnect until it has taken the client, and
 * only then do frames flow.
 */
#include "link/tcp_connect.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <string>

#include "link/link_test_support.h"
#include "registry/object_for_name.h"

namespace {

// Binding to `fromIp` before connecting fixes the source address the server sees, which is what
// its check of the client goes by. Port 0 leaves the choice of the local port to the system. The
// socket is closed again on failure, so the caller owns a descriptor only when the result is not
// -1.
int ConnectRaw(const char* fromIp, int port) {
    const int s = BoundSocket(SOCK_STREAM, fromIp, 0);
    struct sockaddr_in to;
    memset(&to, 0, sizeof(to));
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (s < 0 || connect(s, reinterpret_cast<struct sockaddr*>(&to), sizeof(to)) != 0) {
        if (s >= 0)
            close(s);
        return -1;
    }
    return s;
}

// Builds the record independently of the connector, so that both directions are checked against
// the format itself. The length goes out lowest byte first: 1000 payload bytes (0x03E8) give AA 55
// E8 03 00 00.
Bytes Record(const Bytes& payload) {
    const uint32_t n = static_cast<uint32_t>(payload.size());
    Bytes record = {0xAA,
                    0x55,
                    static_cast<uint8_t>(n),
                    static_cast<uint8_t>(n >> 8),
                    static_cast<uint8_t>(n >> 16),
                    static_cast<uint8_t>(n >> 24)};
    record.insert(record.end(), payload.begin(), payload.end());
    return record;
}

// A time-out (-1) and a lost link (0) both come back as an empty frame. Tests that must tell them
// apart call Receive themselves.
Bytes ReceiveFrame(IConnect& link, int size = 100000, int timeout = 5000) {
    Bytes buffer(size);
    const int n = link.Receive(buffer.data(), size, timeout);
    buffer.resize(n > 0 ? n : 0);
    return buffer;
}

// Tries Reconnect until it succeeds, as the broker's worker does (at most ten seconds).
bool Reconnects(IConnect& link) {
    for (int i = 0; i < 1000; ++i) {
        if (link.Reconnect() == 0)
            return true;
        usleep(10000);
    }
    return false;
}

// Runs `body` in a child process; returns its pid. The child leaves with _exit.
template <typename Body>
pid_t Spawn(Body body) {
    const pid_t pid = fork();
    // _exit skips the exit handlers and stream buffers copied from the parent, so the child cannot
    // run the test program's clean-up or print its pending output a second time.
    if (pid == 0)
        _exit(body());
    return pid;
}

// -1000 lies outside the 0 to 255 of a real exit status, so a child ended by a signal cannot be
// mistaken for one that returned a code.
int ExitCode(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1000;
    return WEXITSTATUS(status);
}

// A client connector that echoes `count` frames and leaves.
int EchoClient(const std::string& address, int count) {
    CTcpConnect client;
    client.Open(address.c_str());
    bool bConnected = client.Connect() == 0;
    // The server may not be ready when the child starts, so the connection is tried up to 500
    // times, 10 ms apart, about five seconds in all. Exit code 1 means no connection, 2 a failed
    // echo.
    for (int i = 0; i < 500 && !bConnected; ++i) {
        usleep(10000);
        bConnected = client.Reconnect() == 0;
    }
    if (!bConnected)
        return 1;
    Bytes buffer(100000);
    for (int i = 0; i < count; ++i) {
        const int n = client.Receive(buffer.data(), 100000, 10000);
        if (n <= 0 || client.Send(buffer.data(), n, -1) != n)
            return 2;
    }
    client.Close();
    return 0;
}

}  // namespace

TEST(TcpConnect, FrameIsOneRecordOnTheStream) {
    const int listener = BoundSocket(SOCK_STREAM, "127.0.0.1", 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(0, listen(listener, 1));
    CTcpConnect link;
    const std::string address = LoopbackAddress("client", nullptr, LocalPort(listener));
    link.Open(address.c_str());
    EXPECT_STREQ(address.c_str(), link.GetName());
    // The system completes the connection from the listen queue, so a blocking Connect returns
    // before accept is called and one thread can play both sides.
    ASSERT_EQ(0, link.Connect());
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    const Bytes payload = Pattern(300);
    EXPECT_EQ(300, link.Send(payload.data(), 300, -1));
    // 300 is 0x012C, hence 2C 01 00 00 after the preamble. With the six header bytes the stream
    // must hold 306 bytes.
    Bytes expected = {0xAA, 0x55, 0x2C, 0x01, 0x00, 0x00};
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(expected, ReadStream(peer, 306));

    ASSERT_TRUE(WriteAll(peer, Record(BytesOf("hello"))));
    EXPECT_EQ(BytesOf("hello"), ReceiveFrame(link));
    link.Close();
    close(peer);
    close(listener);
}

TEST(TcpConnect, RecordsAreFoundWhatEverSurroundsThem) {
    const int listener = BoundSocket(SOCK_STREAM, "127.0.0.1", 0);
    ASSERT_EQ(0, listen(listener, 1));
    CTcpConnect link;
    link.Open(LoopbackAddress("client", nullptr, LocalPort(listener)).c_str());
    ASSERT_EQ(0, link.Connect());
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    struct Case {
        const char* pcWhat;
        Bytes before;
    };
    // A record too large for the buffer whose payload holds a record: skipped whole, so the
    // record inside is not taken for one.
    Bytes inside = Record(BytesOf("fake"));
    // The inner record takes 10 bytes and is padded to 300, more than the 256-byte buffer below. A
    // receiver that searched on inside the skipped payload would deliver "fake" instead of "good".
    inside.resize(300, 0x11);
    const Bytes tooLarge = Record(inside);
    // The stray bytes hold a lone 0x55 and a 0xAA with a wrong successor. The repeated preamble
    // puts AA AA AA 55 on the stream, so a further 0xAA has to count as a possible start. The
    // empty record must not surface as 0, which means a lost link.
    const Case cases[] = {
        {"stray bytes", {0x00, 0x55, 0xAA, 0x00, 0x12}},
        {"preamble repeated", {0xAA, 0xAA}},
        {"empty record", Record({})},
        {"record larger than the buffer", tooLarge},
    };
    // The cases share one connection, so each also depends on the one before having left the
    // record search at a clean start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcWhat);
        Bytes stream = c.before;
        const Bytes good = Record(BytesOf("good"));
        stream.insert(stream.end(), good.begin(), good.end());
        ASSERT_TRUE(WriteAll(peer, stream));
        Bytes buffer(256);
        int n = link.Receive(buffer.data(), 256, 5000);
        // The oversized record is reported once with -1 and then skipped.
        if (n == -1)
            n = link.Receive(buffer.data(), 256, 5000);
        ASSERT_EQ(4, n);
        EXPECT_EQ(BytesOf("good"), Bytes(buffer.begin(), buffer.begin() + 4));
    }
    link.Close();
    close(peer);
    close(listener);
}

TEST(TcpConnect, RecordCutByTheTimeOutIsFinishedByTheNextReceive) {
    const int listener = BoundSocket(SOCK_STREAM, "127.0.0.1", 0);
    ASSERT_EQ(0, listen(listener, 1));
    CTcpConnect link;
    link.Open(LoopbackAddress("client", nullptr, LocalPort(listener)).c_str());
    ASSERT_EQ(0, link.Connect());
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    const Bytes record = Record(Pattern(1000));
    // The record is 1006 bytes long. The cuts fall after the first preamble byte, after the first
    // length byte, between header and payload, and 494 bytes into the payload.
    for (size_t cut : {1, 3, 6, 500}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(WriteAll(peer, Bytes(record.begin(), record.begin() + cut)));
        Bytes buffer(2000);
        EXPECT_EQ(-1, link.Receive(buffer.data(), 2000, 20));
        ASSERT_TRUE(WriteAll(peer, Bytes(record.begin() + cut, record.end())));
        // This call brings a different buffer from the one that timed out, so the link itself has
        // to keep the part already received.
        EXPECT_EQ(Pattern(1000), ReceiveFrame(link, 2000));
    }
    link.Close();
    close(peer);
    close(listener);
}

TEST(TcpConnect, ConnectorsExchangeFramesBothWays) {
    const int port = FreeLoopbackPort(SOCK_STREAM);
    CTcpConnect server;
    server.Open(LoopbackAddress("server", "127.0.0.1", port).c_str());
    EXPECT_EQ(-1, server.Connect());  // nobody there yet
    CTcpConnect client;
    client.Open(LoopbackAddress("client", nullptr, port).c_str());
    ASSERT_EQ(0, client.Connect());
    ASSERT_TRUE(Reconnects(server));
    // 70000 is 0x11170, sent as 70 11 01 00, so the third length byte is in use as well.
    for (int length : {1, 300, 4096, 70000}) {
        SCOPED_TRACE(length);
        // Sends block until the stream has taken the record, so the other side reads meanwhile.
        const Bytes out = Pattern(length, 3);
        std::future<int> sent =
            std::async(std::launch::async, [&] { return client.Send(out.data(), length, -1); });
        EXPECT_EQ(out, ReceiveFrame(server));
        EXPECT_EQ(length, sent.get());
        const Bytes back = Pattern(length, 4);
        sent = std::async(std::launch::async, [&] { return server.Send(back.data(), length, -1); });
        EXPECT_EQ(back, ReceiveFrame(client));
        EXPECT_EQ(length, sent.get());
    }
    client.Close();
    EXPECT_EQ(0, server.Receive(Bytes(16).data(), 16, 5000));  // the client has gone
    EXPECT_EQ(0, server.Send("x", 1, -1));                     // not connected: nothing sent
    server.Close();
}

TEST(TcpConnect, ServerRefusesConnectionsOfOtherHosts) {
    const int port = FreeLoopbackPort(SOCK_STREAM);
    CTcpConnect server;
    server.Open(LoopbackAddress("server", "127.0.0.2", port).c_str());
    EXPECT_EQ(-1, server.Connect());
    // A stranger from 127.0.0.1 is turned away; the connection ends for it.
    const int stranger = ConnectRaw("127.0.0.1", port);
    ASSERT_GE(stranger, 0);
    ASSERT_TRUE(WriteAll(stranger, Record(BytesOf("intruder"))));
    // The stranger waits in the listen queue until a poll takes it. Whichever poll that is, it
    // must drop the connection and still report -1.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(-1, server.Reconnect());
    char byte;
    // Were the stranger still connected, this read would block. Its record was never read by the
    // server, which can turn the close into a reset, so 0 and -1 both pass.
    EXPECT_GE(0, read(stranger, &byte, 1));  // the end of the stream, or a reset
    close(stranger);
    // The configured client comes from 127.0.0.2.
    CTcpConnect client;
    client.Open(LoopbackAddress("client", "127.0.0.2", port).c_str());
    ASSERT_EQ(0, client.Connect());
    ASSERT_TRUE(Reconnects(server));
    ASSERT_EQ(3, client.Send("own", 3, -1));
    EXPECT_EQ(BytesOf("own"), ReceiveFrame(server));
    client.Close();
    server.Close();
}

TEST(TcpConnect, ServerWithoutItsClientsAddressDoesNotStart) {
    CTcpConnect server;
    // The address names only the listening side and no client, so there is nobody the server could
    // accept.
    server.Open(("server/127.0.0.1:" + std::to_string(FreeLoopbackPort(SOCK_STREAM))).c_str());
    EXPECT_EQ(-1, server.Connect());
    EXPECT_EQ(-1, server.Reconnect());
    EXPECT_EQ(0, server.Receive(Bytes(16).data(), 16, 10));
    server.Close();
}

TEST(TcpConnect, ServerTakesTheClientBackAfterItRestarts) {
    const int port = FreeLoopbackPort(SOCK_STREAM);
    const std::string clientAddress = LoopbackAddress("client", nullptr, port);
    CTcpConnect server;
    server.Open(LoopbackAddress("server", "127.0.0.1", port).c_str());
    server.Connect();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const pid_t child = Spawn([&] { return EchoClient(clientAddress, 1); });
        ASSERT_TRUE(Reconnects(server));
        // The run number varies the pattern, so bytes left over from the first client could not
        // pass for the second one's echo.
        const Bytes out = Pattern(2000, run);
        ASSERT_EQ(2000, server.Send(out.data(), 2000, -1));
        EXPECT_EQ(out, ReceiveFrame(server));
        // Waiting for the child first makes sure that its end of the stream is closed before the
        // loss is checked.
        EXPECT_EQ(0, ExitCode(child));
        // The client's end closes the stream.
        EXPECT_EQ(0, server.Receive(Bytes(16).data(), 16, 5000));
    }
    server.Close();
}

TEST(TcpConnect, ClientReconnectsAfterTheServerRestarts) {
    const int port = FreeLoopbackPort(SOCK_STREAM);
    const std::string serverAddress = LoopbackAddress("server", "127.0.0.1", port);
    // A server connector in a child: takes the client, echoes one frame and leaves, closing
    // first (its port then lingers, which the restarted server must get past).
    const auto serve = [&] {
        CTcpConnect server;
        server.Open(serverAddress.c_str());
        if (server.Connect() != 0 && !Reconnects(server))
            return 1;
        Bytes buffer(4096);
        const int n = server.Receive(buffer.data(), 4096, 10000);
        const int result = n > 0 && server.Send(buffer.data(), n, -1) == n ? 0 : 2;
        server.Close();
        return result;
    };
    CTcpConnect client;
    client.Open(LoopbackAddress("client", nullptr, port).c_str());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const pid_t child = Spawn(serve);
        // The client never calls Connect here: Reconnect alone has to make the first connection as
        // well as the later one.
        ASSERT_TRUE(Reconnects(client));
        const Bytes out = Pattern(500, run);
        ASSERT_EQ(500, client.Send(out.data(), 500, -1));
        EXPECT_EQ(out, ReceiveFrame(client));
        EXPECT_EQ(0, ExitCode(child));
        // The server has gone: the link reads as lost until the server is back.
        EXPECT_EQ(0, client.Receive(Bytes(16).data(), 16, 5000));
        // The child has been reaped, so nobody listens on the port and the attempt must fail
        // rather than hang.
        EXPECT_EQ(-1, client.Reconnect());
    }
    client.Close();
}

TEST(TcpConnect, IdleReceiveComesBackSoAStopIsNoticed) {
    const int port = FreeLoopbackPort(SOCK_STREAM);
    CTcpConnect server;
    server.Open(LoopbackAddress("server", "127.0.0.1", port).c_str());
    server.Connect();
    CTcpConnect client;
    client.Open(LoopbackAddress("client", nullptr, port).c_str());
    ASSERT_EQ(0, client.Connect());
    ASSERT_TRUE(Reconnects(server));
    // No frame is sent on this connection, so both links stay idle throughout the checks.
    EXPECT_TRUE(IdleLoopStops(&server, 10));
    EXPECT_TRUE(IdleLoopStops(&client, 10));
    EXPECT_TRUE(IdleLoopStops(&client, 0));
    client.Close();
    server.Close();
}

TEST(TcpConnect, IsRegisteredUnderItsClassName) {
    std::unique_ptr<IConnect> link(ConnectForName("CTcpConnect"));
    ASSERT_NE(nullptr, link);
    // The cast proves that the registry made this very class and not merely some IConnect.
    EXPECT_NE(nullptr, dynamic_cast<CTcpConnect*>(link.get()));
}
