// Area cleaning after a loop left open: the robot was driven by joystick along two sides of an
// area and stopped far from where area cleaning starts, so no outline closes; the area-cleaning
// command ends at once with the exception condition.
#include <gtest/gtest.h>

#include "catalog/planning_service_message.h"
#include "planning_drive.h"

namespace {

constexpr int kPacketLimit = 6000;

TEST(PlanningMacroOpenRun, AnOpenLoopEndsWithTheException) {
    const PlanningDriveRun_t run =
        PLANNINGDRIVE_ThenClean("macro_open", PLANNING_ROOMS_DIR "/macro_hall.room",
                                {{550.0, 50.0}, {2550.0, 50.0}, {2550.0, 1550.0}}, "macro", kPacketLimit);
    ASSERT_TRUE(run.stRun.bOk) << run.stRun.strError;
    EXPECT_EQ(run.nCondition, ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION);
}

}  // namespace
