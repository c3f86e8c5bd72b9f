/*
 * Runs cleanerd as a child process with a root folder and an object-name prefix of its own, then
 * reads back what it left behind. The constructor lays out the root, and Start forks the program
 * and records its pid with the file that takes its output. The waiting methods poll that file, the
 * service logs or waitpid until a time limit. Services are not direct children of the test, so
 * their pids come from the table cleanerd prints, which the destructor also uses to kill what
 * still runs.
 */
#include "supervisor/cleanerd_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "support/poll_for.h"

namespace fs = std::filesystem;

// POSIX leaves this declaration to the program; Start copies the child's environment from it.
extern char** environ;

namespace {

// Node "/T": the real platform services and stand-ins, and recording services in the places of
// the robot's services.
const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/T" id="1"/></nodeTable>
  <serviceTable>
    <service name="/time" class="CTimeService" node="/T" id="11" mail_size="512" mailbox_size="16384"/>
    <service name="/collector_T" class="CDebugCollector" id="12" mail_size="1024" mailbox_size="16384">
      <parameterFile file="collector.xml"/>
    </service>
    <service name="/App" class="CRecordingService" id="13" mail_size="4096" mailbox_size="65536"/>
    <service name="/Motion" class="CRecordingService" id="16" mail_size="4096" mailbox_size="65536"/>
    <service name="/Navi" class="CRecordingService" id="17" mail_size="4096" mailbox_size="65536"/>
    <service name="/BlackBox" class="CRecordingService" id="21" mail_size="4096" mailbox_size="65536"/>
    <service name="/Camera" class="CRecordingService" id="22" mail_size="4096" mailbox_size="65536">
      <parameterFile file="Camera.xml"/>
    </service>
    <service name="/DAS" class="CRecordingService" id="30" mail_size="4096" mailbox_size="65536"/>
    <service name="/Watchdog" class="CSimWatchdogService" id="31" mail_size="512" mailbox_size="4096"/>
    <service name="/logger_vision" class="CSimLoggerService" id="32" mail_size="4096" mailbox_size="65536"/>
    <service name="/logger_pc" class="CSimLoggerService" id="33" mail_size="4096" mailbox_size="65536"/>
  </serviceTable>
  <topicTable>
    <topic name="Timer" id="1" publisher="/time"/>
    <topic name="BackupData" id="8" publisher="/Watchdog"/>
  </topicTable>
</QVRP>
)";

// Name and value go in unescaped, so neither may contain a quote, "<" or "&".
std::string ParameterFile(const char* name, const char* value) {
    return std::string("<QVRP><parameterTable><parameter name=\"") + name + "\" value=\"" + value +
           "\"/></parameterTable></QVRP>\n";
}

// The fallback serves only an unset variable; one set to an empty string is returned as empty.
std::string Environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

// A text shorter than the prefix compares unequal, so "--" does not start with "---".
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A file that cannot be opened reads as empty, which lets the polling methods ask before it
// exists.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A last line without its newline is returned too, so a log still being written can end in a
// partial line.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

// The case name goes into both the root and the prefix, which keeps differently named runs apart.
// With neither variable set, "help" gives /tmp/help and "/supervisor_help_".
CCleanerdRun::CCleanerdRun(const std::string& caseName)
    : m_strRoot(Environment("CLEANER_ROOT", "/tmp") + "/" + caseName),
      m_strPrefix(Environment("CLEANER_IPC_PREFIX", "/supervisor_") + caseName + "_") {
    // Orphans of cleanerd (the loggers it leaves running) become this process's to reap.
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    // Old logs and outputs would satisfy a wait at once, and fs::copy below throws when its target
    // already exists.
    fs::remove_all(m_strRoot);
    // A bare root, as a fresh machine has it: cleanerd makes the folders of the robot's image.
    for (const char* folder : {"/bin", "/usr/rcfg/params"})
        fs::create_directories(OnHost(folder));
    for (const fs::directory_entry& entry : fs::directory_iterator(SIM_BIN_DIR))
        fs::copy(entry.path(), fs::path(OnHost("/bin")) / entry.path().filename());
    WriteFile(PortMapPath(), kPortMap);
    WriteFile(std::string(ParameterFolder()) + "/collector.xml", ParameterFile("HARVEST_PERIOD", "100"));
    WriteFile(std::string(ParameterFolder()) + "/Camera.xml", ParameterFile("EXIT_CODE_ON_STOP", "1"));
}

