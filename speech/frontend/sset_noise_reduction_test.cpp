#include "frontend/sset_noise_reduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frontend/frontend.h"
#include "frontend/frontend_state.h"
#include "frontend/sset_tables.h"

namespace {

// Fills g_window with bins 0..256 whose real parts are `re` (imaginary 0) and runs one frame.
void Frame(int32_t re) {
    for (int i = 0; i < FE_WINDOW_WORDS; ++i)
        g_window[i] = (i < 514 && i % 2 == 0) ? re : 0;
    QVNIT_ISQE_FE_SSET_Process();
}

struct SsetFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(QVNIT_ISQE_FE_SSET_BSS1CH_Setup(16000, 512));
        SetFrontEnd_SSE1CH_NRMode(0);
        QVNIT_ISQE_FE_SSET_Init();
    }
};

TEST(SsetTablesTest, TablesFollowTheirRules) {
    const SsetTables_t& t = FE_SsetTables();
    int nBins = 0;
    for (int16_t w : t.channelWidth)
        nBins += w;
    EXPECT_EQ(258, nBins);  // one bin past the spectrum
    struct Case {
        int index;
        int32_t snr, metric;
    } cases[] = {{0, -19660, 2}, {6, 0, 2},        {10, 13107, 2},   {11, 16384, 3},
                 {16, 32768, 4}, {79, 239206, 49}, {80, 242483, 50}, {89, 271974, 50}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.snr, t.sSNR_LT[c.index]) << c.index;
        EXPECT_EQ(c.metric, t.voiceMetric[c.index]) << c.index;
    }
    EXPECT_EQ(4096, t.sPOW_LT[0]);
    EXPECT_EQ(static_cast<int>(std::floor(4096.0 * std::pow(10.0, -2948.0 / 4096.0))), t.sPOW_LT[2948]);
    EXPECT_FALSE(QVNIT_ISQE_FE_SSET_BSS1CH_Setup(8000, 256));
    EXPECT_FALSE(QVNIT_ISQE_FE_SSET_BSS1CH_Setup(11025, 256));
}

TEST_F(SsetFixture, SilenceStaysSilentAndNeverSpeech) {
    for (int frame = 0; frame < 80; ++frame) {
        Frame(0);
        for (int i = 0; i < 514; ++i)
            ASSERT_EQ(0, g_window[i]) << frame;
        EXPECT_EQ(0, QVNIT_ISQE_FE_SSET_GetVADType()) << frame;
    }
    const SsetProbe_t p = FE_SSET_Probe();
    EXPECT_EQ(94, p.voiceMetric);  // every channel at index 0 of the table
    EXPECT_EQ(2560, p.globalThreshold);
    EXPECT_EQ(0, p.noisyRoom);
    EXPECT_EQ(80, p.frames);
}

TEST_F(SsetFixture, QuietAndNoisyRooms) {
    struct Case {
        int32_t re;
        int32_t noisy;
        int32_t learning;  // output of a frame before frame 25
        int32_t pause;     // output of a later pause frame (-1: gain below the learning output)
    } cases[] = {
        // Quiet: the input scaled by 2^-6 (through the 16-bit second stage), pauses 12 dB lower.
        {100000, 0, 1536, 384},
        {150000, 0, 2304, 576},
        // Noisy: per-channel gains below 1 on the steady noise.
        {1000000, 1, 15616, -1},
    };
    for (const Case& c : cases) {
        QVNIT_ISQE_FE_SSET_Init();
        for (int frame = 0; frame < 25; ++frame) {
            Frame(c.re);
            ASSERT_EQ(c.learning, g_window[2 * 100]) << c.re << " frame " << frame;
        }
        for (int frame = 0; frame < 40; ++frame)
            Frame(c.re);
        EXPECT_EQ(c.noisy, FE_SSET_Probe().noisyRoom) << c.re;
        EXPECT_EQ(0, QVNIT_ISQE_FE_SSET_GetVADType()) << c.re;
        if (c.pause >= 0) {
            EXPECT_EQ(c.pause, g_window[2 * 100]) << c.re;
        } else {
            EXPECT_GT(g_window[2 * 100], 0) << c.re;
            EXPECT_LT(g_window[2 * 100], c.learning / 2) << c.re;
        }
    }
}

TEST_F(SsetFixture, SpeechFlagRisesOnLoudFramesAndFallsAfter) {
    std::string flags;
    const std::string pattern = std::string(40, 'q') + std::string(10, 'S') + std::string(20, 'q');
    for (char c : pattern) {
        Frame(c == 'S' ? 10000000 : 1000000);
        flags += QVNIT_ISQE_FE_SSET_GetVADType() ? '1' : '0';
    }
    EXPECT_EQ(std::string(40, '0'), flags.substr(0, 40));
    EXPECT_EQ(std::string(10, '1'), flags.substr(40, 10));
    EXPECT_EQ(std::string(10, '0'), flags.substr(60, 10));
}

TEST_F(SsetFixture, LoudBinsSaturateInsteadOfWrapping) {
    // 2^30 leaves the 16-bit stage as full scale (32767 >> 2), not as its low 16 bits (0).
    Frame(1 << 30);
    EXPECT_EQ(8191 << 8, g_window[2 * 100]);
}

}  // namespace
