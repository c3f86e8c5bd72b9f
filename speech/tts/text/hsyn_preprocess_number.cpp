// Numbers read as native or Sino-Korean numbers before counter words, as clock times, as the
// month names 유월 and 시월, or digit by digit. Single digits are left in the output where the
// later number reading finishes the job.
#include <cstring>

#include "hsyn_preprocess.h"
#include "hsyn_preprocess_edit.h"
#include "hsyn_preprocess_words.h"

using OSAC::CTextWriter;

namespace {

// Checked before each step of the walk, so the last reading may overshoot it; read_Number then
// cuts the result to 251 bytes.
constexpr int kReaderLimit = 250;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool Starts(const char* text, const char* word) {
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

const char* KeyOf(const NumberRow& row) {
    return row.key;
}

bool ThreeDigits(const char* at) {
    return IsDigit(at[0]) && IsDigit(at[1]) && IsDigit(at[2]);
}

// The reading of one or two digits: the first row of `cardinal` with that key.
const char* CardinalReading(const char* digits, int count) {
    // The length test keeps the digit 1 from matching a longer key such as 10, since only `count`
    // bytes are compared.
    for (const NumberRow& row : cardinal)
        if (static_cast<int>(std::strlen(row.key)) == count && std::strncmp(row.key, digits, count) == 0)
            return row.reading;
    return "";
}

// A zero writes nothing and a one writes the unit alone, so 1000 starts with 천 while 2000 starts
// with 2천.
void PutDigit(CTextWriter& out, char digit, const char* unit) {
    if (digit == '0')
        return;
    if (digit != '1')
        out.PutByte(digit);
    out.Put(unit);
}

}  // namespace

// Counts the bytes of the number at `i` together with the signs that join its digits, 40 at most.
// A sign counts only with a digit behind it, and a comma only with three. A decimal point ends the
// count but is included: 3.5 gives 2, 1-2 gives 3.
int getLenN(const char* src, int i) {
    int n = 0;
    while (n < 40) {
        const char c = src[i + n];
        if (IsDigit(c) || ((c == '-' || c == '/' || c == '~') && IsDigit(src[i + n + 1])) ||
            (c == ',' && ThreeDigits(src + i + n + 1))) {
            n++;
        } else {
            if (c == '.' && IsDigit(src[i + n + 1]))
                n++;
            break;
        }
    }
    return n;
}

// Classifies the number at `i`: M for the two month names, C when a digit is directly followed by
// the hour word, E for the rest. It walks over digits and joining signs, so for 13시 the 1 decides
// nothing and the 3 gives C.
char getLenNum(const char* src, int i) {
    for (int k = 0; k < 30; k++) {
        const char* at = src + i + k;
        const char c = *at;
        if (c == 0 || IsLetter(c) || PREIS2BYTECODE(c) || std::strchr(".!?:/~&\"'(^*_+`@#$%={[}]|\\;<>", c))
            return 'E';
        if (IsDigit(c)) {
            // Only a 6 or a 10 that the number starts with names a month; 16월 is a number.
            if (k == 0 && c == '6' && Starts(at + 1, kMonth))
                return 'M';
            if (k == 0 && c == '1' && at[1] == '0' && Starts(at + 2, kMonth))
                return 'M';
            if (Starts(at + 1, kHour) && !(c == '1' && at[1] == '0' && Starts(at + 2, kMonth)))
                return 'C';
            continue;
        }
        // Signs that may stand inside a number. The tests of `k` keep the look back from leaving
        // the number's start.
        const bool passes = (c == ' ' && k > 0 && at[-1] == ')' && IsDigit(at[1])) ||
                            (c == '-' && IsDigit(at[1])) || (c == ')' && k > 0 && IsDigit(at[-1])) ||
                            (c == ',' && ThreeDigits(at + 1));
        if (!passes)
            return 'E';
    }
    return 'E';
}

int is_OrdiNAL(const char* ordinal_tmp, int nLenReturn, const char* num_buf) {
    // The exclusions come first, so a following text that fits both lists is not read as a native
    // number.
    for (const char* word : kNotNative)
        if (Starts(ordinal_tmp, word))
            return 0;
    // The length counts joining signs too, so native readings stay below 100 and 100개 falls to the
    // Sino-Korean test.
    if (nLenReturn >= 3 || num_buf[0] == '0' || num_buf[0] == 0)
        return 0;
    for (const char* word : withOrdi)
        if (Starts(ordinal_tmp, word))
            return 1;
    return 0;
}

int is_CardiNAL(const char* ordinal_tmp, int nLenReturn, const char* num_buf) {
    if (nLenReturn >= 10 || num_buf[0] == '0' || num_buf[0] == 0)
        return 0;
    // One blank before the counter is accepted, which lets 5 개 read as 오 개; with two blanks the
    // match is tried only from the first.
    const char* after = ordinal_tmp[0] == ' ' && ordinal_tmp[1] != ' ' ? ordinal_tmp + 1 : ordinal_tmp;
    for (const char* word : withCardi)
        if (Starts(ordinal_tmp, word) || Starts(after, word))
            return 1;
    return 0;
}

// Appends at `buf_cnt` and returns the whole length of the output, not the number of bytes added.
// The search halves the table, so its rows must stay sorted by key as text.
int read_OrdiNAL(int ordinal_flag, int, int, const char* num_buf, int buf_cnt, char* tmp_Num) {
    CTextWriter out(tmp_Num, buf_cnt);
    const int row = ordinal_flag ? OSAC::FindRow(ordinal, 99, num_buf, KeyOf) : -1;
    if (row >= 0)
        out.Put(ordinal[row].reading);
    return out.Length();
}

// Works from the highest digit down, with `k` as the next digit to read. For 1234567 it writes 백,
// then the reading of 23 with 만, then 4천, 5백 and the reading of 67. A count outside 1 to 7 adds
// nothing.
int read_Cardinal(int num_cnt, int, int, const char* num_buf, int buf_cnt, const char*, char* tmp_Num) {
    CTextWriter out(tmp_Num, buf_cnt);
    const char* d = num_buf;
    const int count = num_cnt;
    if (count < 1 || count > 7)
        return out.Length();
    // is_CardiNAL refuses a leading zero, so a lone zero arrives here as the whole part of a
    // decimal such as 0.5.
    if (count == 1 && d[0] == '0') {
        out.Put(kZero);
        return out.Length();
    }
    int k = 0;
    if (count == 7) {
        PutDigit(out, d[0], kHundred);
        k = 1;
    }
    if (count >= 6) {
        out.Put(CardinalReading(d + k, 2));
        // The unit is left out when both digits are zero, as in 1004567, where 백 has only the
        // thousands after it.
        if (!(d[k] == '0' && d[k + 1] == '0'))
            out.Put(kTenThousand);
        k += 2;
    } else if (count == 5) {
        PutDigit(out, d[0], kTenThousand);
        k = 1;
    }
    if (count >= 4) {
        PutDigit(out, d[k], kThousand);
        // A blank separates the thousands from what follows: 2500 gives 2천 5백, but 2000 gives 2천
        // with none.
        if (d[k] > '1' && !(d[k + 1] == '0' && d[k + 2] == '0' && d[k + 3] == '0'))
            out.PutByte(' ');
        k++;
    }
    if (count >= 3) {
        if (d[k] != '0') {
            PutDigit(out, d[k], kHundred);
            out.PutByte(' ');
        }
        k++;
    }
    // From three digits up exactly two are left here; shorter numbers arrive whole.
    out.Put(CardinalReading(d + k, count - k));
    return out.Length();
}

// Reads signs as pauses and digits one by one, with a changed spelling where the digit before
// alters the sound. The look back uses the source, not the output, so in 36-66 the 6 after the
// hyphen stays plain and the one after it changes.
int read_SingleLetter(int, int, int nLenReturn, int i, const char*, int buf_cnt, const char* src_tmp,
                      char* tmp_Num) {
    CTextWriter out(tmp_Num, buf_cnt);
    for (int k = i; k < i + nLenReturn && src_tmp[k] != 0; k++) {
        const char c = src_tmp[k];
        const char before = k > 0 ? src_tmp[k - 1] : 0;
        if (c == '.')
            out.Put(kDecimalPoint);
        else if (c == '-' || c == ',' || c == ':')
            out.Put(", ");
        else if (c == '/')
            out.Put("/ ");
        else if (!IsDigit(c))
            continue;
        else if (c == '1' && before == '1')
            out.Put(kDigitChanges[0]);
        else if (c == '2' && before == '1')
            out.Put(kDigitChanges[1]);
        else if (c == '6' && before != 0 && std::strchr("1245789", before))
            out.Put(kDigitChanges[2]);
        else if (c == '6' && (before == '3' || before == '6'))
            out.Put(kDigitChanges[3]);
        else
            out.PutByte(c);
    }
    return out.Length();
}

int read_Time(int c_flag, int nLenReturn, int i, const char* src_tmp, int buf_cnt, char* tmp_Num) {
    // The result is the input position to go on from, not an output length as with the other
    // readers.
    if (c_flag == 0)
        return i;
    CTextWriter out(tmp_Num, buf_cnt);
    const int hourLength = static_cast<int>(std::strlen(kHour));
    int row = -1;
    // The digits and the hour word must leave one of the key's ten bytes for the terminator; a
    // longer number has no row.
    if (nLenReturn + hourLength <= 9) {
        char key[10] = {};
        std::memcpy(key, src_tmp + i, nLenReturn);
        std::memcpy(key + nLenReturn, src_tmp + i + nLenReturn, hourLength);
        row = OSAC::FindRow(clock_qv, 34, key, KeyOf);
    }
    if (row >= 0) {
        out.Put(clock_qv[row].reading);
        return i + nLenReturn + hourLength;
    }
    // An hour without a row, as in 25시, is copied as digits, and the position returned is before
    // the hour word so that the walk copies that itself.
    for (int k = 0; k < nLenReturn; k++)
        out.PutByte(src_tmp[i + k]);
    return i + nLenReturn;
}

namespace {

// One number of the walk: fills the output and returns the input position after it.
int ReadOneNumber(const char* src, int i, char* out, int length) {
    int n = getLenN(src, i);
    char digits[300] = {};
    int count = 0;
    bool decimal = false, single = false;
    for (int k = 0; k < n; k++) {
        const char c = src[i + k];
        if (IsDigit(c)) {
            // Separators are not stored, so 1,234 collects the four digits 1234 while `n` still
            // covers all five bytes.
            digits[count++] = c;
        } else if (c == '.' && IsDigit(src[i + k + 1])) {
            decimal = true;
            // The point is given back to the walk, which reads it itself. For 3.5 only the 3 is
            // read here, as Sino-Korean.
            n--;
            break;
        } else if (c == '-' || c == '/') {
            single = true;
        }
    }
    const char* after = src + i + n;
    bool native = is_OrdiNAL(after, n, digits) == 1;
    bool sino = decimal || is_CardiNAL(after, n, digits) == 1;
    // Digits after a decimal point are read singly whatever follows them, so the 5 of 3.5 takes no
    // counter reading.
    if (i >= 2 && IsDigit(src[i - 2]) && src[i - 1] == '.') {
        native = sino = false;
        single = true;
    }
    // read_Cardinal handles seven digits at most; longer numbers go digit by digit.
    if (count > 7)
        single = true;
    if (native)
        read_OrdiNAL(1, n, i, digits, length, out);
    else if (!single && sino && count < 8)
        read_Cardinal(count, n, i, digits, length, src, out);
    else
        read_SingleLetter(1, count, n, i, digits, length, src, out);
    return i + n;
}

}  // namespace

int read_Number(char* tmp_eng, char* tmp_Num) {
    std::memset(tmp_Num, 0, OSAC::kTextBuffer);
    CTextWriter out(tmp_Num, 0);
    for (int i = 0; tmp_eng[i] != 0 && out.Length() <= kReaderLimit;) {
        const char c = tmp_eng[i] == '\t' ? ' ' : tmp_eng[i];
        if (!IsDigit(c)) {
            if (c == '.' && i > 0 && IsDigit(tmp_eng[i - 1]) && IsDigit(tmp_eng[i + 1]))
                out.Put(kDecimalPoint);
            else
                out.PutByte(c);
            i++;
            continue;
        }
        const char kind = getLenNum(tmp_eng, i);
        if (kind == 'M') {
            out.Put(c == '6' ? kJune : kOctober);
            i += c == '6' ? 1 : 2;
        } else if (kind == 'C') {
            const int next = read_Time(1, getLenN(tmp_eng, i), i, tmp_eng, out.Length(), tmp_Num);
            // The reader wrote to the buffer behind the writer's back. Without a new writer at the
            // real end, the next byte would overwrite the reading.
            out = CTextWriter(tmp_Num, static_cast<int>(std::strlen(tmp_Num)));
            i = next;
        } else {
            i = ReadOneNumber(tmp_eng, i, tmp_Num, out.Length());
            out = CTextWriter(tmp_Num, static_cast<int>(std::strlen(tmp_Num)));
        }
    }
    if (out.Length() > kReaderLimit)
        tmp_Num[kReaderLimit + 1] = 0;
    return static_cast<int>(std::strlen(tmp_Num));
}
