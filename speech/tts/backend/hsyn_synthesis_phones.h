#pragma once
// A phone string spoken with flat prosody, for the developer tools, tests and benchmarks: pauses
// and the phones before them carry boundary 3, every phone the same pitch and durations.

// Builds the targets and selects the units; returns the number of targets.
int TtsSelectPhones(const char* phones, int pitch, int dur);
// The waveform steps of the selected units into the output buffer (TOTAL_PLAY_LEN 0 without).
void TtsGenerateWaveform(int units);
// Selection, then the waveform steps into the output buffer; returns the number of targets.
int TtsSpeakPhones(const char* phones, int pitch, int dur);
