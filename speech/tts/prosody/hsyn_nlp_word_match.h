// Matching of a word's Johab text and tags against the phrasing's word lists.
#pragma once

#include "hsyn_nlp_phrasing_words.h"
#include "hsyn_nlp_sentence.h"

bool IsWord(const char* text, WordList list);
bool EndsWith(const char* text, WordList list);
bool BeginsWith(const char* text, WordList list);
// The Johab code of syllable i of a text, 0 where the text holds no syllable there.
unsigned short TextSyllable(const char* text, int i);
// The Johab code built from the jamo codes of syllable i of a word.
unsigned short CodeSyllable(const SWORD& word, int i);
// Whether the word's last syllables, read from its jamo codes, are one of the list's entries.
bool CodesEndWith(const SWORD& word, WordList list);

const char* FirstTag(const POSTAG& pt);
const char* LastTag(const POSTAG& pt);
bool TagIs(const char* tag, const char* name);
bool TagBegins(const char* tag, const char* prefix);

inline int JohabInitial(unsigned short code) {
    return code >> 10 & 31;
}
inline int JohabMedial(unsigned short code) {
    return code >> 5 & 31;
}
inline int JohabFinal(unsigned short code) {
    return code & 31;
}
