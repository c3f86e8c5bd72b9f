// Re-spacing of over-long words: the tagger cuts a run without blanks into pieces of at most 28
// bytes; inside such words a blank goes where the word-boundary guessers see a word end.
#pragma once

#include "hsyn_nlp_sentence.h"

struct TTS_INFO;

// First pass (dejaFait 0) only: 0 when a re-spaced text of info->pSentence was written to
// info->pcCutTextBuffer (the sentence is to be analysed again), else 1.
int BreakTextProcess(int dejaFait, TTS_INFO* info);
// The blank repairs of a re-spaced text (" ," -> "," ..., "에 서" -> "에서"), where the original
// text does not hold the wrong form itself; `modify` is changed in place.
void PostProcess_BreakText(const unsigned char* orgine, unsigned char* modify);
