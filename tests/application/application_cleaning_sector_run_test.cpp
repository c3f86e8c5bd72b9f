// A sector-based run starts as the zigzag run does: the mode key selects it, the start key
// starts it with the sector-based cleaning command; at its end the robot goes homing.
#include <gtest/gtest.h>

#include "application/application_cleaning.h"

namespace app_cleaning {
namespace {

TEST(ApplicationCleaningSectorRun, TheModeKeySelectsSectorsAndTheRunHomesAtItsEnd) {
    RunMode(
        {"cleaning_sector",
         1,
         {"SND_SYSTEM_POWER_ON.snd", "SND_MODE_SB.snd", "SND_CLEANING_SECTOR.snd", "SND_SYSTEM_SILENCE.snd"},
         {"BACKMOVING_INIT", "WORKING", "HOMING"},
         "START_SB",
         "FINISH_SB",
         "StartSBPlanning"});
}

}  // namespace
}  // namespace app_cleaning
