#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "osal/debug.h"
#include "osal/host.h"

extern char** environ;

#if CLEANER_TARGET_BUILD

int HOST_RunCommand(const char* commandLine) {
    // The null check is needed because system(nullptr) runs nothing and only tells whether a shell
    // is available.
    return commandLine != nullptr ? system(commandLine) : -1;
}

FILE* HOST_OpenCommand(const char* commandLine, const char* mode) {
    return commandLine != nullptr && mode != nullptr ? popen(commandLine, mode) : nullptr;
}

int HOST_CloseCommand(FILE* stream) {
    return stream != nullptr ? pclose(stream) : -1;
}

#else

namespace {

const char* const kBinFolders[] = {"/bin", "/sbin", "/usr/bin", "/usr/sbin"};

// Empty when the path does not exist or cannot be resolved, which callers treat as not found.
std::string RealPath(const std::string& path) {
    char acReal[PATH_MAX];
    return realpath(path.c_str(), acReal) != nullptr ? std::string(acReal) : std::string();
}

// An executable regular file whose real location, links followed, lies inside the root.
bool IsStandIn(const std::string& candidate, const std::string& realRoot) {
    const std::string real = RealPath(candidate);
    struct stat status;
    // The slash is part of the comparison: with root /r, /r/x matches but /r2/x does not.
    return !real.empty() && real.compare(0, realRoot.size() + 1, realRoot + "/") == 0 &&
           stat(real.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(real.c_str(), X_OK) == 0;
}

// A single quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
// added and the text reopened: a'b becomes 'a'\''b'.
std::string QuoteForShell(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command line with its program replaced by the stand-in under the root; empty when the
// program has none. Only the first word is looked up; the shell finds later programs of a
// compound line through PATH, which holds only the root's folders.
std::string ConfineCommand(const char* commandLine) {
    const char* pcWord = commandLine + strspn(commandLine, " \t\n");
    // The word also ends at a shell operator, so "a;b" looks up a. Quotes and assignments are not
    // interpreted: "FOO=1 x" looks up FOO=1.
    const size_t length = strcspn(pcWord, " \t\n;&|<>()");
    const std::string word(pcWord, length);
    const std::string realRoot = RealPath(HOST_GetRoot());
    if (word.empty() || realRoot.empty())
        return std::string();

    std::vector<std::string> candidates;
    if (word[0] == '/') {
        char acPath[PATH_MAX];
        if (HOST_ResolvePath(word.c_str(), acPath, sizeof(acPath)) != nullptr)
            candidates.emplace_back(acPath);
    } else if (word.find('/') != std::string::npos) {
        // A relative path with a slash is taken from the current directory, as the shell would,
        // and must still resolve to a place inside the root.
        candidates.push_back(word);
    } else {
        for (const char* pcFolder : kBinFolders)
            candidates.push_back(realRoot + pcFolder + "/" + word);
    }
    for (const std::string& candidate : candidates) {
        // The rest of the line is appended unchanged, so arguments, redirections and later
        // commands reach the shell as written.
        if (IsStandIn(candidate, realRoot))
            return QuoteForShell(candidate) + (pcWord + length);
    }
    DEBG_Print(eDEBG_ERROR, "HOST: refused \"%s\": no stand-in for \"%s\" under %s\n", commandLine,
               word.c_str(), HOST_GetRoot());
    return std::string();
}

// The caller's environment with PATH narrowed to the root's folders and CLEANER_ROOT exported.
std::vector<std::string> CommandEnvironment() {
    std::vector<std::string> variables;
    for (char** ppc = environ; *ppc != nullptr; ++ppc) {
        // The inherited entries are dropped so that neither variable is defined twice. The lengths
        // include the equals sign, so a variable such as PATHS is kept.
        if (strncmp(*ppc, "PATH=", 5) != 0 && strncmp(*ppc, "CLEANER_ROOT=", 13) != 0)
            variables.emplace_back(*ppc);
    }
    const std::string root = HOST_GetRoot();
    std::string path = "PATH=";
    // "PATH=" has 5 characters, so the first folder gets no colon before it; an empty entry in
    // PATH would mean the current directory.
    for (const char* pcFolder : kBinFolders)
        path += (path.size() > 5 ? ":" : "") + root + pcFolder;
    variables.push_back(path);
    variables.push_back("CLEANER_ROOT=" + root);
    return variables;
}

// Starts "/bin/sh -c line" with the confined environment; `actions` may route a pipe end.
pid_t SpawnShell(const std::string& line, const posix_spawn_file_actions_t* actions) {
    std::vector<std::string> variables = CommandEnvironment();
    std::vector<char*> envp;
    // The pointers lead into the strings of `variables`, which must stay unchanged and alive until
    // posix_spawn returns.
    for (std::string& variable : variables)
        envp.push_back(&variable[0]);
    envp.push_back(nullptr);
    char acShell[] = "sh";
    char acOption[] = "-c";
    std::string text = line;
    char* argv[] = {acShell, acOption, &text[0], nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno.
    const int error = posix_spawn(&pid, "/bin/sh", actions, nullptr, argv, envp.data());
    if (error != 0) {
        DEBG_Print(eDEBG_ERROR, "HOST: cannot start the shell: %s\n", strerror(error));
        return -1;
    }
    return pid;
}

int WaitFor(pid_t pid) {
    int status = 0;
    // A signal may interrupt the wait, which then starts again; other errors give -1. The result
    // is the raw wait status, not the exit code.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

std::mutex g_oOpenMutex;
std::vector<std::pair<FILE*, pid_t> > g_aoOpen;  // streams of HOST_OpenCommand and their shells

}  // namespace

int HOST_RunCommand(const char* commandLine) {
    if (commandLine == nullptr)
        return -1;
    const std::string line = ConfineCommand(commandLine);
    if (line.empty())
        return -1;
    const pid_t pid = SpawnShell(line, nullptr);
    return pid < 0 ? -1 : WaitFor(pid);
}

FILE* HOST_OpenCommand(const char* commandLine, const char* mode) {
    if (commandLine == nullptr || mode == nullptr || (mode[0] != 'r' && mode[0] != 'w'))
        return nullptr;
    const std::string line = ConfineCommand(commandLine);
    if (line.empty())
        return nullptr;
    const bool bRead = mode[0] == 'r';
    int fds[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile; a stray copy of the
    // write end would keep the reader from seeing end of file.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return nullptr;
    const int ours = bRead ? fds[0] : fds[1];
    const int theirs = bRead ? fds[1] : fds[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate does not inherit close-on-exec, so this end stays open in the shell.
    posix_spawn_file_actions_adddup2(&actions, theirs, bRead ? STDOUT_FILENO : STDIN_FILENO);
    const pid_t pid = SpawnShell(line, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the shell's end must go, or reading from the stream would never reach end of
    // file.
    close(theirs);
    FILE* pStream = pid < 0 ? nullptr : fdopen(ours, bRead ? "r" : "w");
    if (pStream == nullptr) {
        // Closed before the wait: a shell that still reads or writes the pipe then notices and can
        // end, where waiting first could block.
        close(ours);
        if (pid >= 0)
            WaitFor(pid);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_oOpenMutex);
    g_aoOpen.emplace_back(pStream, pid);
    return pStream;
}

int HOST_CloseCommand(FILE* stream) {
    pid_t pid = -1;
    {
        std::lock_guard<std::mutex> lock(g_oOpenMutex);
        for (auto it = g_aoOpen.begin(); it != g_aoOpen.end(); ++it) {
            if (it->first == stream) {
                pid = it->second;
                // The entry goes before the stream is closed, since a later open may get the same
                // FILE address.
                g_aoOpen.erase(it);
                break;
            }
        }
    }
    // A stream that is not in the list is left open and untouched.
    if (pid < 0)
        return -1;
    // Closing comes first because a command reading its input ends at end of file; the lock is
    // already released, so a slow command holds up no other caller.
    fclose(stream);
    return WaitFor(pid);
}

#endif
