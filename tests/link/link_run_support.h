#pragma once
// What the end-to-end tests of the link share: files under the test's robot root and the
// publications the link sends to a recording service.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/received_frame.h"

namespace link_test {

inline std::string Root() {
    return std::getenv("CLEANER_ROOT");
}

inline void WriteFile(const std::string& robotPath, const std::string& text) {
    const std::filesystem::path path = Root() + robotPath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string ReadFile(const std::string& robotPath) {
    std::ifstream in(Root() + robotPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The next message `id` in the service's mailbox (others are skipped); nId 0 when none came.
inline test_support::ReceivedFrame_t AwaitIn(const char* service, int id, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        test_support::ReceivedFrame_t frame = test_support::ReceiveMessage(service, 100);
        if (!frame.vecFrame.empty() && frame.nId == id)
            return frame;
    }
    return test_support::ReceivedFrame_t();
}

}  // namespace link_test
