#pragma once
// For the tests: the fixed-point scoring written out once more from the file layout, in 64-bit
// arithmetic reduced modulo 2^32 where the kernel's 32-bit registers would wrap, so that the
// model classes can be checked against it value for value.
#include <cmath>
#include <cstdint>
#include <vector>

#include "models/nfpscale.h"

namespace reference {

enum class Kind { kGmir8, kGmir16, kGmis8 };

struct Gaussian {
    int32_t gconst = 0;
    std::vector<int> mean;
    std::vector<int> var;
};

struct Component {
    uint32_t gaussian;
    uint32_t weight;
};

inline int32_t Mod32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Floor division by 2^n, the low byte of the amount counting, 32 or more leaving the sign.
inline int32_t FloorShift(int32_t value, int32_t amount) {
    const uint32_t n = static_cast<uint32_t>(amount) & 0xFF;
    if (n >= 32)
        return value < 0 ? -1 : 0;
    const int64_t divisor = int64_t{1} << n;
    const int64_t v = value;
    return static_cast<int32_t>((v - (((v % divisor) + divisor) % divisor)) / divisor);
}

inline int32_t Score(Kind kind, Gaussian const& g, std::vector<short> const& x,
                     std::vector<int> const& shifts, int32_t gaussianShift) {
    int32_t acc = g.gconst;
    for (size_t d = 0; d < shifts.size(); ++d) {
        int32_t term;
        if (kind == Kind::kGmis8) {
            const int32_t t = FloorShift(Mod32(int64_t{g.var[d]} * (x[d] - 128 * g.mean[d])), 7);
            const uint32_t square = static_cast<uint32_t>(static_cast<uint64_t>(int64_t{t} * t));
            const uint32_t n = static_cast<uint32_t>(shifts[d]) & 0xFF;
            term = static_cast<int32_t>(n >= 32 ? 0 : square >> n);
        } else {
            const int64_t scale = kind == Kind::kGmir8 ? 256 : 1;
            const int64_t e = x[d] - scale * g.mean[d];
            const int32_t q = FloorShift(Mod32(e * e), 15);
            term = FloorShift(Mod32(scale * g.var[d] * q), shifts[d]);
        }
        acc = Mod32(int64_t{acc} + term);
    }
    return FloorShift(Mod32(1 - int64_t{FloorShift(acc, gaussianShift)}), 1);
}

// Log-addition with the scales' own table.
inline int32_t LogAdd(NFixedPointScales const& scales, int32_t a, int32_t b) {
    const int64_t hi = a > b ? a : b;
    const int64_t lo = a > b ? b : a;
    if (lo == LOG_ZERO || hi - lo > scales.logAddMaxDiff())
        return static_cast<int32_t>(hi);
    const uint32_t shift = static_cast<uint32_t>(scales.logAddShift());
    const int64_t index = shift >= 32 ? 0 : (hi - lo) >> shift;
    return Mod32(hi + scales.logAddTable()[static_cast<unsigned int>(index)]);
}

inline int32_t MixtureScore(NFixedPointScales const& scales, std::vector<int32_t> const& gaussianScores,
                            std::vector<Component> const& components) {
    int32_t s = LOG_ZERO;
    for (Component const& c : components)
        s = LogAdd(scales, s, Mod32(int64_t{gaussianScores[c.gaussian]} - c.weight));
    return s;
}

// Clamped to the dimension's limit, scaled in float and rounded half to even.
inline std::vector<short> FixedFrame(NFixedPointScales const& scales, std::vector<float> const& x) {
    std::vector<short> out(x.size());
    for (size_t d = 0; d < x.size(); ++d) {
        const float limit = 23170.0f / std::ldexp(1.0f, scales.paramQ()[static_cast<unsigned int>(d)]);
        const float v = x[d] > limit ? limit : (x[d] < -limit ? -limit : x[d]);
        out[d] = static_cast<short>(
            std::nearbyint(v * std::ldexp(1.0f, scales.paramQ()[static_cast<unsigned int>(d)])));
    }
    return out;
}

}  // namespace reference
