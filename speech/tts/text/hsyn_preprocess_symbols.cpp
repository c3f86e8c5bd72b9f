// Emoticons to effect code words, unit symbols and KS X 1001 signs to Hangul words, the rest of
// the symbols removed or turned into pauses, and English words to their Hangul pronunciation.
// The readers step over two-byte characters whole, so their output stays valid CP949.
#include <cstring>

#include "hsyn_preprocess.h"
#include "hsyn_preprocess_edit.h"
#include "hsyn_preprocess_symbols.h"

using OSAC::CTextWriter;

namespace {

// The emoticon reader starts another step while its output holds at most this many bytes; the
// result is then cut to one byte more.
constexpr int kEmoticonLimit = 190;
// The same kind of bound for read_Special and read_English, whose results end at 251 bytes at
// most.
constexpr int kReaderLimit = 250;

// Plain range tests accept the bytes of two-byte characters, which may be negative as char and
// must not go to the <cctype> functions.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int Length(const char* text) {
    return static_cast<int>(std::strlen(text));
}

// An empty key matches nothing; without the length test, an empty table row would match at every
// position.
bool At(const char* text, const char* key) {
    const size_t length = std::strlen(key);
    return length > 0 && std::strncmp(text, key, length) == 0;
}

// The first row whose key stands at `text`, or nullptr.
const SymbolRow* Match(const SymbolRow* rows, int count, const char* text) {
    // The first hit wins, so a short key placed before a longer one that begins with it would hide
    // the longer one.
    for (int k = 0; k < count; k++)
        if (At(text, rows[k].key))
            return &rows[k];
    return nullptr;
}

// Zeroes kTextBuffer bytes, so each reader's output buffer must be at least that large.
CTextWriter Cleared(char* out) {
    std::memset(out, 0, OSAC::kTextBuffer);
    return CTextWriter(out, 0);
}

// Stops at the terminator, so a count that reaches past the end of the text copies just what is
// left.
void PutBytes(CTextWriter& out, const char* from, int count) {
    for (int k = 0; k < count && from[k] != 0; k++)
        out.PutByte(from[k]);
}

// Bytes of the character at `at`: 2 for a complete two-byte code, else 1.
int CharLength(const char* at) {
    // A lead byte right before the terminator counts as one byte, which keeps the readers from
    // stepping over the end.
    return PREIS2BYTECODE(at[0]) && at[1] != 0 ? 2 : 1;
}

// kQuotes is walked two bytes at a time, so the trail byte of one mark is not paired with the lead
// byte of the next.
bool IsQuote(const char* at) {
    for (const char* q = kQuotes; q[0] != 0 && q[1] != 0; q += 2)
        if (q[0] == at[0] && q[1] == at[1])
            return true;
    return false;
}

const char* KeyOf(const SymbolRow& row) {
    return row.key;
}

}  // namespace

// Sets each emoticon's reading between commas. For "좋아요^^ 고마워" it writes ", ", the reading and ",
// ", then copies the blank that followed, which is why the expected text has two blanks there.
int read_Emoticon(char* tmp, char* tmp_out) {
    CTextWriter out = Cleared(tmp_out);
    for (int i = 0; tmp[i] != 0 && out.Length() <= kEmoticonLimit;) {
        if (tmp[i] == '\t')
            tmp[i] = ' ';
        if (const SymbolRow* row = Match(emoticon, 155, tmp + i)) {
            // A blank just written becomes the comma. The write goes straight into the writer's
            // buffer and leaves its length unchanged.
            if (out.Length() > 0 && tmp_out[out.Length() - 1] == ' ')
                tmp_out[out.Length() - 1] = ',';
            else
                out.PutByte(',');
            out.PutByte(' ');
            out.Put(row->reading);
            out.Put(", ");
            i += Length(row->key);
            continue;
        }
        const int length = CharLength(tmp + i);
        PutBytes(out, tmp + i, length);
        i += length;
    }
    if (out.Length() > kEmoticonLimit + 1)
        tmp_out[kEmoticonLimit + 1] = 0;
    return Length(tmp_out);
}

