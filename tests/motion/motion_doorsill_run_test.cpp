// A relative move of 2.5 m through a doorway with a 15 mm sill, "/Motion" under cleanerd
// against the simulated robot: a floor sensor that sees the sill starts the door-sill motion,
// which climbs it (climbing is enabled by default) and completes; the move resumes and ends
// beyond the sill, without touching the door frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "catalog/motion_numbers.h"
#include "motion/motion_run.h"
#include "motion/run_checks.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/doorway_sill.room";
constexpr double kSillFarEdgeX = 2550.0;
constexpr int kMotionLimit = 3000;

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"doorsill", kRoom}, [](CMotionRun& run, std::string* error) {
            if (!run.Packets(20))
                return false;
            const size_t seen = run.MotionStates().size();
            run.Motion().MoveToRelativePose(2500, 0, 300, eAVOIDANCEMODE_KEEP_RIGHT, 0, 0, false);
            if (!run.AwaitMotionState(eMOTION_REL_MOVE, eMOTION_STATE_COMPLETE, kMotionLimit, seen)) {
                *error = "/Motion did not report the end of the move";
                return false;
            }
            return run.Packets(50);
        });
    return result;
}

class MotionDoorsillRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Outcome().bOk) << Outcome().strError; }
    static const CSimRunRecord& Record() { return Outcome().oRecord; }
};

TEST_F(MotionDoorsillRun, DoorsillMotionCompletesAndTheMoveResumes) {
    const std::vector<std::pair<int, int>>& states = Outcome().vecStates;
    for (const auto& report : states)
        std::printf("(%d, %d) ", report.first, report.second);
    std::printf("\n");
    const auto climbed =
        std::find(states.begin(), states.end(),
                  std::make_pair(int(eMOTION_DOORSILL), int(eMOTION_STATE_EMERGENCYMOTION_COMPLETE)));
    ASSERT_NE(climbed, states.end()) << "no completed door-sill motion";
    EXPECT_NE(
        std::find(climbed, states.end(), std::make_pair(int(eMOTION_REL_MOVE), int(eMOTION_STATE_COMPLETE))),
        states.end());
}

TEST_F(MotionDoorsillRun, EndsBeyondTheSill) {
    const SimTraceTick_t& end = Record().Trace().back();
    std::printf("the move ended at (%.0f, %.0f)\n", end.dX, end.dY);
    EXPECT_GT(end.dX, kSillFarEdgeX + 170.0) << "the robot did not cross the sill";
}

TEST_F(MotionDoorsillRun, NothingTouched) {
    EXPECT_EQ(Record().Summary("collisions"), 0.0);
    EXPECT_EQ(Record().Summary("penetrations"), 0.0);
    EXPECT_EQ(Record().Summary("falls"), 0.0);
    MOTIONCHECK_OneCommandPerPacket(Record());
}

}  // namespace
