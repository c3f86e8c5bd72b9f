/*
 * Supplies the two string helpers for building JSON: one escapes a text for use between quotes,
 * the other formats into a string of the needed size. JSON_Escaped first drops a character cut off
 * at the end, then rewrites the rest byte by byte, so complete multi-byte characters pass through
 * unchanged.
 */
#include "SmartControl/json/json_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Length of `text` without a trailing UTF-8 sequence that lacks its continuation bytes.
size_t CompleteLength(const char* text, size_t length) {
    size_t nStart = length;
    int nContinuations = 0;
    // Step back over the continuation bytes (10xxxxxx) at the end, to stand just behind the byte
    // that should lead them.
    while (nStart > 0 && nContinuations < 4 &&
           (static_cast<unsigned char>(text[nStart - 1]) & 0xC0) == 0x80) {
        --nStart;
        ++nContinuations;
    }
    if (nStart == 0)
        return length;
    const unsigned char cLead = static_cast<unsigned char>(text[nStart - 1]);
    int nNeeded = 0;
    if ((cLead & 0xE0) == 0xC0)
        nNeeded = 1;
    else if ((cLead & 0xF0) == 0xE0)
        nNeeded = 2;
    else if ((cLead & 0xF8) == 0xF0)
        nNeeded = 3;
    else
        return length;
    // The lead byte tells how many bytes must follow. In "ab" EC 8A the lead EC needs two and has
    // one, so the length falls from 4 to 2 and the lead goes too.
    return nContinuations < nNeeded ? nStart - 1 : length;
}

}  // namespace

std::string JSON_Escaped(const char* text) {
    std::string escaped;
    if (text == nullptr)
        return escaped;
    const size_t length = CompleteLength(text, strlen(text));
    for (size_t i = 0; i < length; ++i) {
        // The byte must be unsigned: as a negative char, a UTF-8 byte would pass the test for
        // control characters below.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                escaped += "\\\"";
                break;
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char acCode[8];
                    snprintf(acCode, sizeof(acCode), "\\u%04x", c);
                    escaped += acCode;
                } else {
                    escaped += static_cast<char>(c);
                }
        }
    }
    return escaped;
}

std::string JSON_Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures. It uses up its argument list, hence the copy, which leaves
    // `args` fresh for the second pass.
    const int nLength = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (nLength > 0) {
        // vsnprintf also writes a terminating zero, so room for it is added here and cut off again
        // afterwards. A failed or empty format leaves the string empty.
        text.resize(static_cast<size_t>(nLength) + 1);
        vsnprintf(&text[0], text.size(), format, args);
        text.resize(static_cast<size_t>(nLength));
    }
    va_end(args);
    return text;
}
