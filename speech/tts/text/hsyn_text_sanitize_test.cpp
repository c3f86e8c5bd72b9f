// Random and broken messages through the normaliser and the spacing passes, built with
// AddressSanitizer and UndefinedBehaviorSanitizer: no write outside the 300-byte buffers, and
// results that stay within their limits. Long runs belong to the fuzz target.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hsyn_text_fuzz_testdata.h"

// The engine's text mode; this test builds the text stage without the rest of the engine.
uint8_t g_INIT_MODE = 0;

namespace {

// Pieces that the readers and rules react to, in CP949 (written as bytes).
const std::vector<std::string> kPieces = {
    "\xB0\xA1", "\xB4\xD9 ", "\xB4\xCF ", "\xB4\xD4",   "\xC7\xCF\xC7\xCF",
    "\xA2\xB7", "\xA8\xE7",  "\xCA\xA1",  "\x81\x41",   "\xA4\xBE",
    "3",        "12",        "010",       "1234567",    ".",
    "-",        "/",         ":",         "^^",         "@.@",
    "kg",       "km",        "%",         "robot",      "Mr.",
    "@",        "(",         ")",         "~",          "\"",
    "\t",       "\n",        " ",         "  ",         "\xB0",
    "\xFF",     "\x01",      "14.12.31",  "2014.03.05", "6",
    "10",       "\xBF\xF9",  "\xBD\xC3",  "\xB0\xB3"};

TEST(TextSanitized, RandomMessagesStayInsideTheBuffers) {
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 4000; round++) {
        std::string message;
        const int pieces = next() % 60;
        for (int k = 0; k < pieces; k++) {
            if (next() % 4 == 0)
                message += static_cast<char>(next() % 255 + 1);
            else
                message += kPieces[next() % kPieces.size()];
        }
        NormaliseAndCheck(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    }
}

TEST(TextSanitized, EdgeMessages) {
    const std::vector<std::string> messages = {
        "",
        std::string(200, '\xB0'),
        std::string(199, 'a') + "\xB0",
        std::string(10000, '7'),
        std::string(200, ' '),
        std::string(100, '\xB4') + std::string(100, '\xCF'),
    };
    for (const std::string& m : messages)
        NormaliseAndCheck(reinterpret_cast<const uint8_t*>(m.data()), m.size());
}

}  // namespace
