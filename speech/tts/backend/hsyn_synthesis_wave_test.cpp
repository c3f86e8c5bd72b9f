/*
 * Checks waveform generation through its write positions, piece lengths and stretches of silence,
 * all read from the engine's global state and output buffer. The blending and alignment functions
 * and the rate converters run on arrays with computed expectations. The fixture opens a two-unit
 * data set and clears the effect marks; each piece test then fills pSData by hand, skipping unit
 * selection, and RunSteps plays it. Further tests cover the effect marks and the file wrappers.
 */
#include "hsyn_synthesis_wave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_select.h"
#include "hsyn_synthesis_testdata.h"

namespace {

Amr_Data Unit(int spos, int16_t left, int16_t right, uint8_t lpit, uint8_t rpit) {
    return Amr_Data{spos, {left, right}, {lpit, rpit}};
}

// Runs the steps of a piece of `n` targets, recording the write position after each step.
std::vector<int> RunSteps(int n) {
    SynthesizePhrase_handle(n);
    std::vector<int> positions{g_cnt};
    // The bound of n steps keeps a piece that never reports its end from looping forever.
    for (int k = 0; k < n && !DECODEDONE; ++k) {
        SynthesizePhrase_continue(n);
        positions.push_back(g_cnt);
    }
    return positions;
}

class WaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_voice.Add(TestUnit('a', 'n', 700, 500, 60), 'a', 'n');
        m_voice.Add(TestUnit('n', 'a', 600, 600, 60), 'n', 'a');
        ASSERT_TRUE(m_voice.Open()) << TtsDataSetError();
        // The marks are global and outlive a test; EffectsAndTheirFile leaves some set.
        std::memset(real_emoticon_mc, 0, sizeof real_emoticon_mc);
        // Mode 6 gives the lead of 533 samples that the expected positions use.
        g_INIT_MODE = 6;
    }
    TestVoice m_voice;
};

}  // namespace

TEST(CrossFade, WeightsAndPadding) {
    short tail[20], head[40], out[320], size = 0;
    for (int k = 0; k < 20; ++k)
        tail[k] = 1000;
    for (int k = 0; k < 40; ++k)
        head[k] = static_cast<short>(100 * k);
    // For k = 1 the mix is (100 * 1 + 1000 * 9) / 10 = 910.
    MK_Transpcm(tail, 10, head, 10, out, &size, 0);
    ASSERT_EQ(size, 10);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(out[k], (100 * k * k + 1000 * (10 - k)) / 10) << k;
    EXPECT_EQ(out[0], 1000);

    // A head shorter than the fade: zeros first, then the head from its offset.
    MK_Transpcm(tail, 20, head, 10, out, &size, 3);
    ASSERT_EQ(size, 15);
    for (int k = 0; k < 15; ++k) {
        const int l = k < 5 ? 0 : head[3 + k - 5];
        EXPECT_EQ(out[k], (l * k + 1000 * (15 - k)) / 15) << k;
    }
    // (0 + 1) / 2 is 0, so neither array is touched and nothing is divided by the zero length.
    MK_Transpcm(tail, 0, head, 1, out, &size, 0);
    EXPECT_EQ(size, 0);
}

TEST(CrossFade, PitchAlignmentTakesTheLastBestOffset) {
    short pattern[8] = {0, 5000, 9000, 5000, 0, -5000, -9000, -5000};
    short window[80];
    for (int k = 0; k < 80; ++k)
        window[k] = pattern[k % 8];
    short pos = -1;
    Find_Position(pattern, 8, window, 40, &pos);
    EXPECT_EQ(pos, 24);  // offsets 0, 8, 16, 24 match equally; 32 is past 4/5 of the window
    short negative[8];
    for (int k = 0; k < 8; ++k)
        negative[k] = -1000;
    short all[60];
    for (short& s : all)
        s = 1000;
    // All products are negative and no score reaches the starting best of 0, so the preset
    // position must survive.
    pos = 0;
    Find_Position(negative, 8, all, 40, &pos);
    EXPECT_EQ(pos, 0);
}

