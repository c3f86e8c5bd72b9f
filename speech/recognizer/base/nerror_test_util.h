#pragma once
// For the tests: the text of the NString a call throws.
#include <string>

#include "base/nstring.h"

template <class Call>
std::string ThrownText(Call call) {
    try {
        call();
    } catch (NString const& message) {
        return std::string(message.pointer(), message.length());
    }
    return "<nothing thrown>";
}

inline std::string Text(NString const& s) {
    return std::string(s.pointer(), s.length());
}
