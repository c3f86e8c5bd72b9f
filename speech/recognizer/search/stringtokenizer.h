#pragma once
// Splits a copy of a text in place: next() writes a terminator after each token and hands out a
// pointer into the copy; rewind() turns those terminators back into blanks.
#include <vector>

class StringTokenizer {
public:
    StringTokenizer() = default;
    explicit StringTokenizer(const char* text) { init(text); }
    // nullptr empties the tokenizer.
    void init(const char* text);
    // Tokens left from the cursor; the cursor does not move.
    int count(const char* delimiters) const;
    // nullptr when no token is left.
    char* next(const char* delimiters);
    void rewind();

private:
    std::vector<char> m_text;  // the copy with its terminator
    unsigned int m_nLength = 0;
    char* m_pCursor = nullptr;
};
