#pragma once
// Runs of the real cleanerd program for the supervisor tests. Each case gets a bare robot root of
// its own (a folder under the sandbox's root, with the port map, the parameter files and the
// stand-in programs of sim/bin) and an IPC prefix of its own, so that no mailbox or file of one
// case is seen by the next. The test process adopts the service processes that cleanerd leaves
// behind, so it can end and reap them.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

class CCleanerdRun {
public:
    // A fresh root named after the case.
    explicit CCleanerdRun(const std::string& caseName);
    // Kills what still runs of the case and reaps it.
    ~CCleanerdRun();

    // The robot path of the port map given to cleanerd, and its parameter folder.
    static const char* PortMapPath() { return "/usr/rcfg/portmap.xml"; }
    static const char* ParameterFolder() { return "/usr/rcfg/params"; }
    static const char* Node() { return "/T"; }
    // The IPC prefix the run's processes get; a test process that joins the run's port map
    // takes it as its own CLEANER_IPC_PREFIX.
    const std::string& IpcPrefix() const { return m_strPrefix; }

    // Starts `program` with the arguments after the program name; its output (standard output
    // and error) goes to a file of its own.
    pid_t Start(const std::string& program, const std::vector<std::string>& arguments);
    // Start form: `cleanerd /T portmap params names...`.
    pid_t StartServices(const std::string& program, const std::vector<std::string>& names);
    // Runs to its end: the exit code (-1 when it did not end in time or was killed).
    int Run(const std::string& program, const std::vector<std::string>& arguments);
    int WaitForExit(pid_t pid, int timeoutMs = 60000);

    // Everything the process printed so far: its standard output, then its standard error.
    std::string Output(pid_t pid) const;
    std::string StandardOutput(pid_t pid) const;
    std::string ErrorOutput(pid_t pid) const;
    // The named IPC objects of the run (its prefix) that exist now, by their system names.
    std::vector<std::string> NamedObjects() const;
    // Waits until the output holds `text`.
    bool WaitForOutput(pid_t pid, const std::string& text, int timeoutMs = 30000) const;
    // The pid table that cleanerd printed, in its order: (name, pid).
    std::vector<std::pair<std::string, pid_t>> PidTable(pid_t cleanerd) const;

    // Lines of a log under the root ("/usr/data/log/...").
    std::vector<std::string> Log(const std::string& robotPath) const;
    std::vector<std::string> ServiceLog(const std::string& service) const;
    // What the stand-ins of sim/bin recorded, one line per program run.
    std::vector<std::string> Commands() const { return Log("/usr/data/log/commands.log"); }
    bool WaitForCommands(int count, int timeoutMs = 30000) const;
    // Waits until the service's log has a line that begins with `prefix`, at line `from` or later.
    bool WaitForLogLine(const std::string& service, const std::string& prefix, size_t from = 0,
                        int timeoutMs = 30000) const;
    // Bytes of a file under the root; empty when it is missing.
    std::string ReadFile(const std::string& robotPath) const;
    bool Exists(const std::string& robotPath) const;
    void WriteFile(const std::string& robotPath, const std::string& text) const;

    // The process runs (exists and is no zombie).
    static bool IsRunning(pid_t pid);
    // Its name as the system lists it.
    static std::string ProcessName(pid_t pid);

private:
    std::string OnHost(const std::string& robotPath) const { return m_strRoot + robotPath; }

    std::string m_strRoot;
    std::string m_strPrefix;
    std::map<pid_t, std::string> m_mapOutputs;
    std::vector<pid_t> m_vecStarted;
};

// True when some line, at `from` or later, begins with `prefix`.
bool HasLine(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0);
// Index of the first line, at `from` or later, that begins with `prefix`; -1 when none.
int FindLine(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0);