// Killing cleanerd alone would leave its services running, so the pids in every printed table are
// added to those started here.
CCleanerdRun::~CCleanerdRun() {
    std::vector<pid_t> processes = m_vecStarted;
    for (const auto& output : m_mapOutputs) {
        for (const auto& child : PidTable(output.first))
            processes.push_back(child.second);
    }
    for (pid_t pid : processes) {
        if (IsRunning(pid))
            kill(pid, SIGKILL);
    }
    // A killed process stays in /proc until it is reaped. waitpid(-1) takes any child of this
    // process, adopted orphans included, so no other run in the process should still need an exit
    // code at this point.
    test_support::PollFor(
        [&processes] {
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            for (pid_t pid : processes) {
                if (fs::exists("/proc/" + std::to_string(pid)))
                    return false;
            }
            return true;
        },
        30000);
}

// Output files are numbered by the children started so far: the first gets out-0.txt and
// out-0.txt.err.
pid_t CCleanerdRun::Start(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string output = m_strRoot + "/out-" + std::to_string(m_vecStarted.size()) + ".txt";
    std::vector<std::string> variables;
    for (char** ppc = environ; *ppc != nullptr; ++ppc) {
        // The inherited values are left out so that the child finds each name once, with this
        // run's value.
        if (!StartsWith(*ppc, "CLEANER_ROOT=") && !StartsWith(*ppc, "CLEANER_IPC_PREFIX="))
            variables.emplace_back(*ppc);
    }
    variables.push_back("CLEANER_ROOT=" + m_strRoot);
    variables.push_back("CLEANER_IPC_PREFIX=" + m_strPrefix);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());

    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errors = open((output + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        dup2(errors, STDERR_FILENO);
        std::vector<char*> argv;
        // execve takes pointers to writable characters, so these point into the strings, which
        // must not change before the call.
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(&variable[0]);
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only if execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent; WaitForExit then reports 127.
        _exit(127);
    }
    // A failed fork is returned as -1 and not recorded.
    if (pid > 0) {
        m_vecStarted.push_back(pid);
        m_mapOutputs[pid] = output;
    }
    return pid;
}

pid_t CCleanerdRun::StartServices(const std::string& program, const std::vector<std::string>& names) {
    std::vector<std::string> arguments = {Node(), PortMapPath(), ParameterFolder()};
    arguments.insert(arguments.end(), names.begin(), names.end());
    return Start(program, arguments);
}

int CCleanerdRun::Run(const std::string& program, const std::vector<std::string>& arguments) {
    const pid_t pid = Start(program, arguments);
    return pid > 0 ? WaitForExit(pid) : -1;
}

