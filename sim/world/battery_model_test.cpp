/*
 * Checks the level limits of CBatteryModel and its drain and charge rates over a simulated
 * cleaning.
 */
#include "world/battery_model.h"

#include <gtest/gtest.h>

namespace {

TEST(BatteryModel, LevelsByCharge) {
    struct Case {
        double dPercent;
        int nLevel;
    };
    // Most limits are tried just below and exactly at their value, since a level includes its
    // lower limit.
    const Case cases[] = {{0, 1},  {9.9, 1},  {10, 2}, {19.9, 2}, {20, 3}, {34.9, 3}, {35, 4},
                          {55, 5}, {74.9, 5}, {75, 6}, {94.9, 6}, {95, 7}, {99.9, 7}, {100, 8}};
    CBatteryModel battery;
    battery.Init(CRobotGeometry());
    for (const Case& c : cases) {
        battery.SetPercent(c.dPercent);
        EXPECT_EQ(c.nLevel, battery.Level()) << c.dPercent;
    }
}

TEST(BatteryModel, AnHourOfCleaningReachesTheDockLevelAndTheContactsCharge) {
    struct Case {
        double dSpeedup;
        double dSeconds;
    };
    // Speedup 60 over 60 s must drain as much as speedup 1 over 3600 s: 65 percent.
    const Case cases[] = {{1.0, 3600.0}, {60.0, 60.0}};
    for (const Case& c : cases) {
        CRobotGeometry robot;
        robot.m_dBatterySpeedup = c.dSpeedup;
        CBatteryModel battery;
        battery.Init(robot);
        for (int i = 0; i < static_cast<int>(c.dSeconds / 0.02); ++i) {
            battery.Update(0.02, 1.0, true, true, false);
        }
        EXPECT_NEAR(35.0, battery.Percent(), 0.01) << c.dSpeedup;
        EXPECT_NEAR(65.0, battery.UsedPercent(), 0.01);
        // Ends because Update clamps the charge to exactly 100. UsedPercent is compared before
        // this loop, as the idle load keeps adding to it while charging.
        while (!battery.Full()) {
            battery.Update(0.02, 0.0, false, false, true);
        }
        EXPECT_EQ(8, battery.Level());
    }
}

}  // namespace
