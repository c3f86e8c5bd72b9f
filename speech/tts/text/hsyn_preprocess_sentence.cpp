// Sentence ends and commas inserted by rules over Korean endings and the syllables around them.
// Each rule searches its phrases with a plain substring search and gives up once the text has
// grown past its limit.
#include <cstring>

#include "hsyn_preprocess.h"
#include "hsyn_preprocess_edit.h"
#include "hsyn_preprocess_words.h"

using OSAC::InsertAt;
using OSAC::SyllableAt;
using OSAC::SyllableIn;

namespace {

// Well below the buffer's 300 bytes, so the few bytes one rule inserts always fit after the check.
constexpr int kRuleLimit = 190;
constexpr int kSmileLimit = 195;

int Length(const char* text) {
    return static_cast<int>(std::strlen(text));
}

// The end of the text counts as a stop, which keeps the rules from adding marks there.
bool IsStop(char c) {
    return c == 0 || c == '.' || c == '?' || c == ',' || c == '!';
}

// Runs `rule` on every occurrence of `word` while the text stays within `limit` bytes; the rule
// returns where the search goes on, or -1 to end this word's search.
template <class Rule>
bool EachOccurrence(char* text, const char* word, int limit, Rule rule) {
    for (int from = 0;;) {
        // Checked before each search because the rule may have lengthened the text. False tells
        // the caller to drop its remaining words too.
        if (Length(text) > limit)
            return false;
        const int at = OSAC::FindText(text, from, word);
        if (at < 0)
            return true;
        // The rule must return an offset behind the match, or the same occurrence would be found
        // again without end.
        from = rule(at);
        if (from < 0)
            return true;
    }
}

bool EndCharSaysYes(const char* text, int rule, int m) {
    const EndCharRule& r = EndChar[rule];
    // The matched word is taken as three bytes, a syllable and one more, so the following text
    // starts at m + 3.
    const int next = m + 3;
    // The exclusion by the following syllable comes first and overrides each of the acceptances
    // below.
    if (SyllableIn(text, next, r.notNext))
        return false;
    const int prev = m - 2, prev2 = m - 4;
    if (SyllableIn(text, prev, r.prev))
        return true;
    switch (rule) {
        case 1:  // 자
            for (const auto& pair : kJaPrevPairs)
                if (SyllableAt(text, prev, pair[0]) && !SyllableIn(text, prev2, pair[1]))
                    return true;
            return false;
        case 2:  // 요
            // A blank at m - 3 means that the previous syllable begins its word, and then no
            // sentence end is set.
            return SyllableAt(text, prev, kYoGo) && m >= 3 && text[m - 3] != ' ';
        case 3:  // 다
            return SyllableAt(text, prev, kDaHa) && !SyllableAt(text, next, kDaHaNotNext);
        default:
            return false;
    }
}

}  // namespace

void ProcessSentEnd_Char(char* src) {
    for (int rule = 0; rule < 8; rule++) {
        const bool goOn = EachOccurrence(src, EndChar[rule].word, kRuleLimit, [&](int m) {
            if (m >= 2 && src[m - 1] != ' ' && src[m + 3] != 0 && EndCharSaysYes(src, rule, m)) {
                // The stop replaces the word's third byte and a new blank follows it, so the text
                // grows by one and the search goes on at m + 4.
                src[m + 2] = '.';
                InsertAt(src, m + 3, " ");
                return m + 4;
            }
            return m + 3;
        });
        if (!goOn)
            return;
    }
}

void ProcessSmile(char* src) {
    for (const char* pair : kLaughter) {
        const bool goOn = EachOccurrence(src, pair, kSmileLimit, [&](int m) {
            // The comma pushes the laughter one byte right, and `m` follows it only if the
            // insertion took place.
            if (m >= 2 && SyllableIn(pair, 0, kLaughterComma) && InsertAt(src, m, ","))
                m++;
            // With the four-byte pair this close to the end there is no text worth separating. At
            // m = 10 the search goes on only if the text has more than 15 bytes.
            if (m + 3 >= Length(src) - 2)
                return -1;
            int after = m + 4;
            // Takes in the rest of a longer run, so the comma comes after the whole laughter and
            // the search does not stop inside it.
            while (SyllableAt(src, after, pair))
                after += 2;
            if (src[after] == ' ' && InsertAt(src, after, ","))
                after++;
            return after;
        });
        if (!goOn)
            return;
    }
}

