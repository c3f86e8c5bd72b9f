/*
 * Checks the wheel commands that CVelocityProfile produces step by step: ramps, braking, the
 * special conditions and the exact arrival on the target. The tests bring a profile to a starting
 * speed with Drive, then call Drive again with a new target and compare the commands it returns.
 * The profile keeps its speed between these calls, so their order matters.
 */
#include "Motion/velocity_profile.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The cap has to be -1 here, as a cap of 0 would hold every forward speed at 0.
const ProfileConditions_t kFree = {false, false, false, -1};

// Holds one target for all steps and returns one (v, w) pair per step, so index 0 is the command
// after the first step. Callers that use back() need at least one step.
std::vector<std::pair<int, int>> Drive(CVelocityProfile& profile, int v, int w, int steps,
                                       const ProfileConditions_t& conditions = kFree) {
    std::vector<std::pair<int, int>> vecOut;
    for (int i = 0; i < steps; ++i) {
        int nV = 0;
        int nW = 0;
        profile.Step(v, w, conditions, &nV, &nW);
        vecOut.emplace_back(nV, nW);
    }
    return vecOut;
}

CVelocityProfile DefaultProfile() {
    CVelocityProfile oProfile;
    oProfile.SetLimits(900.0f, 180.0f);
    return oProfile;
}

}  // namespace

TEST(VelocityProfileTest, PerStepLimitsAreTheSecondLimitsOver50Steps) {
    CVelocityProfile oProfile = DefaultProfile();
    EXPECT_FLOAT_EQ(oProfile.GetStepLimitV(), 18.0f);
    EXPECT_NEAR(oProfile.GetStepLimitW(), 3.6f, 1e-5);
}

TEST(VelocityProfileTest, BothAxesArriveTogether) {
    CVelocityProfile oProfile;
    oProfile.SetLimits(900.0f, 100.0f);
    // v needs 180 / 18 = 10 steps, w 10 / 2 = 5: w is slowed to arrive with v.
    const auto vecOut = Drive(oProfile, 180, 10, 11);
    // Index 4 is the fifth step: v has made 5 steps of 18, and w 5 steps of 1, half its limit of
    // 2.
    EXPECT_EQ(vecOut[4], std::make_pair(90, 5));
    EXPECT_EQ(vecOut[9], std::make_pair(180, 10));
    EXPECT_EQ(vecOut[10], std::make_pair(180, 10));
}

TEST(VelocityProfileTest, BrakesToRestAtTwiceTheLimitWithoutPassingIt) {
    CVelocityProfile oProfile = DefaultProfile();
    Drive(oProfile, 174, 0, 20);
    const auto vecOut = Drive(oProfile, 0, 0, 6);
    // The doubled step from 30 would end at -6.
    const std::vector<int> vecExpected = {138, 102, 66, 30, 0, 0};
    for (size_t i = 0; i < vecExpected.size(); ++i)
        EXPECT_EQ(vecOut[i].first, vecExpected[i]) << i;
    // The same from reverse: -100 brakes through -64 and -28 to 0, where a full step of 36 would
    // end at 8.
    Drive(oProfile, -100, 0, 20);
    EXPECT_EQ(Drive(oProfile, 0, 0, 4).back().first, 0);
}

TEST(VelocityProfileTest, ConditionsOfTheStep) {
    struct Case {
        const char* pcName;
        ProfileConditions_t stConditions;
        int nFrom;
        int nTarget;
        int nExpected;
    };
    // Paused brakes by the doubled step, 100 - 36 = 64, although the target says 200. The reversal
    // from 200 ramps to 182 first, then jumps because -150 is more than 100 away and on the other
    // side of zero. From 50 the ramp gives 32, only 72 from -40, so it stays. The cap cuts the
    // ramped 258 to 250.
    const Case cases[] = {
        {"paused", {true, false, false, -1}, 100, 200, 64},
        {"immediate reversal", {false, true, false, -1}, 200, -150, -150},
        {"reversal within the gap ramps", {false, true, false, -1}, 50, -40, 32},
        {"first bumping step", {false, false, true, -1}, 200, 200, 0},
        {"forward cap", {false, false, false, 250}, 240, 300, 250},
        {"cap leaves reverse", {false, false, false, 200}, -300, -300, -300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CVelocityProfile oProfile = DefaultProfile();
        // 40 steps are enough to settle on each starting speed; the longest ramp, to -300, takes
        // 17.
        Drive(oProfile, c.nFrom, 0, 40);
        EXPECT_EQ(Drive(oProfile, c.nTarget, 0, 1, c.stConditions).back().first, c.nExpected);
    }
}

// Steps that leave a fraction (3.6 degrees/s a step, or an axis slowed to arrive with the other)
// must still end on the commanded values: a profile held a fraction below them sent 29 for a
// 30 degrees/s search turn, 59 for a 60 degrees/s bump turn and 299 on every lane for good.
TEST(VelocityProfileTest, AFractionalRampStillEndsOnTheTarget) {
    struct Case {
        const char* pcName;
        int nFromV, nFromW, nToV, nToW;
    };
    // The last two mixed cases change both axes at once. From (0, -59) to (170, 45), w needs about
    // 29 steps and v under 10, so v is slowed to fractional steps.
    const Case cases[] = {
        {"turn at 30", 0, 0, 0, 30},
        {"turn at 60", 0, 0, 0, -60},
        {"bump turn into the drive on", 0, -59, 170, 45},
        {"lane after a creeping turn", 20, 99, 300, 0},
        {"back off", 0, 0, -150, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CVelocityProfile oProfile = DefaultProfile();
        // 100 steps leave ample time after arrival, so the last command shows where the profile
        // rests and not a point on the ramp.
        Drive(oProfile, c.nFromV, c.nFromW, 100);
        EXPECT_EQ(Drive(oProfile, c.nToV, c.nToW, 100).back(), std::make_pair(c.nToV, c.nToW));
    }
}
