// What keeps the server to the owner's own pages and within its means: commands refused when
// another site's page sends them, the listener's address, upload-free keep-alive limits and more
// connections than the event loop can watch.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "web/webhostd_run.h"

namespace web_test {
namespace {

namespace fs = std::filesystem;

// True once the peer closed the socket (what it sent before is dropped).
bool PeerClosed(int socket) {
    // Never blocks, because poll gets a timeout of 0 and recv MSG_DONTWAIT, so it suits repeated
    // calls from PollFor. Using poll also keeps it valid for descriptor numbers beyond what select
    // can hold.
    char buffer[4096];
    struct pollfd p = {socket, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        const ssize_t got = recv(socket, buffer, sizeof(buffer), MSG_DONTWAIT);
        // 0 is an orderly close. An error such as a reset counts as closed too, but "no data right
        // now" does not.
        if (got <= 0)
            return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
    return false;
}

// One whole answer with a Content-Length, or what came before the socket closed.
std::string ReadAnswer(int socket, int waitMs = 5000) {
    std::string text;
    char buffer[4096];
    for (;;) {
        // The length is looked at only once the blank line is there, so its digits cannot be cut
        // off midway. 16 is the length of "Content-Length: " and 4 that of the blank line's bytes.
        // With the header's end at 100 and a body "file" of length 4, the answer is whole at 108
        // bytes.
        const size_t head = text.find("\r\n\r\n");
        const size_t length = text.find("Content-Length: ");
        if (head != std::string::npos && length != std::string::npos &&
            text.size() >= head + 4 + std::stoul(text.substr(length + 16)))
            return text;
        struct pollfd p = {socket, POLLIN, 0};
        // The wait applies to each read, not to the whole answer. A timeout returns the text
        // gathered so far, which may be empty.
        if (poll(&p, 1, waitMs) <= 0)
            return text;
        const ssize_t got = recv(socket, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

class WebGuard : public ::testing::Test {
protected:
    void StartServer(std::vector<std::string> arguments = {"-fg"}) {
        m_oRun.Start(arguments);
        ASSERT_TRUE(m_oRun.WaitServing());
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_oRun.Port()); }

    CWebhostdRun m_oRun;
};

// Each case asks the server to delete a file and then looks whether it is still there, so the
// refusal is judged by its effect as well as by the status line.
TEST_F(WebGuard, CommandsSentByAnotherSitesPageAreRefused) {
    StartServer();
    const std::string own = "http://" + Host();
    // Some cases aim at loose comparisons: the foreign referer carries the robot's own host in its
    // path, and one origin differs only in the port. The last sends the matching origin with
    // "same-site", so the fetch metadata must win over it.
    struct Case {
        const char* pcWhat;
        std::vector<std::string> headers;
        bool bRefused;
    } const kCases[] = {
        {"no browser headers", {}, false},
        {"the robot's own page", {"Origin: " + own, "Referer: " + own + "/sites/service.html"}, false},
        {"fetch metadata of the own page", {"Sec-Fetch-Site: same-origin"}, false},
        {"typed into the address bar", {"Sec-Fetch-Site: none"}, false},
        {"another site's origin", {"Origin: http://evil.example"}, true},
        {"an opaque origin", {"Origin: null"}, true},
        {"another port of this host", {"Origin: http://127.0.0.1:1"}, true},
        {"another site's page as referer", {"Referer: http://evil.example/" + Host()}, true},
        {"fetch metadata of another site", {"Sec-Fetch-Site: cross-site"}, true},
        {"fetch metadata of a sibling site", {"Sec-Fetch-Site: same-site", "Origin: " + own}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcWhat);
        // Written again for each case, because an accepted request removes it.
        m_oRun.WriteFile("/usr/tmp/victim.txt", "kept");
        std::vector<std::string> arguments = {"-i"};
        for (const std::string& header : c.headers) {
            arguments.push_back("-H");
            arguments.push_back(header);
        }
        arguments.push_back(m_oRun.Url("/remove?victim.txt"));
        const std::string answer = Curl(arguments);
        // Holds in both directions: a refused case must answer 403, and an accepted one must not.
        EXPECT_EQ(c.bRefused, answer.find("HTTP/1.1 403 Forbidden") == 0) << answer;
        EXPECT_EQ(c.bRefused, m_oRun.Exists("/usr/tmp/victim.txt")) << answer;
        // Applies to accepted commands too, so that no other site may read a command's answer.
        EXPECT_EQ(answer.find("Access-Control-Allow-Origin"), std::string::npos) << answer;
    }

    // Posted uploads and forms of another site store nothing.
    const std::string local = m_oRun.OnHost("/local.xml");
    m_oRun.WriteFile("/local.xml", "<QVRP/>");
    m_oRun.WriteFile("/usr/data/htdocs/mail.cfg", "RECEIVER=owner@home\r\n");
    // curl sends the local file under the name Motion.xml, which is the name that must not turn up
    // in the server's temporary folder.
    const std::string upload = Curl({"-i", "-H", "Origin: http://evil.example", "-F",
                                     "file=@" + local + ";filename=Motion.xml", m_oRun.Url("/upload.html")});
    EXPECT_EQ(upload.find("HTTP/1.1 403 Forbidden"), 0u) << upload;
    EXPECT_FALSE(m_oRun.Exists("/usr/tmp/Motion.xml"));
    // %40 is an encoded "@". The settings file must stay byte for byte as it was written above.
    const std::string form = Curl({"-i", "-H", "Sec-Fetch-Site: cross-site", "--data",
                                   "RECEIVER=thief%40evil", m_oRun.Url("/sites/mailcfg.html")});
    EXPECT_EQ(form.find("HTTP/1.1 403 Forbidden"), 0u) << form;
    EXPECT_EQ(m_oRun.ReadFile("/usr/data/htdocs/mail.cfg"), "RECEIVER=owner@home\r\n");
    fs::remove(local);
}

TEST_F(WebGuard, OnlyFileAnswersMayBeReadByOtherSites) {
    m_oRun.WriteFile("/usr/data/htdocs/x.txt", "file");
    StartServer();
    struct Case {
        const char* pcPath;
        bool bShared;
    } const kCases[] = {
        {"/x.txt", true},
        {"/json.cgi?{\"COMMAND\":\"HOME\"}", false},
        {"/restart?nothing", false},
        {"/remove?none", false},
        {"/activate?none", false},
        {"/sites/schedule.html?x", false},
    };
    for (const Case& c : kCases) {
        // -g stops curl from reading the braces of the JSON command as a pattern of several
        // addresses. Each path must answer 200, so the sharing header is the only thing that
        // differs.
        const std::string answer = Curl({"-i", "-g", m_oRun.Url(c.pcPath)});
        ASSERT_EQ(answer.find("HTTP/1.1 200 OK"), 0u) << c.pcPath;
        EXPECT_EQ(c.bShared, answer.find("Access-Control-Allow-Origin: *\r\n") != std::string::npos)
            << c.pcPath;
    }
}

TEST_F(WebGuard, TheListenerStaysOnTheLoopbackUnlessToldOtherwise) {
    StartServer();
    int s = ConnectTo("127.0.0.2", m_oRun.Port());
    EXPECT_LT(s, 0) << "reached on 127.0.0.2";
    if (s >= 0)
        close(s);
    m_oRun.Stop();

    m_oRun.Start({"-fg", "-bind", "127.0.0.2"});
    // Readiness is polled on the address the server was told to bind. Each successful probe is
    // closed at once, so no connection is left behind.
    ASSERT_TRUE(PollFor(
        [&] {
            const int c = ConnectTo("127.0.0.2", m_oRun.Port());
            if (c >= 0)
                close(c);
            return c >= 0;
        },
        10000));
    s = ConnectTo("127.0.0.1", m_oRun.Port());
    EXPECT_LT(s, 0) << "reached on 127.0.0.1";
    if (s >= 0)
        close(s);
    m_oRun.Stop();
    // A host name in place of a numeric address must end the program with exit code 1.
    EXPECT_EQ(1, m_oRun.WaitExit(m_oRun.Start({"-fg", "-bind", "robot.local"})));
}

TEST_F(WebGuard, ConnectionsCloseAfterTheAnswerWhenAskedAndWhenIdle) {
    m_oRun.WriteFile("/usr/data/htdocs/x.txt", "file");
    StartServer();
    struct Case {
        const char* pcWhat;
        std::string request;
        bool bClosed;
    } const kCases[] = {
        {"HTTP/1.0", "GET /x.txt HTTP/1.0\r\n\r\n", true},
        {"Connection: close", "GET /x.txt HTTP/1.1\r\nHost: robot\r\nConnection: close\r\n\r\n", true},
        {"HTTP/1.0 keep-alive", "GET /x.txt HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
        {"HTTP/1.1", "GET /x.txt HTTP/1.1\r\nHost: robot\r\n\r\n", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcWhat);
        const int s = ConnectTo("127.0.0.1", m_oRun.Port());
        ASSERT_GE(s, 0);
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE.
        // The second send needs it, since the server may have hung up by then.
        send(s, c.request.data(), c.request.size(), MSG_NOSIGNAL);
        EXPECT_NE(ReadAnswer(s).find("\r\n\r\nfile"), std::string::npos);
        // A kept connection answers the next request; a closed one gives nothing more.
        const std::string next = "GET /x.txt HTTP/1.1\r\nHost: robot\r\n\r\n";
        send(s, next.data(), next.size(), MSG_NOSIGNAL);
        // On a closed connection the read returns without a second body, which is the expected
        // result for the first two cases.
        EXPECT_EQ(c.bClosed, ReadAnswer(s).find("\r\n\r\nfile") == std::string::npos);
        // Either way the connection does not outlive its keep-alive time.
        EXPECT_TRUE(PollFor([&] { return PeerClosed(s); }, 15000));
        close(s);
    }
    // Also one that never says anything, or drips a header without end.
    const int silent = ConnectTo("127.0.0.1", m_oRun.Port());
    // No byte was sent here, so the idle limit has to run from the moment of connecting and not
    // from a first request.
    EXPECT_TRUE(PollFor([&] { return PeerClosed(silent); }, 15000));
    close(silent);
}

// More connections than select() can watch: the ones beyond are closed at once, the server goes
// on serving and nothing is written past its descriptor sets (the sanitizer build shows it).
TEST_F(WebGuard, MoreIdleConnectionsThanTheLoopCanWatchLeaveTheServerServing) {
    // A descriptor set on Linux holds 1024 descriptors, so 1100 connections exceed it by 76 even
    // before the server's own files are counted.
    constexpr int kConnections = 1100;
    // Raised before the server starts, because a child process inherits the limit. The test needs
    // it as well, as it holds all the client sockets itself.
    struct rlimit limit = {4096, 4096};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        GTEST_SKIP() << "the descriptor limit cannot be raised here";
    m_oRun.WriteFile("/usr/data/htdocs/x.txt", "file");
    StartServer();
    std::vector<int> sockets;
    for (int i = 0; i < kConnections; ++i) {
        const int s = ConnectTo("127.0.0.1", m_oRun.Port());
        if (s >= 0)
            sockets.push_back(s);
    }
    // Even the connections the server drops count here: the connect succeeds first, and the close
    // shows only on a later read.
    EXPECT_EQ(static_cast<size_t>(kConnections), sockets.size());
    // Served as soon as there is room again: the held ones are idle and time out.
    EXPECT_TRUE(PollFor([&] { return Curl({m_oRun.Url("/x.txt")}) == "file"; }, 60000));
    EXPECT_TRUE(PollFor(
        [&] {
            // Closed sockets are marked -1 so that later rounds skip them. The poll ends when
            // every entry is -1, meaning the server let go of all connections.
            for (int& s : sockets) {
                if (s >= 0 && PeerClosed(s)) {
                    close(s);
                    s = -1;
                }
            }
            for (int s : sockets)
                if (s >= 0)
                    return false;
            return true;
        },
        60000));
    // Sockets remain here only if the wait ran out of time.
    for (int s : sockets)
        if (s >= 0)
            close(s);
    // A last request after the load shows that the server outlived it.
    EXPECT_EQ(Curl({m_oRun.Url("/x.txt")}), "file");
    EXPECT_EQ(m_oRun.Output().find("ERROR: AddressSanitizer"), std::string::npos) << m_oRun.Output();
}

}  // namespace
}  // namespace web_test
