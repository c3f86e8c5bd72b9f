#pragma once
// The one source of noise of a simulated run: a seeded generator, so that a run repeats
// exactly from its seed. xoshiro256** seeded through splitmix64.
#include <cstdint>

class CSimRandom {
public:
    explicit CSimRandom(uint64_t seed = 1);

    void Seed(uint64_t seed);
    uint64_t Next();
    // Uniform in [0, 1).
    double Uniform();
    // Uniform in [low, high).
    double Uniform(double low, double high);
    // Standard normal (Box-Muller, both values used).
    double Gaussian();
    // -1 or +1.
    int Sign();

private:
    uint64_t m_anState[4];
    double m_dSpareGaussian;
    bool m_bHasSpare;
};
