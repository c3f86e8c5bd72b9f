// The band-limited training copies: the low pass keeps the band below its cut-off, removes the
// band above, moves nothing in time and keeps the peak; the set holds a copy of about half the
// training utterances, each its source through the low pass at the cut-off its list line gives,
// with the source's transcript and alignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/nfile_test_util.h"
#include "vrdata_am.h"
#include "vrdata_channel.h"
#include "vrdata_noise.h"
#include "vrdata_recorder.h"

namespace {

using namespace OSAC;

const std::string kSet = VRDATA_SET;

std::vector<int16_t> Tones(const std::vector<std::pair<double, double>>& tones, size_t samples) {
    std::vector<int16_t> x(samples);
    for (size_t n = 0; n < samples; ++n) {
        double v = 0;
        for (const auto& [hz, amplitude] : tones)
            v += amplitude * std::sin(2 * M_PI * hz * static_cast<double>(n) / 16000.0);
        x[n] = static_cast<int16_t>(std::lround(v));
    }
    return x;
}

// The amplitude of one frequency over the middle half, away from the edges.
double Amplitude(const std::vector<int16_t>& x, double hz) {
    double re = 0, im = 0;
    const size_t from = x.size() / 4, to = 3 * x.size() / 4;
    for (size_t n = from; n < to; ++n) {
        re += x[n] * std::cos(2 * M_PI * hz * static_cast<double>(n) / 16000.0);
        im += x[n] * std::sin(2 * M_PI * hz * static_cast<double>(n) / 16000.0);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(to - from);
}

TEST(VrdataChannel, TheLowPassKeepsTheBandBelowItsCutoffAndRemovesTheBandAbove) {
    struct Case {
        double hz;
        int cutoff;
        bool passes;
    };
    const Case cases[] = {{1000, 4000, true},  {3400, 4000, true},  {4600, 4000, false}, {6000, 6400, true},
                          {7000, 6400, false}, {7800, 7000, false}, {6600, 7000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hz) + " Hz at " + std::to_string(c.cutoff));
        // The tone under test beside a louder low one that always passes and sets the peak.
        const std::vector<int16_t> x = Tones({{200, 8000}, {c.hz, 4000}}, 16000), y = LowPass(x, c.cutoff);
        ASSERT_EQ(y.size(), x.size());
        EXPECT_EQ(PeakOf(y), PeakOf(x));
        const double kept = 20 * std::log10(std::max(Amplitude(y, c.hz), 1e-6) / Amplitude(y, 200) /
                                            (Amplitude(x, c.hz) / Amplitude(x, 200)));
        if (c.passes)
            EXPECT_NEAR(kept, 0.0, 0.5);
        else
            EXPECT_LT(kept, -40.0);
    }
}

// Linear phase without delay: an impulse comes out centred where it went in, and a click's
// neighbourhood mirrors on either side.
TEST(VrdataChannel, TheLowPassMovesNothingInTime) {
    std::vector<int16_t> x(2001, 0);
    x[1000] = 20000;
    const std::vector<int16_t> y = LowPass(x, 5000);
    EXPECT_EQ(std::max_element(y.begin(), y.end()) - y.begin(), 1000);
    EXPECT_EQ(y[1000], 20000);
    for (int k = 1; k <= 100; ++k)
        EXPECT_EQ(y[1000 - k], y[1000 + k]) << k;
    for (int k = 101; k < 1000; ++k)
        EXPECT_EQ(y[1000 - k], 0) << k;
    EXPECT_TRUE(LowPass({}, 5000).empty());
    EXPECT_EQ(LowPass(std::vector<int16_t>(50, 0), 5000), std::vector<int16_t>(50, 0));
}

TEST(VrdataChannel, TheSetHoldsBandLimitedCopiesOfAboutHalfTheTrainingUtterances) {
    const std::string train = kSet + "/audio/train/", band = kSet + "/audio/" + kBandFolder + "/";
    std::map<std::string, std::string> sources;
    std::istringstream trainLines(ReadBytes(train + "list.txt"));
    for (std::string line; std::getline(trainLines, line);)
        sources[line.substr(0, line.find('\t'))] = line;
    ASSERT_GT(sources.size(), 100u);
    std::istringstream lines(ReadBytes(band + "list.txt"));
    std::set<int> cutoffs;
    std::set<std::string> noises;
    size_t copies = 0, compared = 0;
    for (std::string line; std::getline(lines, line); ++copies) {
        const std::vector<std::string> f = Fields(line, '\t');
        ASSERT_EQ(f.size(), 9u) << line;
        SCOPED_TRACE(f[0]);
        ASSERT_EQ(sources.count(f[0]), 1u);
        EXPECT_EQ(line, sources[f[0]] + "\t" + f[8]);
        const int cutoff = std::stoi(f[8]);
        EXPECT_TRUE(cutoff >= kLowestCutoff && cutoff <= kHighestCutoff && cutoff % 100 == 0) << cutoff;
        cutoffs.insert(cutoff);
        noises.insert(f[5]);
        EXPECT_EQ(ReadBytes(band + f[0] + ".txt"), ReadBytes(train + f[0] + ".txt"));
        EXPECT_EQ(ReadBytes(band + f[0] + ".lab"), ReadBytes(train + f[0] + ".lab"));
        if (copies % 25 == 0) {
            std::vector<int16_t> source, copy;
            ASSERT_TRUE(ReadSamples(train + f[0] + ".raw", &source));
            ASSERT_TRUE(ReadSamples(band + f[0] + ".raw", &copy));
            EXPECT_TRUE(copy == LowPass(source, cutoff));
            ++compared;
        }
    }
    EXPECT_GT(copies, sources.size() * 4 / 10);
    EXPECT_LT(copies, sources.size() * 6 / 10);
    EXPECT_GE(compared, 10u);
    EXPECT_GE(cutoffs.size(), 20u);
    EXPECT_EQ(noises, (std::set<std::string>{"none", "room", "cleaning"}));
}

}  // namespace
