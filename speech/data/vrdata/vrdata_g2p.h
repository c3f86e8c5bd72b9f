#pragma once
// The English converter's model folder of the data set: lexicons of a few dozen words whose
// pronunciations are written here by hand in the converter's phone names, and a default
// letter-to-sound model fitted to those words.
#include <string>
#include <vector>

#include "g2p/g2p_lts_writer.h"

namespace OSAC {

struct EnglishWord {
    const char* word;    // upper case
    const char* phones;  // the converter's phone names, blank-separated
};

// The words of one lexicon file, by file name.
const std::vector<std::pair<const char*, std::vector<EnglishWord>>>& EnglishLexiconWords();

// The trees of the default model fitted to the words of the lexicons' main parts.
std::vector<LtsTreeLayout> FitLetterToSound(const std::vector<EnglishWord>& words);

// Writes the thirteen lexicons and ten models into the existing folder `dir`.
bool WriteEnglishG2p(const std::string& dir, std::string* error);

}  // namespace OSAC
