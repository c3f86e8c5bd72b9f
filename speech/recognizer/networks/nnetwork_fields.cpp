#include "networks/nnetwork_fields.h"

#include <cstdlib>
#include <string>

namespace {
bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
}  // namespace

NLinkedList<NString> NetworkLineFields(NString const& line) {
    NLinkedList<NString> fields;
    char const* p = line.pointer();
    const unsigned int n = line.length();
    unsigned int i = 0;
    while (i < n) {
        while (i < n && IsSeparator(p[i]))
            ++i;
        const unsigned int start = i;
        while (i < n && !IsSeparator(p[i]))
            ++i;
        if (i > start)
            fields.append(NString(p + start, i - start));
    }
    return fields;
}

int NetworkFieldNumber(NString const& text, unsigned int position) {
    if (position >= text.length())
        return 0;
    // A copy, so that the number ends with the field whatever follows it in memory.
    const std::string digits(text.pointer() + position, text.length() - position);
    return static_cast<int>(std::strtol(digits.c_str(), nullptr, 10));
}

bool NetworkTextHasSeparator(NString const& text) {
    for (unsigned int i = 0; i < text.length(); ++i)
        if (IsSeparator(text.pointer()[i]))
            return true;
    return false;
}
