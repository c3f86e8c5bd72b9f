// Random CP949 words and sentences through the morphology, built with AddressSanitizer and
// UndefinedBehaviorSanitizer: no write outside the fixed arrays (500 candidates, 300 letters,
// 30 readings, 3 windows), and a complete analysis for every word. Long runs belong to the
// fuzz target.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hsyn_morph_fuzz_testdata.h"

namespace {

// Pieces the analyser reacts to, in CP949: syllables of stems, particles and endings, an
// extension syllable, compatibility jamo, Hanja, letters, digits and symbols.
const std::vector<std::string> kPieces = {"\xc7\xd0\xb1\xb3",
                                          "\xb4\xd9",
                                          "\xb5\xb5\xbf\xcd",
                                          "\xc4\xbf",
                                          "\xc7\xcf",
                                          "\xbe\xe1",
                                          "\xba\xd2\xb7\xaf",
                                          "\xb0\xa1",
                                          "\xb8\xa6",
                                          "\xc0\xcc",
                                          "\xc0\xbb",
                                          "\xbd\xc0",
                                          "\xb4\xcf",
                                          "\x81\x41",
                                          "\xa4\xa4",
                                          "\xca\xa1",
                                          "ABC",
                                          "1,234",
                                          "3.14",
                                          "-5",
                                          "%",
                                          ".",
                                          ",",
                                          " ",
                                          "\xff",
                                          "\xb0",
                                          "\x01"};

TEST(MorphSanitized, RandomWordsAndSentencesStayInsideTheArrays) {
    uint32_t state = 4242;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string input(1, static_cast<char>(round % 2));
        const int pieces = next() % 40;
        for (int k = 0; k < pieces; ++k)
            input += next() % 5 == 0 ? std::string(1, static_cast<char>(next() % 255 + 1))
                                     : kPieces[next() % kPieces.size()];
        AnalyseAndCheck(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}

// Words at the edges of the arrays: a long run of one syllable and of pure letters.
TEST(MorphSanitized, LongWordsStayInsideTheArrays) {
    for (const std::string& piece : {std::string("\xc7\xcf"), std::string("\xc0\xcc"), std::string("Z")}) {
        std::string input(1, '\0');
        while (input.size() < 61)
            input += piece;
        AnalyseAndCheck(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}

}  // namespace
