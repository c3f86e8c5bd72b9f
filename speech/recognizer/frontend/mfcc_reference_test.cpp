// The fixed-point chain against a floating-point one written here from the formulas: on espeak-ng
// speech every static coefficient must follow the reference closely, and the differences must
// be the regression of the statics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "frontend/frontend_test_util.h"

namespace {

// Static cepstra c1 … c12, c0 of one window starting at `start`, in floating point.
std::vector<double> ReferenceStatics(std::vector<short> const& x, size_t start) {
    const int n = 400, fft = 512, bins = 257, chans = 26, ceps = 13;
    std::vector<double> window(n);
    for (int i = 0; i < n; ++i) {
        // The window covers samples start + 1 to start + 400, so that pre-emphasis of its first
        // sample can read x[start]. One window therefore needs 401 samples, which is where the 401
        // in the frame count of the test below comes from.
        const size_t t = start + 1 + static_cast<size_t>(i);
        const double y = x[t] - 0.97 * x[t - 1];
        const double hamming = 0.54 - 0.46 * std::cos(2.0 * M_PI * i / (n - 1));
        window[static_cast<size_t>(i)] = y * hamming;
    }
    std::vector<double> magnitude(bins);
    // A direct transform of bins 0 to 256. Only the 400 window samples are summed against a period
    // of 512, which equals padding the window with 112 zeros.
    for (int k = 0; k < bins; ++k) {
        std::complex<double> sum = 0;
        for (int i = 0; i < n; ++i)
            sum += window[static_cast<size_t>(i)] * std::polar(1.0, -2.0 * M_PI * k * i / fft);
        magnitude[static_cast<size_t>(k)] = std::abs(sum);
    }
    auto mel = [](double f) { return 2595.0 * std::log10(1.0 + f / 700.0); };
    auto hz = [](double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); };
    // The 28 filter edges lie at equal mel steps from 0 to 8000 Hz and are kept as fractional bin
    // positions. The last edge comes out at 257, one past the last bin, because the scale factor
    // is the number of bins. Filter c uses edges c, c + 1 and c + 2, so neighbouring filters
    // overlap.
    std::vector<double> position(chans + 2);
    for (int i = 0; i < chans + 2; ++i)
        position[static_cast<size_t>(i)] = hz(mel(8000.0) * i / (chans + 1)) / 8000.0 * bins;
    std::vector<double> logs(chans);
    for (int c = 0; c < chans; ++c) {
        const double p0 = position[static_cast<size_t>(c)], p1 = position[static_cast<size_t>(c) + 1],
                     p2 = position[static_cast<size_t>(c) + 2];
        double sum = 0;
        for (int k = 0; k < bins; ++k) {
            // The weight rises from p0 to p1 and falls from there to p2. Outside that span it is
            // negative or zero and the bin is dropped. The floor cuts the weight to steps of
            // 1/256, so 0.3 counts as 76/256 = 0.296875.
            const double w = k < p1 ? (k - p0) / (p1 - p0) : (p2 - k) / (p2 - p1);
            if (w > 0)
                sum += std::floor(w * 256.0) / 256.0 * magnitude[static_cast<size_t>(k)];
        }
        // A window of pure zeros would give the logarithm of 0, minus infinity, and spoil the
        // correlation; the caller leaves out such windows by their energy.
        logs[static_cast<size_t>(c)] = std::log(sum);
    }
    std::vector<double> cepstra(ceps);
    // The lifter scales c1 to c12 by up to 12, reached at k = 11 where the sine is 1, and leaves
    // c0 at 1.
    for (int k = 0; k < ceps; ++k) {
        double sum = 0;
        for (int j = 0; j < chans; ++j)
            sum += logs[static_cast<size_t>(j)] * std::cos(M_PI * k * (j + 0.5) / chans);
        const double lifter = k == 0 ? 1.0 : 1.0 + 11.0 * std::sin(M_PI * k / 22.0);
        cepstra[static_cast<size_t>(k)] = std::sqrt(2.0 / chans) * sum * lifter;
    }
    // c0 moves behind c12, to index 12, to match the order of the statics in the analysed frames.
    std::vector<double> statics(cepstra.begin() + 1, cepstra.end());
    statics.push_back(cepstra[0]);
    return statics;
}

