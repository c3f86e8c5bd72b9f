/*
 * Exercises the tone check, its window filter and its FFT with synthetic signals. The band
 * energies are collected by feeding half windows to the filter, then compared with those of a
 * separate Python process that reads the same samples from a temporary file. Further tests pin the
 * results for silence, for input too short to hold a window and for the leading samples that the
 * measure skips, and try the FFT alone on a single cosine.
 */
#include "Keyword/tone_check.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace {

constexpr int kSamples = 16000;

std::vector<int16_t> Tone(double hz, double amplitude) {
    std::vector<int16_t> pcm(kSamples);
    for (int i = 0; i < kSamples; ++i)
        pcm[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / 16000.0)));
    return pcm;
}

// Seeded white noise: every bin has energy.
std::vector<int16_t> Noise(int amplitude) {
    std::vector<int16_t> pcm(kSamples);
    uint32_t state = 12345;
    for (int16_t& sample : pcm) {
        state = state * 1664525u + 1013904223u;
        // With amplitude 3000 the remainder modulo 6001 lies in 0 to 6000, so the samples lie in
        // -3000 to 3000.
        sample = static_cast<int16_t>(static_cast<int>(state >> 16) % (2 * amplitude + 1) - amplitude);
    }
    return pcm;
}

struct Reference_t {
    std::vector<long long> vecEnergies;
    long long nResult = 0;
    long long nLogSum = 0;
};

// The same measure computed apart with numpy (tone_check_numpy.py).
Reference_t Numpy(const std::vector<int16_t>& pcm, const std::string& folder) {
    const std::string raw = folder + "/samples.raw";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the Python process opens it. A named stream still open at popen could hold back
    // the last samples.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    std::FILE* pipe = popen(("'" TONE_CHECK_PYTHON "' '" TONE_CHECK_NUMPY "' '" + raw + "'").c_str(), "r");
    Reference_t reference;
    if (pipe == nullptr)
        return reference;
    std::vector<long long> values;
    long long value = 0;
    while (std::fscanf(pipe, "%lld", &value) == 1)
        values.push_back(value);
    EXPECT_EQ(0, pclose(pipe));
    // Too little output, like a failed popen, gives an empty reference; the caller's size
    // assertion then ends the test.
    if (values.size() < 2)
        return reference;
    // The numbers arrive as window energies, then the result, then the sum of logarithms, so the
    // last two come off the back first.
    reference.nLogSum = values.back();
    values.pop_back();
    reference.nResult = values.back();
    values.pop_back();
    reference.vecEnergies = values;
    return reference;
}

// The window energies of the robot's check, window by window.
std::vector<long long> Energies(const std::vector<int16_t>& pcm) {
    // The filter keeps its buffers between calls, so each signal starts again at index 0, which
    // stores its own first half before anything is measured.
    Init_Filter();
    std::vector<long long> energies;
    for (int index = 0, offset = 160; offset + 160 <= static_cast<int>(pcm.size()); ++index, offset += 160) {
        int32_t energy = -1;
        if (Process_Filter(index, pcm.data() + offset, 700, 900, &energy) == 1)
            energies.push_back(energy);
    }
    return energies;
}

