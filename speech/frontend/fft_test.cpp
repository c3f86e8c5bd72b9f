/*
 * Checks both transforms against results known in closed form and against a double-precision DFT.
 * Exact comparisons are kept to inputs whose butterflies lose no bits; sines, cosines and random
 * data get a tolerance or a signal-to-error floor instead. Both transforms overwrite their buffer,
 * so reference copies are taken before the call.
 */
#include "frontend/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<std::complex<double>> Dft(const std::vector<std::complex<double>>& x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> y(n);
    // Reducing k * t modulo n keeps the angle within one turn, so large products cost no precision
    // in the phase.
    for (size_t k = 0; k < n; ++k)
        for (size_t t = 0; t < n; ++t)
            y[k] += x[t] * std::polar(1.0, -2.0 * kPi * static_cast<double>(k * t % n) / n);
    return y;
}

// Signal-to-error ratio of `got` against `want`, in dB.
double Snr(const std::vector<std::complex<double>>& want, const std::vector<std::complex<double>>& got) {
    double dSignal = 0, dError = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        dSignal += std::norm(want[i]);
        dError += std::norm(want[i] - got[i]);
    }
    // The floor on the error keeps the ratio finite when both sequences agree exactly.
    return 10.0 * std::log10(dSignal / std::max(dError, 1e-30));
}

TEST(Fft512Test, ImpulseAndConstantAreExact) {
    std::vector<int32_t> data(1024, 0);
    // A lone 1 at index 0 survives because it is the top operand of every butterfly it passes
    // through; as a bottom operand, the shift by 16 would turn it into 0.
    data[0] = 1;
    QVNIT_ISQE_FFT_512(data.data(), 512);
    for (int k = 0; k < 512; ++k) {
        EXPECT_EQ(1, data[2 * k]) << k;
        EXPECT_EQ(0, data[2 * k + 1]) << k;
    }
    for (int i = 0; i < 512; ++i) {
        // 1000 is a multiple of 4, so it passes the butterflies' shift unrounded and doubles in
        // each of the nine stages: 1000 x 512 = 512000.
        data[2 * i] = 1000;
        data[2 * i + 1] = 0;
    }
    QVNIT_ISQE_FFT_512(data.data(), 512);
    EXPECT_EQ(512000, data[0]);
    for (int k = 1; k < 1024; ++k)
        EXPECT_EQ(0, data[k]) << k;
}

TEST(Fft512Test, SineAtABinAndRandomInputFollowTheDft) {
    std::vector<int32_t> data(1024, 0);
    const int nBin = 7, nAmplitude = 10000;
    for (int i = 0; i < 512; ++i)
        data[2 * i] = static_cast<int32_t>(std::lround(nAmplitude * std::sin(2 * kPi * nBin * i / 512.0)));
    QVNIT_ISQE_FFT_512(data.data(), 512);
    // A sine of amplitude A on a bin puts -A x 512 / 2 into the imaginary part: -2560000 here,
    // with 25600 allowed.
    EXPECT_NEAR(0, data[2 * nBin], 256.0 * nAmplitude * 0.01);
    EXPECT_NEAR(-256.0 * nAmplitude, data[2 * nBin + 1], 256.0 * nAmplitude * 0.01);

    std::mt19937 stRandom(7);
    std::uniform_int_distribution<int32_t> stSample(-32768, 32767);
    std::vector<std::complex<double>> x(512);
    for (int i = 0; i < 512; ++i) {
        data[2 * i] = stSample(stRandom);
        data[2 * i + 1] = stSample(stRandom);
        x[i] = {static_cast<double>(data[2 * i]), static_cast<double>(data[2 * i + 1])};
    }
    QVNIT_ISQE_FFT_512(data.data(), 512);
    std::vector<std::complex<double>> y(512);
    for (int k = 0; k < 512; ++k)
        y[k] = {static_cast<double>(data[2 * k]), static_cast<double>(data[2 * k + 1])};
    const double dSnr = Snr(Dft(x), y);
    RecordProperty("snr_db_512", std::to_string(dSnr));
    // The Q14 twiddle recurrence drifts over the long stages by up to about 1 %: ~42 dB here.
    EXPECT_GT(dSnr, 40.0);
}

TEST(Fft256Test, ConstantAndCosinesScaleAsDocumented) {
    std::vector<int32_t> data(258, 0);
    for (int i = 0; i < 256; ++i)
        data[i] = 1000;
    QVNIT_ISQE_FFT_256(data.data());
    EXPECT_EQ(256000, data[0]);
    for (int k = 1; k < 258; ++k)
        EXPECT_EQ(0, data[k]) << k;

    // A cosine gives amplitude x 128 in a plain DFT; bin 5 comes out doubled and bin 64 does not,
    // so 2560000 and 1280000 are expected.
    struct Case {
        int bin;
        double gain;  // of the amplitude, against the bin's real part
    } cases[] = {{5, 256.0}, {64, 128.0}};
    for (const Case& c : cases) {
        const int nAmplitude = 10000;
        for (int i = 0; i < 256; ++i)
            data[i] = static_cast<int32_t>(std::lround(nAmplitude * std::cos(2 * kPi * c.bin * i / 256.0)));
        // The previous transform left its Nyquist bin here, beyond the 256 samples the loop
        // refills.
        data[256] = data[257] = 0;
        QVNIT_ISQE_FFT_256(data.data());
        EXPECT_NEAR(c.gain * nAmplitude, data[2 * c.bin], c.gain * nAmplitude * 0.01) << c.bin;
        EXPECT_NEAR(0, data[2 * c.bin + 1], c.gain * nAmplitude * 0.01) << c.bin;
    }
}

TEST(Fft256Test, RandomInputFollowsTheDft) {
    std::mt19937 stRandom(11);
    std::uniform_int_distribution<int32_t> stSample(-32768, 32767);
    std::vector<int32_t> data(258, 0);
    std::vector<std::complex<double>> x(256);
    for (int i = 0; i < 256; ++i) {
        data[i] = stSample(stRandom);
        x[i] = data[i];
    }
    QVNIT_ISQE_FFT_256(data.data());
    const std::vector<std::complex<double>> want = Dft(x);
    std::vector<std::complex<double>> scaledWant(129), got(129);
    for (int k = 0; k <= 128; ++k) {
        // The reference is brought to the transform's uneven scale, so dSnr measures rounding
        // error and not the factor of two.
        const double dScale = (k == 0 || k == 64 || k == 128) ? 1.0 : 2.0;
        scaledWant[k] = want[k] * dScale;
        got[k] = {static_cast<double>(data[2 * k]), static_cast<double>(data[2 * k + 1])};
    }
    const double dSnr = Snr(scaledWant, got);
    RecordProperty("snr_db_256", std::to_string(dSnr));
    EXPECT_GT(dSnr, 50.0);
}

}  // namespace
