/*
 * Makes up a Korean lexicon and writes it as a dictionary, a superword file holding just a
 * comment, and one set of phrases as both text and XML. Known and missing words are drawn together
 * as distinct words and then split, so no missing word is in the dictionary. All pronunciations
 * are made before the first file is written, so a failing converter leaves no files behind.
 */
#include "recognizer_lexicon_data.h"

#include <random>
#include <set>

#include "vrdata_corpus.h"
#include "vrdata_korean.h"

namespace {

// A KS X 1001 syllable in EUC-KR: rows 0xB0-0xC8, columns 0xA1-0xFE.
std::string Syllable(std::mt19937& random) {
    std::uniform_int_distribution<int> row(0xB0, 0xC8), column(0xA1, 0xFE);
    // Braced initialisers are evaluated left to right, so the row is always drawn before the
    // column.
    return {static_cast<char>(row(random)), static_cast<char>(column(random))};
}

std::vector<std::string> DistinctWords(size_t count, std::mt19937& random) {
    std::uniform_int_distribution<int> syllables(2, 3);
    std::set<std::string> seen;
    std::vector<std::string> words;
    // The set only rejects repeats; the vector keeps the order of drawing.
    while (words.size() < count) {
        std::string word;
        for (int s = 0, n = syllables(random); s < n; ++s)
            word += Syllable(random);
        if (seen.insert(word).second)
            words.push_back(word);
    }
    return words;
}

}  // namespace

bool WriteBenchLexicon(const std::string& dir, size_t words, size_t phrases, size_t missing,
                       SBenchLexicon* lexicon, std::string* error) {
    // With no words, words - 1 below would wrap around to a huge index.
    if (words == 0) {
        *error = "a lexicon needs a word";
        return false;
    }
    std::mt19937 random(12);
    const std::vector<std::string> all = DistinctWords(words + missing, random);
    const std::vector<std::string> known(all.begin(), all.begin() + static_cast<long>(words));
    lexicon->missing.assign(all.begin() + static_cast<long>(words), all.end());
    std::string dictionary;
    OSAC::CKoreanConverter converter;
    for (const std::string& word : known) {
        std::string phones;
        if (!converter.pronounce(word, &phones, error))
            return false;
        dictionary += word + "\t" + phones + "\n";
    }
    std::uniform_int_distribution<size_t> pick(0, words - 1), length(2, 5);
    std::string tpl, xml = "<?xml version=\"1.0\" encoding=\"EUC-KR\"?>\n<bench>\n";
    for (size_t p = 0; p < phrases; ++p) {
        std::vector<std::string> phrase;
        for (size_t w = 0, n = length(random); w < n; ++w)
            phrase.push_back(known[pick(random)]);
        tpl += OSAC::Joined(phrase, " ") + "\n";
        // Syllable bytes are all 0xA1 or above, so no word can contain a markup character that
        // needs escaping.
        xml += "  <NL>" + OSAC::Joined(phrase, " ") + "</NL>\n";
    }
    xml += "</bench>\n";
    lexicon->textTemplate = dir + "/bench.tpl";
    lexicon->xmlTemplate = dir + "/bench.xml";
    // Writing stops at the first failure; files written before it stay.
    return OSAC::WriteFile(dir + "/bench.dic", dictionary, error) &&
           OSAC::WriteFile(dir + "/bench.wprn", "# No superwords.\n", error) &&
           OSAC::WriteFile(lexicon->textTemplate, tpl, error) &&
           OSAC::WriteFile(lexicon->xmlTemplate, xml, error);
}
