// A small holder of one text for a host that hands the engine its text in two steps, and the
// name suffix of the canned messages.
#pragma once

constexpr int TTS_TEXT_BUFFER = 200;
// A name buffer of CheckName: at least this many bytes.
constexpr int TTS_NAME_BUFFER = 200;

extern unsigned char szTTSBUF[TTS_TEXT_BUFFER];

// Keeps a text of at most 199 bytes; a longer one is replaced by a message saying so.
void PUSH_TEXT(unsigned char* szInput);
unsigned char* POP_TEXT();
// Appends "님의" to the name in `ment` (a buffer of TTS_NAME_BUFFER bytes): a name too long for
// the suffix is first cut on a character boundary. `mode` is not used.
void CheckName(unsigned char* ment, int mode);
