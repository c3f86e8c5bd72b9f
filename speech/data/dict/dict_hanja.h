// The Hanja reading table of the input conversion: per CP949 code of rows 0xB0-0xFD the Johab
// code of the Hangul syllable itself or of the Hanja's first Korean reading (Unihan kHangul).
#pragma once

#include <string>

namespace OSAC {

bool WriteHanjaTable(const std::string& unihanReadings, const std::string& source, std::string* error);

}  // namespace OSAC
