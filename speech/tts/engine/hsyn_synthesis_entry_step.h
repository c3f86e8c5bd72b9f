// The step-wise driver for a host that polls: each call cuts, prepares, generates or hands over
// the next piece of its text (mode 6 only, set by INIT_TTS), so that no call runs long.
#pragma once

#include <cstdint>

// 0: the next call cuts a new piece; 1: a piece is being generated or played.
extern uint8_t tts_init_set;
// 0: the piece's waveform is not generated yet; 1: it is.
extern uint8_t tts_decoding_set;
extern int32_t play_cnt;

// One step over the rest `sztxt` of the host's text: the piece length when it cut one, 1 when
// the text is used up, 0 while working or playing, -1 when the driver is off, -2 for another
// mode or while the sound is busy.
int PROC_TTS(unsigned char* sztxt);
// Hands the generated piece to the host: the wave header and SOUND_ONOFF 1.
void PLAY_TTS(int mode);
// Ends the text and frees the output buffer; the data stay loaded.
void STOP_TTS();
// Up to `ndecode` waveform steps (one per unit with 0); returns DECODEDONE.
int DECODE_TTS(int ndecode);
