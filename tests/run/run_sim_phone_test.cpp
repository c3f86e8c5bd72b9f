// The main job driven from the phone: run-sim --idle starts the robot on its dock and leaves it
// waiting for its user; a phone on the control port sends {"COMMAND":"CLEAN_START"} and hears the
// robot's states in order (WORKING ... HOMING ... DOCKING ... CHARGING); Ctrl-C then ends the
// run, and with it every process and named object of it.
#include <cjson/cJSON.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "link/link_client.h"

namespace {

namespace fs = std::filesystem;

constexpr int kControlPort = 4000;

// The robot states one frame of the link carries, in order: {"ROBOT_STATE":"X"} alone or within
// the summary a new client gets ({"CONNECT_INIT":[...]}).
void CollectStates(const std::string& text, std::vector<std::string>* states) {
    cJSON* root = cJSON_Parse(text.c_str());
    if (root == nullptr)
        return;
    const cJSON* init = cJSON_GetObjectItemCaseSensitive(root, "CONNECT_INIT");
    std::vector<const cJSON*> items = {root};
    if (cJSON_IsArray(init)) {
        for (const cJSON* item = init->child; item != nullptr; item = item->next)
            items.push_back(item);
    }
    for (const cJSON* item : items) {
        const cJSON* state = cJSON_GetObjectItemCaseSensitive(item, "ROBOT_STATE");
        if (cJSON_IsString(state) && (states->empty() || states->back() != state->valuestring))
            states->push_back(state->valuestring);
    }
    cJSON_Delete(root);
}

// Whether `wanted` appears in `seen` in this order, other states between them allowed.
bool InOrder(const std::vector<std::string>& seen, const std::vector<std::string>& wanted) {
    size_t next = 0;
    for (const std::string& state : seen) {
        if (next < wanted.size() && state == wanted[next])
            ++next;
    }
    return next == wanted.size();
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// run-sim in a process group of its own, as a terminal starts it.
pid_t StartRunSim(const std::vector<std::string>& arguments, const std::string& log) {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        unsetenv("CLEANER_WEB_PROGRAM");
        std::vector<std::string> words = {"/bin/bash", RUN_SIM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    setpgid(pid, pid);
    return pid;
}

// Processes whose environment names this robot root.
std::vector<std::string> ProcessesOf(const std::string& root) {
    std::vector<std::string> found;
    const std::string wanted = "CLEANER_ROOT=" + root;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::istringstream environment(ReadText(entry.path() / "environ"));
        for (std::string variable; std::getline(environment, variable, '\0');) {
            if (variable == wanted)
                found.push_back(name);
        }
    }
    return found;
}

// Named objects of the run started as `pid` (their prefix is "sim<pid>_").
std::vector<std::string> ObjectsOf(pid_t pid) {
    std::vector<std::string> found;
    const std::string prefix = "sim" + std::to_string(pid) + "_";
    for (const char* folder : {"/dev/shm", "/dev/mqueue"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename();
            if (name.rfind(prefix, 0) == 0 || name.rfind("sem." + prefix, 0) == 0)
                found.push_back(name);
        }
    }
    return found;
}

// The simulated time the run's progress file shows; -1 before it has one.
double SimulatedSeconds(const std::string& progress) {
    cJSON* root = cJSON_Parse(ReadText(progress).c_str());
    const cJSON* t = cJSON_GetObjectItemCaseSensitive(root, "t");
    const double seconds = cJSON_IsNumber(t) ? t->valuedouble : -1.0;
    cJSON_Delete(root);
    return seconds;
}

// Waits (a guard of two minutes) until the run's progress file shows this much simulated time.
bool AwaitSimulatedSeconds(const std::string& progress, double seconds) {
    for (int i = 0; i < 600; ++i) {
        if (SimulatedSeconds(progress) >= seconds)
            return true;
        usleep(200000);
    }
    return false;
}

int JsonInt(const cJSON* root, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key);
    return cJSON_IsNumber(item) ? item->valueint : -1;
}

// A phone on the control port: what it heard, and the robot states among it.
struct Phone_t {
    CLinkClient oLink;
    std::string heard;
    std::vector<std::string> states;

