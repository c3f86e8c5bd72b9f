// The main job driven from the phone: run-sim --idle starts the robot on its dock and leaves it
// waiting for its user; a phone on the control port sends {"COMMAND":"CLEAN_START"} and hears the
// robot's states in order (WORKING ... HOMING ... DOCKING ... CHARGING); Ctrl-C then ends the
// run, and with it every process and named object of it.
#include <arpa/inet.h>
#include <cjson/cJSON.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "link/link_client.h"
#include "support/loopback_socket.h"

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
// webhostd runs beside it only when `web` names a program.
pid_t StartRunSim(const std::vector<std::string>& arguments, const std::string& log,
                  const char* web = nullptr) {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        if (web != nullptr)
            setenv("CLEANER_WEB_PROGRAM", web, 1);
        else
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

// A number from the environment (the bench's long form sets them), or the CI form's value.
double FromEnvironment(const char* name, double fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atof(text) : fallback;
}

// The commanded linear velocity of each packet of the trace from `from` robot seconds on:
// (robot time, v) pairs.
std::vector<std::pair<double, int>> LinearCommands(const std::string& trace, double from) {
    std::vector<std::pair<double, int>> rows;
    std::ifstream in(trace);
    std::string line;
    std::getline(in, line);
    // v_cmd_mm_s is the header's 14th column.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        double t = 0.0;
        int v = 0;
        for (int column = 1; column <= 14 && std::getline(fields, field, ','); ++column) {
            if (column == 1)
                t = std::atof(field.c_str());
            else if (column == 14)
                v = std::atoi(field.c_str());
        }
        if (t >= from)
            rows.emplace_back(t, v);
    }
    return rows;
}

// run-sim --idle in lockstep at a time scale of 5 (or CLEANER_IDLE_SPEED), in a fresh folder,
// with a phone on the control port. The phone keeps to the robot clock through the progress file:
// the 2 robot seconds between its ALIVE and the link's alive time-out are 400 ms of the machine's
// time here, which a loaded machine's scheduling does not eat up.
class RunSimIdle : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/run-sim-idle.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_strWork = folder;
        m_strOut = m_strWork + "/run";
        m_strProgress = m_strOut + "/root/usr/data/sim/progress.json";
    }
    void TearDown() override {
        if (!::testing::Test::HasFailure())
            fs::remove_all(m_strWork);
    }

    void Start(std::vector<std::string> arguments) {
        const std::string speed =
            std::to_string(static_cast<int>(FromEnvironment("CLEANER_IDLE_SPEED", 5.0)));
        arguments.insert(arguments.end(), {"--idle", "--lockstep", "--speed", speed, "--out", m_strOut});
        m_oRun.pid = StartRunSim(arguments, m_strWork + "/run.log");
        m_nPid = m_oRun.pid;
        ASSERT_TRUE(AwaitSimulatedSeconds(m_strProgress, 5.0)) << ReadText(m_strWork + "/run.log");
        ASSERT_TRUE(m_oPhone.Connect(kControlPort, 30000));
    }

    // Says ALIVE every 5 robot seconds for `robotSeconds` of them, as long as the run goes, and
    // SESSION CHECK while the robot clock stands still (a loaded machine can hold the program
    // for seconds, the link's receive time-out runs on the machine's clock, scaled); the frames
    // sent, and in `answered` the answers heard. `alive` counts the ALIVEs.
    int SayAlive(double robotSeconds, int* answered, int* alive = nullptr) {
        using Clock = std::chrono::steady_clock;
        int sent = 0;
        int alives = 0;
        *answered = 0;
        const double from = SimulatedSeconds(m_strProgress);
        double nextAlive = from;
        auto lastSent = Clock::now();
        for (double t = from; t < from + robotSeconds && StillRunning();
             t = SimulatedSeconds(m_strProgress)) {
            const bool due = t >= nextAlive;
            if (due || Clock::now() - lastSent > std::chrono::milliseconds(100)) {
                if (!m_oPhone.SendJSON(due ? "{\"SESSION\":\"ALIVE\"}" : "{\"SESSION\":\"CHECK\"}")) {
                    ADD_FAILURE() << "the link closed at " << t << " robot seconds";
                    break;
                }
                ++sent;
                alives += due ? 1 : 0;
                nextAlive = due ? t + 5.0 : nextAlive;
                lastSent = Clock::now();
            }
            CountAnswer(m_oPhone.ReceiveJSON(10), answered);
        }
        for (int i = 0; i < 50 && *answered < sent; ++i)
            CountAnswer(m_oPhone.ReceiveJSON(100), answered);
        if (alive != nullptr)
            *alive = alives;
        return sent;
    }

    // Ctrl-C: the run ends with 130, its files written, nothing of it left.
    void Stop() {
        const int status = m_oRun.Interrupt();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << ReadText(m_strWork + "/run.log");
        EXPECT_EQ(std::vector<std::string>{}, ProcessesOf(m_strOut + "/root"));
        EXPECT_EQ(std::vector<std::string>{}, ObjectsOf(m_nPid));
    }

    std::string m_strWork, m_strOut, m_strProgress;
    RunSim_t m_oRun;
    pid_t m_nPid = -1;
    CLinkClient m_oPhone;
    std::string m_strHeard;  // what the phone heard besides the answers to its ALIVEs

