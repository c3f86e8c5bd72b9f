// The four spacing passes. Passes 3 and 4 search syllable by syllable from the start of the
// text so that a match never straddles two characters.
#include "hsyn_nlp_spacing.h"

#include <cstring>

#include "hsyn_nlp_spacing_words.h"
#include "hsyn_preprocess.h"
#include "hsyn_preprocess_edit.h"

int num_inserted_space = 0;

namespace {

constexpr int kPassLimit = 190;
constexpr int kLastPassLimit = 195;

char* Text(unsigned char* src) {
    return reinterpret_cast<char*>(src);
}

int Length(const char* text) {
    return static_cast<int>(std::strlen(text));
}

bool EndsWord(char c) {
    return c == '.' || c == '?' || c == ',' || c == '!' || c == ' ';
}

// True when one of the '|'-separated strings of `list` stands at `at`.
bool OneOfAt(const char* text, int at, const char* list) {
    while (*list != 0) {
        const char* end = std::strchr(list, '|');
        const size_t length = end ? static_cast<size_t>(end - list) : std::strlen(list);
        if (length > 0 && std::strncmp(text + at, list, length) == 0)
            return true;
        list += length + (end ? 1 : 0);
    }
    return false;
}

bool Blocked(const char* text, int m, int p, const SpaceRule& rule) {
    return OneOfAt(text, p, rule.notNext) || OSAC::SyllableIn(text, m - 2, rule.notAfter) ||
           (rule.yoAtEnd && OSAC::SyllableAt(text, p, kSpaceYo) && text[p + 2] == 0);
}

// The first syllable-aligned occurrence of `syllable` at or after `from`, or -1. One-byte
// characters (a line feed among them) are stepped over, and so are Hanja, symbols and
// extension syllables.
int AlignedFind(const char* text, const char* syllable, int from) {
    for (int i = 0; text[i] != 0;) {
        const char type = GetPrepCode(text[i]);
        if (type != 'H') {
            i++;
            continue;
        }
        if (text[i + 1] == 0)
            return -1;
        if (designs(text, i) < 1 && i >= from && text[i] == syllable[0] && text[i + 1] == syllable[1])
            return i;
        i += 2;
    }
    return -1;
}

// Passes 1 and 2: every occurrence of each word; `stopAtEnd` ends a word's search
// at its first occurrence that a word end follows.
void WordPass(char* text, const SpaceRule* rules, int count, bool stopAtEnd) {
    for (int k = 0; k < count; k++) {
        const SpaceRule& rule = rules[k];
        const int wordLength = Length(rule.word);
        for (int from = 0;;) {
            if (Length(text) > kPassLimit)
                return;
            const int m = OSAC::FindText(text, from, rule.word);
            if (m < 0)
                break;
            const int p = m + wordLength;
            from = p;
            if (EndsWord(text[p])) {
                if (stopAtEnd)
                    break;
                continue;
            }
            if (Blocked(text, m, p, rule))
                continue;
            if (OSAC::InsertAt(text, p, " ")) {
                num_inserted_space++;
                from = p + 1;
            }
        }
    }
}

bool OneSyllableSplits(const char* text, int k, int m, int p) {
    const SpaceRule& rule = One_SpaceText[k];
    if (std::strcmp(rule.word, kOneSpaceYa) == 0)
        return std::strncmp(text + p, kOneSpaceYaNext, std::strlen(kOneSpaceYaNext)) == 0;
    if (Blocked(text, m, p, rule) || m == 0 || text[m - 1] == ' ' || text[p + 1] == 0)
        return false;
    return !(EndsWord(text[p + 2]) || text[p + 2] == 0);
}

// True when the syllable at `at` is in the list at an even offset (its first occurrence only).
bool InList(const char* list, const char* text, int at) {
    if (text[at] == 0 || text[at + 1] == 0)
        return false;
    const char key[3] = {text[at], text[at + 1], 0};
    const char* found = std::strstr(list, key);
    return found && (found - list) % 2 == 0;
}

}  // namespace

void Process_WC_SPACE(unsigned char* src, TTS_INFO*) {
    WordPass(Text(src), WC_SpaceText, 73, false);
}

void Process_SPACE(unsigned char* src, TTS_INFO*) {
    WordPass(Text(src), SpaceText, 90, true);
}

void Process_One_SPACE(unsigned char* src, TTS_INFO*) {
    char* text = Text(src);
    for (int k = 0; k < 16; k++) {
        for (int from = 0;;) {
            if (Length(text) > kPassLimit)
                return;
            const int m = AlignedFind(text, One_SpaceText[k].word, from);
            if (m < 0)
                break;
            const int p = m + 2;
            from = p;
            if (text[p] == 0 || EndsWord(text[p]) || !OneSyllableSplits(text, k, m, p))
                continue;
            if (OSAC::InsertAt(text, p, " ")) {
                num_inserted_space++;
                from = p + 1;
            }
        }
    }
}

void Process_GA_I_GE_SPACE(unsigned char* src) {
    char* text = Text(src);
    for (int t = 0; t < 4; t++) {
        const bool joinedList = std::strcmp(TARGETSYL_TBL[t], kTargetTto) == 0;
        for (int from = 0;;) {
            if (Length(text) > kLastPassLimit)
                return;
            const int m = AlignedFind(text, TARGETSYL_TBL[t], from);
            if (m < 0)
                break;
            const int p = m + 2;
            from = p;
            if (EndsWord(text[p]))
                continue;
            if (InList(post_checktext[t], text, p) != joinedList && OSAC::InsertAt(text, p, " "))
                from = p + 1;
        }
    }
}

int Strstr_Kr(unsigned char* src, int t) {
    return t >= 0 && t < 16 ? AlignedFind(Text(src), One_SpaceText[t].word, 0) : -1;
}

int Strstr_Kr_GA_I_GE(unsigned char* src, int t) {
    return t >= 0 && t < 4 ? AlignedFind(Text(src), TARGETSYL_TBL[t], 0) : -1;
}
