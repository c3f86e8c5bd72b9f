#pragma once
// Test helper: runs `body` in a forked process and returns its result (0..255) as the
// child's exit status, or -1000 when the child did not exit normally. The child leaves with
// _exit so that no destructor of the parent's objects runs twice.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

inline int RunInChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        _exit(body() & 0xff);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1000;
    }
    return WEXITSTATUS(status);
}
