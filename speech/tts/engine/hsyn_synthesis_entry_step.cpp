/*
 * Speaks a text in small steps for a polling host. Two flags carry the state between calls of
 * PROC_TTS: one call cuts and prepares a piece, a later one generates its waveform, and another
 * hands it over and returns to cutting. SOUND_ONOFF marks a sound in progress and holds back
 * generation and hand-over, though not the cutting of the next piece.
 */
#include "hsyn_synthesis_entry_step.h"

#include <cstring>

#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_entry_cut.h"
#include "hsyn_synthesis_entry_piece.h"
#include "hsyn_synthesis_wave.h"

uint8_t tts_init_set = 0;
uint8_t tts_decoding_set = 0;
int32_t play_cnt = 0;

namespace {

constexpr int kPieceBytes = 300;

// Waveform steps of the prepared piece: the first one when none ran yet, then up to `steps`.
void Generate(int steps) {
    // Both counters at zero mean the piece has not started; this opening step is not counted in
    // `steps`.
    if (g_cnt == 0 && g_ph_cnt == 0)
        SynthesizePhrase_handle(g_nUnitCount);
    for (int k = 0; k < steps && !DECODEDONE; ++k)
        SynthesizePhrase_continue(g_nUnitCount);
}

// The first `n` bytes of the text with every run of line ends and blanks as one blank (none at
// the start).
void CopyPiece(const unsigned char* text, int n, char* piece) {
    int out = 0;
    for (int i = 0; i < n && out < kPieceBytes - 1; ++i) {
        // Trail bytes of CP949 start at 0x41, so this test can't hit the second half of a Korean
        // syllable. "\r\n a  b" becomes "a b".
        const bool blank = text[i] == '\n' || text[i] == '\r' || text[i] == ' ';
        if (!blank)
            piece[out++] = static_cast<char>(text[i]);
        else if (out > 0 && piece[out - 1] != ' ')
            piece[out++] = ' ';
    }
    piece[out] = 0;
}

}  // namespace

int PROC_TTS(unsigned char* sztxt) {
    if (g_INIT_MODE != 6)
        return -2;
    // Counts polls only while the sound flag is up. The third one takes it down, and the same call
    // then goes on to generate the waiting piece.
    if (SOUND_ONOFF == 1 && ++play_cnt >= 3) {
        play_cnt = 0;
        SOUND_ONOFF = 0;
        if (TTS_ONOFF == 0)
            DECODEDONE = 1;
    }
    if (TTS_ONOFF != 1)
        return SOUND_ONOFF == 1 ? 0 : -1;
    if (tts_init_set == 0) {
        char* text = reinterpret_cast<char*>(sztxt);
        const int n = text != nullptr ? Process_text_sep(text, static_cast<int>(std::strlen(text)), 0) : -1;
        if (n <= 0) {
            TTS_ONOFF = 0;
            return 1;
        }
        char piece[kPieceBytes];
        CopyPiece(sztxt, n, piece);
        INIT_TTS_EBOOK(reinterpret_cast<unsigned char*>(piece));
        tts_init_set = 1;
        tts_decoding_set = 0;
        // The length in the host's text, not that of the squeezed copy, because the host advances
        // by it.
        return n;
    }
    if (tts_decoding_set == 0) {
        if (SOUND_ONOFF == 1)
            return 0;
        if (SOUND_ONOFF != 0)
            return -2;
        if (!DECODEDONE)
            Generate(g_nUnitCount);
        // Set even when the piece had no phones, so the next call moves on instead of waiting
        // here.
        tts_decoding_set = 1;
        return 0;
    }
    if (SOUND_ONOFF == 1)
        return -2;
    PLAY_TTS(g_INIT_MODE);
    tts_init_set = 0;
    return 0;
}

void PLAY_TTS(int mode) {
    if (mode == 0 || mode == 1) {
        TTS_MODE = mode;
    } else if (mode == 5) {
        TTS_MODE = 5;
        SILCALL_MODE = 1;
    } else {
        TTS_MODE = 2;
        SILCALL_MODE = 0;
    }
    if (tts_play_buffer != nullptr) {
        // The length is in 16-bit words and the header takes bytes. Without a buffer the sound
        // flag stays as it was.
        MakeWavHeader(tts_play_buffer, TOTAL_PLAY_LEN_EST * 2, TTS_SAMPLE_RATE);
        SOUND_ONOFF = 1;
    }
}

void STOP_TTS() {
    // Makes a later DECODE_TTS return at once, without a waveform step after the buffer is freed.
    DECODEDONE = 1;
    if (g_INIT_MODE == 6)
        TTS_ONOFF = 0;
    SOUND_ONOFF = 0;
    TtsFreePlayBuffer();
}

int DECODE_TTS(int ndecode) {
    if (DECODEDONE)
        return DECODEDONE;
    Generate(ndecode > 0 ? ndecode : g_nUnitCount);
    return DECODEDONE;
}