TEST_F(WaveTest, OneUnitPiece) {
    pSData[0] = Unit(dbs_amdic[0], 700, 500, 0, 0);
    const std::vector<int> steps = RunSteps(1);
    ASSERT_EQ(DECODEDONE, 1);
    const int lead = 533, length = 1200;
    EXPECT_EQ(TOTAL_PLAY_LEN_EST, lead + length + lead);
    EXPECT_EQ(steps[0], 22 + lead);
    EXPECT_EQ(steps[1], 22 + lead + 10 + length - 10);  // fade-in, then the unit but its held-back end
    EXPECT_EQ(TOTAL_PLAY_LEN, TOTAL_PLAY_LEN_EST);
    for (int k = 22; k < 22 + lead; ++k)
        ASSERT_EQ(tts_play_buffer[k], 0) << k;
}

TEST_F(WaveTest, PauseAndMissingUnitsWriteSilence) {
    pSData[0] = Unit(dbs_amdic[0], 700, 500, 0, 0);
    pSData[1] = Unit(-2, 0, 0, 0, 0);
    pSData[2] = Unit(-1, 0, 0, 0, 0);
    pSData[3] = Unit(dbs_amdic[1], 600, 600, 0, 0);
    const std::vector<int> steps = RunSteps(4);
    // Ten samples fade out the last unit and 3200 follow as silence; the estimate below counts
    // only the 3200. Any negative spos takes this path, so -1 and -2 give the same length.
    EXPECT_EQ(steps[2] - steps[1], 3210);
    EXPECT_EQ(steps[3] - steps[2], 3210);
    EXPECT_EQ(steps[4] - steps[3], 10 + 1200 - 10);
    EXPECT_EQ(TOTAL_PLAY_LEN_EST, 533 + 1200 + 3200 + 3200 + 1200 + 533);
    for (int k = steps[1] + 10; k < steps[2]; ++k)
        ASSERT_EQ(tts_play_buffer[k], 0) << k;
}

TEST_F(WaveTest, VoicedJoinHoldsBackOnePeriodAndCrossFades) {
    pSData[0] = Unit(dbs_amdic[0], 700, 500, 40, 40);
    pSData[1] = Unit(dbs_amdic[1], 600, 600, 50, 50);
    const std::vector<int> steps = RunSteps(2);
    EXPECT_EQ(steps[1] - steps[0], 10 + 1200 - 80);  // the last 80 samples are held back
    // These give tad = 90 and skip = 270, so the step writes 90 + 1510 - 270 = 1330 samples less
    // the chosen offset, which is 0 to 79.
    const int lad = 100, tad = (80 + lad) / 2, skip = 320 - lad / 2;
    const int written = steps[2] - steps[1];
    // The copy resumes at the best offset, somewhere in the first 4/5 of the window.
    EXPECT_LE(written, tad + (1200 + 320 - 10) - skip);
    EXPECT_GT(written, tad + (1200 + 320 - 10) - skip - (4 * lad) / 5);
}

TEST_F(WaveTest, EffectsAndTheirFile) {
    g_INIT_MODE = 0;
    pSData[0] = Unit(dbs_amdic[0], 700, 500, 0, 0);
    pSData[1] = Unit(dbs_amdic[1], 600, 600, 0, 0);
    pSData[2] = Unit(dbs_amdic[0], 700, 500, 0, 0);
    real_emoticon_mc[1] = 50;  // an effect of no bytes: nothing written, its run skipped
    std::vector<int> steps = RunSteps(3);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[2], steps[1]);
    EXPECT_EQ(steps[3], steps[2] + 10 + 1200 - 10);
    EXPECT_EQ(TOTAL_PLAY_LEN_EST, 3200 + 1200 + 0 + 1200 + 3200);

    // Without "emos.am" an effect is as long as its frames, silent, and the piece completes.
    std::filesystem::remove(m_voice.File("emos.am"));
    // Targets 1 and 2 form one run, so a single step covers both and only three positions are
    // recorded.
    real_emoticon_mc[1] = 1;
    real_emoticon_mc[2] = 1;
    steps = RunSteps(3);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[2] - steps[1], 527 / 17 * 320);
    EXPECT_EQ(DECODEDONE, 1);
    for (int k = steps[1]; k < steps[2]; ++k)
        ASSERT_EQ(tts_play_buffer[k], 0) << k;
}

