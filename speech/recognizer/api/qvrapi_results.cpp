#include "qvrapi_results.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The static copy of the text being read, its lines cut apart in place.
char s_acText[kQvrMaxResultText + 1];

constexpr unsigned int kMaxWordBytes = sizeof(_QVR_Result::szResult) - 1;

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

char* SkipWhite(char* p) {
    while (IsWhite(*p))
        ++p;
    return p;
}

// The number of "[n]" at p, read up to the first character that is not a digit; 0 when there is
// none. Out-of-range values stop at the int limits.
int ReadBracketNumber(char const* p) {
    if (*p != '[')
        return 0;
    char* end = nullptr;
    const long value = std::strtol(p + 1, &end, 10);
    if (end == p + 1)
        return 0;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// The value text of a "key :: value" line: after the first "::", past white space; the whole
// line (past white space) when it has no "::".
char* ValueOf(char* line) {
    char* p = std::strstr(line, "::");
    return SkipWhite(p != nullptr ? p + 2 : line);
}

// Copies words[0..n) into the slot text: at most 20 bytes, never half of a two-byte character.
void CopyWords(char* out, char const* words, size_t n) {
    size_t kept = 0;
    while (kept < n) {
        const size_t step = static_cast<unsigned char>(words[kept]) >= 0x80 && kept + 1 < n ? 2 : 1;
        if (kept + step > kMaxWordBytes)
            break;
        kept += step;
    }
    std::memcpy(out, words, kept);
    out[kept] = '\0';
}

// Copies the whole lines of `text` that fit in 512 characters into the static copy; false when
// not even the first does.
bool CopyWholeLines(char const* text) {
    size_t n = std::strlen(text);
    if (n > kQvrMaxResultText) {
        // The last newline among the first 513 characters ends the last line that fits.
        n = kQvrMaxResultText + 1;
        while (n > 0 && text[n - 1] != '\n')
            --n;
        if (n == 0)
            return false;
        --n;
    }
    std::memcpy(s_acText, text, n);
    s_acText[n] = '\0';
    return true;
}

}  // namespace

int qvrCountLines(char const* text) {
    if (*text == '\0')
        return 0;
    int lines = 0;
    for (char const* p = text; *p != '\0'; ++p)
        if (*p == '\n')
            ++lines;
    return text[std::strlen(text) - 1] == '\n' ? lines : lines + 1;
}

void qvrReadResults(char const* text, int* count, _QVR_Result* slots) {
    const int nSlots = *count;
    if (nSlots <= 0 || !CopyWholeLines(text)) {
        *count = 0;
        return;
    }
    int taken = 0;
    char* line = s_acText;
    while (taken < nSlots && *line != '\0' && *line != '\n') {
        char* next = std::strchr(line, '\n');
        if (next != nullptr)
            *next++ = '\0';
        _QVR_Result& slot = slots[taken];
        char* words = ValueOf(line);
        char* bracket = std::strrchr(words, '[');
        int score = 0;
        if (bracket != nullptr) {
            score = ReadBracketNumber(bracket);
            char* end = bracket;
            while (end > words && IsWhite(end[-1]))
                --end;
            CopyWords(slot.szResult, words, static_cast<size_t>(end - words));
        }
        ++taken;
        slot.nRank = taken;
        slot.nScore = score;
        if (next == nullptr)
            break;
        line = next;
    }
    for (int i = taken; i < nSlots; ++i) {
        slots[i].szResult[0] = '\0';
        slots[i].nRank = -1;
        slots[i].nScore = 0;
    }
    *count = taken;
}

int qvrReadDetectorReport(char const* report, short frames[2]) {
    frames[0] = frames[1] = -1;
    char const* line = report;
    while (*line != '\0' && *line != '\n') {
        char const* end = std::strchr(line, '\n');
        const size_t n = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
        if (n > kQvrMaxResultText)
            return -1;
        std::memcpy(s_acText, line, n);
        s_acText[n] = '\0';
        char* separator = std::strstr(s_acText, "::");
        if (separator != nullptr) {
            *separator = '\0';
            char* bracket = std::strrchr(SkipWhite(separator + 2), '[');
            const int value = bracket != nullptr ? ReadBracketNumber(bracket) : 0;
            if (std::strcmp(s_acText, "startAfterFrames") == 0)
                frames[0] = static_cast<short>(value);
            else if (std::strcmp(s_acText, "stopAfterFrames") == 0)
                frames[1] = static_cast<short>(value);
        }
        if (end == nullptr)
            break;
        line = end + 1;
    }
    return 0;
}
