/*
 * Finds where the next spoken piece ends by trying rules from the strongest break to the weakest
 * and taking the first that answers. Process_text_sep looks for a sentence end first; only a rest
 * that fills the window goes on to commas, line ends after a closing syllable, connective endings,
 * blanks and at last a fixed width. Each rule takes the text from the piece's start and returns a
 * length, with 0 for no cut, and the window's end is shared through SEARCH_END.
 */
#include "hsyn_synthesis_entry_cut.h"

#include <cstring>

#include "hsyn_nlp_hangul.h"
#include "hsyn_synthesis_entry_words.h"

int SEARCH_END = 150;
int SEARCH_END_0 = 150;

namespace {

// Starting here also lets the rules look one or two bytes back without leaving the piece.
constexpr int kFirstCut = 15;
// A rest of at most 150 bytes is copied in, which leaves at least two zeros behind it for the
// rules that look ahead.
constexpr int kWindowBytes = 152;

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// A full stop that ends a sentence: not inside a number or after a Latin letter.
bool IsSentenceStop(const char* t, int i) {
    // In "3.5" the byte before the stop is a digit, so the number stays whole. Needs i of at least
    // 1.
    return t[i] == '.' && !ISDIGIT_NLP(t[i - 1]) && !ISALPHA_NLP(t[i - 1]);
}

// True when the syllable at `at` is one of the two-byte syllables of `list`.
bool InSyllables(const char* list, const char* at) {
    // An empty list matches nothing, and neither do the zeros after a short text.
    for (; list[0] != 0 && list[1] != 0; list += 2)
        if (list[0] == at[0] && list[1] == at[1])
            return true;
    return false;
}

bool Cuts(const ConnectiveEnding& e, const char* t, int i, int size) {
    if (std::memcmp(t + i, e.ending, size) != 0)
        return false;
    const char* prev = t + i - 2;
    const char* next = t + i + size;
    // An empty prevOnly allows any syllable before the ending; a filled one allows only its own.
    // prevNot refuses in both cases.
    if (InSyllables(e.prevNot, prev) || (e.prevOnly[0] != 0 && !InSyllables(e.prevOnly, prev)))
        return false;
    if (InSyllables(e.nextNot, next))
        return false;
    return !(e.notAfterBlank && t[i - 1] == ' ');
}

// The piece length the ending gives in the window, or 0.
int FindEnding(const ConnectiveEnding& e, const char* t) {
    // The size counts the ending's blank. A 3-byte ending may start at 146 at the latest, a 5-byte
    // one at 144: both end at byte 148, and the syllable after them takes bytes 149 and 150.
    const int size = static_cast<int>(std::strlen(e.ending));
    // The last start from which the ending and the syllable after it lie in the window.
    const int last = SEARCH_END - 4 - (size - 3);
    // Backward gives the longest piece the ending allows, forward the shortest.
    if (e.backward) {
        for (int i = last; i >= kFirstCut; --i)
            if (Cuts(e, t, i, size))
                return i + size;
    } else {
        for (int i = kFirstCut; i <= last; ++i)
            if (Cuts(e, t, i, size))
                return i + size;
    }
    return 0;
}

}  // namespace

int Process_text_sep_0(char* t) {
    for (int i = 10; i < SEARCH_END_0; ++i) {
        if (t[i] == 0)
            return i;
        if (!(IsSentenceStop(t, i) || t[i] == '?' || t[i] == '!' || t[i] == '\n'))
            continue;
        if (IsLineEnd(t[i + 1]))
            return i + 2;
        // A line end two to four bytes after the stop also confirms it, but the cut then falls
        // right behind the stop. The zero test before each look ahead keeps the scan inside the
        // text.
        for (int k = 2; k <= 4; ++k) {
            if (t[i + k - 1] == 0)
                break;
            if (IsLineEnd(t[i + k]))
                return i + 1;
        }
    }
    return 0;
}

int Process_text_sep_1(char* t) {
    for (int i = kFirstCut; i < SEARCH_END - 1; ++i) {
        // The end of the text counts as a sentence end, so a short rest comes back whole.
        if (t[i] == 0)
            return i;
        if (IsSentenceStop(t, i) || t[i] == '?' || t[i] == '!')
            return i + 1;
        // A single line feed is taken as a wrapped line and does not cut; two line ends in a row
        // do, and both go with the piece.
        if (t[i] == '\n' && IsLineEnd(t[i + 1]))
            return i + 2;
    }
    return 0;
}

