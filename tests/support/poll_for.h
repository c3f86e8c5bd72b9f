#pragma once
// Waiting in tests for something another process does: polls `condition` every 10 ms until it
// holds (true) or `timeoutMs` passed (false).
#include <chrono>
#include <thread>

namespace test_support {

template <typename Condition>
bool PollFor(Condition condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace test_support
