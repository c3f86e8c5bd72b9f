// Phrasing of a tagged sentence: fixed corrections of its tags with comma pauses after words
// that open a clause, then the break index after every word (0 and 1 inside an accentual
// phrase, 2 between accentual phrases, 3 and more ends an intonation phrase) from the phrase-break
// tree, lexical rules and a limit on the length of a phrase.
#pragma once

#include "hsyn_nlp_sentence.h"

struct TTS_INFO;

struct POS_REC {
    unsigned char Dr2posL, Dr2posR, Dr1posL, Dr1posR, DcposL, DcposR, Dl1posL, Dl1posR, Dl2posL, Dl2posR;
    int Cboundary;
    int Cboundary2;
};
// One record per word of the current sentence; the tree's input.
extern POS_REC Pos[SENTENCE_WORDS];
extern int feature[20];

// Two provisional break indices of the prediction, resolved to 2 or 3 before it returns.
constexpr int BI_TO_CONFIRM = 30;
constexpr int BI_AFTER_CONNECTIVE = 40;

// Tag and pause corrections of the sentence, before its break indices are predicted.
void Adjust_POS_Results(SENTENCE* sentence);
// The whole phrasing of newtib->pSentence (the corrections included); always 1.
int GetIPInfo(TTS_INFO* newtib);
int GetIPInfo(SENTENCE* sentence);
// The predicted break index of word widx (0 to 4, 30 or 40); Pos holds the word's neighbours.
int get_pred_Cboundary(const SENTENCE* sentence, int widx);
// Merges phrase ends that follow each other and keeps numerals with their counters.
void Adjust_BI_Results(SENTENCE* sentence);
// Pronunciation exceptions written into the words' jamo codes (their text stays).
void Adjust_Except_Pron(SENTENCE* sentence);
