#include "models/nscache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "models/nfastdistr.h"
#include "models/nmodel_test_util.h"

namespace {

using CFixedModel = NFastFixedDistribution<signed char, int, unsigned short, unsigned char>;

// A fixed-point model set that counts how often each mixture is scored.
class CCountingModel : public CFixedModel {
public:
    explicit CCountingModel(unsigned int mixtures) {
        Fixture f;
        for (unsigned int m = 0; m < mixtures; ++m) {
            const int v = static_cast<int>(m);
            f.gaussians.push_back({-5 * v, {v, 2 - v}, {10 + v, 20 + v}});
            f.mixtures.push_back({{m, 0}});
        }
        const std::string path = ModelPath("counting_model_" + std::to_string(mixtures));
        WriteBytes(path, f.text());
        read(path.c_str());
        std::remove(path.c_str());
    }
    int score(unsigned const& mixture, NArray<short> const& frame) const override {
        ++m_nCalls;
        return CFixedModel::score(mixture, frame);
    }
    mutable unsigned int m_nCalls = 0;
};

// Three model sets; each test's end (the engine's end) forgets which ones held the stores.
CCountingModel& Model(int which) {
    static CCountingModel s_models[3] = {CCountingModel(4), CCountingModel(6), CCountingModel(5)};
    return s_models[which];
}

NArray<float> Frame(float a, float b) {
    NArray<float> frame(2);
    frame[0] = a;
    frame[1] = b;
    return frame;
}

// Scores every mixture of the frame; the model calls it cost and the scores.
unsigned int ScoreAll(NMixtureScoreCache& cache, CCountingModel& model, NArray<float> const& frame,
                      std::vector<int>* scores = nullptr) {
    const unsigned int before = model.m_nCalls;
    cache.setFrame(frame);
    for (unsigned int m = 0; m < model.size(); ++m) {
        const int s = cache.score(m);
        EXPECT_EQ(s, model.CFixedModel::score(m, model.fixedPointScalesP()->toFixVec(frame))) << m;
        if (scores != nullptr)
            scores->push_back(s);
    }
    return model.m_nCalls - before;
}

class NMixtureScoreCacheTest : public ::testing::Test {
protected:
    void SetUp() override { NFrameScoreStore::initialize(3); }
    void TearDown() override { NFrameScoreStore::destroy(); }
};

}  // namespace

TEST_F(NMixtureScoreCacheTest, FramesAreScoredOncePerRowLifetime) {
    struct Step {
        float a, b;
        unsigned int cost;  // model calls: 4 for a frame without a living row
    };
    // Three rows: the fourth distinct frame recycles the oldest row, first in first out.
    const Step steps[] = {{1, 1, 4}, {1, 1, 0}, {2, 2, 4}, {3, 3, 4}, {1, 1, 0},
                          {4, 4, 4}, {1, 1, 4}, {3, 3, 0}, {2, 2, 4}};
    NMixtureScoreCache cache;
    cache.setModels(&Model(0));
    EXPECT_EQ(cache.cacheIndex(), 0);
    for (Step const& s : steps)
        EXPECT_EQ(ScoreAll(cache, Model(0), Frame(s.a, s.b)), s.cost) << s.a;
    EXPECT_EQ(cache.scoredCount(), 24u);
    EXPECT_EQ(cache.hitCount(), 12u);
    // A second cache on the same models reads what the first stored.
    NMixtureScoreCache second;
    second.setModels(&Model(0));
    EXPECT_EQ(ScoreAll(second, Model(0), Frame(2, 2)), 0u);
    EXPECT_EQ(second.hitCount(), 4u);
}

TEST_F(NMixtureScoreCacheTest, ScoresWithinOneFrameAreComputedOnce) {
    NMixtureScoreCache shared, own;
    shared.setModels(&Model(0));
    NMixtureScoreCache other;
    other.setModels(&Model(1));
    own.setModels(&Model(2));
    EXPECT_EQ(other.cacheIndex(), 1);
    EXPECT_EQ(own.cacheIndex(), -1);
    for (NMixtureScoreCache* cache : {&shared, &other, &own}) {
        CCountingModel& model = cache == &shared ? Model(0) : cache == &other ? Model(1) : Model(2);
        cache->setFrame(Frame(0.5f, -0.25f));
        const unsigned int before = model.m_nCalls;
        for (int pass = 0; pass < 3; ++pass)
            for (unsigned int m = 0; m < model.size(); ++m)
                cache->score(m);
        EXPECT_EQ(model.m_nCalls - before, model.size());
    }
    // Without a shared row, the same frame again is scored again.
    EXPECT_EQ(ScoreAll(own, Model(2), Frame(0.5f, -0.25f)), 5u);
}