int Process_text_sep_1_1(char* t) {
    for (int i = kFirstCut; i < SEARCH_END - 1; ++i)
        if (t[i] == ',' && !ISDIGIT_NLP(t[i - 1]))
            return i + 1;
    return 0;
}

int Process_text_sep_2(char* t) {
    for (int i = kFirstCut; i < SEARCH_END - 3; ++i)
        if (t[i] == string_DA[0] && t[i + 1] == string_DA[1] && IsLineEnd(t[i + 2]))
            return i + 3;
    return 0;
}

int Process_text_sep_3(char* t) {
    // The table's order outranks the position: an earlier entry wins even when a later entry's
    // ending stands nearer the start.
    for (const ConnectiveEnding& e : kConnectiveEndings)
        if (const int n = FindEnding(e, t))
            return n;
    return 0;
}

int Process_text_sep_4(char* t) {
    // Looking from byte 50 first avoids needlessly short pieces: with blanks at 20 and 62 the cut
    // is 63, not 21.
    for (int i = 50; i < SEARCH_END; ++i)
        if (t[i] == ' ' || t[i] == '\t')
            return i + 1;
    for (int i = kFirstCut; i < 50; ++i)
        if (t[i] == ' ' || t[i] == '\t')
            return i + 1;
    return 0;
}

int Process_text_sep_5(char* t) {
    int at = 0;
    bool wide50 = false;
    // Walks whole characters, a byte of 128 or more taking the next one with it. If a two-byte
    // character starts at byte 50 the cut is 52; if one starts at 49, or byte 50 is a single byte,
    // it is 51.
    while (at < 52) {
        const unsigned char c = static_cast<unsigned char>(t[at]);
        const bool wide = c == 0 || c >= 128;
        if (wide && at == 50)
            wide50 = true;
        at += wide ? 2 : 1;
    }
    return wide50 ? 52 : 51;
}

int Process_text_sep(char* text, int len, int start) {
    const int r = len - start;
    if (r < 1)
        return -1;
    if (r <= kFirstCut)
        return len;
    char* t = text + start;
    // The rules read up to byte SEARCH_END (the syllable after an ending at the window's end):
    // a shorter rest is read from a copy that ends in zeros there.
    char window[kWindowBytes] = {};
    // A rest of exactly SEARCH_END bytes is copied too, since an ending at the window's end makes
    // the rules read the byte after it.
    if (r <= SEARCH_END) {
        std::memcpy(window, t, r);
        t = window;
    }
    if (const int n = Process_text_sep_1(t))
        return start + n;
    // Reached by a rest of 149 bytes, whose closing zero lies one byte beyond the sentence rule's
    // last look.
    if (r < SEARCH_END)
        return len;
    int n = Process_text_sep_1_1(t);
    if (n == 0)
        n = Process_text_sep_2(t);
    if (n == 0)
        n = Process_text_sep_3(t);
    if (n == 0)
        n = Process_text_sep_4(t);
    if (n == 0)
        n = Process_text_sep_5(t);
    return start + n;
}

// Counts the dense characters in the first 110 and the first 150 bytes, each capped at 30, so
// SEARCH_END never falls below 120. Twenty digits at the start give 130.
void Set_SEARCH_END(char* text) {
    SEARCH_END = 150;
    SEARCH_END_0 = 110;
    auto counted = [](char c) { return c == '%' || ISDIGIT_NLP(c) || ISALPHA_NLP(c); };
    int c0 = 0;
    bool ended = false;
    for (int i = 0; i < 110 && !(ended = text[i] == 0); ++i)
        c0 += counted(text[i]) ? 1 : 0;
    int c = c0;
    if (!ended && text[109] != 0)
        for (int i = 110; i < 150 && text[i] != 0; ++i)
            c += counted(text[i]) ? 1 : 0;
    c = c > 30 ? 30 : c;
    c0 = c0 > 30 ? 30 : c0;
    if (c > 10)
        SEARCH_END = 150 - c;
    if (c0 > 12)
        SEARCH_END_0 = 110 - c;
}
