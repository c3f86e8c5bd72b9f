// cleanerd as the robot runs it: the real program forks the services of a test port map, and the
// tests end them the ways a robot's services end, then read what reached the others.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "catalog/black_box_service_message.h"
#include "catalog/das_service_message.h"
#include "catalog/navigation_service_message.h"
#include "supervisor/cleanerd_run.h"
#include "support/poll_for.h"

namespace {

const std::string kCleanerd = CLEANERD;
// cleanerd with the recording services of this folder linked in.
const std::string kTestCleanerd = CLEANERD_WITH_TEST_SERVICES;

const char kCrashFile[] = "/usr/data/blackbox/last_unexpected_info.txt";

std::string Hex(int id) {
    char acText[16];
    snprintf(acText, sizeof(acText), "0x%X", id);
    return acText;
}

const std::string kZeroVelocity =
    "message " + Hex(eDASSERVICE_WHEEL_VELOCITY) + " param 0 length 8 words 0 0";

pid_t PidOf(const std::vector<std::pair<std::string, pid_t>>& table, const std::string& name) {
    for (const auto& child : table) {
        if (child.first == name)
            return child.second;
    }
    return -1;
}

int CountLines(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, pid_t>>& table) {
    std::vector<std::string> names;
    for (const auto& child : table)
        names.push_back(child.first);
    return names;
}

// A killed motion process: the crash is recorded, the wheels stop, everything but the brokers,
// the collector and the loggers is finalized, the collector last, and the robot powers off.
TEST(SupervisorRun, KilledServiceStopsTheRobotAndPowersOff) {
    CCleanerdRun run("killed");
    run.WriteFile("/usr/tmp/debug", "");  // the lists print at debug level info
    const std::vector<std::string> names = {
        "/collector_T", "broker", "/logger_vision", "/logger_pc", "/Watchdog", "/time",
        "/DAS",         "/Navi",  "/BlackBox",      "/Motion",    "/App"};
    const pid_t cleanerd = run.StartServices(kTestCleanerd, names);
    ASSERT_TRUE(run.WaitForOutput(cleanerd, "---------------------\n")) << run.Output(cleanerd);

    const auto table = run.PidTable(cleanerd);
    ASSERT_EQ(names, Names(table));
    const std::string output = run.Output(cleanerd);
    EXPECT_LT(output.find("Node List:"), output.find("-- cleanerd pid info --"));
    EXPECT_LT(output.find("Topic List:"), output.find("-- cleanerd pid info --"));
    for (const char* service : {"/DAS", "/Navi", "/BlackBox", "/Motion", "/App"})
        ASSERT_TRUE(run.WaitForLogLine(service, "initialize")) << service;
    for (const auto& child : table) {
        if (child.first != "broker") {
            // A child names itself after the fork, so under load the table can come first.
            const std::string name = child.first.substr(0, 15);
            test_support::PollFor([&] { return CCleanerdRun::ProcessName(child.second) == name; }, 10000);
            EXPECT_EQ(name, CCleanerdRun::ProcessName(child.second));
        }
    }

    const pid_t motion = PidOf(table, "/Motion");
    ASSERT_EQ(0, kill(motion, SIGKILL));
    ASSERT_EQ(0, run.WaitForExit(cleanerd)) << run.Output(cleanerd);

    // The crash record: exactly one table, this death first, nothing before it.
    const std::string crash = run.ReadFile(kCrashFile);
    ASSERT_EQ(2048u, crash.size());
    const std::string text = "\nKilled PID : " + std::to_string(motion) + " (9) (/Motion)";
    EXPECT_EQ(text + '\0', crash.substr(24, text.size() + 1));
    EXPECT_EQ(std::string(1920, ' '), crash.substr(128));

    // The wheels stop once, before "/DAS" itself is finalized.
    const std::vector<std::string> das = run.ServiceLog("/DAS");
    EXPECT_EQ(1, CountLines(das, kZeroVelocity));
    EXPECT_LT(FindLine(das, kZeroVelocity), FindLine(das, "final"));
    EXPECT_TRUE(HasLine(run.ServiceLog("/Navi"), "message " + Hex(eNAVIGATIONSERVICE_REQUEST_MAPLOGGING)));
    const std::vector<std::string> blackBox = run.ServiceLog("/BlackBox");
    const int runTime = FindLine(blackBox, "message " + Hex(eBLACKBOX_STATISTIC));
    ASSERT_GE(runTime, 0);
    EXPECT_NE(std::string::npos, blackBox[runTime].find("CMTM"));
    EXPECT_NE(std::string::npos, blackBox[runTime].find("TOTAL_RUNTIME"));
    for (const char* service : {"/DAS", "/Navi", "/BlackBox", "/App"})
        EXPECT_TRUE(HasLine(run.ServiceLog(service), "final")) << service;
    EXPECT_FALSE(HasLine(run.ServiceLog("/Motion"), "final"));

    // Finalized services have ended; the collector ended last; the loggers are left running.
    for (const char* service : {"/Watchdog", "/time", "/DAS", "/Navi", "/BlackBox", "/App", "/collector_T"})
        EXPECT_FALSE(CCleanerdRun::IsRunning(PidOf(table, service))) << service;
    const std::string end = run.Output(cleanerd);
    EXPECT_EQ(
        end.rfind("Detect finalize ("),
        end.find("Detect finalize (" + std::to_string(PidOf(table, "/collector_T")) + " /collector_T)"));
    EXPECT_NE(std::string::npos, end.find("cleanerd : exit\n"));
    for (const char* logger : {"/logger_vision", "/logger_pc"}) {
        EXPECT_TRUE(CCleanerdRun::IsRunning(PidOf(table, logger))) << logger;
        const std::vector<std::string> lines = run.ServiceLog(logger);
        EXPECT_TRUE(HasLine(lines, "[/App] (/Motion) 9")) << logger;
        EXPECT_TRUE(HasLine(lines, "[/App] cleanerd : (/Motion) Unexpected closed (9)")) << logger;
        for (const char* left : {"/collector_T", "broker", "/logger_vision", "/logger_pc"})
            EXPECT_TRUE(HasLine(lines, std::string("[/App] cleanerd : (") + left + ") ignored killing"))
                << left;
    }
    EXPECT_EQ((std::vector<std::string>{"log_end.sh", "poweroff"}), run.Commands());
}

// "/Navi" and "/BlackBox" are in the port map but not started (the simulator's port map with only
// the platform's services running): nobody can answer the map-logging call, so it is skipped;
// the stop goes on to the end and the robot powers off. The crash record lands in a bare root.
TEST(SupervisorRun, StopSkipsTheCallToAServiceThatIsNotRunning) {
    struct Case {
        const char* pcCase;
        std::string program;
        std::vector<std::string> names;
        const char* pcKilled;
    };
    const Case cases[] = {
        {"platform", kCleanerd, {"/time", "/Watchdog", "/logger_vision", "/logger_pc"}, "/Watchdog"},
        {"stuck", kTestCleanerd, {"/logger_pc", "/DAS", "/BlackBox", "/Motion"}, "/Motion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcCase);
        CCleanerdRun run(c.pcCase);
        ASSERT_FALSE(run.Exists("/usr/data/blackbox"));
        const pid_t cleanerd = run.StartServices(c.program, c.names);
        ASSERT_TRUE(run.WaitForOutput(cleanerd, "---------------------\n")) << run.Output(cleanerd);
        const auto table = run.PidTable(cleanerd);
        if (c.names.back() == "/Motion") {
            ASSERT_TRUE(run.WaitForLogLine("/Motion", "initialize"));
        }

        const pid_t killed = PidOf(table, c.pcKilled);
        ASSERT_EQ(0, kill(killed, SIGKILL));
        ASSERT_EQ(0, run.WaitForExit(cleanerd)) << run.Output(cleanerd);
        const std::string text =
            std::string("\nKilled PID : ") + std::to_string(killed) + " (9) (" + c.pcKilled + ")";
        EXPECT_EQ(text + '\0', run.ReadFile(kCrashFile).substr(24, text.size() + 1));
        EXPECT_TRUE(run.WaitForLogLine("/logger_pc", std::string("[/App] (") + c.pcKilled + ") 9"));
        EXPECT_EQ((std::vector<std::string>{"log_end.sh", "poweroff"}), run.Commands());
        for (const auto& child : table) {
            if (child.first.rfind("/logger", 0) != 0) {
                EXPECT_FALSE(CCleanerdRun::IsRunning(child.second)) << child.first;
            }
        }
    }
}

// With "/BlackBox" running, the run-time record still comes after the skipped call, and the
// wheels stop before anything is waited for.
TEST(SupervisorRun, WheelsStopAndTheRunTimeIsSavedWithoutNavi) {
    CCleanerdRun run("nonavi");
    const pid_t cleanerd = run.StartServices(kTestCleanerd, {"/logger_pc", "/DAS", "/BlackBox", "/Motion"});
    ASSERT_TRUE(run.WaitForOutput(cleanerd, "---------------------\n")) << run.Output(cleanerd);
    for (const char* service : {"/DAS", "/BlackBox", "/Motion"})
        ASSERT_TRUE(run.WaitForLogLine(service, "initialize")) << service;

    ASSERT_EQ(0, kill(PidOf(run.PidTable(cleanerd), "/Motion"), SIGKILL));
    ASSERT_EQ(0, run.WaitForExit(cleanerd)) << run.Output(cleanerd);
    const std::vector<std::string> das = run.ServiceLog("/DAS");
    EXPECT_EQ(1, CountLines(das, kZeroVelocity));
    EXPECT_LT(FindLine(das, kZeroVelocity), FindLine(das, "final"));
    const std::vector<std::string> blackBox = run.ServiceLog("/BlackBox");
    EXPECT_LT(FindLine(blackBox, "message " + Hex(eBLACKBOX_STATISTIC)), FindLine(blackBox, "final"));
}

// The camera service exits with code 1 (a device error): the others are stopped, wheels first,
// and the run ends without powering off.
TEST(SupervisorRun, ServiceExitingWithAnErrorStopsTheOthersWithoutPowerOff) {
    CCleanerdRun run("failed");
    const std::vector<std::string> names = {"/collector_T", "/logger_pc", "/DAS",
                                            "/Motion",      "/Camera",    "/App"};
    const pid_t cleanerd = run.StartServices(kTestCleanerd, names);
    ASSERT_TRUE(run.WaitForOutput(cleanerd, "---------------------\n")) << run.Output(cleanerd);
    const auto table = run.PidTable(cleanerd);
    for (const char* service : {"/DAS", "/Motion", "/Camera", "/App"})
        ASSERT_TRUE(run.WaitForLogLine(service, "initialize")) << service;

    EXPECT_EQ(0, run.Run(kTestCleanerd, {"/T", CCleanerdRun::PortMapPath(), "-stop", "/Camera"}));
    EXPECT_EQ(255, run.WaitForExit(cleanerd)) << run.Output(cleanerd);

    EXPECT_NE(std::string::npos,
              run.Output(cleanerd).find("cleanerd : exit to open /usr/rcfg/portmap.xml\n"));
    const std::vector<std::string> das = run.ServiceLog("/DAS");
    EXPECT_EQ(1, CountLines(das, kZeroVelocity));
    EXPECT_LT(FindLine(das, kZeroVelocity), FindLine(das, "final"));
    for (const char* service : {"/Motion", "/App"})
        EXPECT_TRUE(HasLine(run.ServiceLog(service), "final")) << service;
    for (const char* service : {"/DAS", "/Motion", "/Camera", "/App", "/collector_T"})
        EXPECT_FALSE(CCleanerdRun::IsRunning(PidOf(table, service))) << service;
    EXPECT_TRUE(HasLine(run.ServiceLog("/logger_pc"), "[/App] cleanerd : (/Camera) Unexpected closed (256)"));
    EXPECT_FALSE(run.Exists(kCrashFile));
    EXPECT_EQ((std::vector<std::string>{"log_end.sh"}), run.Commands());
}

// A service that cannot initialise (its parameters cannot work) no longer runs on as if it did:
// its process ends with status 1 and the robot stops as after any failed service.
TEST(SupervisorRun, ServiceThatCannotInitialiseStopsTheRobot) {
    CCleanerdRun run("uninitialised");
    run.WriteFile(
        std::string(CCleanerdRun::ParameterFolder()) + "/Camera.xml",
        "<QVRP><parameterTable><parameter name=\"FAIL_INITIALIZE\" value=\"1\"/></parameterTable></QVRP>\n");
    const std::vector<std::string> names = {"/collector_T", "/logger_pc", "/DAS",
                                            "/Motion",      "/Camera",    "/App"};
    const pid_t cleanerd = run.StartServices(kTestCleanerd, names);
    EXPECT_EQ(255, run.WaitForExit(cleanerd)) << run.Output(cleanerd);
    EXPECT_NE(std::string::npos,
              run.Output(cleanerd).find("/Camera could not initialise: the service ends\n"))
        << run.Output(cleanerd);
    EXPECT_FALSE(HasLine(run.ServiceLog("/Camera"), "start"));
    const std::vector<std::string> das = run.ServiceLog("/DAS");
    EXPECT_EQ(1, CountLines(das, kZeroVelocity));
    EXPECT_LT(FindLine(das, kZeroVelocity), FindLine(das, "final"));
    for (const char* service : {"/Motion", "/App"})
        EXPECT_TRUE(HasLine(run.ServiceLog(service), "final")) << service;
    EXPECT_TRUE(HasLine(run.ServiceLog("/logger_pc"), "[/App] cleanerd : (/Camera) Unexpected closed (256)"));
    EXPECT_FALSE(run.Exists(kCrashFile));
    EXPECT_EQ((std::vector<std::string>{"log_end.sh"}), run.Commands());
}

// The control form reaches running services; "-final -all" ends them all, "/App" among them, and
// with it the run.
TEST(SupervisorRun, ControlFormReachesTheNamedServices) {
    CCleanerdRun run("control");
    const std::vector<std::string> names = {"/collector_T", "/logger_pc", "/Motion", "/Navi", "/App"};
    const pid_t cleanerd = run.StartServices(kTestCleanerd, names);
    ASSERT_TRUE(run.WaitForOutput(cleanerd, "---------------------\n")) << run.Output(cleanerd);
    for (const char* service : {"/Motion", "/Navi", "/App"})
        ASSERT_TRUE(run.WaitForLogLine(service, "start")) << service;

    struct Case {
        std::vector<std::string> command;
        std::vector<std::pair<std::string, std::string>> lines;  // (service, line) that must appear
    };
    const Case cases[] = {
        {{"-stop", "/Motion", "/Navi"}, {{"/Motion", "stop"}, {"/Navi", "stop"}}},
        {{"-start", "/Motion"}, {{"/Motion", "start"}}},
        {{"-reset", "/Navi"}, {{"/Navi", "reset"}}},
        {{"-debg_warn", "/App", "/Navi"}, {{"/App", "debuglevel 1"}, {"/Navi", "debuglevel 1"}}},
        {{"-debg_none", "/App"}, {{"/App", "debuglevel 4"}}},
    };
    for (const Case& c : cases) {
        // Only what the command adds counts: every service logged "start" when it began.
        std::vector<size_t> before;
        for (const auto& line : c.lines)
            before.push_back(run.ServiceLog(line.first).size());
        std::vector<std::string> arguments = {"/T", CCleanerdRun::PortMapPath()};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        EXPECT_EQ(0, run.Run(kTestCleanerd, arguments)) << c.command[0];
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_TRUE(run.WaitForLogLine(c.lines[i].first, c.lines[i].second, before[i]))
                << c.lines[i].first << ": " << c.lines[i].second;
        }
    }

    const pid_t unknown = run.Start(kTestCleanerd, {"/T", CCleanerdRun::PortMapPath(), "-start", "/Nobody"});
    EXPECT_EQ(255, run.WaitForExit(unknown));
    EXPECT_NE(std::string::npos,
              run.Output(unknown).find("rpcontrol : Service(/Nobody) is not in the port map.\n"));

    EXPECT_EQ(0, run.Run(kTestCleanerd, {"/T", CCleanerdRun::PortMapPath(), "-final", "-all"}));
    EXPECT_EQ(0, run.WaitForExit(cleanerd)) << run.Output(cleanerd);
    for (const char* service : {"/Motion", "/Navi", "/App"})
        EXPECT_EQ("final", run.ServiceLog(service).back()) << service;
    EXPECT_EQ((std::vector<std::string>{"log_end.sh", "poweroff"}), run.Commands());
}

// The power-off form asks the watchdog for a reset within 1 to 15 s and powers off; the real
// program, with the real watchdog stand-in.
TEST(SupervisorRun, PowerOffFormAsksTheWatchdogForAResetAndPowersOff) {
    CCleanerdRun run("poweroff");
    const pid_t cleanerd = run.StartServices(kCleanerd, {"/Watchdog"});
    ASSERT_TRUE(run.WaitForOutput(cleanerd, "---------------------\n")) << run.Output(cleanerd);

    struct Case {
        const char* delay;
        int asked;
    };
    const Case cases[] = {{"500", 1000}, {"20000", 15000}, {"4000", 4000}};
    int powerOffs = 0;
    for (const Case& c : cases) {
        const pid_t powerOff =
            run.Start(kCleanerd, {"/T", CCleanerdRun::PortMapPath(), "-poweroff", c.delay});
        EXPECT_EQ(1, run.WaitForExit(powerOff)) << c.delay;
        EXPECT_NE(std::string::npos, run.Output(powerOff).find("Do PowerOff directly after " +
                                                               std::to_string(c.asked) + " ms 0\n"))
            << run.Output(powerOff);
        EXPECT_TRUE(run.WaitForLogLine("/Watchdog", "reset " + std::to_string(c.asked) + " ms param 0"))
            << c.delay;
        ++powerOffs;
        // "poweroff &" runs in the background: wait for its line.
        EXPECT_TRUE(run.WaitForCommands(powerOffs)) << c.delay;
        EXPECT_EQ(powerOffs, CountLines(run.Commands(), "poweroff")) << c.delay;
    }

    // With its one service finalized the run has nothing left to supervise: it ends as after a
    // clean end of the application.
    EXPECT_EQ(0, run.Run(kCleanerd, {"/T", CCleanerdRun::PortMapPath(), "-final", "/Watchdog"}));
    EXPECT_EQ(0, run.WaitForExit(cleanerd)) << run.Output(cleanerd);
    EXPECT_EQ("log_end.sh", run.Commands()[powerOffs]);
}

// Command lines that cannot run are refused with what is wrong; a name the port map does not
// know is reported and ends its process at once.
TEST(SupervisorRun, ReportsWhatIsWrongWithTheCommandLine) {
    CCleanerdRun run("refused");
    run.WriteFile("/usr/rcfg/duplicate.xml", R"(<QVRP><nodeTable><node name="/T" id="1"/></nodeTable>
      <serviceTable><service name="/A" class="CRecordingService" node="/T" id="20"/>
      <service name="/B" class="CRecordingService" id="20"/></serviceTable></QVRP>)");
    run.WriteFile("/usr/rcfg/broken.xml", "<QVRP><nodeTable>");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* text;
    };
    const Case cases[] = {
        {{"/T", "/usr/rcfg/portmap.xml", "/usr/rcfg/params"}, 255, "cleanerd usage #1 : "},
        {{"/T", "/usr/rcfg/missing.xml", "/usr/rcfg/params", "/App"},
         255,
         "cleanerd : Don't open /usr/rcfg/missing.xml\n"},
        {{"/T", "/usr/rcfg/broken.xml", "/usr/rcfg/params", "/App"}, 255, "cleanerd: XML Parser Error.\n"},
        {{"/T", "/usr/rcfg/duplicate.xml", "/usr/rcfg/params", "/A"},
         1,
         "cleanerd: MakePortMap failed: /usr/rcfg/duplicate.xml holds no valid port map for node /T.\n"},
        {{"/Nowhere", "/usr/rcfg/portmap.xml", "/usr/rcfg/params", "/App"},
         1,
         "cleanerd: MakePortMap failed: /usr/rcfg/portmap.xml holds no valid port map for node /Nowhere.\n"},
        {{"/T", "/usr/rcfg/portmap.xml", "-restart", "/App"},
         255,
         "rpcontrol : Unknown command (restart).\n"},
    };
    for (const Case& c : cases) {
        const pid_t pid = run.Start(kTestCleanerd, c.arguments);
        EXPECT_EQ(c.exitCode, run.WaitForExit(pid)) << c.arguments[1];
        EXPECT_NE(std::string::npos, run.Output(pid).find(c.text)) << run.Output(pid);
    }
    EXPECT_TRUE(run.Commands().empty());

    EXPECT_TRUE(run.NamedObjects().empty());
}

}  // namespace
