#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/settings.h"
#include "start/start.h"

namespace {

constexpr long kHealthyRunMs = 10000;
constexpr int kFirstDelayMs = 500;
constexpr int kMaxDelayMs = 30000;

volatile sig_atomic_t g_iWorker = 0;

void Terminate(int) {
    if (g_iWorker > 0)
        kill(g_iWorker, SIGTERM);
    _exit(0);
}

long NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000;
}

void SleepMs(int ms) {
    struct timespec rest = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

void StartWorker() {
    sigset_t block;
    sigset_t old;
    sigemptyset(&block);
    sigaddset(&block, SIGCHLD);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGINT);
    sigprocmask(SIG_BLOCK, &block, &old);
    const pid_t pid = fork();
    if (pid < 0) {
        fprintf(stderr, "no more porcesses\n");
        exit(127);
    }
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &old, nullptr);
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        std::vector<char*> arguments = {g_oSettings.argv[0], const_cast<char*>("-fg")};
        if (g_oSettings.portText != nullptr) {
            arguments.push_back(const_cast<char*>("-port"));
            arguments.push_back(const_cast<char*>(g_oSettings.portText));
        }
        if (g_oSettings.coreFiles)
            arguments.push_back(const_cast<char*>("-core"));
        arguments.push_back(nullptr);
        execvp(g_oSettings.argv[0], arguments.data());
        perror(g_oSettings.argv[0]);
        _exit(127);
    }
    g_iWorker = pid;
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

int main_restart_delay_ms(long ranMs, int lastDelayMs) {
    if (ranMs >= kHealthyRunMs)
        return 0;
    if (lastDelayMs <= 0)
        return kFirstDelayMs;
    return lastDelayMs * 2 < kMaxDelayMs ? lastDelayMs * 2 : kMaxDelayMs;
}

// A worker that ends soon after its start is started again after a growing pause, so that one
// that cannot run does not make the supervisor fork without end.
void main_supervise() {
    signal(SIGCHLD, SIG_DFL);
    signal(SIGTERM, Terminate);
    signal(SIGINT, Terminate);
    int delay = 0;
    for (;;) {
        const long startedAt = NowMs();
        StartWorker();
        int status = 0;
        pid_t ended = 0;
        do {
            ended = waitpid(-1, &status, 0);
        } while (ended != g_iWorker && (ended > 0 || errno == EINTR));
        g_iWorker = 0;
        delay = main_restart_delay_ms(NowMs() - startedAt, delay);
        fprintf(stderr, "webhostd: worker %d ended (status 0x%x), next start in %d ms\n",
                static_cast<int>(ended), status, delay);
        SleepMs(delay);
    }
}
