#pragma once
// Waveform generation: the chosen units decoded from "dbs.am" and joined with short cross-fades
// (pitch-aligned where both sides are voiced), and the sound effects of "emos.am", one step per
// unit into the engine's output buffer.
#include <cstdint>

constexpr int TTS_EFFECT_COUNT = 58;
constexpr int TTS_PIECE_LIMIT = 295800;  // write position after which a piece stops
constexpr int TTS_ESTIMATE_CAP = 308600;

struct RealEmo {
    const char* phones;
    int32_t real_emo_pos;
    int32_t real_emo_size;
};
extern const RealEmo real_emo[TTS_EFFECT_COUNT];

extern uint8_t real_emoticon[200];
extern uint8_t real_emoticon_mc[200];
extern int32_t g_nUnitCount;
extern int32_t g_ph_cnt;
extern int32_t g_cnt;

void SynthesizePhrase_handle(int nUnitCount);
void SynthesizePhrase_continue(int nUnitCount);
void MK_Transpcm(short* rad, short rsize, short* lad, short lsize, short* trans, short* tsize, short pos);
void Find_Position(short* rad, short rsize, short* lad, short lsize, short* pos);
void ProcessRealEmo(char* src);
// Rate converters of the output to 8 kHz (not used by the engine's entry points).
void down_sampling_11to8();
void ChgSmpRate_11to8(short* in_buf, short* out_buf);
