#pragma once
// The lexicon benchmark's database: generated Korean words (EUC-KR, two or three syllables of
// KS X 1001) with the Korean converter's pronunciations, and one template of phrases over them
// in both forms, so that the text and the XML loader read the same grammar.
#include <string>
#include <vector>

struct SBenchLexicon {
    std::string textTemplate;          // DIR/bench.tpl, beside bench.dic and an empty bench.wprn
    std::string xmlTemplate;           // DIR/bench.xml, which reads the same bench.dic
    std::vector<std::string> missing;  // words that the dictionary does not hold
};

// `words` words (at least one) in the dictionary, `phrases` phrases of two to five of them, `missing` further
// words; the same files for the same counts. False with `error` when the converter refuses a
// word or a file cannot be written.
bool WriteBenchLexicon(const std::string& dir, size_t words, size_t phrases, size_t missing,
                       SBenchLexicon* lexicon, std::string* error);
