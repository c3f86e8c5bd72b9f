#pragma once
// For the converter's tests: files in the test's temporary root (the sandbox's CLEANER_ROOT, or
// a folder of its own that the test removes).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "g2p/g2p_param.h"
#include "testing/temp_folder.h"

namespace OSAC {

inline std::string G2pScratch() {
    static const test_support::CTempFolder s_oFolder("g2p_test");
    return s_oFolder.Path();
}

inline void G2pWrite(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
}

// Callbacks that count the files opened and closed through them.
inline int g_g2pOpened = 0;
inline int g_g2pClosed = 0;
inline FILE* G2pCountedOpen(const char* path, const char* mode) {
    FILE* file = std::fopen(path, mode);
    g_g2pOpened += file != nullptr ? 1 : 0;
    return file;
}
inline int G2pCountedClose(FILE* file) {
    ++g_g2pClosed;
    return std::fclose(file);
}

struct G2pRecord {
    std::string word;
    std::string phones;
    int count;
};

// Runs a language module with `records` records marked "-"; the records that the count says
// are written (those offered, unchanged, when the run refuses).
inline std::vector<G2pRecord> G2pRun(unsigned (*run)(const char*, _Word*, int*), const std::string& text,
                                     unsigned* code, int records = ZPH_G2P_MAX_WORDS) {
    static char word[ZPH_G2P_MAX_WORDS][ZPH_G2P_WORD_BUFFER];
    static char phones[ZPH_G2P_MAX_WORDS][ZPH_G2P_PHONE_BUFFER];
    _Word words[ZPH_G2P_MAX_WORDS];
    for (int i = 0; i < ZPH_G2P_MAX_WORDS; ++i) {
        std::strcpy(word[i], "-");
        std::strcpy(phones[i], "-");
        words[i] = {word[i], phones[i], -1, -1};
    }
    int count = records;
    *code = run(text.c_str(), words, &count);
    std::vector<G2pRecord> out;
    for (int i = 0; i < count; ++i)
        out.push_back({word[i], phones[i], words[i].count});
    return out;
}

// Removes the scratch folder when the test program ends.
class CG2pScratchCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(G2pScratch(), error);
    }
};

inline ::testing::Environment* const g_g2pScratchCleanup =
    ::testing::AddGlobalTestEnvironment(new CG2pScratchCleanup);

}  // namespace OSAC
