/*
 * Tests the nickname file and the Wi-Fi switch of the state base against a directory tree below
 * CLEANER_ROOT, which must be set in the environment. The fixture builds the tree and installs a
 * fake manager before a test creates its state, and removes both afterwards. Results are checked
 * through the files that the calls leave behind.
 */
#include "SmartControl/state/astate_smart_control.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class CFakeManager : public ISmartControlManager {
public:
    const char* GetNameState() override { return "NORMAL"; }
    int ChangeState(AStateSmartControl*) override { return 0; }
    // Knows only the nickname path; other parameters come back null, as if not configured.
    const char* GetServiceParameterValue(const char* name) override {
        return strcmp(name, "NICKNAME_SAVE_PATH") == 0 ? m_pcNicknamePath : nullptr;
    }
    const char* GetServiceName() override { return "/SmartControl"; }
    // Can be changed, so that a test can take the path away halfway through.
    const char* m_pcNicknamePath = "/usr/data/nickname.txt";
};

// Fills in the pure virtual methods with stubs so that the base can be instantiated.
class CPlainState : public AStateSmartControl {
public:
    const char* GetNameEvent() override { return "PLAIN"; }
    const char* GetNameState() override { return "PLAIN"; }
    void SetEvent(int) override {}
    int Run(AServiceMessage*) override { return 0; }
};

// A missing file reads as an empty string, so comparing with "" also covers a file that was never
// created.
std::string Read(const std::string& robotPath) {
    std::ifstream in(std::string(std::getenv("CLEANER_ROOT")) + robotPath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StateBase : public ::testing::Test {
protected:
    void SetUp() override {
        m_strRoot = std::getenv("CLEANER_ROOT");
        fs::create_directories(m_strRoot + "/usr/data");
        AStateSmartControl::SetManager(&m_oManager);
    }
    void TearDown() override {
        // The manager is a member of the fixture and dies with it, so the static pointer must not
        // keep its address.
        AStateSmartControl::SetManager(nullptr);
        fs::remove_all(m_strRoot + "/usr");
    }
    std::string m_strRoot;
    CFakeManager m_oManager;
};

TEST_F(StateBase, TheNicknameFileIsReadAndRecreatedWithTheDefault) {
    CPlainState oState;
    char acName[36] = "unchanged";
    // Size 6 is one below the minimum of 7, so the buffer must stay untouched.
    EXPECT_EQ(0, oState.GetNickname(acName, 6));
    EXPECT_STREQ("unchanged", acName);
    EXPECT_EQ(1, oState.GetNickname(acName, sizeof(acName)));
    EXPECT_STREQ("DUSTRELL", acName);
    EXPECT_EQ("DUSTRELL", Read("/usr/data/nickname.txt"));
    ASSERT_EQ(1, oState.SetNickname("Robin"));
    EXPECT_EQ(1, oState.GetNickname(acName, sizeof(acName)));
    EXPECT_STREQ("Robin", acName);
    m_oManager.m_pcNicknamePath = nullptr;
    EXPECT_EQ(0, oState.SetNickname("Other"));
    EXPECT_EQ(0, oState.GetNickname(acName, sizeof(acName)));
}

TEST_F(StateBase, TheWifiSwitchRunsTheModeScriptAndNothingForAnUnknownState) {
    // The script must exist under the test root before the switch runs it; the simulated one logs
    // its calls.
    const fs::path script = m_strRoot + "/usr/rscript/setAPmode.sh";
    fs::create_directories(script.parent_path());
    fs::copy_file(std::string(SIM_DIR) + "/bin/setAPmode.sh", script);
    CPlainState oState;
    // The unknown state goes first, while the log is still empty, so a script run by mistake would
    // show.
    oState.CChangeSSID(eSSID_ERROR);
    EXPECT_EQ("", Read("/usr/data/log/commands.log"));
    oState.CChangeSSID(eSSID_REGISTRATION);
    oState.CChangeSSID(eSSID_NORMAL_AP);
    EXPECT_EQ("setAPmode.sh REG\nsetAPmode.sh\n", Read("/usr/data/log/commands.log"));
}

}  // namespace
