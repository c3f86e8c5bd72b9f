#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "osal/host.h"
#include "osal/osal_test_util.h"

namespace fs = std::filesystem;

namespace {

// Stand-ins under the root record how they were called in a log; they can use only the shell's
// own commands, since PATH holds nothing else.
class HostCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripts' redirection creates the log but not its folder.
        fs::create_directories(OnHost("/usr/tmp"));
        std::remove(Log().c_str());
    }
    void TearDown() override {
        for (const char* pcFolder : {"/bin", "/sbin", "/usr/bin", "/usr/sbin", "/usr/rscript"})
            fs::remove_all(OnHost(pcFolder));
        std::remove(Log().c_str());
    }

    static std::string Log() { return OnHost("/usr/tmp/command.log"); }
    static std::string ReadLog() {
        std::ifstream in(Log());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The default body logs its own name without folders, then its arguments: a script at
    // /usr/bin/log_end.sh called with one two adds "log_end.sh one two".
    static void StandIn(
        const std::string& robotPath,
        const std::string& body = "echo \"${0##*/} $*\" >> \"$CLEANER_ROOT/usr/tmp/command.log\"\n") {
        fs::create_directories(fs::path(OnHost(robotPath)).parent_path());
        // The temporary stream is closed at the end of this statement, so the script is complete
        // before it is made executable and run.
        std::ofstream(OnHost(robotPath)) << "#!/bin/sh\n" << body;
        chmod(OnHost(robotPath).c_str(), 0755);
    }
};

// Takes a raw wait status, where exit code 3 is stored as 768 on Linux; -1 marks a command that
// never ran and is ruled out first.
bool ExitedWith(int status, int code) {
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

TEST_F(HostCommand, StandInsRunWithTheRootAsTheirWholeWorld) {
    StandIn("/usr/bin/log_end.sh");
    StandIn("/usr/sbin/report",
            "echo \"PATH=$PATH ROOT=$CLEANER_ROOT\" >> \"$CLEANER_ROOT/usr/tmp/command.log\"\nexit 3\n");
    StandIn("/usr/rscript/wifi.sh");

    EXPECT_TRUE(ExitedWith(HOST_RunCommand("log_end.sh one two"), 0));
    // The leading blanks are skipped and the semicolon ends the first word. The second program is
    // not looked up beforehand; the shell finds it through PATH.
    EXPECT_TRUE(ExitedWith(HOST_RunCommand("  /usr/rscript/wifi.sh start;log_end.sh next"), 0));
    EXPECT_TRUE(ExitedWith(HOST_RunCommand("report"), 3));

    const std::string root = HOST_GetRoot();
    EXPECT_EQ("log_end.sh one two\nwifi.sh start\nlog_end.sh next\nPATH=" + root + "/bin:" + root +
                  "/sbin:" + root + "/usr/bin:" + root + "/usr/sbin ROOT=" + root + "\n",
              ReadLog());
}

// The machine's programs are never reached: an absolute path means the one under the root, and a
// name without a stand-in is refused before any shell runs.
TEST_F(HostCommand, ProgramsWithoutStandInAreRefused) {
    // Harmless names first: if these ran, the machine's programs would be reachable, so stop.
    ASSERT_EQ(-1, HOST_RunCommand("/bin/true"));
    ASSERT_EQ(-1, HOST_RunCommand("true"));
    StandIn("/bin/true");
    ASSERT_TRUE(ExitedWith(HOST_RunCommand("/bin/true from-root"), 0));
    // The log proves that the root's script ran, since the machine's own program would also exit
    // with 0 but write nothing.
    ASSERT_EQ("true from-root\n", ReadLog());

    EXPECT_EQ(-1, HOST_RunCommand("poweroff"));
    EXPECT_EQ(-1, HOST_RunCommand("/sbin/reboot"));
    StandIn("/sbin/reboot");
    EXPECT_TRUE(ExitedWith(HOST_RunCommand("/sbin/reboot now"), 0));
    EXPECT_EQ("true from-root\nreboot now\n", ReadLog());
}

TEST_F(HostCommand, StandInMustReallyLieUnderTheRoot) {
    fs::create_directories(OnHost("/bin"));
    // The link sits in the root's /bin, but its real location is outside, and the real location is
    // what counts.
    fs::create_symlink("/bin/true", OnHost("/bin/escape"));  // leads out of the root
    StandIn("/usr/bin/data.txt");
    // StandIn made the file executable; taking that away leaves a regular file that must still be
    // refused.
    chmod(OnHost("/usr/bin/data.txt").c_str(), 0644);  // not executable
    fs::create_directories(OnHost("/sbin/folder"));

    struct Case {
        const char* pcCommand;
    };
    // The folder fails for not being a regular file, the quoted name because the quotes count as
    // part of it, and the last case because its first word is FOO=1.
    const Case cases[] = {{"escape"}, {"/bin/escape"}, {"data.txt"}, {"folder"},    {"/sbin/folder"},
                          {""},       {"   "},         {"'escape'"}, {"FOO=1 true"}};
    for (const Case& c : cases)
        EXPECT_EQ(-1, HOST_RunCommand(c.pcCommand)) << c.pcCommand;
    EXPECT_EQ(-1, HOST_RunCommand(nullptr));
    EXPECT_EQ("", ReadLog());
}

TEST_F(HostCommand, OpenCommandReadsAndWrites) {
    // Echoing $1 shows that the argument after the program's name reaches the script.
    StandIn("/usr/bin/md5", "echo \"d41d8cd98f00b204e9800998ecf8427e  $1\"\n");
    StandIn("/usr/bin/sink",
            "while read line; do echo \"got $line\" >> \"$CLEANER_ROOT/usr/tmp/command.log\"; done\n");

    FILE* pRead = HOST_OpenCommand("md5 /usr/x", "r");
    ASSERT_NE(nullptr, pRead);
    char acLine[128] = {};
    ASSERT_NE(nullptr, fgets(acLine, sizeof(acLine), pRead));
    EXPECT_STREQ("d41d8cd98f00b204e9800998ecf8427e  /usr/x\n", acLine);
    EXPECT_TRUE(ExitedWith(HOST_CloseCommand(pRead), 0));

    FILE* pWrite = HOST_OpenCommand("sink", "w");
    ASSERT_NE(nullptr, pWrite);
    fputs("alpha\nbeta\n", pWrite);
    // The text may still be in the stream's buffer. Closing flushes it, gives the script's loop
    // its end of file and waits for it to finish, so the log is complete when it is read.
    EXPECT_TRUE(ExitedWith(HOST_CloseCommand(pWrite), 0));
    EXPECT_EQ("got alpha\ngot beta\n", ReadLog());

    EXPECT_EQ(nullptr, HOST_OpenCommand("ifconfig wlan0", "r"));
    EXPECT_EQ(nullptr, HOST_OpenCommand("md5", "x"));
    // stdin did not come from HOST_OpenCommand, so there is no process to wait for.
    EXPECT_EQ(-1, HOST_CloseCommand(stdin));
}

}  // namespace
