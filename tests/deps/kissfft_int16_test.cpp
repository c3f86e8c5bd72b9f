// The recogniser's front end needs kiss_fft in its 16-bit fixed-point build: check that the
// locally built library is that variant and transforms a tone to the right bin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "kiss_fftr.h"

static_assert(std::is_same<kiss_fft_scalar, int16_t>::value, "kiss_fft must be the int16_t build");

TEST(KissFftInt16, ToneLandsInItsBin) {
    const int n = 256, bin = 16;
    std::vector<kiss_fft_scalar> in(n);
    for (int i = 0; i < n; ++i) in[i] = static_cast<int16_t>(8000 * std::cos(2 * M_PI * bin * i / n));
    std::vector<kiss_fft_cpx> out(n / 2 + 1);
    kiss_fftr_cfg cfg = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    ASSERT_NE(cfg, nullptr);
    kiss_fftr(cfg, in.data(), out.data());
    kiss_fftr_free(cfg);
    int best = 0;
    double bestPower = -1;
    for (int k = 0; k < n / 2 + 1; ++k) {
        const double p = double(out[k].r) * out[k].r + double(out[k].i) * out[k].i;
        if (p > bestPower) bestPower = p, best = k;
    }
    EXPECT_EQ(best, bin);
}
