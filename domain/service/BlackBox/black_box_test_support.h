/*
 * Maps robot paths onto the host folder named by the CLEANER_ROOT environment variable, which must
 * be set, and works on the files there. The helpers hold no state, so a test decides the order:
 * empty a folder, let the code under test write, then read the result.
 */
#pragma once
// Files of the black-box tests under the sandbox's robot root.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace blackbox_test {

inline std::string Host(const std::string& robotPath) {
    return std::string(std::getenv("CLEANER_ROOT")) + robotPath;
}

inline std::string Read(const std::string& robotPath) {
    // A missing file reads as an empty string, like an empty one; Exists tells the two apart.
    std::ifstream in(Host(robotPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Write(const std::string& robotPath, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(Host(robotPath)).parent_path());
    std::ofstream(Host(robotPath), std::ios::binary | std::ios::trunc) << text;
}

inline bool Exists(const std::string& robotPath) {
    return std::filesystem::exists(Host(robotPath));
}

// A fresh, empty folder (robot path ending in "/").
inline void Fresh(const std::string& robotFolder) {
    std::filesystem::remove_all(Host(robotFolder));
    std::filesystem::create_directories(Host(robotFolder));
}

}  // namespace blackbox_test
