// The data set's trained phone models on the held-out speakers: the share of frames in the
// middle half of each aligned phone whose best mixture belongs to that phone's HMM.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "models/ndistrloader.h"
#include "vrdata_am.h"

namespace {

const std::string kSet = VRDATA_SET;

struct Count {
    size_t frames = 0;
    size_t correct = 0;
    double share() const { return frames == 0 ? 0.0 : 100.0 * static_cast<double>(correct) / frames; }
};

}  // namespace

TEST(VrdataAcousticModels, HeldOutFramesFindTheirPhone) {
    std::vector<std::string> phones;
    std::vector<OSAC::AlignedUtterance> test;
    std::string error;
    ASSERT_TRUE(OSAC::ReadPhoneList(kSet + "/am/phones.lst", &phones, &error)) << error;
    ASSERT_TRUE(OSAC::ReadAlignedFolder(kSet, "test", phones, &test, &error)) << error;
    std::unique_ptr<NDistribution> text(read_gaussian_models((kSet + "/am/models.gmira").c_str()));
    std::unique_ptr<NDistribution> binary(read_gaussian_models((kSet + "/am/models.gmirb").c_str()));
    ASSERT_EQ(text->size(), 3 * phones.size());
    ASSERT_EQ(binary->size(), text->size());
    std::map<std::string, Count> bySpeaker, byNoise;
    Count clean;
    for (const OSAC::AlignedUtterance& u : test) {
        const size_t dim = static_cast<size_t>(u.dimension);
        const size_t nFrames = u.frames.frames.size() / dim;
        for (const OSAC::SPhoneSegment& s : u.frames.segments) {
            const int32_t quarter = (s.endFrame - s.firstFrame) / 4;
            for (int32_t t = s.firstFrame + quarter;
                 t < s.endFrame - quarter && static_cast<size_t>(t) < nFrames; ++t) {
                NArray<float> frame(static_cast<unsigned int>(dim));
                for (size_t d = 0; d < dim; ++d)
                    frame[static_cast<unsigned int>(d)] = u.frames.frames[static_cast<size_t>(t) * dim + d];
                const NArray<short> fixed = text->fixedPointScalesP()->toFixVec(frame);
                unsigned int best = 0;
                int bestScore = text->score(0, fixed);
                for (unsigned int m = 1; m < text->size(); ++m) {
                    const int score = text->score(m, fixed);
                    if (score > bestScore) {
                        bestScore = score;
                        best = m;
                    }
                }
                // Text and binary twins score alike.
                ASSERT_EQ(binary->score(best, binary->fixedPointScalesP()->toFixVec(frame)), bestScore);
                const bool correct = static_cast<int32_t>(best / 3) == s.phone;
                for (Count* c : {&bySpeaker[u.speaker], &byNoise[u.noise]}) {
                    ++c->frames;
                    c->correct += correct ? 1 : 0;
                }
                if (u.noise == "none") {
                    ++clean.frames;
                    clean.correct += correct ? 1 : 0;
                }
            }
        }
    }
    for (const auto& s : bySpeaker)
        std::printf("frame classification, speaker %s: %.1f %% of %zu frames\n", s.first.c_str(),
                    s.second.share(), s.second.frames);
    for (const auto& n : byNoise)
        std::printf("frame classification, noise %s: %.1f %% of %zu frames\n", n.first.c_str(),
                    n.second.share(), n.second.frames);
    std::printf("frame classification, clean held-out speech: %.1f %% (target 70 %%)\n", clean.share());
    ASSERT_GT(clean.frames, 1000u);
    EXPECT_GE(clean.share(), 50.0);
}
