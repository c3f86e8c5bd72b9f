// Whether an over-long word of the tagged sentence may end after its morpheme `pos`: after a
// particle, an adverb, an ending, a noun or a determiner. `nNumberOfWords` is the index of the
// word, `sum` the byte length of the prefix that would become a word. 1 when it may, else 0.
#pragma once

#include "hsyn_nlp_sentence.h"

using PSENTENCE = SENTENCE*;

int IsUnknownParticle(int nNumberOfWords, int pos, PSENTENCE pSentence, int sum);
int IsUnknownAdv(int nNumberOfWords, int pos, PSENTENCE pSentence, int sum);
int IsUnknownEnding(int nNumberOfWords, int pos, PSENTENCE pSentence, int sum);
int IsUnknownNoun(int nNumberOfWords, int pos, PSENTENCE pSentence, int sum);
int IsUnknownDet(int nNumberOfWords, int pos, PSENTENCE pSentence, int sum);