TEST(EffectMarks, PhoneStringsAndModes) {
    // Both matches include their closing '#', so the marks run from index 2 to 14 without a gap.
    char phones[] = "##tOhwi#tOWriL#a##";
    g_INIT_MODE = 0;
    ProcessRealEmo(phones);
    EXPECT_EQ(real_emoticon[1], 0);
    for (int k = 2; k < 8; ++k)
        EXPECT_EQ(real_emoticon[k], 12) << k;  // "tOhwi#"
    for (int k = 8; k < 15; ++k)
        EXPECT_EQ(real_emoticon[k], 1) << k;  // "tOWriL#"
    EXPECT_EQ(real_emoticon[15], 0);
    g_INIT_MODE = 6;
    ProcessRealEmo(phones);
    for (int k = 0; k < 18; ++k)
        EXPECT_EQ(real_emoticon[k], 0);
}

TEST_F(WaveTest, RateConvertersHalveTheOutput) {
    // 662 samples make four blocks of 160 behind the first 22, hence 4 * 80 outputs; the first is
    // (6 * 220 + 2 * 230 + 2 * 240) / 10 = 226.
    TOTAL_PLAY_LEN_EST = 22 + 640;
    for (int k = 0; k < 700; ++k)
        tts_play_buffer[k] = static_cast<short>(10 * k);
    down_sampling_11to8();
    EXPECT_EQ(TOTAL_PLAY_LEN, 4 * 80);
    for (int k = 0; k < 320; ++k) {
        const int a = 10 * (22 + 2 * k), b = a + 10, c = a + 20;
        EXPECT_EQ(tts_play_buffer[k], (6 * a + 2 * b + 2 * c) / 10) << k;
    }
    EXPECT_EQ(tts_play_buffer[320], 0);  // cleared behind the converted samples
    // With this flag nothing is converted: the length becomes the estimate, 44 bytes are cleared,
    // of which index 21 is the last sample, and the flag resets.
    TTS_MENT_PLAY = 1;
    TOTAL_PLAY_LEN_EST = 500;
    down_sampling_11to8();
    EXPECT_EQ(TOTAL_PLAY_LEN, 500);
    EXPECT_EQ(tts_play_buffer[21], 0);
    EXPECT_EQ(TTS_MENT_PLAY, 0);

    // The converter copies 160 + 2 samples, so the input must hold 162.
    short in[162], out[80];
    for (int k = 0; k < 162; ++k)
        in[k] = static_cast<short>(k * k);
    ChgSmpRate_11to8(in, out);
    for (int k = 0; k < 80; ++k)
        EXPECT_EQ(out[k], in[2 * k]) << k;
}

TEST(FileWrappers, OpenInTheDataFolderAndReadBlocks) {
    TestVoice v;
    v.Add(TestUnit('a', 'n', 400, 400, 60), 'a', 'n');
    ASSERT_TRUE(v.Open()) << TtsDataSetError();
    unsigned char name[] = "dip_tbl.dat";
    FILE* f = FileSys_Open(name);
    ASSERT_NE(f, nullptr);
    int32_t count = 0;
    EXPECT_EQ(FileSys_Read(f, &count, 4), 1);
    EXPECT_EQ(count, 1);
    // The expected value is the current position, not the length: 4 after one 4-byte read, 6 only
    // once the position is at the end.
    EXPECT_EQ(FileSys_GetFileSize(f), 4);
    EXPECT_EQ(FileSys_Seek(f, 0, SEEK_END), 0);
    EXPECT_EQ(FileSys_GetFileSize(f), 6);
    EXPECT_EQ(FileSys_Read(f, &count, 4), 0);
    FileSys_Close(f);
    unsigned char missing[] = "DICT.dat";
    EXPECT_EQ(FileSys_Open(missing), nullptr);
    void* block = DefHeap_New(64);
    EXPECT_NE(block, nullptr);
    DefHeap_Delete(block);
}
