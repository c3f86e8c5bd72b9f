// Wheel-motor faults injected through "/DAS" during a relative move, "/Motion" under cleanerd
// against the simulated robot in a long empty lane. A single fault starts the motor-error
// motion, which turns on the spot for one phase and, no new fault coming, completes; the move
// resumes. Faults that keep coming during the first three phases make it fail after the fourth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalog/das_records.h"
#include "catalog/motion_numbers.h"
#include "motion/motion_run.h"
#include "motion/run_checks.h"
#include "service/sim_das_request.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/open_lane.room";
constexpr uint32_t kLeftMotorFault = 0x4000;
constexpr int kPhasePackets = 101;  // a turning phase: 2 s of robot time, then the step that ends it
constexpr int kMotionLimit = 1000;

bool InjectFault(std::string* error) {
    CSimDasRequest das("/Probe");
    if (das.Inject(eDASEVENT_WHEEL_ENCODER, kLeftMotorFault) < 0) {
        *error = "the motor fault could not be injected";
        return false;
    }
    return true;
}

bool Await(CMotionRun& run, size_t seen, int state, std::string* error, const char* what) {
    if (run.AwaitMotionState(eMOTION_MOTOR_ERROR, state, kMotionLimit, seen))
        return true;
    *error = std::string("/Motion did not report ") + what;
    return false;
}

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"motor_error", kRoom}, [](CMotionRun& run, std::string* error) {
            if (!run.Packets(20))
                return false;
            run.Motion().MoveToRelativePose(6000, 0, 200, eAVOIDANCEMODE_KEEP_RIGHT, 0, 0, false);
            if (!run.Packets(50))
                return false;
            size_t seen = run.MotionStates().size();
            if (!InjectFault(error) ||
                !Await(run, seen, eMOTION_STATE_EMERGENCYMOTION_COMPLETE, error,
                       "the end of the motor-error motion") ||
                !run.Packets(50))
                return false;
            // A fault in the middle of each of the first three phases.
            seen = run.MotionStates().size();
            if (!InjectFault(error))
                return false;
            for (int phase = 0; phase < 3; ++phase) {
                if (!run.Packets(kPhasePackets / 2) || !InjectFault(error) || !run.Packets(kPhasePackets / 2))
                    return false;
            }
            return Await(run, seen, eMOTION_STATE_EMERGENCYMOTION_FAIL, error,
                         "the failure of the motor-error motion") &&
                   run.Packets(50);
        });
    return result;
}

class MotionMotorErrorRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Outcome().bOk) << Outcome().strError; }
    static const CSimRunRecord& Record() { return Outcome().oRecord; }
};

TEST_F(MotionMotorErrorRun, CompletesOnceThenFails) {
    const std::vector<std::pair<int, int>>& states = Outcome().vecStates;
    for (const auto& report : states)
        std::printf("(%d, %d) ", report.first, report.second);
    std::printf("\n");
    const auto complete =
        std::find(states.begin(), states.end(),
                  std::make_pair(int(eMOTION_MOTOR_ERROR), int(eMOTION_STATE_EMERGENCYMOTION_COMPLETE)));
    ASSERT_NE(complete, states.end());
    // The move resumes after it.
    EXPECT_NE(std::find(complete, states.end(), std::make_pair(int(eMOTION_REL_MOVE), 0)), states.end());
    EXPECT_NE(std::find(complete, states.end(),
                        std::make_pair(int(eMOTION_MOTOR_ERROR), int(eMOTION_STATE_EMERGENCYMOTION_FAIL))),
              states.end());
}

TEST_F(MotionMotorErrorRun, TurnsOnTheSpotAlternately) {
    // The commanded turn rates held for most of a phase: the first motion turns one way for a
    // phase; the second one changes direction three times. The speed is 60 degrees/s, less
    // what the command's rounding takes.
    const std::vector<Plateau_t> plateaus = MOTIONCHECK_Plateaus(Record().CommandedW(), kPhasePackets / 2);
    std::vector<int> directions;
    for (const Plateau_t& plateau : plateaus) {
        if (plateau.nValue == 0)
            continue;
        directions.push_back(plateau.nValue > 0 ? 1 : -1);
        EXPECT_NEAR(std::abs(plateau.nValue), 59, 1) << "at command " << plateau.nStart;
        EXPECT_LT(plateau.nLength, static_cast<size_t>(kPhasePackets + 20))
            << "at command " << plateau.nStart;
    }
    const std::vector<int> expected = {1, 1, -1, 1, -1};
    EXPECT_EQ(directions, expected);
}

TEST_F(MotionMotorErrorRun, NothingTouched) {
    EXPECT_EQ(Record().Summary("collisions"), 0.0);
    MOTIONCHECK_OneCommandPerPacket(Record());
}

}  // namespace
