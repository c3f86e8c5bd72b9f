// The canned-message entry: a text built from a template by mode (schedules, messages with a
// sender's name, quiet prompts) and prepared for the waveform steps.
#pragma once

constexpr int TTS_INPUT_BYTES = 400;
// The text the last canned call handed to the language processing (CP949, NUL-terminated).
extern unsigned char szInput[TTS_INPUT_BYTES];

// Modes: 0 a schedule, 1 and 2 a message with its sender, 3 a schedule or a text, 4 a quiet
// text, 5 a quiet text that stays quiet, 6 the step-wise driver's text (PROC_TTS does the
// work), any other a text as it is. A text built longer than szInput is cut on a character.
void INIT_TTS(unsigned char* szname, unsigned char* szment, unsigned char* sztxt, int mode);
