// The step-wise driver over the build's data set, driven as a polling host drives it.
#include "hsyn_synthesis_entry_step.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_entry.h"
#include "hsyn_synthesis_entry_modes.h"
#include "hsyn_synthesis_entry_setup.h"
#include "hsyn_synthesis_entry_testdata.h"

namespace {

using StepDriver = CEntryTest;

// What the polling loop saw, so that a test can check the pieces cut against the sounds handed
// over.
struct Hosted {
    std::vector<int> pieces;  // bytes of each piece cut
    std::vector<int> played;  // words of each sound handed over
    int calls = 0;
};

// Polls PROC_TTS over the rest of the text until the driver says the text is used up.
Hosted Host(std::string text) {
    // Mode 6 switches the driver on; without it the loop below would end before its first poll.
    INIT_TTS(nullptr, nullptr, reinterpret_cast<unsigned char*>(&text[0]), 6);
    Hosted h;
    size_t at = 0;
    // The cap on calls turns a driver that never finishes into a failed expectation instead of a
    // hang.
    for (; h.calls < 10000 && TTS_ONOFF == 1; ++h.calls) {
        // Noted before the call, because the result is a length only when this very call cut a
        // piece. The 1 for a used-up text leaves tts_init_set at 0 and so is not taken for a
        // one-byte piece.
        const uint8_t cutting = tts_init_set == 0;
        const int wasOn = SOUND_ONOFF;
        const int r = PROC_TTS(reinterpret_cast<unsigned char*>(&text[at]));
        if (cutting && tts_init_set == 1) {
            h.pieces.push_back(r);
            at += static_cast<size_t>(r);
        }
        // Only the change from off to on counts, so a sound that lasts over several polls is
        // recorded once.
        if (!wasOn && SOUND_ONOFF == 1) {
            uint32_t bytes = 0;
            // Byte 40 of the wave header holds the size of the sample data, at two bytes a sample.
            std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(tts_play_buffer) + 40, 4);
            h.played.push_back(static_cast<int>(bytes / 2));
        }
    }
    return h;
}

}  // namespace

TEST_F(StepDriver, PollsATextPieceByPiece) {
    const std::string text = Cp949("청소를 시작합니다. 먼지통을 비워 주세요. 충전대로 돌아갑니다.");
    const Hosted h = Host(text);
    EXPECT_EQ(TTS_ONOFF, 0) << "the text is used up";
    ASSERT_EQ(h.pieces.size(), 3u);
    // The pieces add up to the whole text, blanks between sentences included, so no byte is
    // skipped or cut twice.
    EXPECT_EQ(h.pieces[0] + h.pieces[1] + h.pieces[2], static_cast<int>(text.size()));
    ASSERT_EQ(h.played.size(), 3u);
    // Each sentence must last more than half a second.
    for (int words : h.played)
        EXPECT_GT(words, TTS_SAMPLE_RATE / 2);
}

TEST_F(StepDriver, OtherModesAndAnIdleDriver) {
    std::string text = Cp949("청소를 시작합니다.");
    // The mode is checked before anything else, so the driver's other state doesn't matter here.
    g_INIT_MODE = 0;
    EXPECT_EQ(PROC_TTS(reinterpret_cast<unsigned char*>(&text[0])), -2);
    g_INIT_MODE = 6;
    TTS_ONOFF = 0;
    // With a sound still on, an idle driver would answer 0 instead of -1.
    SOUND_ONOFF = 0;
    EXPECT_EQ(PROC_TTS(reinterpret_cast<unsigned char*>(&text[0])), -1);
    INIT_TTS(nullptr, nullptr, reinterpret_cast<unsigned char*>(&text[0]), 6);
    // An empty rest is how the driver learns that the text is over: it answers 1 and switches
    // itself off.
    char empty[] = "";
    EXPECT_EQ(PROC_TTS(reinterpret_cast<unsigned char*>(empty)), 1);
    EXPECT_EQ(TTS_ONOFF, 0);
}

TEST_F(StepDriver, StopFreesTheBufferAndKeepsTheData) {
    STOP_TTS();
    EXPECT_EQ(tts_play_buffer, nullptr);
    EXPECT_EQ(TTS_ONOFF, 0);
    EXPECT_EQ(ttspath_success, 1);
    char path[] = TTS_DATA_SET_DIR "/";
    EXPECT_EQ(Dustrell_TTS_SETPATH(path), 1) << "the buffer is gone: set-up may run";
    std::string text = Cp949("청소를 시작합니다.");
    // The text is a single sentence, so one call uses up all its bytes.
    EXPECT_EQ(Dustrell_TTS_PLAY(&text[0]), static_cast<int>(text.size()));
    EXPECT_GT(TOTAL_PLAY_LEN, 0);
}
