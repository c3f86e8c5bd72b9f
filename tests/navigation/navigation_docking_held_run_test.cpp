// Docking held between two chair legs: the approach drives the robot at 250 mm/s in between legs
// as far apart as the robot is wide, where its wheels stand while the bumper stays pressed and
// the gyro's noise moves the odometry's heading by hundredths of a degree. The docking's own
// guard backs the robot off once its odometry has stood still for 750 packets (15 s), long before
// the navigation's logical-stuck watch (3000 packets) would make the application quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "motion/motion_run.h"

namespace {

const std::string kRoom = NAVIGATION_ROOMS_DIR "/dock_behind_legs.room";
// The approach reaches the legs after about 300 packets; the back-off starts 750 later.
constexpr int kPackets = 1300;
constexpr int kHeldAtLeast = 600;
constexpr int kHeldAtMost = 800;
constexpr int kBackOffVelocity = -100;
constexpr int kBackOffAtLeast = 40;
constexpr size_t kBackOffTicks = 100;
constexpr double kBackOffDistanceMm = 50.0;

TEST(NavigationDockingHeldRun, BacksOffFromBetweenChairLegs) {
    const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"docking_held", kRoom, "none", 0.0, true, true},
                         [&](CMotionRun& run, std::string* error) {
                             if (run.Navigation().Docking(0) < 0) {
                                 *error = "the docking command did not go out";
                                 return false;
                             }
                             return run.Packets(kPackets);
                         });
    ASSERT_TRUE(result.bOk) << result.strError;
    const std::vector<SimTraceTick_t>& trace = result.oRecord.Trace();
    ASSERT_FALSE(trace.empty());
    // The longest stretch of ticks with the wheels driven forward and the body not moving.
    size_t nHeldEnd = 0;
    int nHeld = 0, nLongestHeld = 0;
    for (size_t i = 1; i < trace.size(); ++i) {
        const double dMoved = std::hypot(trace[i].dX - trace[i - 1].dX, trace[i].dY - trace[i - 1].dY);
        nHeld = dMoved < 0.5 && trace[i].nV > 0 ? nHeld + 1 : 0;
        if (nHeld > nLongestHeld) {
            nLongestHeld = nHeld;
            nHeldEnd = i;
        }
    }
    EXPECT_GE(nLongestHeld, kHeldAtLeast) << "the approach was never held between the legs";
    EXPECT_LE(nLongestHeld, kHeldAtMost) << "held until tick " << trace[nHeldEnd].nTick;
    // Then the back-off: driven backwards at its speed, the robot leaves the legs (the docking
    // starts again afterwards and may come back).
    int nBackwards = 0;
    double dFarthest = 0.0;
    const size_t nAfter = std::min(trace.size() - 1, nHeldEnd + kBackOffTicks);
    for (size_t i = nHeldEnd + 1; i <= nAfter; ++i) {
        nBackwards += trace[i].nV <= kBackOffVelocity + 20 ? 1 : 0;
        dFarthest = std::max(dFarthest,
                             std::hypot(trace[i].dX - trace[nHeldEnd].dX, trace[i].dY - trace[nHeldEnd].dY));
    }
    EXPECT_GE(nBackwards, kBackOffAtLeast);
    EXPECT_GE(dFarthest, kBackOffDistanceMm);
    EXPECT_EQ(result.oRecord.Summary("penetrations"), 0.0);
}

}  // namespace
