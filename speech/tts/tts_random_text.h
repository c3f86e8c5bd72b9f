#pragma once
// Texts for the stages' sanitized checks: random sentences of the pieces a stage reacts to, and
// sentences of one piece repeated up to the stages' 150-byte limit.
#include <cstddef>
#include <random>
#include <string>
#include <vector>

constexpr size_t TTS_TEXT_LIMIT = 150;

// Up to `maxPieces` pieces, one in `rawOneIn` replaced by one byte of any value but 0, stopped
// at the limit; without `blanks` pieces that begin with a blank are left out (still drawn).
inline std::string TTS_RandomText(std::mt19937* random, const std::vector<std::string>& pieces, int maxPieces,
                                  int rawOneIn, bool blanks = true) {
    std::uniform_int_distribution<int> count(0, maxPieces), piece(0, static_cast<int>(pieces.size()) - 1),
        byte(1, 255), raw(0, rawOneIn - 1);
    std::string text;
    for (int k = count(*random); k > 0 && text.size() < TTS_TEXT_LIMIT; --k) {
        const std::string next =
            raw(*random) == 0 ? std::string(1, static_cast<char>(byte(*random))) : pieces[piece(*random)];
        if (blanks || next[0] != ' ')
            text += next;
    }
    return text;
}

// The piece as many times as fits in the limit.
inline std::string TTS_RepeatedText(const std::string& piece) {
    std::string text;
    while (text.size() + piece.size() <= TTS_TEXT_LIMIT)
        text += piece;
    return text;
}
