/*
 * Runs test bodies in forked children, collects their exit status within a deadline, passes
 * one-byte signals through a pipe and lists objects left under the run's prefix. The prefix is
 * settled during static initialisation, and the listing later reads it back from the environment.
 */
#include "ipc/ipc_test_support.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "ipc/named_object.h"

namespace {

// Outside the sandbox the tests still must not use the machine's own names.
const bool g_bPrefixSet = [] {
    const char* prefix = std::getenv("CLEANER_IPC_PREFIX");
    if (prefix == nullptr || prefix[0] == '\0') {
        // The process id keeps concurrent runs apart: process 4711 gets "/ipctest4711_". The
        // overwrite flag 1 matters because a variable set to an empty string would otherwise stay
        // empty.
        setenv("CLEANER_IPC_PREFIX", ("/ipctest" + std::to_string(getpid()) + "_").c_str(), 1);
    }
    return true;
}();

std::string Prefix() {
    std::string prefix = std::getenv("CLEANER_IPC_PREFIX");
    return prefix.substr(prefix.find_first_not_of('/'));
}

void ListMatching(const char* folder, const std::vector<std::string>& starts,
                  std::vector<std::string>* found) {
    DIR* directory = opendir(folder);
    if (directory == nullptr)
        return;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        for (const std::string& start : starts) {
            if (name.compare(0, start.size(), start) == 0) {
                found->push_back(std::string(folder) + "/" + name);
                break;
            }
        }
    }
    closedir(directory);
}

}  // namespace

pid_t ForkChild(const std::function<int()>& body) {
    // Output still buffered here would be copied into the child and could be printed twice.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

int WaitChild(pid_t pid, int seconds) {
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
    if (!ended) {
        kill(pid, SIGKILL);
        // After the kill this blocking wait reaps the child, so no zombie stays behind.
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitUntil(const std::function<bool()>& condition, int seconds) {
    const auto start = std::chrono::steady_clock::now();
    // The condition is tested before the clock, so it runs at least once even with a limit of 0
    // seconds.
    while (!condition()) {
        if (SecondsSince(start) > seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<std::string> LeftoverObjects() {
    const std::string prefix = Prefix();
    std::vector<std::string> found;
    ListMatching("/dev/shm", {prefix, "sem." + prefix}, &found);
    ListMatching("/dev/mqueue", {prefix}, &found);
    return found;
}

std::string SystemName(const char* name) {
    char buffer[IPC_NAME_SIZE];
    return IPC_SystemName(name, buffer) ? std::string(buffer + 1) : std::string();
}

CProcessSignal::CProcessSignal() {
    // With -1 in both ends, Signal reports a failed write, and Wait returns false after its
    // time-out because poll ignores negative descriptors.
    if (pipe(m_anPipe) != 0)
        m_anPipe[0] = m_anPipe[1] = -1;
}

CProcessSignal::~CProcessSignal() {
    close(m_anPipe[0]);
    close(m_anPipe[1]);
}

void CProcessSignal::Signal() {
    const char byte = 1;
    if (write(m_anPipe[1], &byte, 1) != 1)
        perror("CProcessSignal::Signal");
}

bool CProcessSignal::Wait(int seconds) {
    pollfd ready = {m_anPipe[0], POLLIN, 0};
    // A byte written earlier is still in the pipe, so a signal sent before the wait counts. The
    // waiter holds a write end too, so a peer that dies silently ends the wait only by the
    // time-out.
    if (poll(&ready, 1, seconds * 1000) != 1)
        return false;
    char byte;
    return read(m_anPipe[0], &byte, 1) == 1;
}
