// Byte classes, code types and the word lengths the normaliser's readers and the spacing rules
// scan with. No test reads past the text's terminator.
#include <cstring>

#include "hsyn_preprocess.h"

namespace {

bool IsBlank(char c) {
    // strchr matches the terminator of its set, so without the first test 0 would count as a
    // blank.
    return c != 0 && std::strchr(" \t\n\v\f\r", c) != nullptr;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool OneOf(char c, const char* set) {
    return c != 0 && std::strchr(set, c) != nullptr;
}

}  // namespace

namespace {

// The classes both byte tests share: 'H', 'N', 'E', 'S', or 0 for the others.
char CommonClass(char c) {
    // Any byte with the top bit set is 'H', whether or not it begins a valid character; designs
    // looks at the pair.
    if (PREIS2BYTECODE(c))
        return 'H';
    if (c >= '0' && c <= '9')
        return 'N';
    if (IsLetter(c))
        return 'E';
    if (IsBlank(c))
        return 'S';
    return 0;
}

}  // namespace

char check_type(char c) {
    if (const char common = CommonClass(c))
        return common;
    if (OneOf(c, ",!.?"))
        return ',';
    if (OneOf(c, "\"#{^-)/\\(*_~<:>}|`'[]&$=;%+@"))
        return '!';
    return '*';
}

char GetPrepCode(char c) {
    // This comes before CommonClass, which would class a line feed as a blank, 'S'.
    if (c == '\n')
        return '#';
    if (const char common = CommonClass(c))
        return common;
    if (OneOf(c, ",:/"))
        return ',';
    if (OneOf(c, "?!."))
        return '.';
    return '*';
}

int PREIS2BYTECODE(char src) {
    return (static_cast<unsigned char>(src) & 0x80) != 0 ? 1 : 0;
}

int get_codetype(unsigned short code) {
    const int lead = code >> 8, trail = code & 0xFF;
    const bool fullRow = trail >= 0xA1 && trail <= 0xFE;
    if (lead >= 0xB0 && lead <= 0xC8 && fullRow)
        return 0;
    if (lead >= 0xCA && lead <= 0xFD && fullRow)
        return 1;
    const bool letterTrail = (trail >= 0x41 && trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A);
    // Below lead 0xA1 the trail may run up to 0xFE. From 0xA1 on, trails above 0xA0 belong to the
    // KS X 1001 rows, so the next test stops there.
    if (lead >= 0x81 && lead <= 0xA0 && (letterTrail || (trail >= 0x81 && trail <= 0xFE)))
        return 3;
    if (lead >= 0xA1 && lead <= 0xC5 && (letterTrail || (trail >= 0x81 && trail <= 0xA0)))
        return 3;
    if (lead == 0xC6 && trail >= 0x41 && trail <= 0x52)
        return 3;
    return 2;
}

// i must stand on the first byte of a character: any high byte is taken as a lead, so starting on
// a trail byte pairs it with whatever follows. -1 means no two-byte character can be read here.
int designs(const char* text, int i) {
    if (text[i] == 0 || !PREIS2BYTECODE(text[i]) || text[i + 1] == 0)
        return -1;
    return get_codetype(static_cast<unsigned short>(static_cast<unsigned char>(text[i]) << 8 |
                                                    static_cast<unsigned char>(text[i + 1])));
}

int vw_strcasecmp(const char* s1, const char* s2) {
    if (s1 == s2)
        return 0;
    auto fold = [](char c) {
        // Unsigned values put bytes from 0x80 up after all ASCII; only A to Z are folded.
        const int u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
    };
    for (;; ++s1, ++s2) {
        const int a = fold(*s1), b = fold(*s2);
        if (a != b || a == 0)
            return a - b;
    }
}

int SIZECHECK(const char* in, int size) {
    // The loop leaves at the first zero, so size may exceed the text. A size of 0 or less gives 1.
    for (int k = 0; k < size; k++)
        if (in[k] == 0)
            return 0;
    return 1;
}

// A period counts only with a letter right after it: Mr.Kim gives 6, while "Mr. Kim" gives 2. The
// length is capped at 13.
int getLenEng(const char* src, int i) {
    int n = 0;
    while (n < 13 && (IsLetter(src[i + n]) || (src[i + n] == '.' && IsLetter(src[i + n + 1]))))
        n++;
    return n;
}

int getLenHan(char* src, int i) {
    int n = 0;
    while (n < 14 && src[i + n] != 0 && src[i + n] != '\r' && check_type(src[i + n]) == 'H') {
        const int type = designs(src, i + n);
        if (type != 0) {
            // A lead byte with no partner becomes a blank and is not counted. A Hanja, symbol or
            // extension syllable also ends the run but stays as it is.
            if (type == -1)
                src[i + n] = ' ';
            break;
        }
        n += 2;
    }
    return n;
}
