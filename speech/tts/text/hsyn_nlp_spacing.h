// Word-spacing correction: four passes over CP949 text, in place in its 300-byte buffer, that
// insert a blank after known endings, particles and connectives unless the syllables around
// the match show it is part of a longer word.
#pragma once

struct TTS_INFO;

// Blanks inserted by the first three passes since the driver last reset it.
extern int num_inserted_space;

void Process_WC_SPACE(unsigned char* src, TTS_INFO* newtib);
void Process_SPACE(unsigned char* src, TTS_INFO* newtib);
void Process_One_SPACE(unsigned char* src, TTS_INFO* newtib);
void Process_GA_I_GE_SPACE(unsigned char* src);
// Offset of the first syllable-aligned occurrence of the one-syllable entry t (of the
// target syllable t), or -1.
int Strstr_Kr(unsigned char* src, int t);
int Strstr_Kr_GA_I_GE(unsigned char* src, int t);
