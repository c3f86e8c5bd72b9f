#pragma once
// For the tests: the text of the NString a call throws.
#include <string>

#include "base/nstring.h"
#include "base/nstring_std.h"

template <class Call>
std::string ThrownText(Call call) {
    try {
        call();
    } catch (NString const& message) {
        return ToStdString(message);
    }
    return "<nothing thrown>";
}

inline std::string Text(NString const& s) {
    return ToStdString(s);
}
