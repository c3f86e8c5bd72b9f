// The windowing of the sample stream: how many static frames a count of samples gives, chunks
// of any size giving the same bits, and frame shifts the carrying cannot serve.
#include "frontend/nstatmfc.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/nerror_test_util.h"

namespace {

// Repeatable pseudo-random samples: unsigned arithmetic wraps by definition, and 13 bits less 4096
// keep the values within -4096 ... 4095.
std::vector<short> Signal(size_t n) {
    std::vector<short> x(n);
    unsigned int seed = 7;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        x[i] = static_cast<short>(static_cast<int>((seed >> 16) & 0x1FFF) - 4096);
    }
    return x;
}

// At 16000 Hz the window of 400 samples lasts 25 ms and the default shift of 160 samples lasts 10
// ms.
void InitUsual(NStaticMFCC& stage, unsigned int shift = 160) {
    stage.init(shift, 16000, 400, true, 0.97f, false, 26, -1.0f, -1.0f, 22, 13, 0.0f, 1.0f);
}

// Runs one whole utterance: reset() drops what an earlier run carried, then each chunk is drained
// before the next start(). The chunk size must be above 0, or the loop would not advance.
std::vector<NArray<int>> Statics(NStaticMFCC& stage, std::vector<short> const& x, size_t chunk) {
    std::vector<NArray<int>> frames;
    stage.reset();
    for (size_t start = 0; start < x.size(); start += chunk) {
        stage.start(x.data() + start, static_cast<unsigned int>(std::min(chunk, x.size() - start)));
        while (stage.isFrame())
            frames.push_back(stage.getFrame());
    }
    return frames;
}

bool Same(std::vector<NArray<int>> const& a, std::vector<NArray<int>> const& b) {
    if (a.size() != b.size())
        return false;
    for (size_t f = 0; f < a.size(); ++f)
        for (unsigned int i = 0; i < a[f].size(); ++i)
            if (a[f][i] != b[f][i])
                return false;
    return true;
}

TEST(StaticMfcc, FramesPerSampleCount) {
    NStaticMFCC stage;
    InitUsual(stage);
    // From 401 samples on, the count is 1 + (samples - 401) / 160 in whole numbers: 560 gives 1,
    // 561 gives 2 and 16000 gives 1 + 97 = 98.
    const struct {
        size_t samples, frames;
    } cases[] = {{0, 0}, {400, 0}, {401, 1}, {560, 1}, {561, 2}, {1041, 5}, {16000, 98}};
    for (auto const& c : cases)
        EXPECT_EQ(Statics(stage, Signal(c.samples), c.samples == 0 ? 1 : c.samples).size(), c.frames)
            << c.samples;
}

TEST(StaticMfcc, ChunkingChangesNoBit) {
    NStaticMFCC stage;
    InitUsual(stage);
    const std::vector<short> x = Signal(2000);
    const std::vector<NArray<int>> whole = Statics(stage, x, x.size());
    ASSERT_EQ(whole.size(), 10u);
    // With chunks of one sample a window lies wholly in the carried samples and only the sample
    // after it is new; a chunk of 401 completes the first window at once.
    for (size_t chunk : {1u, 7u, 160u, 401u})
        EXPECT_TRUE(Same(Statics(stage, x, chunk), whole)) << chunk;
    // A shift of the window plus one sample drops no sample it needs.
    NStaticMFCC longShift;
    // Here 2000 samples give 1 + 1599 / 401 = 4 frames.
    InitUsual(longShift, 401);
    const std::vector<NArray<int>> wide = Statics(longShift, x, x.size());
    EXPECT_EQ(wide.size(), 4u);
    EXPECT_TRUE(Same(Statics(longShift, x, 3), wide));
}

TEST(StaticMfcc, EmptyAndNullChunks) {
    NStaticMFCC stage;
    InitUsual(stage);
    // A null pointer passes when the count is 0; 401 samples are still needed, so no frame comes.
    stage.start(nullptr, 0);
    EXPECT_FALSE(stage.isFrame());
    // The refusal comes before the chunk is stored, so the same stage can go on to the silence
    // below.
    EXPECT_EQ(ThrownText([&] { stage.start(nullptr, 3); }),
              "NStaticMFCC::start() - pointer to chunk is NULL");
    NStaticMFCC fresh;
    const short one = 1;
    EXPECT_EQ(ThrownText([&] { fresh.start(&one, 1); }),
              "NStaticMFCC::start() - NStaticMFCC::init() has to be called before starting");
    // Silence gives equal, finite frames.
    const std::vector<NArray<int>> silent = Statics(stage, std::vector<short>(1000, 0), 1000);
    ASSERT_EQ(silent.size(), 4u);
    EXPECT_TRUE(Same({silent[0]}, {silent[3]}));
}

TEST(StaticMfcc, ShiftsTheCarryingCannotServe) {
    NStaticMFCC stage;
    const struct {
        unsigned int shift;
        char const* message;
    } cases[] = {
        {0,
         "NStaticMFCC::init() - the frame shift (=0 samples) must be between 1 and the window length plus "
         "one "
         "(=401 samples)"},
        {402,
         "NStaticMFCC::init() - the frame shift (=402 samples) must be between 1 and the window length plus "
         "one "
         "(=401 samples)"},
    };
    // init() tests the shift before it changes anything, so one object serves both cases.
    for (auto const& c : cases)
        EXPECT_EQ(ThrownText([&] { InitUsual(stage, c.shift); }), c.message);
}

}  // namespace
