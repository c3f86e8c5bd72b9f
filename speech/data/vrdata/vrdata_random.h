#pragma once
// The data set's random numbers: one seeded generator whose sequence is the same on every
// machine (the standard library's distributions are not).
#include <cmath>
#include <cstdint>
#include <vector>

namespace OSAC {

class CRandom {
public:
    explicit CRandom(uint64_t seed) : m_state(seed) {}

    uint64_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // An integer from `low` to `high`, both included.
    int uniform(int low, int high) {
        return low + static_cast<int>(next() % static_cast<uint64_t>(high - low + 1));
    }
    // A number in [0, 1).
    double real() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double gaussian() {
        const double u = 1.0 - real();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * real());
    }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(uniform(0, static_cast<int>(items.size()) - 1))];
    }

private:
    uint64_t m_state;
};

}  // namespace OSAC
