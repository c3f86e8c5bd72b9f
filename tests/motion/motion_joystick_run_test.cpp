// The joystick drive of "/Motion" under cleanerd against the simulated robot, commanded as the
// navigation passes on the remote's joystick (motion 4 with v and w): it follows with its own
// ramps, slows to a third near the wall, backs away when closer, turns as commanded, and the
// robot never touches the wall.
#include <gtest/gtest.h>

#include <algorithm>

#include "motion/motion_run.h"
#include "motion/run_checks.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/wall_ahead.room";
constexpr int kSpeed = 200;  // commanded
constexpr int kSlowSpeed = kSpeed / 3;
constexpr int kJoystickStep = 9;  // mm/s per step
constexpr int kProfileStep = 18;
constexpr int kSlowRangeMm = 200;     // JOY_SPEEDREDUCTION_DISTANCE_VALUE
constexpr int kStopRangeMm = 150;     // JOY_STOP_DISTANCE_USSOBSTACLE1_VALUE
constexpr int kBackOffSpeed = -100;   // after one step at -300
constexpr size_t kBackOffSteps = 40;  // of JOY_TIME_MS_BACKMOVING_VALUE / 20 = 50, after the profile's turn
constexpr int kForwardPackets = 450;  // to the wall, slowed, backed off
constexpr int kHaltPackets = 30;
constexpr int kTurnPackets = 60;

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"joystick", kRoom}, [](CMotionRun& run, std::string* error) {
            run.Motion().MoveByJoydrive(kSpeed, 0);
            bool ran = run.Packets(kForwardPackets);
            run.Motion().MoveByJoydrive(0, 0);
            ran = ran && run.Packets(kHaltPackets);
            run.Motion().MoveByJoydrive(0, 30);
            ran = ran && run.Packets(kTurnPackets);
            if (!ran)
                *error = "the run stalled";
            return ran;
        });
    return result;
}

int Nearest(const SimTraceTick_t* row) {
    return row == nullptr ? 0 : std::min(row->anUltrasonic[0], row->anUltrasonic[1]);
}

class MotionJoystickRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Outcome().bOk) << Outcome().strError; }
    static const CSimRunRecord& Record() { return Outcome().oRecord; }
    // Index of the first command from `from` on whose speed satisfies `condition`.
    template <typename Condition>
    static size_t Find(const std::vector<int>& v, size_t from, Condition condition) {
        return std::find_if(v.begin() + static_cast<long>(std::min(from, v.size())), v.end(), condition) -
               v.begin();
    }
};

TEST_F(MotionJoystickRun, FollowsTheJoystickWithItsOwnRamp) {
    const std::vector<int> v = Record().CommandedV();
    const size_t start = Find(v, 0, [](int value) { return value != 0; });
    EXPECT_EQ(MOTIONCHECK_Slice(v, start, 23), MOTIONCHECK_Ramp(0, kSpeed, kJoystickStep));
}

TEST_F(MotionJoystickRun, SlowsToAThirdNearTheWallThenBacksAway) {
    const CSimRunRecord& record = Record();
    const std::vector<int> v = record.CommandedV();
    const size_t cruise = Find(v, 0, [](int value) { return value == kSpeed; });
    // A third of the speed from the third packet in a row that sees the wall within 200 mm.
    const size_t slow = Find(v, cruise, [](int value) { return value < kSpeed; });
    ASSERT_LT(slow, v.size()) << "the robot never slowed";
    ASSERT_GE(slow, 3u);
    for (size_t i = slow - 2; i <= slow; ++i)
        EXPECT_LT(Nearest(record.AnsweredRow(i)), kSlowRangeMm) << "packet " << record.AnsweredTick(i);
    EXPECT_GE(Nearest(record.AnsweredRow(slow - 3)), kSlowRangeMm);
    const std::vector<int> slowing = MOTIONCHECK_Ramp(kSpeed, kSlowSpeed, kProfileStep);
    EXPECT_EQ(MOTIONCHECK_Slice(v, slow, slowing.size()), slowing);

    // Backing away from the second packet in a row that sees the wall within 150 mm.
    const size_t back = Find(v, slow + slowing.size(), [](int value) { return value < kSlowSpeed; });
    ASSERT_LT(back, v.size()) << "the robot never backed away";
    EXPECT_LT(Nearest(record.AnsweredRow(back - 1)), kStopRangeMm);
    EXPECT_LT(Nearest(record.AnsweredRow(back)), kStopRangeMm);
    EXPECT_GE(Nearest(record.AnsweredRow(back - 2)), kStopRangeMm);
    const std::vector<Plateau_t> plateaus =
        MOTIONCHECK_Plateaus(MOTIONCHECK_Slice(v, back, 60), kBackOffSteps);
    ASSERT_EQ(plateaus.size(), 1u) << "no back-off of a second";
    EXPECT_EQ(plateaus[0].nValue, kBackOffSpeed);
}

TEST_F(MotionJoystickRun, TurnsAsCommanded) {
    const std::vector<int> v = Record().CommandedV();
    const std::vector<int> w = Record().CommandedW();
    const size_t turn = Find(w, 0, [](int value) { return value != 0; });
    // 1.2 degrees/s more on every step: 30 degrees/s after 25 steps, turning on the spot.
    std::vector<int> expected;
    for (int step = 1; step <= 25; ++step)
        expected.push_back(step * 120 / 100);
    expected.resize(40, 30);
    EXPECT_EQ(MOTIONCHECK_Slice(w, turn, 40), expected);
    EXPECT_EQ(MOTIONCHECK_Slice(v, turn, 40), std::vector<int>(40, 0));
}

TEST_F(MotionJoystickRun, RobotNeverTouchesTheWall) {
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
}

TEST_F(MotionJoystickRun, MotionStateReportsTheJoystickDrive) {
    // The joystick drive never completes by itself: new joystick commands report nothing.
    const std::vector<std::pair<int, int>> expected = {{4, 0}};
    EXPECT_EQ(Outcome().vecStates, expected);
}

TEST_F(MotionJoystickRun, OneWheelCommandPerPacket) {
    MOTIONCHECK_OneCommandPerPacket(Record());
}

}  // namespace
