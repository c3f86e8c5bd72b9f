#pragma once
// The front end's phone string of every sentence of a line of text: normalisation, conversion,
// tagging, pronunciation, phrasing and the prosodic record, then the record's phones as the
// letters and boundaries the back end speaks (the dictionary loaded).
#include <string>
#include <vector>

#include "phone_rules.h"

struct SentencePhones {
    std::string text;  // the sentence's words as the front end wrote them (UTF-8), blanks between
    PhoneString phones;
};

// False with the reason when the line is not UTF-8 Korean, longer than the normaliser reads or
// holds no word.
bool FrontEndPhones(const std::string& utf8, std::vector<SentencePhones>* sentences, std::string* problem);

// The letters and boundaries of the sentence record just built (the tagged and phrased sentence
// and its per-syllable records), pauses at both ends and after every phrase end.
PhoneString RecordPhones(const struct SENTENCE& sentence, int syllables);
