#pragma once
// The printf-style line building of the results' texts.
#include <string>

#include "base/nstring.h"

void AppendFormat(std::string& text, char const* format, ...) __attribute__((format(printf, 2, 3)));
NString ToNString(std::string const& text);
