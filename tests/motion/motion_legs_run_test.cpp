// A cleaning lane between table and chair legs, "/Motion" under cleanerd against the simulated
// robot: line following down the lane on which the flat's whole run met a chair leg ahead on its
// right while a table leg came and went in its left distance sensor's beam. The wall follower
// that takes the robot round the chair leg chose its side anew on every step and so reversed its
// turn whenever the table leg came into view: the robot rocked in place, turning a few degrees to
// and fro, and the lane never ended. It must end (at its end, or by leaving the lane's margins
// round the legs, after which the zigzag behaviour lays the next lane).
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/motion_numbers.h"
#include "motion/motion_run.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/table_legs.room";
constexpr int kLaneMm = 20000;  // as the zigzag behaviour lays its lanes
constexpr int kPackets = 3000;  // one minute of robot time
constexpr int kStill = 10;

bool LaneEnded(const CMotionRun& run, size_t seen) {
    const std::vector<std::pair<int, int>>& states = run.MotionStates();
    for (size_t i = seen; i < states.size(); ++i) {
        if (states[i].first == eMOTION_LINE_FOLLOWING && states[i].second >= eMOTION_STATE_COMPLETE)
            return true;
    }
    return false;
}

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"legs", kRoom}, [](CMotionRun& run, std::string* error) {
            if (!run.Packets(kStill))
                return false;
            const int x = run.LastPacket().m_nPoseXmm;
            const int y = run.LastPacket().m_nPoseYmm;
            const size_t seen = run.MotionStates().size();
            // A lane of the zigzag behaviour with the next lane on its left: margins 100 right
            // and 170 left, obstacles passed keeping them on the right, the side chosen by the
            // follower.
            run.Motion().FollowLine(x, y, x + kLaneMm, y, 100, 170, 300, eAVOIDANCEMODE_KEEP_RIGHT, 1, 0, 140,
                                    true, 1, false);
            for (int read = 0; read < kPackets; ++read) {
                if (LaneEnded(run, seen))
                    return run.Packets(kStill);
                if (!run.Packets(1)) {
                    *error = "the run stalled";
                    return false;
                }
            }
            const SensorData_t& last = run.LastPacket();
            *error = "the lane did not end within a minute; the robot's pose (" +
                     std::to_string(last.m_nPoseXmm) + ", " + std::to_string(last.m_nPoseYmm) + ", " +
                     std::to_string(last.m_nPoseTheta) + ")";
            return false;
        });
    return result;
}

TEST(MotionLegsRun, TheLaneBetweenTheLegsEnds) {
    const MotionRunResult_t& outcome = Outcome();
    ASSERT_TRUE(outcome.bOk) << outcome.strError;
    EXPECT_EQ(outcome.oRecord.Summary("penetrations"), 0.0);
}

}  // namespace
