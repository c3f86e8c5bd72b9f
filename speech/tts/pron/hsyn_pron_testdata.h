// The pronunciation table and the held-out hand-tagged sentences measured through the tagger:
// shared by the tests and the benchmark.
#pragma once

#include <string>

// The pronounced forms of a line's words (UTF-8, blank-separated, the sentence's punctuation left
// out) and their morphemes with the record's tag names; the reason in brackets when the line
// gives no word.
struct Spoken {
    std::string pronounced, morphemes;
};
Spoken Speak(const std::string& utf8);

// The cases of the pronunciation table (TEXT<TAB>PRONOUNCED a line) and how many come out
// exact; returns the cases missed, one a line.
std::string PronunciationShare(const std::string& path, int* cases, int* exact);

// The hand-tagged sentences of a corpus file tagged again: how many hand morphemes (punctuation
// apart) the tagger gives the same form and tag in the same word.
void TaggerAgreement(const std::string& path, int* morphemes, int* agreed);
