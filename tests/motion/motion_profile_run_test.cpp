// The velocity profile of "/Motion" under cleanerd against the simulated robot: forward speed
// capped by the requested safe level while reverse speed is not, rises by the profile's step,
// and Stop(300) from 300 mm/s ramping down as the Stop motion and the profile give it.
#include <gtest/gtest.h>

#include <algorithm>

#include "motion/motion_run.h"
#include "motion/run_checks.h"

namespace {

const std::string kRoom = MOTION_ROOMS_DIR "/open_lane.room";
constexpr int kProfileStep = 18;  // MAX_TACC_VALUE 900 mm/s per second, per 20 ms step
constexpr size_t kPlateau = 20;   // steps at one speed that make a plateau

// Each phase sets a safe level, commands MoveByVelocity and holds both for a number of packets.
struct Phase_t {
    int nLevel;
    int nV;
    int nPackets;
};
const Phase_t kPhases[] = {
    {3, 400, 80}, {2, 400, 80}, {1, 400, 80}, {0, 400, 80}, {3, -250, 100}, {0, 300, 80},
};
// The speed each phase settles at: levels 3, 2 and 1 cap forward speed at 200, 250 and 300;
// level 3 leaves reverse speed alone.
const std::vector<int> kSettled = {200, 250, 300, 400, -250, 300};

const MotionRunResult_t& Outcome() {
    static const MotionRunResult_t result =
        MOTIONRUN_Script(MotionRunSetup_t{"profile", kRoom}, [](CMotionRun& run, std::string* error) {
            for (const Phase_t& phase : kPhases) {
                run.Motion().SetSafeMode(phase.nLevel);
                run.Motion().MoveByVelocity(phase.nV, 0, 0);
                if (!run.Packets(phase.nPackets)) {
                    *error = "the run stalled";
                    return false;
                }
            }
            run.Motion().Stop(300, 1);
            return run.Packets(40);
        });
    return result;
}

class MotionProfileRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Outcome().bOk) << Outcome().strError; }

    // The commanded speeds from the first that is not 0.
    static std::vector<int> Speeds() {
        const std::vector<int> v = Outcome().oRecord.CommandedV();
        const auto start = std::find_if(v.begin(), v.end(), [](int value) { return value != 0; });
        return std::vector<int>(start, v.end());
    }
    static std::vector<int> PlateauValues() {
        std::vector<int> values;
        for (const Plateau_t& plateau : MOTIONCHECK_Plateaus(Speeds(), kPlateau))
            values.push_back(plateau.nValue);
        return values;
    }
};

TEST_F(MotionProfileRun, SafeLevelCapsForwardSpeedOnly) {
    std::vector<int> expected = kSettled;
    expected.push_back(0);  // after the Stop
    EXPECT_EQ(PlateauValues(), expected);
}

TEST_F(MotionProfileRun, SpeedRisesByTheProfileStep) {
    const std::vector<int> v = Speeds();
    EXPECT_EQ(MOTIONCHECK_Slice(v, 0, 12), MOTIONCHECK_Ramp(0, 200, kProfileStep));
    int largestRise = 0;
    for (size_t i = 1; i < v.size(); ++i)
        largestRise = std::max(largestRise, v[i] - v[i - 1]);
    EXPECT_EQ(largestRise, kProfileStep);
}

TEST_F(MotionProfileRun, LevelThreeCapsAFasterRobotAtOnce) {
    const std::vector<int> v = Speeds();
    const std::vector<Plateau_t> plateaus = MOTIONCHECK_Plateaus(v, kPlateau);
    const auto fast =
        std::find_if(plateaus.begin(), plateaus.end(), [](const Plateau_t& p) { return p.nValue == 400; });
    ASSERT_NE(fast, plateaus.end());
    const size_t after = fast->nStart + fast->nLength;
    ASSERT_LT(after, v.size());
    EXPECT_EQ(v[after], 200);
}

TEST_F(MotionProfileRun, StopFrom300RampsDownWithinItsTime) {
    const std::vector<int> v = Speeds();
    const std::vector<Plateau_t> plateaus = MOTIONCHECK_Plateaus(v, kPlateau);
    ASSERT_GE(plateaus.size(), 2u);
    const Plateau_t& cruise = plateaus[plateaus.size() - 2];
    ASSERT_EQ(cruise.nValue, 300);
    // The Stop motion takes 40 mm/s per step off (300 ms: 150 ms to rest); the profile follows
    // by its step while the motion's speed is above 0 and brakes at twice the step after.
    const std::vector<int> expected = {282, 264, 246, 228, 210, 192, 174, 138, 102, 66, 30, 0};
    EXPECT_EQ(MOTIONCHECK_Slice(v, cruise.nStart + cruise.nLength, expected.size()), expected);
}

TEST_F(MotionProfileRun, MotionStateReportsEachNewMotion) {
    // Repeated MoveByVelocity commands change nothing to report; the Stop is reported once
    // current, its completion not.
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {0, 0}};
    EXPECT_EQ(Outcome().vecStates, expected);
}

TEST_F(MotionProfileRun, OneWheelCommandPerPacket) {
    MOTIONCHECK_OneCommandPerPacket(Outcome().oRecord);
}

}  // namespace
