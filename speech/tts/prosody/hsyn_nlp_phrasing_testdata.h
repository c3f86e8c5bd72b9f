// Sentence records for the phrasing tests: written by hand (words with their tags) or tagged
// by the engine from UTF-8 text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hsyn_nlp_sentence.h"

struct HandWord {
    std::string text;  // UTF-8
    std::string tags;  // record tag names joined by '+'
    short bi;
};
std::unique_ptr<SENTENCE> HandRecord(const std::vector<HandWord>& words);
// One word of morphemes written "TEXT/TAG+TEXT/TAG..." (UTF-8; its text is their texts joined).
std::unique_ptr<SENTENCE> MorphemeRecord(const std::string& morphemes);
// The sentence tagged by the engine (the built dictionary loaded) and phrased.
std::unique_ptr<SENTENCE> PhrasedRecord(const std::string& utf8);
std::string LastTagOf(const POSTAG& pt);
std::string TagsOf(const POSTAG& pt);

// The phrasing table (SENTENCE<TAB>WORD<TAB>BREAK a line; '#' lines are notes): how many cases
// and how many the phrasing gives; returns the missed cases, one a line.
std::string PhrasingShare(const std::string& path, int* cases, int* exact);
