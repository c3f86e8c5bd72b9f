// The pitch a recording is measured at must reach selection on the scale it compares: a leaf
// trained on a phone's half period, scaled by the phone labels, asks for the units stored from
// that same half period.
#include "voice_pitch_scale.h"

#include <gtest/gtest.h>

namespace {

// What selection compares a target with: the unit's stored pitch read back as a half period.
int UnitHalfPeriod(int halfPeriod) {
    return (StoredPitch(halfPeriod) * 5960) >> 13;
}

// The target the phone labels hand selection for a leaf trained on the half period.
int TargetHalfPeriod(int halfPeriod) {
    const int leaf = static_cast<int>(std::lround(TreePitch(halfPeriod)));
    return leaf * PITCH_SCALE_NUM / PITCH_SCALE_DEN;
}

TEST(VoicePitchScale, ALeafAsksForTheUnitsOfItsOwnPitch) {
    // Voices from 141 to 300 Hz: the pitch leaves' range 36-78.
    for (int halfPeriod = 27; halfPeriod <= 56; ++halfPeriod) {
        EXPECT_NEAR(TargetHalfPeriod(halfPeriod), UnitHalfPeriod(halfPeriod), 1) << halfPeriod;
        EXPECT_NEAR(UnitHalfPeriod(halfPeriod), halfPeriod, 1) << halfPeriod;
    }
}

TEST(VoicePitchScale, TheGeneratedVoiceLiesInsideThePitchLeaves) {
    struct Case {
        double hertz;
        int leafMin, leafMax;
    } cases[] = {
        {145, 75, 76},                 // the lowest of the voice's own contour
        {155, 70, 71}, {175, 62, 63},  // its highest
        {305, 36, 36},                 // the leaves' bottom
        {141, 78, 78},                 // their top
    };
    for (const Case& c : cases) {
        const double leaf = TreePitch(16000.0 / c.hertz / 2);
        EXPECT_GE(leaf, c.leafMin - 0.5) << c.hertz;
        EXPECT_LE(leaf, c.leafMax + 0.5) << c.hertz;
    }
    EXPECT_EQ(StoredPitch(0), 0);
    EXPECT_EQ(StoredPitch(200), 147);
}

}  // namespace