TEST_F(NMixtureScoreCacheTest, FramesWithOneHashKeepTheirOwnScores) {
    // Fixed-point (0, 0) and (1, -65) hash alike: 0x9E3779B9 either way.
    const NArray<float> first = Frame(0.0f, 0.0f), second = Frame(0.125f, -65.0f / 16.0f);
    NFixedPointScales const& scales = *Model(0).fixedPointScalesP();
    ASSERT_EQ(scales.toFixVec(second)[0], 1);
    ASSERT_EQ(scales.toFixVec(second)[1], -65);
    NMixtureScoreCache cache;
    cache.setModels(&Model(0));
    EXPECT_EQ(ScoreAll(cache, Model(0), first), 4u);
    EXPECT_EQ(ScoreAll(cache, Model(0), second), 4u);
    EXPECT_EQ(NFrameScoreStore::rememberedFrames(), 1u);
    // A cache still holding the row of the first frame does not write into the second's row.
    NMixtureScoreCache stale;
    stale.setModels(&Model(0));
    stale.setFrame(first);
    cache.setFrame(second);
    stale.score(1);
    EXPECT_EQ(ScoreAll(cache, Model(0), second), 4u);
}

TEST_F(NMixtureScoreCacheTest, ResetsAndMisuseAreHandled) {
    NMixtureScoreCache cache;
    EXPECT_EQ(ThrownText([&] { cache.setFrame(Frame(1, 1)); }), "NScoreCache::setFrame() - models not set");
    EXPECT_EQ(ThrownText([&] { cache.setModels(nullptr); }), "NScoreCache::setModels() - no models given");
    cache.setModels(&Model(0));
    EXPECT_EQ(ThrownText([&] { cache.score(0); }), "NScoreCache::score() - vector not set");
    cache.setFrame(Frame(1, 1));
    EXPECT_EQ(ThrownText([&] { cache.score(4); }), "NScoreCache::score() - mixture 4 out of range 0-3");
    cache.score(0);
    cache.resetCache();
    EXPECT_EQ(ThrownText([&] { cache.score(0); }), "NScoreCache::score() - vector not set");

    // Mixture 0 of the frame was stored before the reset of this cache's own flags.
    EXPECT_EQ(ScoreAll(cache, Model(0), Frame(1, 1)), 3u);
    // A forced reset forgets every frame: the next one starts again with a cleared row.
    NFrameScoreStore::forceReset();
    EXPECT_EQ(ScoreAll(cache, Model(0), Frame(1, 1)), 4u);
    EXPECT_EQ(NFrameScoreStore::rememberedFrames(), 1u);

    EXPECT_EQ(ThrownText([] { NFrameScoreStore::initialize(0); }),
              "NFrameScoreStore::initialize() - max_frames must be at least 1");
    EXPECT_EQ(NFrameScoreStore::maxFrames(), 3u);

    // The engine's end frees the store; a cache still bound then scores frame by frame.
    EXPECT_GT(NFrameScoreStore::storedScores(0), 0u);
    NFrameScoreStore::destroy();
    EXPECT_EQ(NFrameScoreStore::storedScores(0), 0u);
    EXPECT_EQ(NFrameScoreStore::storedScores(1), 0u);
    EXPECT_EQ(ScoreAll(cache, Model(0), Frame(1, 1)), 4u);
    EXPECT_EQ(ScoreAll(cache, Model(0), Frame(1, 1)), 4u);
    EXPECT_EQ(NFrameScoreStore::rememberedFrames(), 0u);

    // The next engine's models take the first store, whichever sets held the two before; the
    // cache still bound to the old ones keeps scoring on its own.
    NFrameScoreStore::initialize(3);
    NMixtureScoreCache next;
    next.setModels(&Model(2));
    EXPECT_EQ(next.cacheIndex(), 0);
    EXPECT_EQ(ScoreAll(next, Model(2), Frame(1, 1)), 5u);
    EXPECT_EQ(ScoreAll(next, Model(2), Frame(1, 1)), 0u);
    EXPECT_EQ(ScoreAll(cache, Model(0), Frame(1, 1)), 4u);
}
