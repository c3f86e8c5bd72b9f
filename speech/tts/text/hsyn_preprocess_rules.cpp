// The driver's own rules: the readability count, the test for inserting sentence ends, the
// honorific-name marks, the pronunciation spellings, the blank before digits and letters that
// follow Hangul, and the spelling table. Two-byte characters are stepped over whole.
#include <cstring>
#include <string>

#include "hsyn_preprocess.h"
#include "hsyn_preprocess_edit.h"
#include "hsyn_preprocess_symbols.h"
#include "hsyn_preprocess_words.h"

using OSAC::kTextBuffer;
using OSAC::SyllableAt;

namespace {

// preprocessName ends the text at this offset or, after a longer step, just beyond it.
constexpr int kCutAt = 251;
constexpr int kSpellingLimit = 195;
// A pair's replacements per text; each shortens or rewrites what it found, so this only stops a
// table whose output would contain its own input.
constexpr int kMaxReplacements = kTextBuffer;

int Length(const char* text) {
    return static_cast<int>(std::strlen(text));
}

// A first byte directly before the terminator counts as one byte, so a step of two cannot jump
// over the end.
bool IsTwoByte(const char* at) {
    return PREIS2BYTECODE(at[0]) && at[1] != 0;
}

void CopyInto(char* to, const char* from) {
    std::memset(to, 0, kTextBuffer);
    std::strncpy(to, from, kTextBuffer - 1);
}

const char* KeyOf(const NumberRow& row) {
    return row.key;
}

// Cuts `src` after `bytes` bytes, so the caller must pass a scratch key with room for one byte
// more, not the text itself.
int FindSpelling(char* src, int bytes, const NumberRow* rows, int count) {
    src[bytes] = 0;
    return OSAC::FindRow(rows, count, src, KeyOf);
}

// ㅋ, ㅎ and ㅉ count as readable (laughter and the like).
bool IsLaughJamo(const char* at) {
    for (const SymbolRow& row : kLaughJamo)
        if (SyllableAt(at, 0, row.key))
            return true;
    return false;
}

}  // namespace

int PreIsHangul(const char* InText, int* inidx, int* outidx) {
    // Unsigned bytes are needed here: as negative chars the high bytes would spoil the combined
    // code.
    const auto* at = reinterpret_cast<const unsigned char*>(InText + *inidx);
    if (at[0] == 0 || at[1] == 0)
        return 0;
    const int code = at[0] << 8 | at[1];
    if (code < 0xB0A1 || code > 0xC8FE)
        return 0;
    *inidx += 2;
    (*outidx)++;
    return 1;
}

// Counts a blank only when it is the first of its run and then moves on. On 0 the position is
// unchanged and the caller must advance; further blanks and most other characters go to `inidx2`.
int PreIsBlank(const char* InText, int* inidx, int* inidx2, int* outidx) {
    const int i = *inidx;
    // The first byte has no byte before it to compare, so it is not counted.
    if (i == 0)
        return 0;
    const char c = InText[i];
    if (c == ' ' && InText[i - 1] != ' ') {
        (*outidx)++;
        (*inidx)++;
        return 1;
    }
    if (c == ' ' || (c != ',' && c != '!' && c != '?' && c != '\n'))
        (*inidx2)++;
    return 0;
}

int Check_PreFlag(const char* tmp_in) {
    int syllables = 0, spaces = 0, others = 0;
    for (int i = 0; tmp_in[i] != 0;) {
        if (PreIsHangul(tmp_in, &i, &syllables))
            continue;
        if (PREIS2BYTECODE(tmp_in[i])) {
            i += IsTwoByte(tmp_in + i) ? 2 : 1;
            continue;
        }
        if (!PreIsBlank(tmp_in, &i, &others, &spaces))
            i++;
    }
    const int length = Length(tmp_in);
    // A blank just before the last byte separates no real word, so it is taken off the count.
    if (length > 2 && tmp_in[length - 2] == ' ' && spaces > 0)
        spaces--;
    // Keeps the index into DecisionSpace at 23 or below.
    if (spaces >= 24)
        return 0;
    // Two other characters weigh as one syllable, rounded down: 10 syllables and 5 others compare
    // as 12.
    return syllables + others / 2 > DecisionSpace[spaces] ? 1 : 0;
}

// Sums the readable bytes: two for a readable two-byte character, one for a digit or letter, and
// one for a sign that stands directly before something readable.
int do_Read(const char* tmp_out) {
    int count = 0;
    const int length = Length(tmp_out);
    for (int c = 0; tmp_out[c] != 0;) {
        const char b = tmp_out[c];
        const char type = check_type(b);
        if (b == '\n') {
            c++;
        } else if (type == 'H') {
            const int code = designs(tmp_out, c);
            if (code == 0 || code == -1)
                count += 2;
            else if (IsLaughJamo(tmp_out + c))
                count += 2;
            c += IsTwoByte(tmp_out + c) ? 2 : 1;
        } else if (type == 'N' || type == 'E') {
            count++;
            c++;
        } else if (type == 'S') {
            const char next = tmp_out[c + 1];
            if (PREIS2BYTECODE(next) || check_type(next) == 'N' || check_type(next) == 'E' ||
                (next == '@' && check_type(tmp_out[c + 2]) == 'N'))
                count++;
            c++;
        } else if (type == '*') {
            // The byte after this type is skipped uncounted, unless it is the terminator.
            c += tmp_out[c + 1] != 0 ? 2 : 1;
        } else {
            c++;
        }
    }
    // In these modes the caller gets the count itself, not a yes or no.
    if (g_INIT_MODE >= 4 && g_INIT_MODE <= 7)
        return count;
    // More than half of the bytes must be readable: of 10 bytes, 6 give 1 and 5 give 0. An empty
    // text gives 0.
    return count * 100 > length * 50 ? 1 : 0;
}

