// The pace of the simulated sound devices: unit deadlines on the robot clock, taken from the
// start so that no rounding adds up, at the time scales runs use.
#include "audio/sim_audio_pace.h"

#include <gtest/gtest.h>

namespace {

TEST(SimAudioPace, UnitsFallDueAtTheirRobotTimeWithoutDrift) {
    struct Case {
        double scale;
        int unitFrames;
        int64_t unit;
        int64_t deadlineNs;  // after the start
    };
    const Case cases[] = {
        {1.0, 400, 1, 25000000},          // a capture block: 25 ms
        {1.0, 400, 2400, 60000000000LL},  // one minute of blocks, exactly
        {3.0, 400, 3, 25000000},          // three blocks at three times the pace
        {3.0, 400, 7200, 60000000000LL},  // three minutes at scale 3: one real minute, no drift
        {20.0, 128, 125, 50000000},       // playback periods: 125 x 8 ms / 20
    };
    const int64_t startNs = 1000000007;
    for (const Case& c : cases) {
        CSimAudioPace oPace(16000, c.scale);
        oPace.Start(startNs, c.unitFrames);
        const int64_t deadline = oPace.DeadlineNs(c.unit);
        EXPECT_EQ(startNs + c.deadlineNs, deadline) << c.scale << " " << c.unit;
        EXPECT_EQ(c.unit, oPace.UnitsDue(deadline));
        EXPECT_EQ(c.unit - 1, oPace.UnitsDue(deadline - 1));
    }
}

TEST(SimAudioPace, NothingIsDueBeforeTheStartOrTheFirstUnit) {
    CSimAudioPace oPace(16000, 7.0);
    oPace.Start(5000, 400);
    EXPECT_EQ(0, oPace.UnitsDue(0));
    EXPECT_EQ(0, oPace.UnitsDue(5000));
    EXPECT_EQ(0, oPace.UnitsDue(oPace.DeadlineNs(1) - 1));
    EXPECT_EQ(1, oPace.UnitsDue(oPace.DeadlineNs(1)));
    // Deadlines at a scale that does not divide the unit stay within a nanosecond of exact.
    EXPECT_NEAR(5000 + 25000000.0 * 1000 / 7.0, oPace.DeadlineNs(1000), 1.0);
}

}  // namespace
