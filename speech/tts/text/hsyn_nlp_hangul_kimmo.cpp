// Jamo letter strings back to Johab: the letter classes and the syllable-building automaton.
#include <cstring>

#include "hsyn_nlp_hangul.h"

namespace {

// Actions by this letter's class (rows) and the next letter's class (columns).
enum : char {
    kFail = '0',
    kInitial = '5',
    kVowel = '1',
    kVowelCloseIfTwo = '3',
    kVowelClose = '8',
    kFinalClose = '9',
    kFinalCloseIfTwo = '4',
    kCopy = '6',
};
// Rows and columns both run over whattype's classes 0 to 4. In gaBS, g before a reads row 0,
// column 2, '5'; a before B gives '1', which keeps the syllable open; B before S gives '4', and S
// before the terminator gives '9', which closes it.
constexpr char act_tbl[5][6] = {"05500", "13311", "88818", "99949", "66666"};

// Index of the two letters in one of the letter tables, or -1.
int Find(const char (*table)[3], char first, char second) {
    // With second 0 the key is a one-letter string and matches only one-letter entries. The index
    // becomes a five-bit field of the Johab code, so it has to stay below 32.
    const char key[3] = {first, second, 0};
    for (int k = 0; k < 32; k++)
        if (table[k][0] != 0 && std::strcmp(table[k], key) == 0)
            return k;
    return -1;
}

// The letters gathered for one syllable.
struct Pending {
    char cho = 0;
    char jung[2] = {0, 0};
    char jong[2] = {0, 0};
};

// Stores a letter in the first free of two slots; true when it took the second.
bool Store(char* slots, char letter) {
    if (slots[0] == 0) {
        slots[0] = letter;
        return false;
    }
    slots[1] = letter;
    return true;
}

}  // namespace

int whattype(char ch) {
    // strchr also finds the terminator, so without this test 0 would land in class 0.
    if (ch == 0)
        return 4;
    if (std::strchr("ghqndlmbrsvfjzcktp", ch))
        return 0;
    if (std::strchr("wy", ch))
        return 1;
    if (std::strchr("aeoui_89", ch))
        return 2;
    if (std::strchr("NDLMBSJG*CPHQVTK", ch))
        return 3;
    return 4;
}

unsigned short make2c(char cho, char jung1, char jung2, char jong1, char jong2) {
    int initial = 0, medial = 2, final = 1;
    if (jong1 != 0) {
        // An unknown final falls back to 1, the value for no final, whereas an unknown vowel fails
        // the whole syllable.
        final = Find(Jongs, jong1, jong2);
        if (final < 0)
            final = 1;
    }
    if (jung1 != 0) {
        medial = Find(Jungs, jung1, jung2);
        if (medial < 0)
            return 0;
    }
    if (cho != 0) {
        initial = Find(Chos, cho, 0);
        if (initial < 0 || jung1 == 0)
            return 0;
    } else if (jung1 != 0) {
        initial = 13;
    } else {
        // Final letters alone: the lone consonant.
        const char lower = jong1 >= 'A' && jong1 <= 'Z' ? static_cast<char>(jong1 - 'A' + 'a') : jong1;
        initial = lower == 0 ? -1 : Find(Chos, lower, 0);
        if (initial < 0)
            return 0;
        final = 1;
    }
    // For 가, g is 2, a is 3 and no final is 1: 0x8000 | 0x800 | 0x60 | 1 = 0x8861. The top bit is
    // always set, which leaves 0 free to mean failure.
    return static_cast<unsigned short>(0x8000 | initial << 10 | medial << 5 | final);
}

// des needs two bytes per source letter plus the terminator, since a lone vowel already becomes a
// two-byte code. On failure des is ended after the part converted so far.
int kimmo2jh(const char* src, char* des) {
    Pending p;
    int o = 0;
    for (int i = 0; src[i] != 0; i++) {
        const char c = src[i];
        const char action = act_tbl[whattype(c)][whattype(src[i + 1])];
        bool close = false;
        switch (action) {
            case kInitial:
                p.cho = c;
                break;
            case kVowel:
            case kVowelCloseIfTwo:
            case kVowelClose:
                if (p.jung[1] != 0) {
                    des[o] = 0;
                    return 0;
                }
                close = Store(p.jung, c) ? action != kVowel : action == kVowelClose;
                break;
            case kFinalClose:
            case kFinalCloseIfTwo:
                if (p.jong[1] != 0) {
                    des[o] = 0;
                    return 0;
                }
                // Two finals close the syllable even when a third follows: in gaBSG, BS completes
                // 값 and G starts afresh.
                close = Store(p.jong, c) || action == kFinalClose;
                break;
            case kCopy:
                des[o++] = c;
                p = Pending();
                break;
            default:
                des[o] = 0;
                return 0;
        }
        if (close) {
            const unsigned short code = make2c(p.cho, p.jung[0], p.jung[1], p.jong[0], p.jong[1]);
            if (code == 0) {
                des[o] = 0;
                return 0;
            }
            des[o++] = static_cast<char>(code >> 8);
            des[o++] = static_cast<char>(code & 0xFF);
            p = Pending();
        }
    }
    des[o] = 0;
    return 1;
}