TEST(ToneCheck, BandEnergiesAgreeWithAnIndependentNumpyComputation) {
    test_support::CTempFolder folder("tone_check");
    struct Case {
        const char* pcName;
        std::vector<int16_t> vecPcm;
    } const cases[] = {
        {"800 Hz loud", Tone(800, 12000)},
        {"800 Hz quiet", Tone(800, 300)},
        {"700 Hz edge", Tone(700, 8000)},
        {"1 kHz beside the band", Tone(1000, 12000)},
        {"noise", Noise(3000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        const Reference_t reference = Numpy(c.vecPcm, folder.Path());
        const std::vector<long long> energies = Energies(c.vecPcm);
        // Offsets 160 to 15840 make 99 half windows; the first is only stored, which leaves 98
        // energies.
        ASSERT_EQ(98u, energies.size());
        ASSERT_EQ(energies.size(), reference.vecEnergies.size());
        // The fixed-point FFT's twiddles drift by up to about 1 % in amplitude: 3 % in power.
        for (size_t w = 0; w < energies.size(); ++w)
            EXPECT_NEAR(static_cast<double>(reference.vecEnergies[w]), static_cast<double>(energies[w]),
                        2.0 + 0.03 * static_cast<double>(reference.vecEnergies[w]))
                << "window " << w;
        int32_t nLogSum = 0;
        const int32_t nResult = QVR_Check_Signal_TONE(c.vecPcm.data(), kSamples * 2, &nLogSum);
        // The result is a truncated logarithm: 3 % in power moves it by about 0.03, enough to
        // cross a whole number and differ by 1.
        EXPECT_NEAR(static_cast<double>(reference.nResult), nResult, 1.0);
        EXPECT_NEAR(static_cast<double>(reference.nLogSum), nLogSum, 3.0);
    }
    // A loud in-band tone stands far above one outside the band.
    int32_t nLogSum = 0;
    const std::vector<int16_t> inBand = Tone(800, 12000);
    const std::vector<int16_t> outside = Tone(3000, 12000);
    // The results are natural logarithms, so a lead of more than 5 means roughly 150 times the
    // energy.
    EXPECT_GT(QVR_Check_Signal_TONE(inBand.data(), kSamples * 2, &nLogSum),
              QVR_Check_Signal_TONE(outside.data(), kSamples * 2, &nLogSum) + 5);
}

TEST(ToneCheck, SilenceShortInputAndTheUnusedFirstSamples) {
    const std::vector<int16_t> silence(kSamples, 0);
    int32_t nLogSum = 0;
    EXPECT_EQ(INT_MIN, QVR_Check_Signal_TONE(silence.data(), kSamples * 2, &nLogSum));
    EXPECT_EQ(INT_MIN, nLogSum);

    // 640 bytes are 320 samples: 160 are skipped and the other 160 only fill the first half
    // window.
    EXPECT_EQ(21, QVR_Check_Signal_TONE(silence.data(), 640, &nLogSum))
        << "no window: ln of the largest int32";
    EXPECT_EQ(0, nLogSum);

    std::vector<int16_t> tone = Tone(800, 5000);
    int32_t nFirstSum = 0;
    const int32_t nFirst = QVR_Check_Signal_TONE(tone.data(), kSamples * 2, &nFirstSum);
    // Just the skipped samples change, so both measures must stay exactly equal.
    for (int i = 0; i < 160; ++i)
        tone[i] = static_cast<int16_t>(30000 - 400 * i);
    int32_t nSecondSum = 0;
    EXPECT_EQ(nFirst, QVR_Check_Signal_TONE(tone.data(), kSamples * 2, &nSecondSum));
    EXPECT_EQ(nFirstSum, nSecondSum);
}

TEST(ToneCheck, FixedPointFftOfOneToneFindsItsBin) {
    std::vector<int32_t> data(1024, 0);
    // Real parts sit at the even indexes; the imaginary parts stay 0.
    for (int i = 0; i < 512; ++i)
        data[2 * i] = static_cast<int32_t>(std::lround(100000.0 * std::cos(2.0 * M_PI * 26 * i / 512.0)));
    QVR_four1_512FFT_FIXED32(data.data(), 512);
    // A cosine of bin 26: half its amplitude times 512 in bins 26 and 486, nothing elsewhere. The
    // twiddles' Q14 recurrence drifts by up to about 1 % over the last stage.
    const double peak = 25600000.0;
    EXPECT_NEAR(peak, data[2 * 26], peak * 0.02);
    EXPECT_NEAR(peak, data[2 * 486], peak * 0.02);
    EXPECT_NEAR(0.0, data[2 * 100], peak * 0.02);
    EXPECT_NEAR(0.0, data[2 * 26 + 1], peak * 0.02);
}

}  // namespace
