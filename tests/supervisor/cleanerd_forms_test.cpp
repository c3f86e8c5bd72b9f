// cleanerd's command line as a user meets it: the usage on request, a clear error and a non-zero
// exit for what cannot run, and no named object left behind by any form, however it ends.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "supervisor/cleanerd_run.h"

namespace {

const std::string kCleanerd = CLEANERD;
const std::string kTestCleanerd = CLEANERD_WITH_TEST_SERVICES;

std::string Objects(const CCleanerdRun& run) {
    std::string text;
    for (const std::string& name : run.NamedObjects())
        text += name + " ";
    return text;
}

TEST(CleanerdForms, HelpPrintsEveryFormAndExitsZero) {
    CCleanerdRun run("help");
    for (const char* option : {"--help", "-h"}) {
        const pid_t pid = run.Start(kCleanerd, {option});
        EXPECT_EQ(0, run.WaitForExit(pid)) << option;
        const std::string usage = run.StandardOutput(pid);
        for (const char* form : {"parameter_folder /services", "-command", "-initial", "-poweroff delay_ms",
                                 "-all", "broker", "final", "debg_info"})
            EXPECT_NE(std::string::npos, usage.find(form)) << option << ": " << form;
        EXPECT_EQ("", run.ErrorOutput(pid)) << option;
    }
}

// The classes a program can create, one a line: the time service's registration included, the
// test services only in the program that links them.
TEST(CleanerdForms, ListClassesPrintsWhatTheRegistryHolds) {
    CCleanerdRun run("classes");
    struct Case {
        std::string program;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {kCleanerd, {"CTimeService", "CMailboxPort", "CSmartControlManagerService"}, {"CRecordingService"}},
        {kTestCleanerd, {"CTimeService", "CRecordingService"}, {}},
    };
    for (const Case& c : cases) {
        const pid_t pid = run.Start(c.program, {"--list-classes"});
        EXPECT_EQ(0, run.WaitForExit(pid)) << c.program;
        const std::string lines = "\n" + run.StandardOutput(pid);
        for (const std::string& name : c.present)
            EXPECT_NE(std::string::npos, lines.find("\n" + name + "\n")) << c.program << ": " << name;
        for (const std::string& name : c.absent)
            EXPECT_EQ(std::string::npos, lines.find("\n" + name + "\n")) << c.program << ": " << name;
        EXPECT_EQ("", run.ErrorOutput(pid)) << c.program;
        EXPECT_EQ("", Objects(run)) << c.program;
    }
}

// Each mistake is named on standard error and ends cleanerd with a non-zero code before any
// service starts; nothing is left in /dev/shm.
TEST(CleanerdForms, WhatCannotRunIsAnErrorOnStandardError) {
    CCleanerdRun run("errors");
    const std::string map = CCleanerdRun::PortMapPath();
    const std::string params = CCleanerdRun::ParameterFolder();
    struct Case {
        std::string program;
        std::vector<std::string> arguments;
        int exitCode;
        const char* text;
    };
    const Case cases[] = {
        {kCleanerd, {"/T", map, params}, 255, "cleanerd usage #1 : "},
        {kCleanerd,
         {"/T", map, params, "/NoSuch"},
         1,
         "cleanerd : Service(/NoSuch) is not in /usr/rcfg/portmap.xml.\n"},
        {kCleanerd,
         {"/T", map, params, "/time", "/App"},
         1,
         "cleanerd : Service(/App): this program has no class CRecordingService.\n"},
        {kTestCleanerd,
         {"/T", map, "/usr/rcfg/nowhere", "/App"},
         1,
         "cleanerd : parameter folder /usr/rcfg/nowhere does not exist.\n"},
        {kCleanerd,
         {"/T", map, "-poweroff", "soon"},
         1,
         "cleanerd : -poweroff takes one delay in milliseconds"},
        {kCleanerd, {"/T", map, "-poweroff", "2000", "3000"}, 1, "cleanerd : -poweroff takes one delay"},
        {kCleanerd, {"/T", map, "-restart", "/App"}, 255, "rpcontrol : Unknown command (restart).\n"},
        {kCleanerd,
         {"/T", map, "-stop", "/NoSuch"},
         255,
         "rpcontrol : Service(/NoSuch) is not in the port map.\n"},
    };
    for (const Case& c : cases) {
        const pid_t pid = run.Start(c.program, c.arguments);
        EXPECT_EQ(c.exitCode, run.WaitForExit(pid)) << c.arguments.back() << "\n" << run.Output(pid);
        EXPECT_NE(std::string::npos, run.ErrorOutput(pid).find(c.text)) << run.Output(pid);
        EXPECT_EQ(std::string::npos, run.Output(pid).find("DEBG_Assert")) << run.Output(pid);
        EXPECT_EQ(std::string::npos, run.StandardOutput(pid).find("-- cleanerd pid info --"));
        EXPECT_EQ("", Objects(run)) << c.arguments.back();
    }
    EXPECT_TRUE(run.Commands().empty());
}

// A parameter file that does not parse was dropped without a word, and the service ran on its
// built-in values (an event service waiting for ever in its initialisation, a motion service
// "working" without moving). The file is named with the reason, and a node that would run such a
// service does not start; a broken file of a service not started stops nothing.
TEST(CleanerdForms, AParameterFileThatDoesNotParseStopsTheStart) {
    struct Case {
        const char* pcCase;
        std::string strText;
        const char* pcReason;
    };
    const Case cases[] = {
        {"garbage", "HARVEST_PERIOD=100\n", "Error: First Tag not found (<QVRP>)"},
        {"zeros", std::string(2048, '\0'), "a zero byte at offset 0 of 2048"},
    };
    const std::string file = std::string(CCleanerdRun::ParameterFolder()) + "/Camera.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcCase);
        CCleanerdRun run(c.pcCase);
        run.WriteFile(file, c.strText);
        const pid_t pid = run.StartServices(kTestCleanerd, {"/time", "/Camera"});
        EXPECT_EQ(1, run.WaitForExit(pid)) << run.Output(pid);
        EXPECT_NE(std::string::npos,
                  run.ErrorOutput(pid).find("cleanerd : Service(/Camera): its parameter file " + file +
                                            " does not parse.\n"))
            << run.Output(pid);
        const std::string line = "ParameterForService: parameter file " + file + " does not parse: ";
        const std::string output = run.StandardOutput(pid);
        EXPECT_NE(std::string::npos, output.find(line + c.pcReason + "\n")) << output;
        EXPECT_EQ(output.find(line), output.rfind(line)) << "more than once: " << output;
        EXPECT_EQ(std::string::npos, output.find("-- cleanerd pid info --"));
        EXPECT_EQ("", Objects(run));

        const pid_t other = run.StartServices(kTestCleanerd, {"/time", "/App"});
        ASSERT_TRUE(run.WaitForLogLine("/App", "start")) << run.Output(other);
        EXPECT_EQ(0, run.Run(kTestCleanerd, {"/T", CCleanerdRun::PortMapPath(), "-final", "-all"}));
        EXPECT_EQ(0, run.WaitForExit(other)) << run.Output(other);
        EXPECT_EQ("", Objects(run));
    }
}

