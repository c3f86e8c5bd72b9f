/*
 * Appends printf-style text of any length to a std::string, by measuring it first and then
 * formatting into a buffer of that size, and converts such strings to NString by their length.
 */
#include "results/nresultstext.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

void AppendFormat(std::string& text, char const* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The measuring call uses up `arguments`, so the second pass needs a copy made beforehand.
    va_list again;
    va_copy(again, arguments);
    const int n = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // An empty result or a format error (n below 0) appends nothing.
    if (n > 0) {
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.append(buffer.data(), static_cast<size_t>(n));
    }
    va_end(again);
}

NString ToNString(std::string const& text) {
    return NString(text.data(), static_cast<unsigned int>(text.size()));
}
