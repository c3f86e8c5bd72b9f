#pragma once
// webhostd as a real process on a free loopback port, in the robot root of the test sandbox, and
// the real clients the tests talk to it with (curl, a plain TCP console client).
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/poll_for.h"

namespace web_test {

// Gives the test process a network namespace of its own with the loopback up, so that the fixed
// robot link ports 4000/4002 of parallel tests never meet. False when the machine does not allow it.
bool PrivateNetwork();

class CWebhostdRun {
public:
    CWebhostdRun();
    ~CWebhostdRun();

    // Path on this machine of a robot path ("/usr/data/htdocs/x").
    std::string OnHost(const std::string& robotPath) const;
    void WriteFile(const std::string& robotPath, const std::string& content, int mode = 0644) const;
    std::string ReadFile(const std::string& robotPath) const;
    bool Exists(const std::string& robotPath) const;
    // A stand-in program under the root's /bin that appends its name and arguments to "/ran.txt".
    void AddRecordingStandIn(const std::string& name) const;
    std::vector<std::string> RanCommands() const;

    // Starts the program with these arguments (the port is added unless `withPort` is false);
    // returns the pid of the started process.
    pid_t Start(std::vector<std::string> arguments, bool withPort = true, const std::string& program = "");
    // Waits until the port accepts connections.
    bool WaitServing(int timeoutMs = 10000) const;
    // Exit status of a started process, or -1 when it did not end in time.
    int WaitExit(pid_t pid, int timeoutMs = 10000);
    void Stop();
    std::string Output() const;
    int Port() const { return m_iPort; }
    std::string Url(const std::string& path) const;

private:
    std::string m_strRoot;
    std::string m_strOutput;
    int m_iPort;
    std::vector<pid_t> m_vecStarted;
};

// A TCP connection to address:port; -1 when it is refused.
int ConnectTo(const char* address, int port);
// What a shell command line writes to its standard output.
std::string CommandOutput(const std::string& line);
// Runs curl with these arguments; returns what it wrote to standard output (and standard error
// with `withErrors`).
std::string Curl(const std::vector<std::string>& arguments, bool withErrors = false);
// Sends `text` on a new TCP connection to 127.0.0.1:port and collects the answer for `waitMs`.
std::string Exchange(int port, const std::string& text, int waitMs = 500);
// The same with the text sent in pieces, `pauseMs` apart.
std::string ExchangeInPieces(int port, const std::vector<std::string>& pieces, int pauseMs, int waitMs);

// A line-console client on one kept connection.
class CConsoleClient {
public:
    explicit CConsoleClient(int port);
    ~CConsoleClient();
    // Sends a line and returns what arrives within `waitMs`.
    std::string Command(const std::string& line, int waitMs = 300);
    std::string Read(int waitMs);
    // True when the server closed the connection within `waitMs`.
    bool ClosedWithin(int waitMs);

private:
    int m_iSocket;
};

using test_support::PollFor;

}  // namespace web_test
