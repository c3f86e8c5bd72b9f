// Part-of-speech tagging of one sentence (Johab text with ASCII): the text is cut into runs of
// like characters, every Hangul word analysed into candidate morphemes, all candidates joined
// into one left-to-right lattice and the best morpheme sequence picked by a first-order Viterbi
// search over tag-transition and lexical log probabilities (Q15). The lattice and its links
// are fixed arrays of the analysis context; a push beyond one of them is dropped with an
// "ERROR: " line on standard error.
#pragma once

#include <cstdint>

#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_morph.h"

constexpr int SEN_WORD_NODE_LIMIT = 850;  // a word whose nodes would pass this adds none
constexpr int BEST_PATH_SIZE = 500;
constexpr int TA_WORDS = 150;
constexpr int TA_MORPHEMES = 200;
constexpr int PHONEME_BYTES = 100;
constexpr int TRANPROB_UNSEEN = -376832;  // -11.5 in Q15

// Tag-transition log probabilities, row = left tag, column = right tag (trained from the
// hand-tagged corpus, written at build time).
extern const int32_t tranprob[TAG_COUNT][TAG_COUNT];

using MORPH = char[60];
using POS = char[4];

struct Morpheme {
    int num;
    MORPH* morpheme;
    POS* pos;
    int* posidx;
    int* morphid;
};

struct Phoneme {
    unsigned char phonestr[PHONEME_BYTES];
    unsigned char phstring[PHONEME_BYTES];
    unsigned char alphcat[PHONEME_BYTES];
    unsigned char alphtag[PHONEME_BYTES];
    unsigned char morphseq[PHONEME_BYTES];
};

struct Word {
    int num;
    char* text[TA_WORDS];
    Morpheme morphemeList[TA_WORDS];
    Phoneme phonemeinfo[TA_WORDS];
};

struct TextAnalysis {
    Word word;
};

// The best path of the last search, right to left.
extern int g_bestpath[BEST_PATH_SIZE];

void MAT(const char* str, MAContext* macptr);
int GetLattice(MAContext* macptr);
int HanguelProcess(int bef, int now, char aft_tag, MAContext* macptr);
int CollectIndices(short* indices, MAContext* macptr);
void PutBackLink(MAContext* macptr);
void Viterbi(MAContext* macptr);
// The best path right to left (from the last node before "FIN") into `path` (500 entries);
// returns its length.
int WalkBestPath(int* path, MAContext* macptr);
void GetBestPath(int* pathlen, MAContext* macptr);
void GetTextAnalysis(MAContext* macptr, TextAnalysis* textanalysis);

char CharTag(unsigned char in);
void TagAdjust(int bufPtr, MAContext* macptr);
char GetPos(char ch);
void AllocateSenPool(MAContext* macptr);
// False (with the message) when a pool of `expectedSize` nodes does not fit.
bool ResizeSenPool(int expectedSize, MAContext* macptr);

// The bytes of the longest prefix of `text` of at most `limit` bytes that cuts no two-byte
// character.
int WholeCharacters(const char* text, int limit);

int PutIdx(short* indices, int top, short value);
int Index(const short* indices, short ind);
void qsort2(short* data, int n);
int cmp(const short* i, const short* j);