// Success reaps the child, so ask once for each pid: a second call finds no such child, polls
// until the time limit and returns -1. Death by a signal also gives -1, so 130 after SIGINT means
// that cleanerd itself exited with 128 + 2.
int CCleanerdRun::WaitForExit(pid_t pid, int timeoutMs) {
    int status = 0;
    if (!test_support::PollFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The error text follows all of the standard output, whatever order the two were written in.
std::string CCleanerdRun::Output(pid_t pid) const {
    return StandardOutput(pid) + ErrorOutput(pid);
}

std::string CCleanerdRun::StandardOutput(pid_t pid) const {
    const auto it = m_mapOutputs.find(pid);
    return it != m_mapOutputs.end() ? ReadWhole(it->second) : std::string();
}

std::string CCleanerdRun::ErrorOutput(pid_t pid) const {
    const auto it = m_mapOutputs.find(pid);
    return it != m_mapOutputs.end() ? ReadWhole(it->second + ".err") : std::string();
}

std::vector<std::string> CCleanerdRun::NamedObjects() const {
    // The system names of the run's objects: shared memory and semaphores ("sem." first) in
    // /dev/shm, message queues in /dev/mqueue.
    const std::string name = m_strPrefix.substr(m_strPrefix[0] == '/' ? 1 : 0);
    std::vector<std::string> objects;
    for (const char* folder : {"/dev/shm", "/dev/mqueue"}) {
        std::error_code error;
        // With an error code passed in, a folder that is missing or cannot be opened yields no
        // entries instead of throwing.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            const std::string file = entry.path().filename().string();
            if (StartsWith(file, name) || StartsWith(file, "sem." + name))
                objects.push_back(file);
        }
    }
    return objects;
}

bool CCleanerdRun::WaitForOutput(pid_t pid, const std::string& text, int timeoutMs) const {
    return test_support::PollFor([&] { return Output(pid).find(text) != std::string::npos; }, timeoutMs);
}

// Returns the rows printed so far; a caller that needs every service waits for the closing line of
// dashes first.
std::vector<std::pair<std::string, pid_t>> CCleanerdRun::PidTable(pid_t cleanerd) const {
    std::vector<std::pair<std::string, pid_t>> table;
    std::istringstream in(StandardOutput(cleanerd));
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "-- cleanerd pid info --") {
            inTable = true;
        } else if (inTable && StartsWith(line, "---")) {
            break;
        } else if (inTable) {
            // A row such as "1 : 4711 - /App" becomes {"/App", 4711}; a line of any other shape is
            // skipped. The width 255 leaves room for the terminating zero.
            int index = 0;
            int pid = 0;
            char acName[256] = {};
            if (sscanf(line.c_str(), "%d : %d - %255s", &index, &pid, acName) == 3)
                table.emplace_back(acName, pid);
        }
    }
    return table;
}

std::vector<std::string> CCleanerdRun::Log(const std::string& robotPath) const {
    return ReadLines(OnHost(robotPath));
}

// "/App" and "App" both lead to /usr/data/log/App.log.
std::vector<std::string> CCleanerdRun::ServiceLog(const std::string& service) const {
    return Log("/usr/data/log/" + service.substr(service[0] == '/' ? 1 : 0) + ".log");
}

// Passing the log's present line count as from waits for a new line and ignores earlier matches.
bool CCleanerdRun::WaitForLogLine(const std::string& service, const std::string& prefix, size_t from,
                                  int timeoutMs) const {
    return test_support::PollFor([&] { return HasLine(ServiceLog(service), prefix, from); }, timeoutMs);
}

// Satisfied by count or more, so it does not show that no further command follows.
bool CCleanerdRun::WaitForCommands(int count, int timeoutMs) const {
    return test_support::PollFor([&] { return static_cast<int>(Commands().size()) >= count; }, timeoutMs);
}

// A missing file and an empty one both give an empty string; Exists tells them apart.
std::string CCleanerdRun::ReadFile(const std::string& robotPath) const {
    std::ifstream in(OnHost(robotPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool CCleanerdRun::Exists(const std::string& robotPath) const {
    return fs::exists(OnHost(robotPath));
}

// Replaces any earlier content. The temporary stream closes at the end of its statement, so a
// child started afterwards reads the whole text.
void CCleanerdRun::WriteFile(const std::string& robotPath, const std::string& text) const {
    fs::create_directories(fs::path(OnHost(robotPath)).parent_path());
    std::ofstream(OnHost(robotPath), std::ios::binary) << text;
}

// A zombie counts as not running, though its /proc entry remains until it is reaped.
bool CCleanerdRun::IsRunning(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (pid <= 0 || !std::getline(in, stat))
        return false;
    // The process name stands in parentheses and may itself contain ")", so the last one is
    // sought. In "4711 (a) b) S 1" the state letter is two characters after it.
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// The kernel cuts this name to 15 characters; a process that is gone gives an empty string.
std::string CCleanerdRun::ProcessName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& prefix, size_t from) {
    return FindLine(lines, prefix, from) >= 0;
}

// The index counts from the start of lines, not from from, so the result plus one continues the
// search. A from past the end gives -1.
int FindLine(const std::vector<std::string>& lines, const std::string& prefix, size_t from) {
    for (size_t i = from; i < lines.size(); ++i) {
        if (StartsWith(lines[i], prefix))
            return static_cast<int>(i);
    }
    return -1;
}
