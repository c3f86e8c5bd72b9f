#pragma once
// Writes the English converter's model set: the thirteen lexicons and ten letter-to-sound models
// under their file names in one folder. For the data generator and the converter's tests.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "g2p/g2p_hash_writer.h"
#include "g2p/g2p_lts_writer.h"

namespace OSAC {

struct EnglishModelSet {
    std::map<std::string, std::vector<HashEntry>> lexicons;    // by file name; a missing one is empty
    std::map<std::string, std::vector<LtsTreeLayout>> models;  // by file name; a missing one has no trees
};

// The phone numbers of blank-separated phone names; false for a name outside the table.
bool EnglishPhoneNumbers(const std::string& phones, std::vector<uint8_t>* numbers);
// Writes all 23 files into the existing folder `dir`; false with `error` naming the file.
bool WriteEnglishModels(const std::string& dir, const EnglishModelSet& set, std::string* error);

}  // namespace OSAC
