// A front bump during a relative move, "/Motion" under cleanerd against the simulated robot in
// a long empty lane: the bump is injected through "/DAS", the motion service starts the bumping
// motion (back off, turn away, drive on, state 6) and the interrupted move resumes and completes.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalog/das_records.h"
#include "catalog/motion_numbers.h"
#include "motion/motion_run.h"
#include "motion/run_checks.h"
#include "service/sim_das_request.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/open_lane.room";
constexpr uint32_t kFrontBumper = 0x10;
constexpr int kPacketsBeforeTheBump = 100;
constexpr int kMotionLimit = 3000;

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"emergency", kRoom}, [](CMotionRun& run, std::string* error) {
            run.Motion().MoveToRelativePose(2500, 0, 300, eAVOIDANCEMODE_KEEP_RIGHT, 0, 0, false);
            if (!run.Packets(kPacketsBeforeTheBump))
                return false;
            CSimDasRequest das("/Probe");
            if (das.Inject(eDASEVENT_BUMPER, kFrontBumper) < 0) {
                *error = "the bump could not be injected";
                return false;
            }
            if (!run.AwaitMotionState(eMOTION_REL_MOVE, eMOTION_STATE_COMPLETE, kMotionLimit)) {
                *error = "/Motion did not report the end of the move";
                return false;
            }
            return run.Packets(20);
        });
    return result;
}

class MotionEmergencyRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Outcome().bOk) << Outcome().strError; }
    static const CSimRunRecord& Record() { return Outcome().oRecord; }
};

TEST_F(MotionEmergencyRun, BumpingMotionCompletesAndTheMoveResumes) {
    const std::vector<std::pair<int, int>>& states = Outcome().vecStates;
    const auto bumped =
        std::find(states.begin(), states.end(),
                  std::make_pair(int(eMOTION_BUMPING), int(eMOTION_STATE_EMERGENCYMOTION_COMPLETE)));
    ASSERT_NE(bumped, states.end()) << "no completed bumping motion";
    const auto completed =
        std::find(bumped, states.end(), std::make_pair(int(eMOTION_REL_MOVE), int(eMOTION_STATE_COMPLETE)));
    EXPECT_NE(completed, states.end()) << "the move did not complete after the bumping motion";
}

TEST_F(MotionEmergencyRun, BumpingMotionBacksOffThenTurnsAway) {
    // The wheel commands after the bump: first backwards without turning, then a turn on the
    // spot to the left (avoidance mode 2 keeps the obstacle on the right).
    const std::vector<int> v = Record().CommandedV();
    const std::vector<int> w = Record().CommandedW();
    const size_t back = std::find_if(v.begin(), v.end(), [](int value) { return value < 0; }) - v.begin();
    ASSERT_LT(back, v.size()) << "the robot never backed off";
    EXPECT_EQ(w[back], 0);
    size_t turn = back;
    while (turn < w.size() && w[turn] <= 0)
        ++turn;
    ASSERT_LT(turn, w.size()) << "the robot never turned away";
    std::printf("backed off from command %zu, turned from command %zu\n", back, turn);
}

TEST_F(MotionEmergencyRun, OneWheelCommandPerPacket) {
    MOTIONCHECK_OneCommandPerPacket(Record());
}

}  // namespace
