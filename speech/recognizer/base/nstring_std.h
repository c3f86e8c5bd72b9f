#pragma once
// The one conversion of an NString into a std::string, kept out of nstring.h so that the string's
// header, included everywhere, does not pull in <string>.
#include <string>

#include "base/nstring.h"

// All the bytes, embedded NUL bytes included; empty for an empty string or a null buffer.
inline std::string ToStdString(NString const& s) {
    if (s.pointer() == nullptr || s.length() == 0)
        return std::string();
    return std::string(s.pointer(), s.length());
}
