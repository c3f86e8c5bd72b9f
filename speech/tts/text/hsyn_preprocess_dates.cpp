// Numeric dates turned into year, month and day words, and unbroken digit runs of Korean
// telephone numbers hyphenated for the digit-by-digit reading.
#include <cstring>
#include <string>

#include "hsyn_preprocess.h"
#include "hsyn_preprocess_edit.h"
#include "hsyn_preprocess_words.h"

namespace {

// Both walks start a match only at offsets 0 to 250; a date or digit run that begins later keeps
// its form.
constexpr int kScanLimit = 251;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSeparator(char c) {
    return c == '.' || c == '-' || c == '/';
}

// Stops at the first byte that is no digit, the terminator included, so a short text is not read
// past its end.
bool AllDigits(const char* at, int count) {
    for (int k = 0; k < count; k++)
        if (!IsDigit(at[k]))
            return false;
    return true;
}

// Expects two bytes already known to be digits, so a leading 0 or 1 settles most of the answer: 12
// passes and 13 does not.
bool ValidMonth(const char* m) {
    return m[0] == '0' || (m[0] == '1' && (m[1] == '0' || m[1] == '1' || m[1] == '2'));
}

bool ValidDay(const char* d) {
    return d[0] == '0' || d[0] == '1' || d[0] == '2' || (d[0] == '3' && (d[1] == '0' || d[1] == '1'));
}

// A date of `yearDigits` year digits at `at` (checked byte by byte, never past the terminator).
bool DateAt(const char* at, int yearDigits) {
    const int y = yearDigits;
    // The order of the tests matters: each one proves that its bytes are not the terminator before
    // the next reads further. Both separators must be the same character, so 2014-03/05 is
    // refused, and the byte after the day must be neither digit nor separator, so 14.12.311 is not
    // cut to a date.
    return AllDigits(at, y) && IsSeparator(at[y]) && AllDigits(at + y + 1, 2) && at[y + 3] == at[y] &&
           AllDigits(at + y + 4, 2) && !IsSeparator(at[y + 6]) && !IsDigit(at[y + 6]) &&
           ValidMonth(at + y + 1) && ValidDay(at + y + 4);
}

std::string DateWords(const char* at, int yearDigits) {
    const char* m = at + yearDigits + 1;
    const char* d = at + yearDigits + 4;
    std::string words(at, yearDigits);
    words += kDateWords[0];
    words += ' ';
    // A leading zero becomes a blank, not nothing, so the length does not depend on the value:
    // 2014.03.05 gives two blanks before 3월 and before 5일.
    words += m[0] == '0' ? ' ' : m[0];
    words += m[1];
    words += kDateWords[1];
    words += ' ';
    words += d[0] == '0' ? ' ' : d[0];
    words += d[1];
    words += kDateWords[2];
    return words;
}

// Replaces `count` bytes at `at` of the text by `with` in both buffers, within their 300 bytes.
void Replace(char* strIn, char* strOut, int at, int count, const std::string& with) {
    std::string text(strOut);
    text.replace(at, count, with);
    if (text.size() > OSAC::kTextBuffer - 1)
        text.resize(OSAC::kTextBuffer - 1);
    // string::copy adds no terminator; the cleared buffer supplies it, and the cut to 299 bytes
    // above leaves room for it.
    std::memset(strOut, 0, OSAC::kTextBuffer);
    text.copy(strOut, text.size());
    // The caller's input is overwritten as well, so both buffers must hold 300 bytes and agree
    // after each replacement.
    std::memcpy(strIn, strOut, OSAC::kTextBuffer);
}

void CopyIn(const char* strIn, char* strOut) {
    std::memset(strOut, 0, OSAC::kTextBuffer);
    std::strncpy(strOut, strIn, OSAC::kTextBuffer - 1);
}

int Length(const char* text) {
    return static_cast<int>(std::strlen(text));
}

const char* const kAreaPrefixes[] = {"031", "032", "033", "041", "042", "043", "051", "052",
                                     "053", "054", "055", "060", "061", "062", "063", "064",
                                     "080", "010", "011", "016", "017", "018", "019"};

// The length of the area prefix of a run, or 0 when it has none.
int AreaPrefix(const char* run) {
    // 02 is the one prefix of two digits, so it is tested apart from the table, whose rows are
    // compared over three.
    if (run[0] == '0' && run[1] == '2')
        return 2;
    for (const char* prefix : kAreaPrefixes)
        if (std::strncmp(run, prefix, 3) == 0)
            return 3;
    return 0;
}

// The hyphenated form of a digit run of length L, or "" when the run is no phone number.
std::string PhoneNumber(const char* run, int length) {
    const std::string digits(run, length);
    // Splits the run into groups of `first` and `second` digits and whatever remains.
    auto parts = [&](int first, int second) {
        return digits.substr(0, first) + "-" + digits.substr(first, second) + "-" +
               digits.substr(first + second);
    };
    if (length == 7)
        return run[0] == '0' ? "" : digits.substr(0, 3) + "-" + digits.substr(3);
    // Eight digits give 2-3-3 after 02 and otherwise 4-4, as in 1234-5678.
    if (length == 8)
        return run[0] == '0' && run[1] == '2' ? parts(2, 3) : digits.substr(0, 4) + "-" + digits.substr(4);
    if (length < 9 || length > 11)
        return "";
    const int prefix = AreaPrefix(run);
    if (prefix == 0)
        return "";
    if (length == 9)
        return prefix == 2 ? parts(2, 3) : parts(3, 3);
    // For ten or eleven digits the last group has four and the middle takes the rest: 01012345678
    // has prefix 3, so 11 - 3 - 4 = 4 and the result is 010-1234-5678.
    return parts(prefix, length - prefix - 4);
}

}  // namespace

int readDateFormat(char* strIn, char* strOut) {
    CopyIn(strIn, strOut);
    // The length is measured again on each round because a replacement changes it.
    for (int i = 0; i < Length(strOut) - 2 && i < kScanLimit;) {
        if (DateAt(strOut + i, 2)) {
            Replace(strIn, strOut, i, 8, DateWords(strOut + i, 2));
            i += 16;
        } else if (DateAt(strOut + i, 4)) {
            Replace(strIn, strOut, i, 10, DateWords(strOut + i, 4));
            // Four year digits and twelve further bytes of words and blanks make 16, so the walk
            // goes on just behind the new text.
            i += 16;
        } else {
            i++;
        }
    }
    return Length(strOut);
}

int readPhoneNumberFormat(char* strIn, char* strOut) {
    CopyIn(strIn, strOut);
    if (Length(strOut) < 7)
        return Length(strOut);
    for (int p = 0; p < Length(strOut) - 6 && p < kScanLimit;) {
        if (!IsDigit(strOut[p])) {
            p++;
            continue;
        }
        int run = 0;
        while (IsDigit(strOut[p + run]))
            run++;
        const std::string hyphenated = PhoneNumber(strOut + p, run);
        if (hyphenated.empty()) {
            // A refused run is skipped whole; stepping by one digit would find a phone number in
            // the tail of a longer number.
            p += run;
            continue;
        }
        Replace(strIn, strOut, p, run, hyphenated);
        p += static_cast<int>(hyphenated.size());
    }
    return Length(strOut);
}
