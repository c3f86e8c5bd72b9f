/*
 * Runs MedianSmoothed over a table of short period tracks and compares the results exactly. In the
 * first case the doubled 202 sees 100, 101, 102, 103 and 202 and becomes 102. The glide shows the
 * effect at the ends, where only three values are in reach: 100 becomes 102 and 108 becomes 106.
 */
#include "hsyn_pitch_testdata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SmoothingCase {
    std::string name;
    std::vector<double> periods, smoothed;
};

TEST(PitchTrack, MedianSmoothingTakesLoneOctaveErrorsForTheContour) {
    const std::vector<SmoothingCase> cases = {
        {"a lone doubled period", {100, 101, 202, 102, 103}, {101, 101, 102, 102, 103}},
        {"a lone halved period", {100, 100, 50, 100, 100}, {100, 100, 100, 100, 100}},
        {"two doubled among five", {100, 200, 100, 200, 100, 100}, {100, 100, 100, 100, 100, 100}},
        {"a glide keeps its course", {100, 102, 104, 106, 108}, {102, 102, 104, 104, 106}},
        {"unvoiced stretches stay unvoiced", {0, 100, 0, 0, 100, 0}, {0, 100, 0, 0, 100, 0}},
        {"a voiced run of two is kept", {0, 0, 100, 200, 0, 0, 0}, {0, 0, 100, 200, 0, 0, 0}},
        {"nothing", {}, {}},
    };
    for (const SmoothingCase& c : cases)
        EXPECT_EQ(MedianSmoothed(c.periods), c.smoothed) << c.name;
}

}  // namespace
