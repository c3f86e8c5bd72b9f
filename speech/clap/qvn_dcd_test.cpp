/*
 * Tests the detector through its flat interface, from argument checks and ring limits to the onset
 * gate and a whole synthetic clap. The ClapDetector fixture creates, initialises and starts the
 * one detector and destroys it again, which the plain API tests rely on when they expect no handle
 * to be left. Tests with several cases call Start before each one, because rings, gate and margin
 * are shared static state. Most gate checks feed one block per Advance and then read the state
 * through the inspection functions.
 */
#include "clap/qvn_dcd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "clap/clap_test_audio.h"

namespace {

// Start comes last in the set-up because it clears the rings and the gate. Teardown destroys the
// shared block, so the next test creates a new one.
class ClapDetector : public testing::Test {
protected:
    void SetUp() override {
        _QVN_DCD_InitParam param{8000, 1};
        ASSERT_EQ(QVN_DCD_Create("0.1", &param, &m_handle), DCD_OK);
        ASSERT_EQ(QVN_DCD_Initialize(m_handle), DCD_OK);
        ASSERT_EQ(QVN_DCD_Start(m_handle), DCD_OK);
    }
    void TearDown() override {
        QVN_DCD_Stop(m_handle);
        QVN_DCD_Destroy(m_handle);
    }
    // Puts `pairs` interleaved pairs of the given 8 kHz samples.
    int32_t Put(const std::vector<int16_t>& mono) {
        // The spare element keeps data() non-null for an empty input, which PutAudio would
        // otherwise refuse with DCD_ERROR_GENERAL.
        std::vector<int16_t> pairs(2 * mono.size() + 1);
        for (size_t i = 0; i < mono.size(); ++i) {
            pairs[2 * i] = mono[i];
            // The second sample of each pair is the negative of the first: a detector that
            // averaged the pair would hear silence and one that took the second would hear it
            // inverted.
            pairs[2 * i + 1] = static_cast<int16_t>(-mono[i]);
        }
        // The size is in bytes, four to a pair.
        _QVN_DCD_Buffer buf{pairs.data(), static_cast<uint32_t>(4 * mono.size()), 4};
        return QVN_DCD_PutAudio(m_handle, &buf, 0);
    }

    QVN_DCD_HANDLE m_handle = nullptr;
};

// A block of 256 samples with a 2.5 kHz burst over its first half (the gate's window also
// reaches 51 samples into the block before).
std::vector<int16_t> Block(double amplitude, double hz = 2500.0) {
    std::vector<int16_t> b(256, 0);
    // At 2.5 kHz a period is 3.2 samples, so 128 samples hold 40 whole periods. The silent second
    // half covers the 51 samples the next block's filter looks back on, so each block's peak is
    // its own.
    for (size_t i = 0; i < 128; ++i)
        b[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / 8000.0)));
    return b;
}

TEST(ClapDetectorApi, CreateCases) {
    struct Case {
        const char* name;
        const char* version;
        int32_t rate;
        uint32_t channels;
        int32_t result;
    };
    // "0.10" shows that the whole version string is compared and not just a prefix.
    const Case cases[] = {
        {"good", "0.1", 8000, 1, DCD_OK},
        {"one channel flag 0", "0.1", 8000, 0, DCD_OK},
        {"other rate", "0.1", 16000, 1, DCD_ERROR_INVALID_ARGUMENT},
        {"channel flag 2", "0.1", 8000, 2, DCD_ERROR_INVALID_ARGUMENT},
        {"other version", "0.2", 8000, 1, DCD_ERROR_API_VERSION},
        {"longer version", "0.10", 8000, 1, DCD_ERROR_API_VERSION},
    };
    for (const Case& c : cases) {
        _QVN_DCD_InitParam param{c.rate, c.channels};
        QVN_DCD_HANDLE h = nullptr;
        EXPECT_EQ(QVN_DCD_Create(c.version, &param, &h), c.result) << c.name;
        // A refused create must leave the caller's handle untouched, here still null.
        EXPECT_EQ(h != nullptr, c.result == DCD_OK) << c.name;
        if (h != nullptr) {
            // Released in each round, so the next case has to allocate afresh.
            EXPECT_EQ(QVN_DCD_Destroy(h), DCD_OK);
        }
    }
    _QVN_DCD_InitParam param{8000, 1};
    QVN_DCD_HANDLE h = nullptr;
    EXPECT_EQ(QVN_DCD_Create(nullptr, &param, &h), DCD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QVN_DCD_Create("0.1", nullptr, &h), DCD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QVN_DCD_Create("0.1", &param, nullptr), DCD_ERROR_INVALID_ARGUMENT);
    // None of the refused calls may have allocated the shared block.
    EXPECT_EQ(QVN_DCD_CurrentHandle(), nullptr);
}

