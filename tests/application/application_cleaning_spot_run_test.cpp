// A spot run starts as the zigzag run does: the mode key selects spot, the start key starts it;
// it ends where the robot is, with the end prompt, in STANDBY.
#include <gtest/gtest.h>

#include "application/application_cleaning.h"

namespace app_cleaning {
namespace {

TEST(ApplicationCleaningSpotRun, TheModeKeySelectsSpotAndTheRunEndsWhereItIs) {
    RunMode({"cleaning_spot",
             2,
             {"SND_SYSTEM_POWER_ON.snd", "SND_MODE_SB.snd", "SND_MODE_SPOT.snd", "SND_CLEANING_SPOT.snd",
              "SND_CLEANING_END.snd"},
             {"BACKMOVING_INIT", "WORKING", "STANDBY"},
             "START_SPOT",
             "FINISH_SPOT",
             "StartSpotBehavior"});
}

}  // namespace
}  // namespace app_cleaning
