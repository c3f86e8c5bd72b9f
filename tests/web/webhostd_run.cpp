/*
 * Runs webhostd as child processes inside a sandbox folder and talks to it with curl and plain TCP
 * sockets. An object holds the root folder, a port chosen when it is built and the pids it
 * started. The usual order is to write files, call Start, wait with WaitServing and then send
 * requests; the destructor kills what still runs and empties the root. CLEANER_ROOT ties both
 * sides together: the constructor reads it and the child gets it set to the same folder.
 */
#include "web/webhostd_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/private_network.h"

namespace fs = std::filesystem;

extern char** environ;

namespace web_test {

namespace {

// Binding to port 0 makes the system pick an unused port. The socket is closed again so that
// webhostd can bind to it.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(s, reinterpret_cast<struct sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

int ConnectLoopback(int port) {
    return ConnectTo("127.0.0.1", port);
}

// What arrives on `socket` until it has been quiet for `waitMs` or is closed.
std::string ReadFor(int socket, int waitMs, bool* closed) {
    std::string text;
    char buffer[65536];
    for (;;) {
        struct pollfd p = {socket, POLLIN, 0};
        // The wait starts anew after each piece, so with 500 ms a peer that sends every 400 ms
        // keeps the loop going. A timeout leaves *closed as it was, which is why the caller sets
        // it to false first.
        if (poll(&p, 1, waitMs) <= 0)
            break;
        const ssize_t got = recv(socket, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            if (closed != nullptr)
                *closed = true;
            break;
        }
        text.append(buffer, got);
    }
    return text;
}

}  // namespace

int ConnectTo(const char* address, int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<unsigned short>(port));
    // The address has to be a numeric IPv4 one, since inet_pton looks up no names. On success the
    // caller owns the socket and closes it.
    if (inet_pton(AF_INET, address, &target.sin_addr) != 1 ||
        connect(s, reinterpret_cast<struct sockaddr*>(&target), sizeof(target)) != 0) {
        close(s);
        return -1;
    }
    return s;
}

bool PrivateNetwork() {
    return test_support::PrivateNetwork();
}

CWebhostdRun::CWebhostdRun() : m_iPort(FreePort()) {
    const char* root = std::getenv("CLEANER_ROOT");
    m_strRoot = root != nullptr ? root : "/tmp/webhostd-test-root";
    for (const char* folder : {"/usr/data/htdocs/sites", "/usr/data/blackbox", "/usr/rcfg", "/usr/tmp",
                               "/bin", "/usr/bin", "/usr/data/cgi-bin"})
        fs::create_directories(m_strRoot + folder);
    // Output() reads this file by its robot path, so the two names must stay the same.
    m_strOutput = m_strRoot + "/webhostd-output.txt";
}

CWebhostdRun::~CWebhostdRun() {
    // The children go first, so that none of them writes into the root while it is being emptied.
    Stop();
    // The root is the sandbox's: leave it clean for the next case of this program.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_strRoot))
        fs::remove_all(entry.path());
}

std::string CWebhostdRun::OnHost(const std::string& robotPath) const {
    return m_strRoot + robotPath;
}

void CWebhostdRun::WriteFile(const std::string& robotPath, const std::string& content, int mode) const {
    fs::create_directories(fs::path(OnHost(robotPath)).parent_path());
    std::ofstream(OnHost(robotPath), std::ios::binary) << content;
    chmod(OnHost(robotPath).c_str(), mode);
}