TEST(ClapDetectorApi, TwoCreatesShareOneBlockFreedOnce) {
    _QVN_DCD_InitParam param{8000, 1};
    QVN_DCD_HANDLE a = nullptr, b = nullptr;
    ASSERT_EQ(QVN_DCD_Create("0.1", &param, &a), DCD_OK);
    ASSERT_EQ(QVN_DCD_Create("0.1", &param, &b), DCD_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(QVN_DCD_Destroy(a), DCD_OK);
    EXPECT_EQ(QVN_DCD_CurrentHandle(), nullptr);
    // The second copy of the token must not free the block again.
    EXPECT_EQ(QVN_DCD_Destroy(b), DCD_OK);
    EXPECT_EQ(QVN_DCD_Destroy(nullptr), DCD_ERROR_INVALID_ARGUMENT);
}

TEST(ClapDetectorApi, NullArgumentsAndTexts) {
    int32_t result = 0;
    EXPECT_EQ(QVN_DCD_Initialize(nullptr), DCD_ERROR_INVALID_ARGUMENT);
    // A null handle is refused here even though the state has been reset by then.
    EXPECT_EQ(QVN_DCD_Start(nullptr), DCD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QVN_DCD_Stop(nullptr), DCD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QVN_DCD_Advance(nullptr, &result), DCD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QVN_DCD_PutAudio(nullptr, nullptr, 0), DCD_ERROR_INVALID_ARGUMENT);
    const std::pair<int32_t, std::string> texts[] = {
        {-4, "DCD_ERROR_GENERAL"},
        {-3, "DCD_ERROR_API_VERSION"},
        {-2, "DCD_ERROR_OUT_OF_MEMORY"},
        {-1, "DCD_ERROR_INVALID_ARGUMENT"},
        {0, "DCD_OK"},
        {1, "DCD_FIRST_CLAP_DETECTION"},
        {2, "DCD_FIRST_CLAP_ONLY"},
        {3, "DCD_CANDIDATE_SECOND_CLAP_DETECTION"},
        {4, "DCD_CLAP_DETECTION"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(QVN_DCD_GetErrorString(t.first), t.second);
    // 5 is DCD_NEED_MORE_AUDIO, one past the last text, and must not borrow the one before it.
    EXPECT_NE(std::string(QVN_DCD_GetErrorString(5)), "DCD_CLAP_DETECTION");
    EXPECT_EQ(std::string(QVN_DCD_LibraryVersion()), "0.1 (17:10:10 Apr  4 2013)");
}

TEST(ClapDetectorApi, Utilities) {
    const std::pair<int32_t, int32_t> powers[] = {{-3, 1}, {0, 1},     {1, 1},     {2, 2},
                                                  {3, 4},  {512, 512}, {513, 1024}};
    for (const auto& p : powers)
        EXPECT_EQ(nextPowerOf2(p.first), p.second) << p.first;
    // The raw product is 15 × 2^30, too big for 32 bits, so this fails if the multiplication is
    // not done in 64.
    EXPECT_EQ(fix_mul(3 << 15, 5 << 15, 15), 15 << 15);
    EXPECT_EQ(fix_mul(3, 1, 1), 2);    // 1.5 rounds up
    EXPECT_EQ(fix_mul(-3, 1, 1), -1);  // -1.5 rounds up
    // With q = 0 only the low 32 bits remain, and 2^32 has none set.
    EXPECT_EQ(fix_mul(65536, 65536, 0), 0);
    EXPECT_EQ(QVN_DCD_strcmp("a", "b"), -1);
    EXPECT_EQ(QVN_DCD_strcmp("b", "a"), 1);
    // Byte 0xFF must compare as 255, not as -1.
    EXPECT_EQ(QVN_DCD_strcmp("\xff", "a"), 1);
    EXPECT_EQ(QVN_DCD_strcmp("0.1", "0.1"), 0);
    char text[16] = "ab";
    QVN_DCD_strcat(text, "cd");
    EXPECT_EQ(std::string(text), "abcd");
    EXPECT_EQ(QVN_DCD_strlen(text), 4u);
    char overlap[] = "123456";
    // The target starts inside the source, so a forward copy would spread the first '1' over all
    // four places and give "111116".
    QVN_DCD_memmove(overlap + 1, overlap, 4);
    EXPECT_EQ(std::string(overlap), "112346");
    // Overlap in the other direction: "234" moves down by two places through memcpy.
    QVN_DCD_memcpy(overlap, overlap + 2, 3);
    EXPECT_EQ(std::string(overlap), "234346");
    unsigned char* zero = static_cast<unsigned char*>(QVN_DCD_calloc(4, 4));
    ASSERT_NE(zero, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(zero[i], 0);
    QVN_DCD_free(zero);
}

TEST_F(ClapDetector, MissingDataIsRefusedAndNothingQueued) {
    // A plausible size with no data: the null pointer alone must cause the refusal.
    _QVN_DCD_Buffer buf{nullptr, 1024, 4};
    testing::internal::CaptureStdout();
    EXPECT_EQ(QVN_DCD_PutAudio(m_handle, &buf, 0), DCD_ERROR_GENERAL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\ninput buffer is invalid ...!!!\n");
    EXPECT_EQ(QVN_DCD_QueuedSamples(), 0u);
}

TEST_F(ClapDetector, InputThatWouldWrapTheRingIsRefused) {
    struct Case {
        uint32_t first;
        uint32_t second;
        bool secondTaken;
    };
    // The limit is 163,839 waiting samples, one less than the ring. 100,000 + 63,839 just fits and
    // one more does not; a refused first put must leave the whole room free.
    const Case cases[] = {
        {163839, 0, true},     {163839, 1, false},     {163840, 0, true},
        {100000, 63839, true}, {100000, 63840, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(QVN_DCD_Start(m_handle), DCD_OK);
        std::vector<int16_t> a(c.first, 7);
        _QVN_DCD_Buffer first{a.data(), 2 * c.first, 4};
        const bool firstFits = c.first <= 163839;
        EXPECT_EQ(QVN_DCD_PutAudio(m_handle, &first, 0), firstFits ? DCD_OK : DCD_ERROR_INVALID_ARGUMENT);
        const uint32_t queued = firstFits ? c.first : 0;
        EXPECT_EQ(QVN_DCD_QueuedSamples(), queued);
        // One spare element again keeps the pointer valid when the count is 0.
        std::vector<int16_t> b(c.second + 1, 9);
        _QVN_DCD_Buffer second{b.data(), 2 * c.second, 4};
        EXPECT_EQ(QVN_DCD_PutAudio(m_handle, &second, 0),
                  c.secondTaken ? DCD_OK : DCD_ERROR_INVALID_ARGUMENT);
        // A refusal takes nothing at all, so the earlier count must stand unchanged.
        EXPECT_EQ(QVN_DCD_QueuedSamples(), c.secondTaken ? queued + c.second : queued)
            << c.first << "+" << c.second;
    }
    // Once a block is read, room for one more block returns.
    ASSERT_EQ(QVN_DCD_Start(m_handle), DCD_OK);
    std::vector<int16_t> full(163839, 0);
    _QVN_DCD_Buffer buf{full.data(), 2 * 163839, 4};
    ASSERT_EQ(QVN_DCD_PutAudio(m_handle, &buf, 0), DCD_OK);
    int32_t result = 0;
    // Reading one block leaves 163,327 samples queued. The next 512 fill the ring again and carry
    // the write index past its end to 511, just behind the read index at 512.
    EXPECT_EQ(QVN_DCD_Advance(m_handle, &result), DCD_OK);
    buf.size = 2 * 512;
    EXPECT_EQ(QVN_DCD_PutAudio(m_handle, &buf, 0), DCD_OK);
    EXPECT_EQ(QVN_DCD_QueuedSamples(), 163839u);
}

TEST_F(ClapDetector, FeedsOnlyWholeBlocks) {
    struct Case {
        uint32_t pairs;
        int32_t result;
        uint32_t left;
    };
    // 255 pairs are 510 samples, two short of a block, and stay queued. 300 pairs are 600, of
    // which one block takes 512 and leaves 88.
    const Case cases[] = {
        {0, DCD_NEED_MORE_AUDIO, 0}, {255, DCD_NEED_MORE_AUDIO, 510}, {256, DCD_OK, 0}, {300, DCD_OK, 88}};
    for (const Case& c : cases) {
        ASSERT_EQ(QVN_DCD_Start(m_handle), DCD_OK);
        ASSERT_EQ(Put(std::vector<int16_t>(c.pairs, 100)), DCD_OK);
        int32_t result = 0;
        // Running short is no error: the call returns DCD_OK and only the result asks for more
        // audio.
        EXPECT_EQ(QVN_DCD_Advance(m_handle, &result), DCD_OK);
        EXPECT_EQ(result, c.result) << c.pairs;
        EXPECT_EQ(QVN_DCD_QueuedSamples(), c.left) << c.pairs;
        // A constant 100 is far too small to arm the gate, whatever the band-pass lets through.
        EXPECT_EQ(QVN_DCD_OnsetThreshold(), 6000.0f);
    }
}

TEST_F(ClapDetector, OnsetGateCases) {
    // Block kinds by band-pass peak: quiet (0), mid (above 2000, below 6000), loud (above 6000).
    const std::vector<int16_t> quiet = Block(0.0), mid = Block(4000.0), loud = Block(12000.0);
    // The threshold and analysing flag expected after the block has gone through the gate.
    struct Step {
        const std::vector<int16_t>* block;
        float threshold;
        int32_t analysing;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // An armed gate shows 2000. The block that follows returns it to 6000 in either case, so only
    // the analysing flag tells a started analysis from a disarmed gate.
    const Case cases[] = {
        {"lone click disarms", {{&loud, 2000.0f, 0}, {&quiet, 6000.0f, 0}, {&mid, 6000.0f, 0}}},
        {"loud then mid starts", {{&quiet, 6000.0f, 0}, {&loud, 2000.0f, 0}, {&mid, 6000.0f, 1}}},
        {"loud then loud starts", {{&loud, 2000.0f, 0}, {&loud, 6000.0f, 1}}},
        {"mid alone never arms", {{&mid, 6000.0f, 0}, {&mid, 6000.0f, 0}, {&mid, 6000.0f, 0}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(QVN_DCD_Start(m_handle), DCD_OK);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            ASSERT_EQ(Put(*c.steps[i].block), DCD_OK);
            // Passed in as 0 on each call, so Advance reads the new block; a result from 1 to 3
            // would make it skip the read.
            int32_t result = 0;
            QVN_DCD_Advance(m_handle, &result);
            EXPECT_EQ(QVN_DCD_OnsetThreshold(), c.steps[i].threshold) << c.name << " block " << i;
            EXPECT_EQ(QVN_DCD_Analysing(), c.steps[i].analysing) << c.name << " block " << i;
        }
    }
}

TEST_F(ClapDetector, AnalysisStartsEightFramesBeforeTheOnset) {
    // Eight quiet blocks supply 2048 samples, enough for the 1024-sample look-back to land on real
    // input and not on the cleared ring.
    for (int32_t i = 0; i < 8; ++i)
        ASSERT_EQ(Put(Block(0.0)), DCD_OK);
    ASSERT_EQ(Put(Block(12000.0)), DCD_OK);
    // The first loud block arms the gate and the second opens it.
    ASSERT_EQ(Put(Block(12000.0)), DCD_OK);
    int32_t result = 0;
    int32_t frames = 0;
    // The result is carried from call to call, so once the analysis starts the calls use up frames
    // without asking for blocks. The limit of 40 only stops a run that never starves.
    for (int32_t call = 0; call < 40 && result != DCD_NEED_MORE_AUDIO; ++call) {
        QVN_DCD_Advance(m_handle, &result);
        if (QVN_DCD_Analysing() == 1 && result != DCD_NEED_MORE_AUDIO)
            ++frames;
    }
    // 1024 look-back samples plus the 256 of the onset block make 1280, or eight frames of 160.
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(QVN_DCD_QueuedSamples(), 0u);
}

TEST_F(ClapDetector, AdvanceAfterAStartCases) {
    struct Case {
        int32_t previous;
        int32_t returned;
        int32_t result;
    };
    // With no analysis running, a previous result of 1 to 3 gives -1, keeps the result and leaves
    // the block of 512 samples queued. Any other value lets the call read the block.
    const Case cases[] = {{2, -1, 2}, {1, -1, 1}, {3, -1, 3}, {-1, 0, 0}, {0, 0, 0}, {5, 0, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(QVN_DCD_Start(m_handle), DCD_OK);
        ASSERT_EQ(Put(Block(0.0)), DCD_OK);
        int32_t result = c.previous;
        EXPECT_EQ(QVN_DCD_Advance(m_handle, &result), c.returned) << c.previous;
        EXPECT_EQ(result, c.result) << c.previous;
        EXPECT_EQ(QVN_DCD_QueuedSamples(), c.returned == 0 ? 0u : 512u) << c.previous;
    }
}

TEST_F(ClapDetector, MarginCountsStarvedChecksAfterAFirstClap) {
    EXPECT_EQ(QVN_DCD_Getresult(m_handle), -1);
    // A fixed seed makes the noise and the room response the same on each run.
    std::mt19937 rng(1);
    ClapAudio::Signal mix = ClapAudio::CleaningNoise(8000, 1.5, rng);
    for (double& v : mix)
        v *= 2000.0;
    const ClapAudio::Signal clap =
        ClapAudio::Convolve(ClapAudio::RecordedClap(8000), ClapAudio::RoomResponse(8000, 0.4, 1.5, rng));
    ClapAudio::AddAt(&mix, clap, 0.5, 28000.0, 8000);
    const std::vector<int16_t> pcm = ClapAudio::ToPcm(mix);
    size_t at = 0;
    int32_t result = -1;
    bool bFirst = false;
    int32_t starved = 0;
    while (starved < 3 && at + 256 <= pcm.size()) {
        // Tells whether this call can get past the queue check: either the previous result skips
        // the read or a whole block is waiting. DCD_NEED_MORE_AUDIO from the queue check itself
        // does not raise the margin, so it must not be counted.
        const bool bStep5 = (result >= 1 && result <= 3) || QVN_DCD_QueuedSamples() >= 512;
        QVN_DCD_Advance(m_handle, &result);
        if (result == DCD_FIRST_CLAP_ONLY && !bFirst) {
            bFirst = true;
            // The first clap sets the margin to 0, which still reads as -1 until a starved call
            // raises it.
            EXPECT_EQ(QVN_DCD_Getresult(m_handle), -1);
        } else if (bFirst && result == DCD_NEED_MORE_AUDIO && bStep5) {
            ++starved;
        }
        // Supplies one block only when the queue has none. A starved analysis with a block already
        // waiting simply calls Advance again.
        if (result == DCD_NEED_MORE_AUDIO && QVN_DCD_QueuedSamples() < 512) {
            ASSERT_EQ(Put(std::vector<int16_t>(pcm.begin() + at, pcm.begin() + at + 256)), DCD_OK);
            at += 256;
        }
    }
    ASSERT_TRUE(bFirst);
    ASSERT_EQ(starved, 3);
    // Three starved calls make a margin of 3, and each read adds 12 to the stored value: 15, then
    // 27.
    EXPECT_EQ(QVN_DCD_Getresult(m_handle), 15);
    EXPECT_EQ(QVN_DCD_Getresult(m_handle), 27);
    EXPECT_EQ(QVN_DCD_Stop(m_handle), DCD_OK);
    // Stop clears the margin, so the reading is gone although the handle is still valid.
    EXPECT_EQ(QVN_DCD_Getresult(m_handle), -1);
}

}  // namespace
