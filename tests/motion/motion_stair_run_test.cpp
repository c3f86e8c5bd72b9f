// MoveByVelocity(300, 0, 0) towards a stair edge, "/Motion" under cleanerd against the simulated
// robot: the robot brakes on the first packet with a cliff bit, "MotionState" reports the stop,
// and no wheel drops and nothing falls. Then, with the edge in sight, MoveByVelocity with the
// flag that ignores obstacles (the docking approach's) must not take the robot over it either.
#include <gtest/gtest.h>

#include <algorithm>

#include "motion/motion_run.h"
#include "motion/run_checks.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/stair_edge.room";
constexpr int kPacketsToTheEdge = 1500;

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"stair", kRoom}, [](CMotionRun& run, std::string* error) {
            run.Motion().MoveByVelocity(300, 0, 0);
            if (!run.AwaitMotionState(1, 8, kPacketsToTheEdge) || !run.Packets(50)) {
                *error = "/Motion did not report the stop of MoveByVelocity";
                return false;
            }
            const size_t reports = run.MotionStates().size();
            run.Motion().MoveByVelocity(300, 0, 1);
            if (!run.AwaitMotionState(1, 8, kPacketsToTheEdge, reports)) {
                *error = "/Motion did not report the stop of MoveByVelocity ignoring obstacles";
                return false;
            }
            // Standing at the edge, with the cliff in sight, for two seconds.
            return run.Packets(100);
        });
    return result;
}

bool SeesCliff(const SimTraceTick_t& row) {
    return std::any_of(row.anFloor, row.anFloor + 3, [](int word) { return (word & 0x01) != 0; });
}

class MotionStairRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Outcome().bOk) << Outcome().strError; }
    static const CSimRunRecord& Record() { return Outcome().oRecord; }
};

TEST_F(MotionStairRun, BrakesOnTheFirstCliffBit) {
    const CSimRunRecord& record = Record();
    const std::vector<int> v = record.CommandedV();
    size_t first = 0;
    while (first < v.size() &&
           !(record.AnsweredRow(first) != nullptr && SeesCliff(*record.AnsweredRow(first))))
        ++first;
    ASSERT_LT(first, v.size()) << "no packet saw the edge";
    ASSERT_GT(first, 0u);
    EXPECT_EQ(v[first - 1], 300) << "the robot was not at full speed when it reached the edge";
    // The motion commands 0 at once; the profile brakes at twice its step down to rest and
    // stays there, with the edge in sight, whatever it is commanded next.
    EXPECT_EQ(MOTIONCHECK_Slice(v, first, 9), MOTIONCHECK_Ramp(300, 0, 36));
    EXPECT_EQ(std::count(v.begin() + static_cast<long>(first) + 9, v.end(), 0),
              static_cast<long>(v.size() - first - 9));
}

TEST_F(MotionStairRun, MotionStateReportsBothStops) {
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {1, 8}, {1, 0}, {1, 8}};
    EXPECT_EQ(Outcome().vecStates, expected);
}

TEST_F(MotionStairRun, NoWheelDropsAndNothingFalls) {
    const CSimRunRecord& record = Record();
    EXPECT_EQ(record.Summary("falls"), 0.0);
    EXPECT_EQ(record.Summary("wheel_drops"), 0.0);
    EXPECT_NE(record.SummaryText("end_reason"), "fall");
    CRunRoom room;
    std::string error;
    ASSERT_TRUE(room.Load(kRoom, &error)) << error;
    const double distance = room.LeastDropDistance(record);
    std::printf("least distance between a wheel and the edge: %.1f mm\n", distance);
    EXPECT_GT(distance, 0.0) << "a wheel or the centre was over the edge";
}

TEST_F(MotionStairRun, OneWheelCommandPerPacket) {
    MOTIONCHECK_OneCommandPerPacket(Record());
}

}  // namespace
