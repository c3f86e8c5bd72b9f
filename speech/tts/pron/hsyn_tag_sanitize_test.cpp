// Random CP949 sentences of up to 150 bytes through the tagger, its sentence record and the
// pronunciation rules, built with AddressSanitizer and UndefinedBehaviorSanitizer: no write
// outside the fixed arrays. Long runs belong to the fuzz target.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "hsyn_tag_fuzz_testdata.h"
#include "tts_random_text.h"

namespace {

// Pieces the tagger reacts to, in CP949: stems, particles, endings, nouns with clusters and
// ㅢ, an extension syllable, jamo, Hanja, letters, digits and the symbols of its runs.
const std::vector<std::string> kPieces = {"\xc7\xd0\xb1\xb3",
                                          "\xb4\xd9",
                                          "\xc0\xcc",
                                          "\xc0\xbb",
                                          "\xb8\xa6",
                                          "\xc7\xcf",
                                          "\xbd\xc0",
                                          "\xb4\xcf",
                                          "\xb0\xa1",
                                          "\xb1\xb9\xb9\xb0",
                                          "\xc0\xd0\xb0\xed",
                                          "\xb9\xe2",
                                          "\xc8\xf1",
                                          "\xc0\xc7",
                                          "\xbf\xca",
                                          "\xbc\xf6",
                                          "\xb0\xcd",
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
                                          "?",
                                          "!",
                                          "...",
                                          "(",
                                          ")",
                                          "~",
                                          " ",
                                          "  ",
                                          "\xff",
                                          "\xb0",
                                          "\x01",
                                          "\"",
                                          "$",
                                          "/"};

TEST(TagSanitized, RandomSentencesStayInsideTheArrays) {
    std::mt19937 random(5151);
    for (int round = 0; round < 600; ++round) {
        const std::string input = TTS_RandomText(&random, kPieces, 59, 6);
        TagAndCheck(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}

// Sentences at the edges: all symbol runs, all one-letter words, one long word, many short words.
TEST(TagSanitized, SentencesAtTheLimitsStayInsideTheArrays) {
    const std::vector<std::string> pieces = {"a,", "a ", "\xc7\xcf", "\xc7\xcf ", "\xb0\xa1 ", ". "};
    for (const std::string& piece : pieces) {
        const std::string input = TTS_RepeatedText(piece);
        TagAndCheck(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}

}  // namespace
