/*
 * Turns a 64-bit seed into a repeatable stream of numbers: Seed fills the state, Next advances it,
 * and the other draws are built on Next, so the order of calls decides what each one gets.
 */
#include "world/sim_random.h"

#include <cmath>

namespace {

uint64_t SplitMix(uint64_t* state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k has to lie in 1 to 63, as a shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

CSimRandom::CSimRandom(uint64_t seed) {
    Seed(seed);
}

void CSimRandom::Seed(uint64_t seed) {
    uint64_t s = seed;
    for (uint64_t& word : m_anState) {
        word = SplitMix(&s);
    }
    // Drops a value kept from the former seed, which would otherwise come out first.
    m_dSpareGaussian = 0.0;
    m_bHasSpare = false;
}

uint64_t CSimRandom::Next() {
    const uint64_t result = Rotl(m_anState[1] * 5, 7) * 9;
    const uint64_t t = m_anState[1] << 17;
    m_anState[2] ^= m_anState[0];
    m_anState[3] ^= m_anState[1];
    m_anState[1] ^= m_anState[2];
    m_anState[0] ^= m_anState[3];
    m_anState[2] ^= t;
    m_anState[3] = Rotl(m_anState[3], 45);
    return result;
}

double CSimRandom::Uniform() {
    // The top 53 bits fit a double exactly, and the largest, 2^53 - 1, still gives less than 1.
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double CSimRandom::Uniform(double low, double high) {
    return low + (high - low) * Uniform();
}

double CSimRandom::Gaussian() {
    if (m_bHasSpare) {
        m_bHasSpare = false;
        return m_dSpareGaussian;
    }
    double u1 = Uniform();
    // Keeps zero out of the logarithm below.
    while (u1 <= 1e-300) {
        u1 = Uniform();
    }
    const double u2 = Uniform();
    const double r = std::sqrt(-2.0 * std::log(u1));
    m_dSpareGaussian = r * std::sin(2.0 * M_PI * u2);
    m_bHasSpare = true;
    return r * std::cos(2.0 * M_PI * u2);
}

int CSimRandom::Sign() {
    return (Next() >> 63) ? 1 : -1;
}
