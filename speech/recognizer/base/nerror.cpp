/*
 * Turns printf-style arguments into failure reports. chuck formats into a fixed stack buffer and
 * throws the text, so a long message is cut, whereas warning and error stream theirs to standard
 * error with no such limit. The position recorded by header is static, so one call replaces what
 * the previous one stored.
 */
#include "base/nerror.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/nstring.h"

char Error::m_file[1024] = {};
long Error::m_line = 0;

namespace {

// The scratch holds 1024 bytes, but the limit of 1023 keeps every message at 1022 characters.
constexpr int kScratchBytes = 1024;
constexpr int kMessageLimit = 1023;

void PrintLine(char const* prefix, char const* format, va_list args) {
    std::fputs(prefix, stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}

}  // namespace

void Error::chuck(char const* format, ...) {
    char acScratch[kScratchBytes];
    va_list args;
    va_start(args, format);
    const int nWritten = std::vsnprintf(acScratch, kMessageLimit, format, args);
    va_end(args);
    // A negative result means formatting failed, so the message becomes an empty string.
    if (nWritten < 0)
        acScratch[0] = '\0';
    throw NString(acScratch);
}

void Error::warning(char const* format, ...) {
    va_list args;
    va_start(args, format);
    PrintLine("WARNING: ", format, args);
    va_end(args);
}

void Error::error(char const* format, ...) {
    va_list args;
    va_start(args, format);
    PrintLine("ERROR: ", format, args);
    va_end(args);
    std::exit(1);
}

void Error::header(char const* file, long line) {
    m_line = line;
    unsigned int i = 0;
    // Stops at index 1023 at the latest, leaving room for the terminator.
    for (; i + 1 < sizeof(m_file) && file[i] != '\0'; ++i)
        m_file[i] = file[i];
    m_file[i] = '\0';
}
