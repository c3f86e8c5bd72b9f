// Random CP949 sentences of up to 150 bytes through the phrasing, the re-spacing of long words,
// the classification and the prosodic record, built with AddressSanitizer and
// UndefinedBehaviorSanitizer: no write outside the fixed arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "hsyn_prosody_fuzz_testdata.h"

namespace {

// Stems, particles, endings, the clause nouns and counters of the phrasing (CP949), letters,
// digits and the symbols of the tagger's runs.
const std::vector<std::string> kPieces = {"\xc7\xd0\xb1\xb3",
                                          "\xb4\xd9",
                                          "\xc0\xcc",
                                          "\xc0\xbb",
                                          "\xb8\xa6",
                                          "\xc7\xcf",
                                          "\xb4\xcf",
                                          "\xb0\xa1",
                                          "\xbc\xf8\xb0\xa3",
                                          "\xb5\xbf\xbe\xc8",
                                          "\xb6\xa7",
                                          "\xbc\xf6",
                                          "\xb8\xb6\xb8\xae",
                                          "\xbc\xbc",
                                          "\xb9\xd7",
                                          "\xbf\xa1\xbc\xad",
                                          "\xb4\xc2",
                                          "\xc7\xd1",
                                          "\xc7\xd2",
                                          "\xc0\xc7",
                                          "ABC",
                                          "1,234",
                                          "7",
                                          ".",
                                          ",",
                                          "?",
                                          "!",
                                          " ",
                                          "  ",
                                          "\xff",
                                          "\x01",
                                          "~"};

std::string RandomSentence(std::mt19937* random, bool blanks) {
    std::uniform_int_distribution<int> count(0, 70), piece(0, static_cast<int>(kPieces.size()) - 1),
        byte(1, 255), raw(0, 7);
    std::string sentence;
    for (int k = count(*random); k > 0 && sentence.size() < 150; --k) {
        const std::string next =
            raw(*random) == 0 ? std::string(1, static_cast<char>(byte(*random))) : kPieces[piece(*random)];
        if (blanks || next[0] != ' ')
            sentence += next;
    }
    return sentence;
}

TEST(ProsodySanitized, RandomSentencesStayInsideTheArrays) {
    std::mt19937 random(2718);
    for (int round = 0; round < 300; ++round) {
        const std::string input = RandomSentence(&random, round % 3 != 0);
        PhraseAndCheck(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}

// Sentences at the edges: long runs without blanks, many one-syllable words, digits only.
TEST(ProsodySanitized, SentencesAtTheLimitsStayInsideTheArrays) {
    const std::vector<std::string> pieces = {"\xc7\xcf", "\xc7\xcf ", "\xbc\xbc \xb8\xb6\xb8\xae ",
                                             "1",        ". ",        "\xc7\xd0\xb1\xb3\xbf\xa1\xbc\xad"};
    for (const std::string& piece : pieces) {
        std::string input;
        while (input.size() + piece.size() <= 150)
            input += piece;
        PhraseAndCheck(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}

}  // namespace
