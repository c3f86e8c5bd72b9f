// MoveByVelocity(300, 0, 0) towards a wall, "/Motion" under cleanerd against the simulated
// robot: the speed rises by the profile's step to 300, falls once an ultrasonic range is below
// the stop distance, "MotionState" reports the stop, and the robot never touches the wall.
#include <gtest/gtest.h>

#include <algorithm>

#include "motion/motion_run.h"
#include "motion/run_checks.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/wall_ahead.room";
constexpr int kStopRangeMm = 200;  // MoveByVelocity's ultrasonic stop distance
constexpr int kPacketsToTheWall = 1500;

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"wall", kRoom}, [](CMotionRun& run, std::string* error) {
            run.Motion().MoveByVelocity(300, 0, 0);
            if (!run.AwaitMotionState(1, 8, kPacketsToTheWall)) {
                *error = "/Motion did not report the stop of MoveByVelocity";
                return false;
            }
            // The robot must stay where it stopped.
            return run.Packets(100);
        });
    return result;
}

int Nearest(const SimTraceTick_t& row) {
    return std::min(row.anUltrasonic[0], row.anUltrasonic[1]);
}

class MotionWallRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Outcome().bOk) << Outcome().strError; }
    static const CSimRunRecord& Record() { return Outcome().oRecord; }
};

TEST_F(MotionWallRun, SpeedRisesByTheProfileStepTo300) {
    const std::vector<int> v = Record().CommandedV();
    const size_t start = std::find_if(v.begin(), v.end(), [](int value) { return value != 0; }) - v.begin();
    EXPECT_EQ(MOTIONCHECK_Slice(v, start, 17), MOTIONCHECK_Ramp(0, 300, 18));
    const std::vector<int> w = Record().CommandedW();
    EXPECT_EQ(std::count(w.begin(), w.end(), 0), static_cast<long>(w.size())) << "the robot turned";
}

TEST_F(MotionWallRun, SpeedFallsFromThePacketThatSeesTheWallWithinTheStopDistance) {
    const CSimRunRecord& record = Record();
    const std::vector<int> v = record.CommandedV();
    size_t fall = std::find(v.begin(), v.end(), 300) - v.begin();
    while (fall < v.size() && v[fall] == 300)
        ++fall;
    ASSERT_LT(fall, v.size()) << "the speed never fell from 300";
    const SimTraceTick_t* seen = record.AnsweredRow(fall);
    const SimTraceTick_t* before = record.AnsweredRow(fall - 1);
    ASSERT_TRUE(seen != nullptr && before != nullptr);
    EXPECT_LT(Nearest(*seen), kStopRangeMm);
    EXPECT_GE(Nearest(*before), kStopRangeMm);
    // 10 mm/s less on every step, down to rest, and at rest from then on.
    EXPECT_EQ(MOTIONCHECK_Slice(v, fall, 30), MOTIONCHECK_Ramp(300, 0, 10));
    EXPECT_EQ(std::count(v.begin() + static_cast<long>(fall) + 30, v.end(), 0),
              static_cast<long>(v.size() - fall - 30));
}

TEST_F(MotionWallRun, MotionStateReportsTheStop) {
    // MoveByVelocity starts (state 0) and ends at the obstacle (state 8); the Stop that takes
    // over reports nothing while it completes.
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {1, 8}};
    EXPECT_EQ(Outcome().vecStates, expected);
}

TEST_F(MotionWallRun, RobotNeverTouchesTheWall) {
    const CSimRunRecord& record = Record();
    EXPECT_EQ(record.Summary("penetrations"), 0.0);
    EXPECT_EQ(record.Summary("collisions"), 0.0);
    EXPECT_EQ(record.Summary("bumps"), 0.0);
    CRunRoom room;
    std::string error;
    ASSERT_TRUE(room.Load(kRoom, &error)) << error;
    const double clearance = room.LeastClearance(record);
    std::printf("least clearance between the robot and the wall: %.1f mm\n", clearance);
    EXPECT_GT(clearance, 0.0);
    // It did drive up to the wall: it came within the stop distance.
    EXPECT_LT(clearance, kStopRangeMm);
}

TEST_F(MotionWallRun, OneWheelCommandPerPacket) {
    MOTIONCHECK_OneCommandPerPacket(Record());
}

}  // namespace