    // Listens for up to `seconds` seconds until `done` holds, saying it is alive every second
    // (the link drops a phone that has not said so for a few seconds). Only what it heard goes
    // into the failure message: the answers to its own alive messages are left out.
    template <class Done>
    bool Listen(int seconds, Done done) {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        auto alive = Clock::now();
        while (!done(states) && Clock::now() < end) {
            const std::string text = oLink.ReceiveJSON(1000);
            CollectStates(text, &states);
            if (!text.empty() && text.find("\"SESSION\"") == std::string::npos)
                heard += text + "\n";
            if (Clock::now() >= alive) {
                if (!oLink.SendJSON("{\"SESSION\":\"ALIVE\"}"))
                    return false;
                alive = Clock::now() + std::chrono::seconds(1);
            }
        }
        return done(states);
    }
};

// run-sim, interrupted as Ctrl-C does whatever way the test ends.
struct RunSim_t {
    pid_t pid = -1;
    int Interrupt() {
        int status = -1;
        if (pid > 0 && kill(-pid, SIGINT) == 0 && waitpid(pid, &status, 0) == pid)
            pid = -1;
        return status;
    }
    ~RunSim_t() { Interrupt(); }
};

TEST(RunSimPhone, ARunStartedFromThePhoneEndsChargingAndCtrlCEndsEverything) {
    char folder[] = "/tmp/run-sim-phone.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string work = folder;
    const std::string out = work + "/run";
    RunSim_t run;
    const pid_t pid = StartRunSim({"--idle", "--lockstep", "--room", "r9", "--out", out}, work + "/run.log");
    run.pid = pid;

    // The user comes a while after the robot was switched on, as the key run presses its key.
    const std::string progress = out + "/root/usr/data/sim/progress.json";
    ASSERT_TRUE(AwaitSimulatedSeconds(progress, 10.0)) << ReadText(work + "/run.log");
    Phone_t phone;
    ASSERT_TRUE(phone.oLink.Connect(kControlPort, 30000));
    const auto charging = [](const std::vector<std::string>& states) {
        return !states.empty() && states.back() == "CHARGING";
    };
    ASSERT_TRUE(phone.oLink.SendJSON("{\"COMMAND\":\"CLEAN_START\"}"));
    phone.states.clear();
    // A guard against a robot that never comes back, not a figure: a whole run of the small
    // room takes some ten seconds of wall time.
    const std::vector<std::string> wanted = {"WORKING", "HOMING", "DOCKING", "CHARGING"};
    EXPECT_TRUE(phone.Listen(
        240,
        [&](const std::vector<std::string>& states) { return InOrder(states, wanted) && charging(states); }))
        << "the phone heard:\n"
        << phone.heard;

    // The robot reports charging as it reaches the contacts; the simulator counts it docked
    // after a robot second on them, and the run goes at the robot clock's pace.
    EXPECT_TRUE(AwaitSimulatedSeconds(progress, SimulatedSeconds(progress) + 3.0));

    // Ctrl-C in the terminal: INT to the group.
    const int status = run.Interrupt();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << ReadText(work + "/run.log");
    cJSON* summary = cJSON_Parse(ReadText(out + "/summary.json").c_str());
    ASSERT_NE(nullptr, summary);
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(summary, "docked")));
    EXPECT_EQ(0, JsonInt(summary, "falls"));
    EXPECT_EQ(0, JsonInt(summary, "penetrations"));
    cJSON_Delete(summary);
    EXPECT_EQ(std::vector<std::string>{}, ProcessesOf(out + "/root"));
    EXPECT_EQ(std::vector<std::string>{}, ObjectsOf(pid));
    if (!::testing::Test::HasFailure())
        fs::remove_all(work);
}

}  // namespace
