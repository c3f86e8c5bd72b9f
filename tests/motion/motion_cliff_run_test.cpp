// A relative move keeping obstacles on the right, "/Motion" under cleanerd against the simulated
// robot, straight at a stair edge: the first floor sensor that sees the edge starts the cliff
// motion, which backs off, turns left away from the edge, drives on and turns back, reporting
// motion 12 and then its completion; nothing falls. The move's goal lies beyond the edge, so the
// test stops the robot after the first completed cliff motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalog/motion_numbers.h"
#include "motion/motion_run.h"
#include "motion/run_checks.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/stair_edge.room";
constexpr int kMotionLimit = 3000;  // packets: a minute of robot time

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"cliff", kRoom}, [](CMotionRun& run, std::string* error) {
            if (!run.Packets(20))
                return false;
            const size_t seen = run.MotionStates().size();
            run.Motion().MoveToRelativePose(1500, 0, 300, eAVOIDANCEMODE_KEEP_RIGHT, 0, 0, false);
            if (!run.AwaitMotionState(eMOTION_CLIFF, eMOTION_STATE_EMERGENCYMOTION_COMPLETE, kMotionLimit,
                                      seen)) {
                *error = "/Motion did not report the end of a cliff motion";
                return false;
            }
            run.Motion().Stop(0, 0);
            return run.Packets(50);
        });
    return result;
}

bool SeesCliff(const SimTraceTick_t& row) {
    return std::any_of(row.anFloor, row.anFloor + 3, [](int word) { return (word & 0x01) != 0; });
}

class MotionCliffRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Outcome().bOk) << Outcome().strError; }
    static const CSimRunRecord& Record() { return Outcome().oRecord; }
};

TEST_F(MotionCliffRun, CliffMotionStartsAndCompletes) {
    const std::vector<std::pair<int, int>>& states = Outcome().vecStates;
    for (const auto& report : states)
        std::printf("(%d, %d) ", report.first, report.second);
    std::printf("\n");
    const auto started = std::find(states.begin(), states.end(), std::make_pair(int(eMOTION_CLIFF), 0));
    ASSERT_NE(started, states.end()) << "no cliff motion reported";
    EXPECT_NE(std::find(started, states.end(),
                        std::make_pair(int(eMOTION_CLIFF), int(eMOTION_STATE_EMERGENCYMOTION_COMPLETE))),
              states.end());
    EXPECT_EQ(std::count(states.begin(), states.end(),
                         std::make_pair(int(eMOTION_CLIFF), int(eMOTION_STATE_EMERGENCYMOTION_FAIL))),
              0);
}

TEST_F(MotionCliffRun, BacksOffThenTurnsAwayFromTheEdge) {
    // The commands that answer the first packet seeing the edge and after: backwards without
    // turning, then a left turn on the spot (the edge is straight ahead, mode 2 turns by +89).
    const CSimRunRecord& record = Record();
    const std::vector<int> v = record.CommandedV();
    const std::vector<int> w = record.CommandedW();
    size_t first = 0;
    while (first < v.size() &&
           !(record.AnsweredRow(first) != nullptr && SeesCliff(*record.AnsweredRow(first))))
        ++first;
    ASSERT_LT(first, v.size()) << "no packet saw the edge";
    size_t back = first;
    while (back < v.size() && v[back] >= 0)
        ++back;
    ASSERT_LT(back, v.size()) << "the robot never backed off";
    EXPECT_LT(back - first, 20u) << "the back-off came late";
    EXPECT_EQ(w[back], 0);
    size_t turn = back;
    while (turn < w.size() && w[turn] <= 0)
        ++turn;
    ASSERT_LT(turn, w.size()) << "the robot never turned away";
    const SimTraceTick_t* start = record.AnsweredRow(turn);
    size_t end = turn;
    while (end < w.size() && w[end] > 0)
        ++end;
    const SimTraceTick_t* stop = record.AnsweredRow(end);
    ASSERT_TRUE(start != nullptr && stop != nullptr);
    const double turned = std::remainder(stop->dTheta - start->dTheta, 360.0);
    std::printf("first edge packet at command %zu, back-off from %zu, turn from %zu to %zu: %+.1f degrees\n",
                first, back, turn, end, turned);
    EXPECT_NEAR(turned, 89.0, 5.0);
    // On the spot: the profile only runs the back-off speed out.
    EXPECT_LT(std::hypot(stop->dX - start->dX, stop->dY - start->dY), 30.0)
        << "the turn away is not on the spot";
}

TEST_F(MotionCliffRun, NothingFalls) {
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

TEST_F(MotionCliffRun, OneWheelCommandPerPacket) {
    MOTIONCHECK_OneCommandPerPacket(Record());
}

}  // namespace
