#pragma once
// The Korean converter: an EUC-KR text becomes one pronunciation by rule. Hangul syllables and
// letters, digits and Latin letters become jamo; the pronunciation rules rewrite each final
// consonant with the next initial; each jamo becomes a one-character phone. Its text normaliser
// passes the text through as one normalised text. Reads no files.
#include "g2p/g2p_param.h"

unsigned ZPH_G2P_KR_Open(const _ZPH_G2P_Param* param);
unsigned ZPH_G2P_KR_Reset();
unsigned ZPH_G2P_KR_Close();
// One record with the whole text (cut to the word buffer) and its phones; 2048 when the text
// gives no phone, 128 for a text past the normaliser's 100 bytes or a phone text past 100
// characters.
unsigned ZPH_G2P_KR_Run(const char* text, _Word* words, int* count);
// The phones of each normalised text without blanks into out[i] (101 bytes each, longer phone
// strings cut); the number of texts, 0 for a text past 100 bytes or a normaliser failure, 2048
// when one gives no phone, 16 before open.
int Lang_KR_G2P_GetPhoneme(const char* text, char** out);

constexpr int KR_JAMO_BUFFER = 200;
constexpr int KR_NORM_TEXT = 100;
constexpr int KR_PHONE_TEXT = 100;
// Converts one EUC-KR text into phone symbols (one character each, no blanks) in `phones`
// (room for KR_JAMO_BUFFER); returns their number, 0 when the text gives no jamo. The jamo
// buffers hold KR_JAMO_BUFFER codes; a text that would pass them is cut at a whole syllable.
int Lang_KR_G2P_Convert(const char* text, unsigned char* jamo, unsigned char* rules, char* phones,
                        int* jamoCount);

unsigned Lang_KR_TN_Open(const int params[2]);
unsigned Lang_KR_TN_Reset();
void Lang_KR_TN_Close();
const char* Lang_KR_TN_GetVersion();
unsigned Lang_KR_TN_GetStatus();
unsigned Lang_KR_TN_GetErrorCode();
// Copies the text (at most KR_NORM_TEXT bytes) into out[0]; 1, or 0 when the normaliser is closed.
int Lang_KR_TN_GetNormText(const char* text, char** out);