void ProcessFirstWord(char* src) {
    for (const char* word : kFirstWords) {
        const int length = Length(word);
        // The comma overwrites the word's last byte, so the length is unchanged and nothing has to
        // move.
        if (std::strncmp(src, word, length) == 0)
            src[length - 1] = ',';
    }
}

// Looks back to the nearest blank and gives 1 unless a stop stands before it. A 0 means that the
// word opens the text or a clause.
int FindFirst(const char* txt, int pos) {
    for (int j = pos - 1; j >= 2; j--)
        if (txt[j] == ' ')
            return IsStop(txt[j - 1]) ? 0 : 1;
    return 0;
}

// Gives 1 when the word at `pos` is followed by a blank, 0 when it is the last or there is none.
int FindLast(const char* txt, int pos) {
    while (txt[pos] == ' ')
        pos++;
    if (txt[pos] == 0)
        return 0;
    while (txt[pos] != 0 && txt[pos] != ' ')
        pos++;
    return txt[pos] == ' ' ? 1 : 0;
}

namespace {

bool EbookAllowed(const char* text, int entry, int m, int a) {
    // Entry numbers are positions in EbookText, here and in the exceptions, so the order of that
    // table must not change on its own.
    if (entry <= 16 && FindFirst(text, m) != 1)
        return false;
    if (FindLast(text, a) != 1)
        return false;
    for (const EbookException& e : kEbookExceptions)
        if (e.entry == entry && SyllableIn(text, a, e.notNext))
            return false;
    if (entry == 4)
        return m > 7 && !SyllableIn(text, m - 2, kHaedoNotPrev) && !SyllableIn(text, a, kHaedoNotNext);
    return true;
}

void TrimBlanks(char* text) {
    // The trailing blanks go first, so a text of blanks alone is already empty when the leading
    // ones are counted.
    int length = Length(text);
    while (length > 0 && text[length - 1] == ' ')
        text[--length] = 0;
    int lead = 0;
    while (text[lead] == ' ')
        lead++;
    OSAC::DeleteAt(text, 0, lead);
}

}  // namespace

void ProcessSentEbook(char* src) {
    TrimBlanks(src);
    for (int entry = 0; entry < 43; entry++) {
        const char* word = EbookText[entry];
        const bool goOn = EachOccurrence(src, word, kRuleLimit, [&](int m) {
            const int a = m + Length(word);
            if (EbookAllowed(src, entry, m, a)) {
                // The comma takes the place of the entry's last byte and the blank is added behind
                // it.
                src[a - 1] = ',';
                InsertAt(src, a, " ");
                return a + 1;
            }
            return a;
        });
        if (!goOn)
            return;
    }
}

namespace {

// Where a sentence ending at `a` is followed by more text: a blank or a sentence end inserted.
void AfterEnding(char* text, int a) {
    // The longest followers are tested first, over two syllables. Each group returns even when it
    // inserts nothing, so a text handled here never reaches the general rule at the end.
    for (const char* connective : kEndConnectives)
        if (std::strncmp(text + a, connective, 4) == 0) {
            if (!IsStop(text[a + 4]) && !SyllableIn(text, a + 4, kEndConnectiveNotAfter))
                InsertAt(text, a + 4, " ");
            return;
        }
    if (SyllableIn(text, a, kEndPolite)) {
        if (!IsStop(text[a + 2]))
            InsertAt(text, a + 2, ". ");
        return;
    }
    if (SyllableIn(text, a, kEndJoin)) {
        if (!IsStop(text[a + 2]))
            InsertAt(text, a + 2, " ");
        return;
    }
    // For a following syllable in none of the groups, the ending closes the sentence itself.
    if (!SyllableIn(text, a, kEndNoStop))
        InsertAt(text, a, ". ");
}

}  // namespace

void ProcessSentEnd(char* src) {
    for (const char* ending : EndText) {
        const bool goOn = EachOccurrence(src, ending, kRuleLimit, [&](int m) {
            const int a = m + Length(ending);
            // An ending already followed by a stop or by the end of the text is left alone, so no
            // mark is doubled.
            if (!IsStop(src[a]))
                AfterEnding(src, a);
            return a;
        });
        if (!goOn)
            return;
    }
}
