/*
 * Checks how robot paths and IPC names are rewritten for the host, and that the image folders
 * appear under the root. The root is read from the environment once and then kept for the life of
 * the process, so a case with another setting cannot run in the same process. Such cases live in
 * DISABLED_ tests, which a normal run skips and which a parent test starts by name through
 * RunTestInChild with the variables it wants.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "osal/debug.h"
#include "osal/host.h"
#include "osal/osal_test_util.h"

namespace {

// A refused path becomes the text "(null)", because building a std::string from a null pointer is
// undefined.
std::string Resolved(const std::string& robotPath) {
    char acPath[PATH_MAX];
    const char* pc = HOST_ResolvePath(robotPath.c_str(), acPath, sizeof(acPath));
    return pc != nullptr ? pc : "(null)";
}

std::string IpcName(const char* name) {
    char acName[256];
    const char* pc = HOST_IpcName(name, acName, sizeof(acName));
    return pc != nullptr ? pc : "(null)";
}

TEST(HostPath, EveryAbsolutePathStaysUnderTheRoot) {
    const std::string root = HOST_GetRoot();
    // With a root of "/" no folders would be made, and the expected strings below would begin with
    // two slashes.
    ASSERT_NE("/", root);
    ASSERT_NE('/', root.back());
    struct Case {
        std::string robotPath, expected;
    };
    // The root followed by "-other/x" shares the root's characters, but the next one is '-', so it
    // counts as a robot path and gets the root in front. In "/usr/../../../etc/passwd" the first
    // ".." removes "/usr" and the other two find nothing left to remove. For the root plus
    // "/../escape" the root is cut off before folding, so ".." cannot eat into it.
    const Case cases[] = {
        {"/usr/data/map.dat", root + "/usr/data/map.dat"},
        {"/usr/data/", root + "/usr/data/"},
        {"/", root + "/"},
        {"relative/file", "relative/file"},
        {root + "/usr/rcfg/a.xml", root + "/usr/rcfg/a.xml"},
        {root, root + "/"},
        {root + "-other/x", root + root + "-other/x"},
        {"/usr/../../../etc/passwd", root + "/etc/passwd"},
        {"/usr//tmp/./debug", root + "/usr/tmp/debug"},
        {root + "/../escape", root + "/escape"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Resolved(c.robotPath)) << c.robotPath;

    char acSmall[8];
    EXPECT_EQ(nullptr, HOST_ResolvePath("/usr/data/long/path", acSmall, sizeof(acSmall)));
    EXPECT_EQ(nullptr, HOST_ResolvePath(nullptr, acSmall, sizeof(acSmall)));
}

TEST(HostPath, ImageFoldersAreMadeUnderTheRoot) {
    const std::string root = HOST_GetRoot();
    ASSERT_NE("/", root);
    // In the second round mkdir fails with EEXIST, which must still count as success.
    for (int round = 0; round < 2; ++round) {  // the second finds them there
        EXPECT_EQ(0, HOST_MakeImageFolders()) << round;
        for (const char* folder : {"/usr/data/blackbox", "/usr/data/log", "/usr/data/map", "/usr/tmp"}) {
            struct stat info;
            EXPECT_EQ(0, stat((root + folder).c_str(), &info)) << folder;
            EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
        }
    }
}

TEST(HostPath, RootFallsBackWithOneWarning) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostPathChild.DISABLED_RootUnset", {{"CLEANER_ROOT", nullptr}})));
}

TEST(HostPathChild, DISABLED_RootUnset) {
    // Set before the first root lookup, since that lookup is what prints the warning.
    DEBG_SetLevel(eDEBG_WARN);
    ::testing::internal::CaptureStdout();
    EXPECT_STREQ("/tmp/cleaner-root", HOST_GetRoot());
    // Reuses the stored root, so the output must hold the warning exactly once.
    EXPECT_EQ("/tmp/cleaner-root/usr/data", Resolved("/usr/data"));
    fflush(stdout);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ("CLEANER_ROOT is not set: robot files go under /tmp/cleaner-root\n", output);
}

TEST(HostIpcName, PrefixFromTheEnvironment) {
    const char* pcPrefix = std::getenv("CLEANER_IPC_PREFIX");
    ASSERT_NE(nullptr, pcPrefix) << "run inside the test sandbox";
    std::string prefix = pcPrefix;
    // The expected names carry a single leading slash, however many the variable has.
    while (!prefix.empty() && prefix[0] == '/')
        prefix.erase(0, 1);
    EXPECT_EQ("/" + prefix + "App", IpcName("/App"));
    EXPECT_EQ("/" + prefix + "ttyS0_m", IpcName("ttyS0_m"));

    // "/App" needs five bytes with its terminator, so four are too few under any prefix.
    char acSmall[4];
    EXPECT_EQ(nullptr, HOST_IpcName("/App", acSmall, sizeof(acSmall)));
    EXPECT_EQ(nullptr, HOST_IpcName(nullptr, acSmall, sizeof(acSmall)));
}

TEST(HostIpcName, OtherPrefixes) {
    struct Case {
        const char* pcPrefix;
        const char* pcTest;
    };
    // Unset and empty must behave alike, and so must "run7_" with and without leading slashes;
    // each pair shares one child test.
    const Case cases[] = {{nullptr, "HostIpcNameChild.DISABLED_NoPrefix"},
                          {"", "HostIpcNameChild.DISABLED_NoPrefix"},
                          {"run7_", "HostIpcNameChild.DISABLED_PrefixWithoutSlash"},
                          {"//run7_", "HostIpcNameChild.DISABLED_PrefixWithoutSlash"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(ChildPassed(RunTestInChild(c.pcTest, {{"CLEANER_IPC_PREFIX", c.pcPrefix}})))
            << (c.pcPrefix != nullptr ? c.pcPrefix : "(unset)");
    }
}

TEST(HostIpcNameChild, DISABLED_NoPrefix) {
    EXPECT_EQ("/App", IpcName("/App"));
    // Without a prefix a name lacking a slash stays as it is; with one it gains the slash.
    EXPECT_EQ("ttyS0_m", IpcName("ttyS0_m"));
}

TEST(HostIpcNameChild, DISABLED_PrefixWithoutSlash) {
    EXPECT_EQ("/run7_App", IpcName("/App"));
    EXPECT_EQ("/run7_ttyS0_m", IpcName("ttyS0_m"));
}

}  // namespace
