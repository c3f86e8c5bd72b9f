#pragma once
// The word grammar list OUT/lex/words.gml: one search lattice per word of the dictionary, made
// and saved by the recogniser's own writer.
#include <string>

namespace OSAC {

// Reads lex/phones.lst and lex/words.dict and writes lex/words.gml; false with `error` set when
// the recogniser refuses them.
bool WriteWordLattices(const std::string& lex, std::string* error);

}  // namespace OSAC
