/*
 * Lays the records out in the order of their hash indices and writes the data file, its two index
 * files, the key list and a C++ source for one and the same placement. WriteDictionary fills the
 * three tables in memory first; KeySetIdentity reduces keys and indices to a 64-bit value that
 * goes into both the data file and the source. The outputs have to be replaced together, because
 * the hash tables in the source lead to positions in these files.
 */
#include "dict_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "hsyn_nlp_dict.h"

namespace OSAC {

namespace {

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Stores the lowest byte first whatever the machine's byte order: 0x0102 in four bytes becomes 02
// 01 00 00. The vector must already reach that far.
void PutLittle(std::vector<unsigned char>* bytes, size_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        (*bytes)[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// FNV-1a over every index with its key: another key set or another placement differs.
uint64_t KeySetIdentity(const std::vector<const std::string*>& byIndex) {
    uint64_t h = 0xcbf29ce484222325ULL;
    auto add = [&h](unsigned char c) { h = (h ^ c) * 0x100000001b3ULL; };
    for (size_t index = 0; index < byIndex.size(); ++index) {
        if (byIndex[index] == nullptr)
            continue;
        // The index goes in ahead of its key, so a key that moves changes the result; a changed
        // content alone does not.
        for (int i = 0; i < 4; ++i)
            add(static_cast<unsigned char>(index >> (8 * i)));
        for (char c : *byIndex[index])
            add(static_cast<unsigned char>(c));
        // Ends the key, so that its last letters cannot run into the next index.
        add(0);
    }
    return h;
}

bool WriteSource(const std::string& path, const CPerfectHash& hash, uint64_t identity) {
    std::ofstream out(path);
    out << "// Written by tts_dictbuild with the dictionary files: its perfect hash and key set.\n"
           "#include \"hsyn_nlp_dict.h\"\n\nconst unsigned char tab[32768] = {";
    for (size_t i = 0; i < hash.Tab().size(); ++i)
        out << (i % 32 == 0 ? "\n    " : " ") << int(hash.Tab()[i]) << ",";
    out << "\n};\n\nconst unsigned int scramble[256] = {";
    for (size_t i = 0; i < hash.Scramble().size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << hash.Scramble()[i] << "u,";
    out << "\n};\n\nconst unsigned long long dict_keyset_id = " << identity << "ULL;\n";
    return static_cast<bool>(out);
}

}  // namespace

// Needs a `hash` built successfully from this same `keys` list, as Indices() is matched by
// position, and each key present in `contents`, since at() throws otherwise.
bool WriteDictionary(const std::map<std::string, std::string>& contents, const std::vector<std::string>& keys,
                     const CPerfectHash& hash, const std::string& folder, const std::string& source,
                     std::string* error) {
    std::vector<const std::string*> byIndex(DICT_NKEYS, nullptr);
    for (size_t i = 0; i < keys.size(); ++i)
        byIndex[hash.Indices()[i]] = &keys[i];
    // Indices without a key keep zeros in both index tables.
    std::vector<unsigned char> data(DICT_DATA_SIZE, 0), idx(2 * DICT_NKEYS, 0), cont(4 * DICT_NKEYS, 0);
    std::ofstream list(folder + "/keys.txt");
    size_t offset = 0;
    for (int index = 0; index < DICT_NKEYS; ++index) {
        const std::string* key = byIndex[index];
        if (key == nullptr)
            continue;
        const std::string& content = contents.at(*key);
        size_t size = key->size() + content.size() + 2;
        // The tail stays free for the key-set tag and identity stored after the loop.
        if (offset + size > DICT_DATA_SIZE - DICT_KEYSET_BYTES) {
            *error = "the records do not fit DICT.dat";
            return false;
        }
        std::memcpy(&data[offset], key->c_str(), key->size() + 1);
        std::memcpy(&data[offset + key->size() + 1], content.c_str(), content.size() + 1);
        idx[2 * index] = static_cast<unsigned char>((*key)[0]);
        // The length with its terminator is also the distance from the record's start to its
        // content.
        idx[2 * index + 1] = static_cast<unsigned char>(key->size() + 1);
        PutLittle(&cont, 4 * index, offset, 4);
        offset += size;
        list << *key << "\n";
    }
    uint64_t identity = KeySetIdentity(byIndex);
    std::memcpy(&data[DICT_DATA_SIZE - DICT_KEYSET_BYTES], DICT_KEYSET_TAG, 8);
    PutLittle(&data, DICT_DATA_SIZE - 8, identity, 8);
    // Stops at the first failure, so files written before it stay on disk.
    if (!list || !WriteFile(folder + "/DICT.dat", data) || !WriteFile(folder + "/DICTIDXP.dat", idx) ||
        !WriteFile(folder + "/DICTCONTP.dat", cont) || !WriteSource(source, hash, identity)) {
        *error = "cannot write the dictionary into " + folder;
        return false;
    }
    return true;
}

}  // namespace OSAC
