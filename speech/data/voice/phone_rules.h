#pragma once
// Korean text (UTF-8) to the engine's phone letters: syllables split into jamo, then the
// pronunciation rules of connected speech inside a word (linking, coda neutralisation,
// nasalisation, tensing, aspiration) and the letter forms the engine's phone string uses.
#include <cstdint>
#include <string>
#include <vector>

struct PhoneString {
    std::string letters;              // starts and ends with "##"
    std::vector<uint8_t> boundaries;  // per letter: 0 inside a word, 1 word end, 3 phrase end and pauses
};

// Converts one line of the script; characters other than Hangul syllables, blanks and the
// punctuation . , ? ! are refused (false, with the character in `error`).
bool TextToPhones(const std::string& text, PhoneString* out, std::string* error);
