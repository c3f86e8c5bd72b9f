#pragma once
// For the tests: vrtool run as a user runs it, without a shell, with what it printed and its status.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

struct ToolRun {
    std::string sOutput;
    int nStatus;
    std::string sError;
};

inline std::string Drain(int nFd) {
    std::string sText;
    char acBuffer[256];
    ssize_t n;
    while ((n = read(nFd, acBuffer, sizeof(acBuffer))) > 0)
        sText.append(acBuffer, static_cast<size_t>(n));
    close(nFd);
    return sText;
}

// Arguments are passed without a shell, so any byte reaches the tool as it is. The error output
// is small, so reading it after the standard output cannot block the tool.
inline ToolRun RunVrtool(std::vector<std::string> const& arguments) {
    int anOut[2];
    int anErr[2];
    if (pipe(anOut) != 0)
        return {"", -1, ""};
    if (pipe(anErr) != 0)
        return {"", -1, ""};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(anOut[1], 1);
        dup2(anErr[1], 2);
        for (int nFd : {anOut[0], anOut[1], anErr[0], anErr[1]})
            close(nFd);
        std::vector<char*> argv{const_cast<char*>(VRTOOL_PATH)};
        for (std::string const& s : arguments)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(VRTOOL_PATH, argv.data());
        _exit(127);
    }
    close(anOut[1]);
    close(anErr[1]);
    ToolRun run{Drain(anOut[0]), -1, Drain(anErr[0])};
    int nWaitStatus = 0;
    waitpid(pid, &nWaitStatus, 0);
    run.nStatus = WIFEXITED(nWaitStatus) ? WEXITSTATUS(nWaitStatus) : -1;
    return run;
}
