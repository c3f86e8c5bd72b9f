#pragma once
// Runs the command lines that an installation configures for special keys (hidden remote keys,
// key patterns) without holding up the service thread that asked: each line goes to a worker
// thread of its own, which runs it through the OS layer's program function (in the host build
// only the stand-ins under the root). One line runs at a time; a line asked for while another
// still runs is dropped with a note, so a held key cannot pile up processes. The result of the
// program is not examined.
class CWorker;

class CScriptRunner {
public:
    // Longest command line taken, without its terminating zero.
    static constexpr int MAX_COMMAND_LENGTH = 255;

    explicit CScriptRunner(const char* name);
    // Waits for a running command to end.
    ~CScriptRunner();
    CScriptRunner(const CScriptRunner&) = delete;
    CScriptRunner& operator=(const CScriptRunner&) = delete;

    // 0 when the line was handed to the worker; -1 for a null, empty or too long line, or while
    // the previous one runs.
    int Run(const char* commandLine);
    // 1 while a command runs.
    int IsBusy();

private:
    CWorker* m_poWorker;
};
