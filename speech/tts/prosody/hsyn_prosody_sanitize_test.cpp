// Random CP949 sentences of up to 150 bytes through the phrasing, the re-spacing of long words,
// the classification, the prosodic record and the phone labels, built with AddressSanitizer and
// UndefinedBehaviorSanitizer: no write outside the fixed arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "hsyn_prosody_fuzz_testdata.h"
#include "tts_random_text.h"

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

TEST(ProsodySanitized, RandomSentencesStayInsideTheArrays) {
    std::mt19937 random(2718);
    for (int round = 0; round < 300; ++round) {
        const std::string input = TTS_RandomText(&random, kPieces, 70, 8, round % 3 != 0);
        PhraseAndCheck(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}

// Sentences at the edges: long runs without blanks, many one-syllable words, digits only.
TEST(ProsodySanitized, SentencesAtTheLimitsStayInsideTheArrays) {
    const std::vector<std::string> pieces = {"\xc7\xcf", "\xc7\xcf ", "\xbc\xbc \xb8\xb6\xb8\xae ",
                                             "1",        ". ",        "\xc7\xd0\xb1\xb3\xbf\xa1\xbc\xad"};
    for (const std::string& piece : pieces) {
        const std::string input = TTS_RepeatedText(piece);
        PhraseAndCheck(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}

// The same pieces through the e-book entry down to the phone labels and their targets, and the
// edges: a run of digits whose reading fills several sentences, one-syllable phrases.
TEST(ProsodySanitized, RandomPiecesThroughTheLanguageProcessingStayInsideTheArrays) {
    std::mt19937 random(3141);
    for (int round = 0; round < 200; ++round) {
        const std::string input = TTS_RandomText(&random, kPieces, 70, 8, round % 3 != 0);
        LabelAndCheck(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
    for (const std::string& piece : {std::string("1"), std::string("\xc7\xcf, "), std::string("\xbe\xc6. "),
                                     std::string("ABC "), std::string("\xc7\xd0\xb1\xb3\xbf\xa1\xbc\xad")}) {
        const std::string input = TTS_RepeatedText(piece);
        LabelAndCheck(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}

}  // namespace