// The control and power-off forms with no node running make the mailboxes they write to; they
// remove them again.
TEST(CleanerdForms, FormsWithoutARunningNodeLeaveNothing) {
    CCleanerdRun run("idle");
    const std::string map = CCleanerdRun::PortMapPath();
    const std::vector<std::vector<std::string>> forms = {
        {"-stop", "/App"},  {"-start", "/Motion"},    {"-reset", "/Navi"},  {"-final", "/App"},
        {"-final", "-all"}, {"-debg_info", "broker"}, {"-poweroff", "1000"}};
    for (const auto& form : forms) {
        std::vector<std::string> arguments = {"/T", map};
        arguments.insert(arguments.end(), form.begin(), form.end());
        const pid_t pid = run.Start(kTestCleanerd, arguments);
        EXPECT_NE(-1, run.WaitForExit(pid)) << form[0];
        EXPECT_EQ("", Objects(run)) << form[0] << " " << form[1];
    }
    // "-initial" is the one form that keeps its mailboxes: for services started later.
    EXPECT_EQ(0, run.Run(kTestCleanerd, {"/T", map, "-initial", "/App"}));
    EXPECT_NE("", Objects(run));
}

// A node stopped by an interrupt to its supervisor, or to its whole group as a Ctrl-C does: every
// service ends, cleanerd exits with 128 + the signal, without a crash record or a power-off, and
// the node's named objects are gone; so they are after a clean end.
TEST(CleanerdForms, InterruptedNodeEndsEveryServiceAndLeavesNothing) {
    struct Case {
        const char* pcCase;
        int nSignal;
        bool bGroup;
    };
    const Case cases[] = {{"sigint", SIGINT, false}, {"sigterm", SIGTERM, false}, {"ctrlc", SIGINT, true}};
    const std::vector<std::string> names = {"/collector_T", "/logger_pc", "/time", "/Watchdog",
                                            "/DAS",         "/Navi",      "/App"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcCase);
        CCleanerdRun run(c.pcCase);
        const pid_t cleanerd = run.StartServices(kTestCleanerd, names);
        ASSERT_TRUE(run.WaitForOutput(cleanerd, "---------------------\n")) << run.Output(cleanerd);
        for (const char* service : {"/DAS", "/Navi", "/App"})
            ASSERT_TRUE(run.WaitForLogLine(service, "start")) << service;
        ASSERT_NE("", Objects(run));
        const auto table = run.PidTable(cleanerd);

        // A group's signal reaches the supervisor with its services (cleanerd runs in the test's
        // own group here, so each member is signalled by hand, the supervisor first).
        ASSERT_EQ(0, kill(cleanerd, c.nSignal));
        if (c.bGroup) {
            for (const auto& child : table)
                kill(child.second, c.nSignal);
        }
        EXPECT_EQ(128 + c.nSignal, run.WaitForExit(cleanerd)) << run.Output(cleanerd);
        for (const auto& child : table)
            EXPECT_FALSE(CCleanerdRun::IsRunning(child.second)) << child.first;
        EXPECT_EQ("", Objects(run));
        EXPECT_FALSE(run.Exists("/usr/data/blackbox/last_unexpected_info.txt"));
        EXPECT_EQ((std::vector<std::string>{"log_end.sh"}), run.Commands());
    }

    CCleanerdRun run("clean");
    const pid_t cleanerd = run.StartServices(kTestCleanerd, names);
    ASSERT_TRUE(run.WaitForOutput(cleanerd, "---------------------\n")) << run.Output(cleanerd);
    ASSERT_TRUE(run.WaitForLogLine("/App", "start"));
    EXPECT_EQ(0, run.Run(kTestCleanerd, {"/T", CCleanerdRun::PortMapPath(), "-final", "-all"}));
    EXPECT_EQ(0, run.WaitForExit(cleanerd)) << run.Output(cleanerd);
    EXPECT_EQ("", Objects(run));
}

}  // namespace
