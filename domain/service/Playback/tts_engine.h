#pragma once
// The glue between "/Playback" and the text-to-speech engine (one engine per process): set-up
// from the data folder, release, and the synthesis of the next piece of a text.
#include <cstdint>

// Keeps the engine's speed and sets it up from the folder `path` (ending in "/"): 1, or 0 with
// a message when the data set is incomplete (texts then give no sound).
int TTS_Engine_Initialize(const char* path);
// Unloads the engine, so that a later set-up (a restarted service) loads it again: 1.
int TTS_Engine_Finalize();
// Synthesises the next piece of `text` from text + *pos on and copies its samples (without the
// wave header) to `out`, of room for the engine's 320,000-word buffer; *outBytes is twice the
// sample count. -1 when nothing was consumed; otherwise *pos moves past the piece and 1.
int TTS_Engine_Operation(signed char* text, int* pos, short* out, int* outBytes);
// Synthesises the first piece of `text` in place: the bytes consumed (0 or less: nothing to
// speak, or the engine is not set up); *samples points into the engine's output buffer, behind
// its header, and *count is the number of samples (0 for a piece without sound). They stay
// valid until the next synthesis.
int TTS_Engine_Speak(const char* text, const int16_t** samples, int* count);
