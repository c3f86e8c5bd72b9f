// Test cases are written in UTF-8; the engine reads and writes CP949.
#pragma once

#include <string>

// The CP949 form of UTF-8 text ("" and a test failure when it has none).
std::string Cp949(const std::string& utf8);
// The UTF-8 form of CP949 text, or "<not CP949>" when it does not convert.
std::string Utf8(const std::string& cp949);
