/*
 * Waits for a condition by testing it repeatedly until a deadline on the steady clock, which
 * changes of the system time do not move.
 */
#pragma once
#include <chrono>
#include <thread>

namespace web_test {

// The condition is tested before the deadline, so it runs at least once even with a timeout of 0.
template <typename Condition>
bool PollFor(Condition condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace web_test