// Pearson correlation of two series of equal length. It ignores a constant factor or offset
// between them, so the fixed-point chain may carry its own scale. A series without variation gives
// 0/0, a NaN, which fails the comparison in the test.
double Correlation(std::vector<double> const& a, std::vector<double> const& b) {
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i)
        ma += a[i], mb += b[i];
    ma /= a.size(), mb /= b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

// Pools the speech windows of three recordings into one series per coefficient and then compares
// the series, so a single window that is off weighs little, while a wrong filter or a wrong order
// of coefficients lowers the correlation.
TEST(MfccReference, StaticsTrackTheFloatingPointChain) {
    TSAcAnal analysis;
    analysis.init(WriteConfig("fe.cfg", kSpeechConfig()).c_str(), 16000, "S16_LE", false);
    std::vector<std::vector<double>> fixed(13), reference(13);
    for (unsigned int n = 0; n < 3; ++n) {
        const std::vector<short> speech = Recording(n);
        ASSERT_GT(speech.size(), 8000u) << "no recording in " << SPEECH_RECORDINGS;
        const std::vector<NFrame> frames = Frames(analysis, speech, 1000);
        // The count is exact: 401 samples make the first frame and 160 further ones make each next
        // frame. With 8001 samples that is 1 + 7600 / 160 = 48 frames. The comparison below relies
        // on it, as frame f is matched with the window at sample f * 160.
        ASSERT_EQ(frames.size(), 1 + (speech.size() - 401) / 160);
        // Speech windows: within 50 dB of the recording's loudest one (the digital silence
        // around the words has no logarithm).
        std::vector<double> energy(frames.size());
        double loudest = 0;
        for (size_t f = 0; f < frames.size(); ++f) {
            for (size_t t = f * 160 + 1; t <= f * 160 + 400; ++t)
                energy[f] += static_cast<double>(speech[t]) * speech[t];
            loudest = std::max(loudest, energy[f]);
        }
        for (size_t f = 0; f < frames.size(); ++f) {
            if (energy[f] < loudest * 1e-5)
                continue;
            const std::vector<double> expected = ReferenceStatics(speech, f * 160);
            for (unsigned int i = 0; i < 13; ++i) {
                fixed[i].push_back(frames[f][i]);
                reference[i].push_back(expected[i]);
            }
        }
    }
    // Index 12 is c0, which is held to the tighter bound.
    for (unsigned int i = 0; i < 13; ++i)
        EXPECT_GE(Correlation(fixed[i], reference[i]), i == 12 ? 0.99 : 0.95) << "coefficient " << i;
}

// Deltas and accelerations are the regression over two frames on each side, the ends padded
// with the first and last frame.
TEST(MfccReference, DifferencesAreTheRegressionOfTheStatics) {
    TSAcAnal analysis;
    analysis.init(WriteConfig("fe.cfg", kSpeechConfig()).c_str(), 16000, "S16_LE", false);
    const std::vector<NFrame> frames = Frames(analysis, Recording(1), 1000);
    ASSERT_GT(frames.size(), 20u);
    const long last = static_cast<long>(frames.size()) - 1;
    // Clamps the frame number to the utterance, which pads both ends with the first and last
    // frame; `i` counts over the whole frame, so the caller adds the offset of the block it reads.
    auto at = [&](long t, unsigned int i) {
        return frames[static_cast<size_t>(t < 0 ? 0 : (t > last ? last : t))][i];
    };
    // The divisor is 2 * (1 + 4) = 10. A coefficient that rises by 1 a frame gives (1 * 2 + 2 * 4)
    // / 10 = 1, its slope.
    auto regression = [&](long t, unsigned int offset, unsigned int i) {
        double sum = 0;
        for (long k = 1; k <= 2; ++k)
            sum += k * (at(t + k, offset + i) - at(t - k, offset + i));
        return sum / 10.0;
    };
    for (long t = 0; t <= last; ++t)
        for (unsigned int i = 0; i < 13; ++i) {
            EXPECT_NEAR(frames[static_cast<size_t>(t)][13 + i], regression(t, 0, i), 1e-5) << t << " " << i;
            // The accelerations at 26 to 38 are the regression of the deltas at 13 to 25, and here
            // it is the deltas that are padded at the ends, not the statics.
            EXPECT_NEAR(frames[static_cast<size_t>(t)][26 + i], regression(t, 13, i), 1e-5) << t << " " << i;
        }
}

}  // namespace
