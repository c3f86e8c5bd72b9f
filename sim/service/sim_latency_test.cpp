/*
 * Checks the latency statistics without samples, then with a known set whose percentiles equal
 * their percentages.
 */
#include "service/sim_latency.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SimLatency, NearestRankPercentilesAndMissedPackets) {
    CSimLatency latency;
    EXPECT_TRUE(std::isnan(latency.Percentile(99.0)));
    EXPECT_TRUE(std::isnan(latency.Max()));
    // 1..100 ms in a scrambled order.
    for (int i = 0; i < 100; ++i) {
        // 37 and 100 share no factor, so each value from 1 to 100 comes once: 1, 38, 75, 12 and so
        // on.
        latency.Add((i * 37) % 100 + 1);
    }
    latency.AddMissed();
    struct Case {
        double dPercent;
        double dExpected;
    };
    for (const Case& c :
         {Case{0.0, 1.0}, Case{1.0, 1.0}, Case{50.0, 50.0}, Case{99.0, 99.0}, Case{100.0, 100.0}}) {
        EXPECT_EQ(c.dExpected, latency.Percentile(c.dPercent)) << c.dPercent;
    }
    EXPECT_EQ(100.0, latency.Max());
    EXPECT_EQ(100, latency.Count());
    EXPECT_EQ(1, latency.Missed());
}
