/*
 * Checks a unit set, then lays it out in memory as little-endian tables and saves them one file at
 * a time. The position of a unit in the set is its number: the diphone lists refer to it, and the
 * records and frame offsets follow the same order. Since every check comes before the first save,
 * a rejected set writes nothing, while a failed save leaves the earlier files in place.
 */
#include "voice_dataset_writer.h"

#include <cstdio>
#include <cstring>

namespace {

// Lowest byte first: 258 in two bytes becomes 2, 1.
void Put(std::vector<uint8_t>* out, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        out->push_back(static_cast<uint8_t>(value >> (8 * k)));
}

bool Save(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes,
          std::string* error) {
    const std::string path = folder + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // An empty block is an empty file: an empty vector's data() may be null, which fwrite refuses.
    bool ok =
        f != nullptr && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    // Buffered bytes may reach the disk only at the close, so its failure counts as a failed
    // write.
    if (f != nullptr && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        *error = "cannot write " + path;
    return ok;
}

}  // namespace

void PackUnit(const Unit_Data& u, uint8_t out[20]) {
    out[0] = static_cast<uint8_t>(u.cdur[0]);
    out[1] = static_cast<uint8_t>(static_cast<uint16_t>(u.cdur[0]) >> 8);
    out[2] = static_cast<uint8_t>(u.cdur[1]);
    out[3] = static_cast<uint8_t>(static_cast<uint16_t>(u.cdur[1]) >> 8);
    // Copies 16 bytes from cpit onwards, across the fields behind it, so their order and packing
    // in Unit_Data are part of the file format.
    std::memcpy(out + 4, u.cpit, 16);
}

bool WriteVoiceDataSet(const std::string& folder, const VoiceDataSet& set, std::string* error) {
    const int n = static_cast<int>(set.units.size());
    // Unit numbers are stored in two bytes, which sets the upper limit.
    if (n < 1 || n > 65535) {
        *error = "unit count outside 1 to 65535";
        return false;
    }
    if (set.cep.size() != TTS_TRI_TABLE_BYTES || set.pit.size() != TTS_TRI_TABLE_BYTES) {
        *error = "distance tables must hold 8128 bytes";
        return false;
    }
    std::vector<std::vector<int>> runs(TTS_NUM_DIPHONES);
    for (int k = 0; k < n; ++k) {
        const int d = set.units[k].diphone;
        if (d < 0 || d >= TTS_NUM_DIPHONES) {
            *error = "unit with a diphone outside the alphabet";
            return false;
        }
        runs[d].push_back(k);
    }
    std::vector<uint8_t> dip, cls, ch, pu, am, amdic;
    Put(&dip, static_cast<uint32_t>(n), 4);
    for (int d = 0; d < TTS_NUM_DIPHONES; ++d) {
        // Counts entries, not bytes, past the 4-byte total: with three units listed, dip holds 10
        // bytes and the next run starts at (10 - 4) / 2 = 3. A diphone without units gets -1.
        const int first = runs[d].empty() ? -1 : static_cast<int>(dip.size() - 4) / 2;
        Put(&cls, static_cast<uint32_t>(first), 4);
        Put(&ch, static_cast<uint32_t>(runs[d].size()), 4);
        for (int unit : runs[d])
            Put(&dip, static_cast<uint32_t>(unit), 2);
    }
    uint8_t record[20];
    for (const VoiceUnit& u : set.units) {
        PackUnit(u.data, record);
        pu.insert(pu.end(), record, record + 20);
        // Offsets count 17-byte frames, taken before the unit's own are added: units of 5 and 7
        // frames start at 0 and 5.
        Put(&amdic, static_cast<uint32_t>(am.size() / 17), 4);
        am.insert(am.end(), u.frames.begin(), u.frames.end());
    }
    pu.resize(pu.size() + 40, 0);  // the missing-diphone and pause units
    return Save(folder, "dip_tbl.dat", dip, error) && Save(folder, "cls_tbl.dat", cls, error) &&
           Save(folder, "ch_tbl.dat", ch, error) && Save(folder, "pudata3.dat", pu, error) &&
           Save(folder, "cep.tbl", set.cep, error) && Save(folder, "pit.tbl", set.pit, error) &&
           Save(folder, "dbs.amdic", amdic, error) && Save(folder, "dbs.am", am, error) &&
           Save(folder, "emos.am", set.emos, error);
}
