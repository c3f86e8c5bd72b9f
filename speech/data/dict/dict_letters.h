// Hangul text (UTF-8) in the analyser's forms: the jamo letter string of a key and the
// three-byte jamo-index form of a reading.
#pragma once

#include <string>

namespace OSAC {

// False when the text holds a character with no CP949 or Johab code.
bool ToJamoLetters(const std::string& utf8, std::string* letters);
bool ToJamoBytes(const std::string& utf8, std::string* bytes);
// The tag code of a tag name; false for a name that is no tag.
bool ToTagCode(const std::string& name, char* code);

}  // namespace OSAC
