// The factory test mode of STANDBY: its keys step the brush speeds, and lifting the robot or
// the power-off gesture still stop the motors it runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "App/robo_application_fixture_test_support.h"

namespace {

using namespace app_test;

class TestModeTest : public AppStateTest {
protected:
    // Hidden key 1: the test mode with the wheels' motion test, brushes on.
    void EnterTestMode() {
        Enter(eAPPSTATE_STANDBY, 0);
        DeliverKey(eROBOEVENT_COMMAND_HIDDEN, Key(eROBOINPUT_CLICK, 0x22, 0, 1));
        ASSERT_EQ(AStateApp::m_eTestModeFlag, 1);
        for (const char* pcName : {"/Playback", "/Navi", "/DAS"})
            Take(pcName);
    }
    // The brush commands to "/DAS": agitator on, speed, suction on, speed.
    static std::vector<std::vector<int>> BrushCommands() {
        std::vector<std::vector<int>> commands;
        for (const ReceivedFrame_t& f : Of(Take("/DAS"), 0x30D)) {
            int16_t anCommand[4] = {};
            memcpy(anCommand, f.vecPayload.data(), sizeof(anCommand));
            commands.push_back({anCommand[0], anCommand[1], anCommand[2], anCommand[3]});
        }
        return commands;
    }
    static bool NaviStopped() { return !Of(Take("/Navi"), 0x609).empty(); }
};

TEST_F(TestModeTest, TheTurboKeyStepsTheAgitatorSpeed) {
    EnterTestMode();
    DeliverKey(eROBOEVENT_COMMAND_TOGGLE_TURBOMODE, Key(eROBOINPUT_CLICK, 0x20));
    EXPECT_EQ(BrushCommands(), (std::vector<std::vector<int>>{{1, 1100, 1, 7000}}));
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_NUM_6.snd"});
}

TEST_F(TestModeTest, LiftingTheRobotStopsTheMotorsAndEndsTheTestMode) {
    EnterTestMode();
    EventRobotState_t stLift = {};
    stLift.m_nWheelDrop = 1;
    Deliver(eROBOEVENT_EMERGENCY_WHEEL_DROP, &stLift);
    const std::vector<std::vector<int>> commands = BrushCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back()[0], 0);
    EXPECT_EQ(commands.back()[2], 0);
    EXPECT_TRUE(NaviStopped());
    EXPECT_EQ(AStateApp::m_eTestModeFlag, 0);
    // The keys no longer drive the brushes.
    DeliverKey(eROBOEVENT_COMMAND_TOGGLE_TURBOMODE, Key(eROBOINPUT_CLICK, 0x20));
    for (const std::vector<int>& command : BrushCommands())
        EXPECT_NE(command[1], 1100);
}

TEST_F(TestModeTest, ThePowerOffGestureStopsTheMotorsAndShutsDown) {
    EnterTestMode();
    Take("/Watchdog");
    // A shorter hold is still a test-mode key and does nothing.
    DeliverKey(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_LONG_HELD, 3, 10));
    EXPECT_TRUE(BrushCommands().empty());
    DeliverKey(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME, Key(eROBOINPUT_LONG_HELD, 3, 20));
    const std::vector<std::vector<int>> commands = BrushCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back()[0], 0);
    EXPECT_TRUE(NaviStopped());
    EXPECT_EQ(Prompts(), std::vector<std::string>{"SND_SYSTEM_POWER_OFF.snd"});
    Timer(eROBOTIMER_SHUTDOWN);
    EXPECT_FALSE(Take("/Watchdog").empty());
}

}  // namespace
