/*
 * Turns phone names into table numbers and writes a set of lexicons and letter-to-sound models as
 * files in one folder. The writer goes through the fixed file-name lists rather than the caller's
 * maps, so a name missing from a map still gets a file and a map name outside the lists is
 * ignored. It stops at the first failure and leaves the files already written in place.
 */
#include "g2p/g2p_en_writer.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "g2p/g2p_en.h"

namespace OSAC {

namespace {

bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    // An empty byte string counts as written, since 0 bytes asked for equals 0 bytes written.
    bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at close, so a failing close makes the whole write
    // fail.
    if (file != nullptr)
        written = std::fclose(file) == 0 && written;
    if (!written && error != nullptr)
        *error = "cannot write " + path;
    return written;
}

}  // namespace

bool EnglishPhoneNumbers(const std::string& phones, std::vector<uint8_t>* numbers) {
    numbers->clear();
    std::istringstream names(phones);
    std::string name;
    while (names >> name) {
        int found = -1;
        // Slots are 5 bytes wide and a 5-letter name has no NUL in its slot. The size test stops a
        // longer name from matching on its first five letters.
        for (int i = 0; i < EN_PHONE_NAMES && found < 0; ++i)
            if (name.size() <= 5 && std::strncmp(EN_NRPHSET + 5 * i, name.c_str(), 5) == 0)
                found = i;
        if (found < 0)
            return false;
        numbers->push_back(static_cast<uint8_t>(found));
    }
    return !numbers->empty();
}

bool WriteEnglishModels(const std::string& dir, const EnglishModelSet& set, std::string* error) {
    for (const char* name : EN_LEXICON_FILE) {
        auto found = set.lexicons.find(name);
        const std::string bytes =
            HashFileBytes(found != set.lexicons.end() ? found->second : std::vector<HashEntry>{});
        // Even a lexicon without entries has header bytes, so empty bytes here can only mean
        // failure.
        if (bytes.empty()) {
            if (error != nullptr)
                *error = std::string("no perfect hash for the words of ") + name;
            return false;
        }
        if (!WriteFile(dir + "/" + name, bytes, error))
            return false;
    }
    for (const char* name : EN_MODEL_FILE) {
        auto found = set.models.find(name);
        const std::vector<LtsTreeLayout> none;
        if (!WriteFile(dir + "/" + name,
                       LtsFileBytes(found != set.models.end() ? found->second : none, false), error))
            return false;
    }
    return true;
}

}  // namespace OSAC