int preprocessName(char* strIn, char* strOut) {
    CopyInto(strOut, strIn);
    const char* nim = kHonorific;
    for (int i = 0; i < Length(strOut) - 1;) {
        if (i >= kCutAt) {
            strOut[i] = 0;
            break;
        }
        char* t = strOut;
        if (!IsTwoByte(t + i)) {
            i++;
            continue;
        }
        bool changed = false;
        if (SyllableAt(t, i + 2, nim)) {
            // A doubled honorific loses its second copy; the step of two then passes the one that
            // stays.
            if (SyllableAt(t, i, nim)) {
                OSAC::DeleteAt(t, i + 2, 2);
                changed = true;
            }
            i += 2;
        } else if (t[i + 2] == ' ' && SyllableAt(t, i + 3, nim)) {
            if (SyllableAt(t, i, nim)) {
                // Removes the blank and the repeated honorific, three bytes together.
                OSAC::DeleteAt(t, i + 2, 3);
                changed = true;
                i += 2;
            } else if (SyllableAt(t, i + 5, nim) || SyllableAt(t, i + 6, nim)) {
                i += 3;
            } else if (SyllableAt(t, i, kHonorificUi)) {
                // This syllable is respelled as well as marked, so it is deleted and its
                // replacement goes in with the mark attached. The length is tested first, because
                // a refused insertion after the deletion would lose the syllable.
                std::string rewritten = std::string(kHonorificUiRead) + "/";
                if (Length(t) + 3 < kTextBuffer) {
                    OSAC::DeleteAt(t, i, 2);
                    OSAC::InsertAt(t, i, rewritten.c_str());
                    changed = true;
                }
                i += 6;
            } else {
                changed = OSAC::InsertAt(t, i + 2, OSAC::SyllableIn(t, i, kHonorificCaret) ? "^" : "/");
                // Character, mark and blank take 2 + 1 + 1 bytes, so the walk goes on at the
                // honorific itself.
                i += 4;
            }
        } else {
            // A two-byte character is stepped over whole.
            i += 2;
        }
        // Keeps the input buffer equal to the output after each edit.
        if (changed)
            CopyInto(strIn, strOut);
    }
    return Length(strOut);
}

int ISEXTRA2(char* src) {
    return FindSpelling(src, 4, extraPron2, 3);
}

int ISEXTRA3(char* src) {
    return FindSpelling(src, 6, extraPron3, 2);
}

int readExtraPron(char* strIn, char* strOut) {
    CopyInto(strOut, strIn);
    // Measured once, because each replacement has the same size as the text it covers, four or six
    // bytes.
    const int length = Length(strOut);
    for (int i = 0; i < length - 3;) {
        if (i > 250) {
            strOut[i] = 0;
            return i;
        }
        char key[8] = {};
        if (IsTwoByte(strOut + i) && IsTwoByte(strOut + i + 2)) {
            std::memcpy(key, strOut + i, 4);
            // Two syllables are tried before three, so a match here hides a longer one that starts
            // at the same place.
            int row = ISEXTRA2(key);
            if (row >= 0) {
                std::memcpy(strOut + i, extraPron2[row].reading, 4);
                i += 4;
                continue;
            }
            if (i < length - 5 && IsTwoByte(strOut + i + 4)) {
                // The shorter lookup has put a terminator into the key, so all six bytes are
                // copied again.
                std::memcpy(key, strOut + i, 6);
                row = ISEXTRA3(key);
                if (row >= 0) {
                    std::memcpy(strOut + i, extraPron3[row].reading, 6);
                    i += 6;
                    continue;
                }
            }
        }
        i += IsTwoByte(strOut + i) ? 2 : 1;
    }
    return length;
}

int Spacing_NUM_ALPHA_before_HAN(char* sztxt) {
    const int length = Length(sztxt);
    // Set by a two-byte character and cleared by a one-byte one, so only the first digit or letter
    // of a group gets a blank: 가34 becomes 가 34.
    bool afterHangul = false;
    for (int i = 0; i < length && sztxt[i] != 0;) {
        if (i > 250) {
            sztxt[i] = 0;
            break;
        }
        const char c = sztxt[i];
        if (IsTwoByte(sztxt + i)) {
            afterHangul = true;
            i += 2;
            continue;
        }
        const bool digitOrLetter = check_type(c) == 'N' || check_type(c) == 'E';
        // The extra step passes the inserted blank; the one below passes the digit or letter.
        if (digitOrLetter && afterHangul && OSAC::InsertAt(sztxt, i, " "))
            i++;
        afterHangul = false;
        i++;
    }
    return Length(sztxt);
}

// The pairs run in table order over the same text, so a later pair also sees what earlier ones
// wrote. Reordering the table can change the result.
void ProcessExString(char* src) {
    for (int pair = 0; pair < 43; pair++) {
        const char* input = ExStringINPUT[pair];
        const std::string output = ExStringOUTPUT[pair];
        for (int n = 0; n < kMaxReplacements; n++) {
            // The search starts from the beginning each time, since a replacement may form a new
            // match with the text before it.
            const int at = OSAC::FindText(src, 0, input);
            if (at < 0)
                break;
            // 줄거리 keeps its spelling, and so does every later 줄거 of the text.
            if (pair == 7 && OSAC::FindText(src, at, kStoryWord) == at)
                break;
            // Ends the whole pass, not just this pair; replacements already made stay.
            if (Length(src) > kSpellingLimit)
                return;
            std::string text(src);
            text.replace(at, std::strlen(input), output);
            if (text.size() >= static_cast<size_t>(kTextBuffer))
                return;
            CopyInto(src, text.c_str());
        }
    }
}
