#pragma once
// Writes a unit database in the engine's file formats: units in recording order (so that
// neighbours in a recording get consecutive unit numbers), grouped per diphone for the
// candidate tables.
#include <cstdint>
#include <string>
#include <vector>

#include "hsyn_synthesis_db.h"

struct VoiceUnit {
    int diphone;                  // left phone index x 49 + right phone index
    Unit_Data data;               // the 20-byte record
    std::vector<uint8_t> frames;  // lead-in frame and speech, 17 bytes a frame
};

struct VoiceDataSet {
    std::vector<VoiceUnit> units;
    std::vector<uint8_t> cep;  // 8128-byte triangular tables
    std::vector<uint8_t> pit;
    std::vector<uint8_t> emos;  // effects at their fixed offsets
};

// Writes the nine files into `folder` (ending with a separator); false with a reason on failure.
bool WriteVoiceDataSet(const std::string& folder, const VoiceDataSet& set, std::string* error);
// The 20 bytes of a unit record, little-endian.
void PackUnit(const Unit_Data& u, uint8_t out[20]);
