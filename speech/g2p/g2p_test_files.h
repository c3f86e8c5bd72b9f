#pragma once
// For the converter's tests: files in the test's temporary root (the sandbox's CLEANER_ROOT, or
// a folder of its own that the test removes).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace OSAC {

inline std::string G2pScratch() {
    static const std::string s_dir = [] {
        const char* root = std::getenv("CLEANER_ROOT");
        std::string base = root != nullptr && *root != '\0' ? root : "/tmp";
        std::string pattern = base + "/g2p_test.XXXXXX";
        const char* dir = mkdtemp(&pattern[0]);
        return std::string(dir != nullptr ? dir : base);
    }();
    return s_dir;
}

inline void G2pWrite(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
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