// Chooses a branch by the current byte, so the order counts: punctuation is tested before the
// general ASCII case. `in` and `tmp_out` are the same buffer, so a tab replaced through one is
// read as a blank through the other.
int read_Special(char* tmp_out, char* tmp_special) {
    CTextWriter out = Cleared(tmp_special);
    const char* in = tmp_out;
    for (int i = 0; in[i] != 0 && out.Length() <= kReaderLimit;) {
        if (tmp_out[i] == '\t')
            tmp_out[i] = ' ';
        const char c = in[i];
        const char next = in[i + 1];
        const bool afterDigit = i > 0 && IsDigit(in[i - 1]);
        const char type = check_type(c);
        if (type == 'N' || type == 'S') {
            out.PutByte(c);
            i++;
        } else if (std::strchr(",!.?", c) && next != 0 && check_type(next) != 'S' && !IsDigit(next) &&
                   !IsLetter(next)) {
            // The blank is added only where the mark really separates: "3.5" and "Mr.Kim" go on to
            // the ASCII branch and stay joined.
            out.PutByte(c);
            out.PutByte(' ');
            i++;
        } else if (std::strchr(")'\"", c) && next != ',') {
            // Closing brackets and quotes vanish and opening ones become a pause. With a comma
            // right behind them, both kinds are copied instead.
            i++;
        } else if (std::strchr("~([]", c) && next != ',') {
            out.Put(", ");
            i++;
        } else if (!PREIS2BYTECODE(c)) {
            // Units count only directly after a digit of the input: in "3km" the key is found at
            // "k" and skipped whole.
            const SymbolRow* row = afterDigit ? Match(one_special_num, 25, in + i) : nullptr;
            if (row) {
                out.Put(row->reading);
                i += Length(row->key);
            } else {
                out.PutByte(c);
                i++;
            }
        } else {
            const int code = designs(in, i);
            // Ends the reading here; what was written so far is the result.
            if (code == -1)
                break;
            if (code == 0) {
                const int run = getLenHan(tmp_out, i);
                PutBytes(out, in + i, run);
                i += run;
                continue;
            }
            // A symbol of code 2 is looked up in one table only, chosen by the digit before it.
            // Without a row it is copied for read_twoSpecial to settle.
            const SymbolRow* row = nullptr;
            if (code == 2)
                row = afterDigit ? Match(two_special_num, 95, in + i) : Match(special, 165, in + i);
            if (row)
                out.Put(row->reading);
            else
                PutBytes(out, in + i, 2);
            i += 2;
        }
    }
    // The last step can add several bytes at once, so the excess is cut afterwards.
    if (out.Length() > kReaderLimit + 1)
        tmp_special[kReaderLimit + 1] = 0;
    return Length(tmp_special);
}

// Runs after read_Special and turns what still has no reading into pauses. The output bound
// follows the input length, since a dropped symbol's ", " takes the same two bytes as the symbol.
int read_twoSpecial(char* tmp_special, char* tmp_twoSpecial) {
    CTextWriter out = Cleared(tmp_twoSpecial);
    char* in = tmp_special;
    const int limit = Length(in) + 1;
    for (int i = 0; in[i] != 0 && out.Length() < limit;) {
        const char c = in[i];
        const char type = check_type(c);
        if (c == '\n' || type == 'S' || type == ',' || type == '!') {
            out.PutByte(c);
            i++;
        } else if (type == 'E') {
            const int length = getLenEng(in, i);
            PutBytes(out, in + i, length);
            i += length;
        } else if (type == 'N') {
            const int length = getLenN(in, i);
            PutBytes(out, in + i, length);
            i += length;
        } else if (type == '*') {
            out.PutByte(',');
            i++;
        } else {
            const int code = designs(in, i);
            if (code == -1) {
                // `i` stays put, so the next pass reads this position again as a blank.
                in[i] = ' ';
            } else if (code == 0) {
                const int run = getLenHan(in, i);
                PutBytes(out, in + i, run);
                i += run;
            } else if (code == 3) {
                PutBytes(out, in + i, 2);
                i += 2;
            } else {
                // Laughter letters become syllables, so "ㅋㅋㅋ" gives "크크크"; curly quotes disappear,
                // and other symbols leave a pause.
                if (const SymbolRow* row = Match(kLaughJamo, 3, in + i))
                    out.Put(row->reading);
                else if (!IsQuote(in + i))
                    out.Put(", ");
                i += 2;
            }
        }
    }
    // The other readers return a length; here the caller has to measure the output itself.
    return 0;
}

// Replaces words found in eng2han and copies unknown ones, so "hello" becomes "헬로우" while "Mr.Kim"
// keeps its letters and has its point read out.
int read_English(char* tmp_twoSpecial, char* tmp_eng) {
    CTextWriter out = Cleared(tmp_eng);
    const char* in = tmp_twoSpecial;
    for (int i = 0; in[i] != 0 && out.Length() <= kReaderLimit;) {
        if (!IsLetter(in[i])) {
            const int length = CharLength(in + i);
            if (in[i] == '@' && IsLetter(in[i + 1]))
                out.Put(kAtSign);
            else
                PutBytes(out, in + i, length);
            i += length;
            continue;
        }
        const int length = getLenEng(in, i);
        // The lookup needs a terminated word, so getLenEng must return less than 16.
        char word[16] = {};
        std::memcpy(word, in + i, length);
        // eng2han has to stay sorted with A-Z folded; a negative result means that the word has no
        // row.
        const int row = OSAC::FindRow(eng2han, kEng2hanRows, word, KeyOf);
        if (row >= 0) {
            out.Put(eng2han[row].reading);
        } else {
            for (int k = 0; k < length; k++) {
                if (word[k] == '.')
                    out.Put(kPointInWord);
                else
                    out.PutByte(word[k]);
            }
        }
        i += length;
    }
    if (out.Length() > kReaderLimit + 1)
        tmp_eng[kReaderLimit + 1] = 0;
    return Length(tmp_eng);
}