std::string CWebhostdRun::ReadFile(const std::string& robotPath) const {
    // A missing file reads as an empty string; Exists tells the two apart.
    std::ifstream in(OnHost(robotPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool CWebhostdRun::Exists(const std::string& robotPath) const {
    return fs::exists(OnHost(robotPath));
}

void CWebhostdRun::AddRecordingStandIn(const std::string& name) const {
    // $CLEANER_ROOT and $* are left for the script's own shell, which takes the folder from the
    // environment that Start sets. A call of "tool" with the argument "-a" adds the line "tool
    // -a".
    WriteFile("/bin/" + name, "#!/bin/sh\necho \"" + name + " $*\" >> \"$CLEANER_ROOT/ran.txt\"\n", 0755);
}

std::vector<std::string> CWebhostdRun::RanCommands() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile("/ran.txt"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

pid_t CWebhostdRun::Start(std::vector<std::string> arguments, bool withPort, const std::string& program) {
    std::vector<std::string> words = {program.empty() ? std::string(WEBHOSTD_PROGRAM) : program};
    if (withPort) {
        words.push_back("-port");
        words.push_back(std::to_string(m_iPort));
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    const pid_t pid = fork();
    if (pid == 0) {
        // Appending keeps the output of an earlier start when one object starts several processes.
        const int fd = open(m_strOutput.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        setenv("CLEANER_ROOT", m_strRoot.c_str(), 1);
        std::vector<char*> argv;
        // The pointers lead into words, which must not change any more before execv.
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process, and 127 is the shell's code for a command not found.
        _exit(127);
    }
    m_vecStarted.push_back(pid);
    return pid;
}

bool CWebhostdRun::WaitServing(int timeoutMs) const {
    return PollFor(
        [this] {
            // Each try opens a real connection and closes it without sending anything.
            const int s = ConnectLoopback(m_iPort);
            if (s >= 0)
                close(s);
            return s >= 0;
        },
        timeoutMs);
}

int CWebhostdRun::WaitExit(pid_t pid, int timeoutMs) {
    int status = 0;
    if (!PollFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs))
        return -1;
    // A process ended by a signal gives -1 as well, the same as one that is still running.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CWebhostdRun::Stop() {
    for (pid_t pid : m_vecStarted) {
        kill(pid, SIGKILL);
        // Collects the killed process so that no zombie is left behind.
        waitpid(pid, nullptr, 0);
    }
    m_vecStarted.clear();
}

std::string CWebhostdRun::Output() const {
    return ReadFile("/webhostd-output.txt");
}

std::string CWebhostdRun::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_iPort) + path;
}

std::string Curl(const std::vector<std::string>& arguments, bool withErrors) {
    std::string line = "curl -s --max-time 10";
    for (const std::string& argument : arguments) {
        std::string quoted = "'";
        // A single quote cannot stand inside single quotes, so it's becomes 'it'\''s'. Everything
        // else, such as ${...} or &, reaches curl untouched by the shell.
        for (char c : argument)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += " " + quoted + "'";
    }
    return CommandOutput(withErrors ? line + " 2>&1" : line);
}

std::string CommandOutput(const std::string& line) {
    FILE* output = popen(line.c_str(), "r");
    std::string text;
    char buffer[4096];
    // When popen fails the loop does not run and the text stays empty. fread passes zero bytes on,
    // so binary answers arrive whole.
    for (size_t got; output != nullptr && (got = fread(buffer, 1, sizeof(buffer), output)) > 0;)
        text.append(buffer, got);
    if (output != nullptr)
        pclose(output);
    return text;
}

std::string Exchange(int port, const std::string& text, int waitMs) {
    return ExchangeInPieces(port, {text}, 0, waitMs);
}

std::string ExchangeInPieces(int port, const std::vector<std::string>& pieces, int pauseMs, int waitMs) {
    const int s = ConnectLoopback(port);
    if (s < 0)
        return std::string();
    for (size_t i = 0; i < pieces.size(); ++i) {
        // With no descriptors, poll is simply a pause in milliseconds; there is none before the
        // first piece.
        if (i > 0)
            poll(nullptr, 0, pauseMs);
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test program.
        send(s, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL);
    }
    const std::string answer = ReadFor(s, waitMs, nullptr);
    close(s);
    return answer;
}

// A refused connection leaves the socket at -1. poll ignores a negative descriptor, so Read then
// waits its time and returns nothing, and ClosedWithin returns false.
CConsoleClient::CConsoleClient(int port) : m_iSocket(ConnectLoopback(port)) {}

CConsoleClient::~CConsoleClient() {
    if (m_iSocket >= 0)
        close(m_iSocket);
}

std::string CConsoleClient::Command(const std::string& line, int waitMs) {
    const std::string text = line + "\r\n";
    send(m_iSocket, text.data(), text.size(), MSG_NOSIGNAL);
    return Read(waitMs);
}

std::string CConsoleClient::Read(int waitMs) {
    return ReadFor(m_iSocket, waitMs, nullptr);
}

bool CConsoleClient::ClosedWithin(int waitMs) {
    bool closed = false;
    // What still arrives is thrown away, and each piece starts the wait again.
    ReadFor(m_iSocket, waitMs, &closed);
    return closed;
}

}  // namespace web_test