private:
    // Alive and not a zombie waiting to be collected.
    bool StillRunning() {
        const std::string stat = ReadText("/proc/" + std::to_string(m_nPid) + "/stat");
        const size_t end = stat.rfind(") ");
        return end != std::string::npos && stat.compare(end + 2, 1, "Z") != 0;
    }
    void CountAnswer(const std::string& text, int* answered) {
        if (text == "{\"SESSION\":\"CHECK_POSITIVE\"}")
            ++*answered;
        else if (!text.empty() && m_strHeard.size() < 4000)
            m_strHeard += text + "\n";
    }
};

// The robot left on its dock for its user, the phone link up: a phone that says ALIVE every 5
// robot seconds hears every answer for as long as the run lasts (2 robot hours in the bench's
// form, bench/idle_phone.sh), and the run's summary names "/time" among the services that ran.
TEST_F(RunSimIdle, APhoneSayingAliveEveryFiveRobotSecondsIsAnsweredThroughout) {
    const double robotSeconds = FromEnvironment("CLEANER_IDLE_ROBOT_SECONDS", 300.0);
    Start({"--room", "r9"});
    int answered = 0;
    int alive = 0;
    const int sent = SayAlive(robotSeconds, &answered, &alive);
    EXPECT_GE(alive, static_cast<int>(robotSeconds / 6.0)) << "the run ended early:\n"
                                                           << ReadText(m_strWork + "/run.log");
    EXPECT_EQ(sent, answered) << "the phone heard besides:\n" << m_strHeard;
    std::printf("idle run: %.0f robot seconds, %d ALIVE and %d CHECK sent, %d answers heard\n", robotSeconds,
                alive, sent - alive, answered);
    Stop();
    cJSON* summary = cJSON_Parse(ReadText(m_strOut + "/summary.json").c_str());
    ASSERT_NE(nullptr, summary);
    bool timeRan = false;
    const cJSON* services = cJSON_GetObjectItemCaseSensitive(summary, "services");
    for (const cJSON* item = cJSON_IsArray(services) ? services->child : nullptr; item != nullptr;
         item = item->next)
        timeRan = timeRan || (cJSON_IsString(item) && std::string(item->valuestring) == "/time");
    EXPECT_TRUE(timeRan) << ReadText(m_strOut + "/summary.json");
    cJSON_Delete(summary);
}

