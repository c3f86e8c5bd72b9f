/*
 * Tests word texts, syllable codes and tags against single names or lists that end in a null
 * pointer. Texts hold two bytes per syllable and SWORD codes three; TextSyllable and CodeSyllable
 * bring both to one 16-bit form, which lets CodesEndWith compare them.
 */
#include "hsyn_nlp_word_match.h"

#include <cstring>

bool IsWord(const char* text, WordList list) {
    for (; *list; ++list)
        if (std::strcmp(text, *list) == 0)
            return true;
    return false;
}

bool EndsWith(const char* text, WordList list) {
    const size_t length = std::strlen(text);
    for (; *list; ++list) {
        const size_t n = std::strlen(*list);
        if (n <= length && std::memcmp(text + length - n, *list, n) == 0)
            return true;
    }
    return false;
}

bool BeginsWith(const char* text, WordList list) {
    for (; *list; ++list)
        if (std::strncmp(text, *list, std::strlen(*list)) == 0)
            return true;
    return false;
}

unsigned short TextSyllable(const char* text, int i) {
    const size_t length = std::strlen(text);
    if (i < 0 || static_cast<size_t>(2 * i + 2) > length)
        return 0;
    const unsigned short code = static_cast<unsigned short>(static_cast<unsigned char>(text[2 * i]) << 8 |
                                                            static_cast<unsigned char>(text[2 * i + 1]));
    // Without the top bit the pair is not a two-byte character, and 0 stands for none.
    return (code & 0x8000) ? code : 0;
}

unsigned short CodeSyllable(const SWORD& word, int i) {
    if (i < 0 || i >= word.wLen / 2)
        return 0;
    const char* codes = word.pcHan3ByteCode + 3 * i;
    // Five bits per code below a set top bit: 11, 3, 5 gives 0xAC65.
    return static_cast<unsigned short>(0x8000 | (codes[0] & 31) << 10 | (codes[1] & 31) << 5 |
                                       (codes[2] & 31));
}

// Gives an empty text rather than null, so that TagIs and TagBegins can take the result directly.
const char* FirstTag(const POSTAG& pt) {
    return pt.CodeNum > 0 ? pt.Code_A[0] : "";
}

const char* LastTag(const POSTAG& pt) {
    return pt.CodeNum > 0 ? pt.Code_A[pt.CodeNum - 1] : "";
}

bool TagIs(const char* tag, const char* name) {
    return std::strcmp(tag, name) == 0;
}

bool TagBegins(const char* tag, const char* prefix) {
    return std::strncmp(tag, prefix, std::strlen(prefix)) == 0;
}

bool CodesEndWith(const SWORD& word, WordList list) {
    const int syllables = word.wLen / 2;
    for (; *list; ++list) {
        const int n = static_cast<int>(std::strlen(*list) / 2);
        bool same = n <= syllables;
        // Aligns the ends: in a three-syllable word a two-syllable entry meets syllables 1 and 2.
        // A 0 from TextSyllable never matches, as codes inside the word have the top bit set.
        for (int i = 0; same && i < n; ++i)
            same = CodeSyllable(word, syllables - n + i) == TextSyllable(*list, i);
        if (same)
            return true;
    }
    return false;
}
