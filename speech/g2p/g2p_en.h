#pragma once
// The English converter: a text is normalised into at most 15 words (case, digits, symbols,
// abbreviations, spelled acronyms); each word is looked up in three families of perfect-hash
// lexicons, and a word that no family knows gets one pronunciation from the default
// letter-to-sound model. All model files lie in "<root>/g2p/EN/".
#include "g2p/g2p_param.h"

struct CPTP_lts;
struct ZPH_G2P_HashLexicon;

// 105 phone names of 5 bytes, NUL-padded, then empty names up to 128 entries.
extern const char EN_NRPHSET[128 * 5];
constexpr int EN_PHONE_NAMES = 105;

// The model set's file names in "<root>/g2p/EN/", in the order of loading.
constexpr int EN_MODEL_FILES = 10;
constexpr int EN_LEXICON_FILES = 13;
extern const char* const EN_MODEL_FILE[EN_MODEL_FILES];
extern const char* const EN_LEXICON_FILE[EN_LEXICON_FILES];

constexpr int EN_LINE = 123;       // the input line with its digits set apart
constexpr int EN_WORD_LIST = 120;  // the normalised words with their terminators
constexpr int EN_CANDIDATE = 99;   // one candidate pronunciation of a family

unsigned ZPH_G2P_EN_Open(const _ZPH_G2P_Param* param);
unsigned ZPH_G2P_EN_Reset();
unsigned ZPH_G2P_EN_Close();
// 0, or 128 when the text has more words than records (nothing written then).
unsigned ZPH_G2P_EN_Run(const char* text, _Word* words, int* count);
// The normalised words, NUL-terminated, in `out` (EN_WORD_LIST bytes); their number. A line past
// EN_LINE characters, a word past the 50-byte word buffer and words past EN_WORD_LIST bytes are cut.
int ZPH_G2P_EN_Preprocess(const char* text, char* out);
// Looks the record's word up in one family (main parts 1 and 2, alternates 2 to 4; models for
// alternates 2 to 4); the number of pronunciations written, 0 when the main lexicon does not know it.
int ZPH_G2P_EN_Lookup(ZPH_G2P_HashLexicon* const lexicons[5], CPTP_lts* const models[3], _Word* w);
// root + "/g2p/EN/" + name in `buffer` (strlen(root) + 101 bytes; a longer name is cut).
char* ZPH_G2P_EN_Path(char* buffer, const char* root, const char* name);
