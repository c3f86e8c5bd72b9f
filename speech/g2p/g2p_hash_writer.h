#pragma once
// Writes ".hash" lexicons: finds the perfect-hash tables by a brute-force search over the
// string hash's initial value, the shift and the mask, and lays the entries out as the reader
// expects them. For the data generator and for tests that need small lexicons.
#include <cstdint>
#include <string>
#include <vector>

namespace OSAC {

struct HashEntry {
    std::string key;                                   // 1 to 63 bytes
    std::vector<std::vector<uint8_t>> pronunciations;  // 1 to 8, each 1 to 63 phone numbers below 128
};

struct HashTables {
    uint32_t initial = 0;
    uint32_t shift = 0;
    uint32_t mask = 0;
    std::vector<uint32_t> tab;  // entry number = (hash >> shift) ^ tab[hash & mask]
};

// Searches initial values from `firstInitial` on; false when the keys repeat or no tables were
// found within the search's bounds.
bool FindPerfectHash(const std::vector<std::string>& keys, uint32_t firstInitial, HashTables* tables);
// The file's bytes for the entries with tables found for their keys; empty when the entries
// break the format or no tables were found. No entries give a lexicon that finds nothing.
std::string HashFileBytes(const std::vector<HashEntry>& entries);

}  // namespace OSAC
