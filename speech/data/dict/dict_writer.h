// The dictionary files in hash-index order ("DICT.dat", "DICTIDXP.dat", "DICTCONTP.dat" at their
// fixed sizes), the key list and the generated source with `tab`, `scramble` and the key-set
// identity that "DICT.dat" carries in its last bytes.
#pragma once

#include <map>
#include <string>

#include "dict_perfect_hash.h"

namespace OSAC {

bool WriteDictionary(const std::map<std::string, std::string>& contents, const std::vector<std::string>& keys,
                     const CPerfectHash& hash, const std::string& folder, const std::string& source,
                     std::string* error);

}  // namespace OSAC
