// Text between character sets through the C library's converters, for the tools and tests of
// the text front end (the engine itself reads and writes CP949 only).
#pragma once

#include <string>

namespace OSAC {

// Converts `text` from the set `from` to the set `to` (iconv names); false when the text does
// not convert whole or the sets are unknown. `result` holds what converted.
bool ConvertText(const char* to, const char* from, const std::string& text, std::string* result);

}  // namespace OSAC
