/*
 * Compares the simulated ultrasonic and PSD readings with distances worked out from simple rooms,
 * with noise off. Each case loads its room into a fresh world, teleports the robot there, runs one
 * step and checks both sides of the sensor packet.
 */
#include "world/range_sensors.h"

#include <gtest/gtest.h>

#include "world/world_test_support.h"

namespace {

// Seen through the sensor packet of a robot standing still at a pose.
TEST(RangeSensors, UltrasonicAndPSDAgainstKnownSurfaces) {
    struct Case {
        const char* pcName;
        const char* pcRoom;
        SimPose_t sPose;
        int anUltrasonic[2];
        int anState[2];
        int anPSD[2];
    };
    // Puts the left PSD's hit 200 mm along its beam: the sensor sits 140 mm left of the centre and
    // the beam covers another 157.6 mm sideways, so the robot stands at y of about 3702.4.
    const double psdWall = 4000.0 - 140.0 - 200.0 * std::sin(52.0 * M_PI / 180.0);
    const char* const open = "size 4000 4000\nstart 2000 2000 0\nrobot noise=0\n";
    // The leg's y of 2120 lies straight ahead of the left transducer, 120 mm off the centre line,
    // so the right one misses it.
    const char* const leg = "size 4000 4000\nleg 3000 2120 12\nstart 2000 2000 0\nrobot noise=0\n";
    const char* const glass =
        "size 4000 4000\nglass 3000 0 3000 4000 thick=20\nstart 2000 2000 0\nrobot noise=0\n";
    // In the first case the transducers are at x 3960, 40 mm from the wall; the PSDs at 3920 have
    // 80 mm ahead, which is 130 mm along a 52 degree beam.
    const Case cases[] = {
        {"wall 40 ahead", open, {3800, 2000, 0}, {40, 40}, {1, 1}, {130, 130}},
        {"wall 100 ahead", open, {3740, 2000, 0}, {100, 100}, {1, 1}, {227, 227}},
        {"wall 200 ahead", open, {3640, 2000, 0}, {200, 200}, {1, 1}, {300, 300}},
        {"wall 260 ahead: nothing", open, {3580, 2000, 0}, {250, 250}, {0, 0}, {300, 300}},
        {"wall 10 ahead: the minimum", open, {3825, 2000, 0}, {20, 20}, {1, 1}, {89, 89}},
        {"wall on the left", open, {2000, psdWall, 0}, {250, 250}, {0, 0}, {200, 300}},
        {"thin leg 102 ahead of the left transducer", leg, {2728, 2000, 0}, {102, 250}, {1, 0}, {300, 300}},
        {"thin leg 202 ahead: too far to echo", leg, {2628, 2000, 0}, {250, 250}, {0, 0}, {300, 300}},
        {"glass 100 ahead: echoes, no PSD", glass, {2730, 2000, 0}, {100, 100}, {1, 1}, {300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CSimWorld world;
        LoadRoom(&world, "range.room", c.pcRoom);
        ASSERT_TRUE(world.Teleport(c.sPose));
        const SensorData_t& s = world.Step().m_sSensor;
        for (int side = 0; side < 2; ++side) {
            EXPECT_NEAR(c.anUltrasonic[side], s.m_anUltrasonic[side], 1) << "side " << side;
            // Elements 2 and 3 hold the state words: 1 with an echo, 0 when the reading is the
            // maximum.
            EXPECT_EQ(c.anState[side], s.m_anUltrasonic[2 + side]) << "side " << side;
            EXPECT_NEAR(c.anPSD[side], s.m_anPSDRangemm[side], 1) << "side " << side;
        }
    }
}

}  // namespace
