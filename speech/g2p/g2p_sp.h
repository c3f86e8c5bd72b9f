#pragma once
// The Spanish converter: an ISO 8859-1 text becomes words, each word one or two pronunciations
// from the letter-name, Roman-numeral and digit tables and 78 ordered spelling rules. Reads no
// files.
#include "g2p/g2p_param.h"

constexpr int SP_WORD_LIST = 120;  // the split words with their terminators
constexpr int SP_SLOT = 201;       // one pronunciation: at most 200 characters
constexpr int SP_WORD_COPY = 103;
constexpr int SP_GRAPHEMES = 99;

unsigned ZPH_G2P_SP_Open(const _ZPH_G2P_Param* param);
unsigned ZPH_G2P_SP_Reset();
unsigned ZPH_G2P_SP_Close();
// 0, or 128 when the text has more words than records (nothing written then).
unsigned ZPH_G2P_SP_Run(const char* text, _Word* words, int* count);
// The words of the text, prepared, NUL-terminated in `out` (SP_WORD_LIST bytes); their number.
int ZPH_G2P_SP_Preprocess(const char* text, char* out);
// Spells out the words without a vowel and keeps at most 15 words, in place in the SP_WORD_LIST
// bytes of `words`; the new number of words.
int QVR_G2P_SP_Name_Prep(char* words, int n);
// The word's phone string (at most ZPH_G2P_PHONE_BUFFER bytes: a second pronunciation that would
// pass it is dropped); the number of pronunciations, 0 to 2.
int ZPH_G2P_SP_WordtoPhoneme(const char* word, char* phones, int* status);
// Up to `max` pronunciations of the grapheme string in consecutive SP_SLOT-byte slots; how many.
int getSpanLexStr_SP(char* slots, int max, const char* graphemes);