// One {"JOY":"FORWARD"} from a phone that then only says ALIVE drives the robot standing in the
// empty room; the joystick watchdog (2 ticks of "/time") releases it instead of letting it drive on.
TEST_F(RunSimIdle, AJoystickDriveWhoseClientFallsSilentStopsWithinTheWatchdogsTicks) {
    Start({"--room", "r0", "--start", "floor"});
    const double joyAt = SimulatedSeconds(m_strProgress);
    ASSERT_TRUE(m_oPhone.SendJSON("{\"JOY\":\"FORWARD\"}"));
    int answered = 0;
    EXPECT_EQ(SayAlive(30.0, &answered), answered);
    Stop();
    const std::vector<std::pair<double, int>> rows = LinearCommands(m_strOut + "/trace.csv", joyAt);
    const auto forward = [](const std::pair<double, int>& row) { return row.second > 0; };
    auto drive = std::find_if(rows.begin(), rows.end(), forward);
    ASSERT_NE(rows.end(), drive) << "the joystick never drove the robot";
    auto stop =
        std::find_if(drive, rows.end(), [](const std::pair<double, int>& row) { return row.second == 0; });
    ASSERT_NE(rows.end(), stop) << "the drive never stopped";
    std::printf("joystick drive: %.2f s to %.2f s robot time, stopped %.2f s after it began\n", drive->first,
                stop->first, stop->first - drive->first);
    EXPECT_LE(stop->first - drive->first, 4.0)
        << "driven from " << drive->first << " s to " << stop->first << " s";
    EXPECT_EQ(rows.end(), std::find_if(stop, rows.end(), forward))
        << "driven again without a joystick command";
}

// A listener on 127.0.0.1:port, as another robot's link would hold it; -1 when it cannot bind.
int HoldPort(int port) {
    const int fd = test_support::BoundSocket(SOCK_STREAM, "127.0.0.1", port);
    if (fd >= 0 && listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A second robot on a machine where one runs: the main job refuses to start while a port of the
// link (or webhostd's, when webhostd is to run) is taken, names the port and starts nothing.
TEST(RunSimPorts, ARunRefusesToStartWhileAPortItServesIsTaken) {
    struct Case {
        std::vector<std::string> arguments;
        int port;
        const char* web;
    };
    const Case cases[] = {
        {{"--idle"}, 4000, nullptr},     {{"--idle"}, 4002, nullptr},       {{"--idle"}, 4005, nullptr},
        {{"--idle"}, 4471, "/bin/true"}, {{"--limit", "5"}, 4001, nullptr}, {{"--limit", "5"}, 4003, nullptr},
    };
    char folder[] = "/tmp/run-sim-ports.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string work = folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const int held = HoldPort(c.port);
        ASSERT_GE(held, 0) << "cannot hold port " << c.port;
        std::vector<std::string> arguments = c.arguments;
        const std::string out = work + "/run" + std::to_string(c.port);
        arguments.insert(arguments.end(), {"--room", "r9", "--out", out});
        const std::string log = work + "/run.log";
        RunSim_t run;
        run.pid = StartRunSim(arguments, log, c.web);
        int status = -1;
        ASSERT_EQ(run.pid, waitpid(run.pid, &status, 0));
        run.pid = -1;
        close(held);
        const std::string text = ReadText(log);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << text;
        EXPECT_NE(std::string::npos, text.find("port " + std::to_string(c.port) + " is taken")) << text;
        EXPECT_FALSE(fs::exists(out + "/root")) << text;
        EXPECT_EQ(std::vector<std::string>{}, ProcessesOf(out + "/root"));
    }
    // With the ports free again the same run starts.
    RunSim_t run;
    const std::string out = work + "/free";
    run.pid = StartRunSim({"--idle", "--room", "r9", "--out", out}, work + "/free.log");
    EXPECT_TRUE(AwaitSimulatedSeconds(out + "/root/usr/data/sim/progress.json", 1.0))
        << ReadText(work + "/free.log");
    const int status = run.Interrupt();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << ReadText(work + "/free.log");
    if (!::testing::Test::HasFailure())
        fs::remove_all(work);
}

}  // namespace
