// Pronunciation rules: each word of the tagged sentence rewritten from its written jamo into its
// pronounced jamo, one syllable slot at a time, by the tag and the morpheme of every jamo, the
// dictionary's readings and one rule per final consonant. A word is held in the three-byte form
// (per syllable the Johab initial, medial and final index; ASCII bytes as themselves).
#pragma once

#include "hsyn_nlp_morph.h"

constexpr int EOJEOL_BYTES = 150;
// The three-byte form of a word keeps at most 32 syllables (its phoneme string holds 100 bytes).
constexpr int EOJEOL_FORM_LIMIT = 96;

struct EojeolInfo {
    unsigned char ordinal[EOJEOL_BYTES];   // morpheme number within the word's path; 255 after the end
    unsigned char readform[EOJEOL_BYTES];  // the three-byte form, two 0 bytes after the end
    unsigned char alphtag[EOJEOL_BYTES];   // tag code of the byte's morpheme
    unsigned char alphcat[EOJEOL_BYTES];   // 'H' Hangul, 'U' a dictionary reading, 'X' other
    short alphnod[EOJEOL_BYTES];           // letter weight from the word's start
    int numreadform;
};

// Johab indices of the jamo the rules name.
enum Onset : unsigned char {
    ON_G = 2,
    ON_GG,
    ON_N,
    ON_D,
    ON_DD,
    ON_L,
    ON_M,
    ON_B,
    ON_BB,
    ON_S,
    ON_SS,
    ON_NG,
    ON_J,
    ON_JJ,
    ON_C,
    ON_K,
    ON_T,
    ON_P,
    ON_H
};
enum Peak : unsigned char {
    PK_A = 3,
    PK_AE,
    PK_YA,
    PK_YAE,
    PK_EO,
    PK_E = 10,
    PK_YEO,
    PK_YE,
    PK_O,
    PK_WA,
    PK_WAE,
    PK_OE = 18,
    PK_YO,
    PK_U,
    PK_WEO,
    PK_WE,
    PK_WI,
    PK_YU = 26,
    PK_EU,
    PK_YI,
    PK_I
};
enum Coda : unsigned char {
    CD_FILL = 1,
    CD_G,
    CD_GG,
    CD_GS,
    CD_N,
    CD_NJ,
    CD_NH,
    CD_D,
    CD_L,
    CD_LG,
    CD_LM,
    CD_LB,
    CD_LS,
    CD_LT,
    CD_LP,
    CD_LH,
    CD_M,
    CD_B = 19,
    CD_BS,
    CD_S,
    CD_SS,
    CD_NG,
    CD_J,
    CD_C,
    CD_K,
    CD_T,
    CD_P,
    CD_H
};

extern const unsigned char codaCodaRepr[32];
extern const unsigned char codaOnsetRepr[32];
using PronRule = void (*)(EojeolInfo* curEoj, int curPos);
extern const PronRule peakfunc[32];
extern const PronRule codafunc[32];

// Rewrites the words of the best path: `path` left to right, word w from path index
// begpath[w] to endpath[w]; each EojeolInfo already holds its word's written three-byte form.
void ReadTran(const int* path, const int* begpath, const int* endpath, EojeolInfo* eojeolinfos, int wordnum,
              int pathlen, MAContext* macptr);
void PutAlphNode(EojeolInfo* eojeolPtr);
void PutTags(EojeolInfo* eojeolPtr, const int* path, int pathlen, MAContext* macptr);
void PreTranEojeol(EojeolInfo* currEoj);
void TranEojeol(EojeolInfo* currEoj);
void PhoneJoint(EojeolInfo* curEoj, int curPos);
void PhoneEU(EojeolInfo* curEoj, int curPos);
void TranRule13(EojeolInfo* curEoj, int curPos, unsigned char toCoda, unsigned char toOnset);
int TranRule23(EojeolInfo* curEoj, int curPos, unsigned char toCoda);
void TranRule9(EojeolInfo* curEoj, int curPos, unsigned char toCoda);
void TranRule27(EojeolInfo* currEj, EojeolInfo* nextEj);
// The tense counterpart of a plain obstruent initial (the initial itself otherwise).
unsigned char TenseOnset(unsigned char onset);
