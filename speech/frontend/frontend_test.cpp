#include "frontend/frontend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "frontend/dereverberation.h"
#include "frontend/dynamic_features.h"
#include "frontend/frontend_state.h"
#include "frontend/mfcc_chain.h"
#include "frontend/wav_file.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The keyword service's set-up: 16 kHz, 400/200/512, 39 values, cut-off filterbank, local
// online mean, float output, no smoothing, un-normalised copies.
void SetUpKeywordStream(int32_t mode = 0) {
    FrontEnd_Setup(16000, 400, 200, 512, 39, 1, 1, 0, 0, 1);
    ASSERT_EQ(mode, FrontEnd_SetNRMode(mode));
    FrontEnd_MFCC_Init();
}

struct Frame_t {
    std::vector<float> normalised;
    std::vector<float> raw;
    int32_t speech;  // the speech flag stored for the frame's output position
};

// Feeds 400-sample chunks; the frames each chunk completed, in order.
std::vector<std::vector<Frame_t>> RunStream(const std::vector<int16_t>& samples) {
    std::vector<std::vector<Frame_t>> chunks;
    for (size_t nStart = 0; nStart + 400 <= samples.size(); nStart += 400) {
        EXPECT_EQ(1, FrontEnd_PutPCMData(samples.data() + nStart, 400, 0));
        const int nFrames = FrontEnd_FeatureExtract_run();
        std::vector<Frame_t> frames;
        for (int f = 0; f < nFrames; ++f) {
            const float* pfNormalised = GetFrontEnd_FloatFeatureVector(1);
            const float* pfRaw = GetFrontEnd_FloatFeatureVector(0);
            frames.push_back({std::vector<float>(pfNormalised, pfNormalised + 39),
                              std::vector<float>(pfRaw, pfRaw + 39), GetFrontEnd_VADInfo(f)});
        }
        chunks.push_back(frames);
    }
    return chunks;
}

std::vector<int16_t> Noise(size_t count, int amplitude, unsigned seed) {
    std::mt19937 stRandom(seed);
    std::uniform_int_distribution<int> stSample(-amplitude, amplitude);
    std::vector<int16_t> samples(count);
    for (int16_t& s : samples)
        s = static_cast<int16_t>(stSample(stRandom));
    return samples;
}

TEST(FrontEndTest, FramingYieldsTwoFramesPerChunkFromTheFourthOn) {
    SetUpKeywordStream();
    const auto chunks = RunStream(Noise(400 * 8, 3000, 1));
    const size_t expected[] = {0, 0, 0, 2, 2, 2, 2, 2};
    ASSERT_EQ(8u, chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
        EXPECT_EQ(expected[i], chunks[i].size()) << "chunk " << i;
    // The first frame of a stream passes un-normalised.
    for (int j = 0; j < 39; ++j)
        EXPECT_FLOAT_EQ(chunks[3][0].raw[j], chunks[3][0].normalised[j]) << j;
}

TEST(FrontEndTest, SetUpRefusesWhatTheBuffersCannotHold) {
    SetUpKeywordStream();
    struct Case {
        int32_t rate, window, shift, fft, values;
    } refused[] = {{44100, 400, 200, 512, 39}, {16000, 512, 200, 512, 39}, {16000, 400, 100, 512, 39},
                   {16000, 400, 200, 256, 39}, {16000, 400, 200, 512, 20}, {8000, 400, 200, 256, 39}};
    for (const Case& c : refused) {
        FrontEnd_Setup(c.rate, c.window, c.shift, c.fft, c.values, 1, 1, 0, 0, 1);
        EXPECT_EQ(16000, GetFrontEnd_PCMSamplingRate()) << c.rate;
        EXPECT_EQ(200, GetFrontEnd_MFCCMovingStep());
        EXPECT_EQ(39, GetFrontEnd_FeatueVectorNum());
    }
    FrontEnd_Setup(8000, 200, 160, 256, 26, 1, 1, 0, 0, 1);
    EXPECT_EQ(8000, GetFrontEnd_PCMSamplingRate());
    EXPECT_EQ(26, GetFrontEnd_FeatueVectorNum());
    // The two-channel and noise-reduction modes are refused; the plain analysis stays.
    for (int32_t mode : {1, 2, 3, 4, 9})
        EXPECT_EQ(0, FrontEnd_SetNRMode(mode)) << mode;
}

TEST(FrontEndTest, OversizeChunksAndExtraHandOutsAreRefused) {
    SetUpKeywordStream();
    std::vector<int16_t> samples = Noise(401, 1000, 2);
    EXPECT_EQ(0, FrontEnd_PutPCMData(samples.data(), 401, 0));
    EXPECT_EQ(0, FrontEnd_FeatureExtract_run());
    EXPECT_EQ(0, FrontEnd_PutPCMData(samples.data(), 400, 1));
    const auto chunks = RunStream(Noise(400 * 4, 3000, 3));
    ASSERT_EQ(2u, chunks[3].size());
    EXPECT_EQ(nullptr, GetFrontEnd_FloatFeatureVector(1));
    EXPECT_EQ(nullptr, GetFrontEnd_FloatFeatureVector(0));
    EXPECT_EQ(nullptr, GetFrontEnd_FixedpointFeatureVector(1));
}

TEST(FrontEndTest, ChainStagesOnPlainInputs) {
    SetUpKeywordStream();
    // Pre-emphasis of a constant window with the same look-ahead: 0.03 c.
    for (int n = 0; n < 400; ++n)
        g_window[n] = 10000;
    g_iPreeSample = 10000;
    PreEmphasis_apply();
    for (int n = 0; n < 400; ++n)
        EXPECT_EQ(10000 - 9700, g_window[n]) << n;
    // A window of zeros: gain 32767 and a magnitude of 127 in every bin.
    for (int n = 0; n < 1024; ++n)
        g_window[n] = 0;
    HammingWindow_apply();
    EXPECT_EQ(32767, g_iFactor);
    FE_PlainSpectrum();
    PSD_apply(g_window);
    for (int b = 0; b < 257; ++b)
        ASSERT_EQ(127, g_window[b]) << b;
    // A sample at full scale: no gain, the sample clamped.
    for (int n = 0; n < 400; ++n)
        g_window[n] = n == 7 ? 32767 : 5;
    HammingWindow_rescale(g_window);
    EXPECT_EQ(1, g_iFactor);
    EXPECT_EQ(32766, g_window[7]);
    // Filter 25 ends at bin 256: with every magnitude at 127 the last sum is 127 x its weights.
    for (int b = 0; b < 257; ++b)
        g_window[b] = 127;
    g_window[257] = 1000000;
    Mel_apply(g_window);
    int nWeights = 0;
    for (int i = 0; i < 45; ++i)
        nWeights += g_melFilters[25][i];
    EXPECT_EQ(127 * nWeights, g_window[25]);
}

TEST(FrontEndTest, SteadyInputHasNoDeltasAndWeightsFollowTheirTable) {
    // 400 Hz repeats every 40 samples, so every 200-sample shift sees the same window.
    std::vector<int16_t> steady(400 * 12);
    for (size_t i = 0; i < steady.size(); ++i)
        steady[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * kPi * 400.0 * i / 16000.0)));
    SetUpKeywordStream();
    const auto frames = RunStream(steady);
    for (const auto& chunk : frames)
        for (const Frame_t& f : chunk)
            for (int j = 13; j < 39; ++j)
                EXPECT_NEAR(0.0f, f.raw[j], 1e-4f) << j;
    struct Row {
        int n;
        uint32_t oldWeight, newWeight;
    } rows[] = {{1, 0, 65536}, {2, 32751, 32784}, {3, 43668, 21867}, {100, 64847, 688}, {500, 65369, 166}};
    for (const Row& r : rows) {
        uint32_t o = 0, w = 0;
        FE_CMSWeights(r.n, &o, &w);
        EXPECT_EQ(r.oldWeight, o) << r.n;
        EXPECT_EQ(r.newWeight, w) << r.n;
    }
}

// A float MFCC of the window at `start` by the same definitions (pre-emphasis 0.97, mean
// removal, the same frame gain, Hamming window, 512-point DFT, half magnitude with its floor,
// the filterbank, natural log, cosine transform and lifter), c0 last.
std::vector<double> ReferenceStatic(const std::vector<int16_t>& s, size_t start) {
    std::vector<double> x(400);
    for (int n = 0; n < 400; ++n)
        x[n] = s[start + n + 1] - 0.97 * s[start + n];
    double dLargest = 0;
    for (double v : x)
        dLargest = std::max(dLargest, std::fabs(v));
    const double dGain = dLargest >= 32766 ? 1.0 : std::floor(32767.0 / std::max(dLargest, 1.0));
    double dMean = 0;
    for (double& v : x) {
        v = std::max(-32766.0, std::min(32766.0, v * dGain));
        dMean += v / 400.0;
    }
    std::vector<std::complex<double>> spectrum(257);
    for (int k = 0; k < 257; ++k)
        for (int n = 0; n < 400; ++n)
            spectrum[k] += (x[n] - dMean) * (0.54 - 0.46 * std::cos(2 * kPi * n / 399.0)) *
                           std::polar(1.0, -2 * kPi * k * n / 512.0);
    std::vector<double> logs(26);
    for (int k = 0; k < 26; ++k) {
        double dSum = 0;
        for (int i = 0; i <= g_melDist[k] && g_melPointsInt[k] + i < 257; ++i)
            dSum += 0.5 * std::sqrt(std::norm(spectrum[g_melPointsInt[k] + i] / 4.0) + 65535.0) *
                    g_melFilters[k][i];
        logs[k] = std::log(2.0 * dSum / 65536.0);
    }
    std::vector<double> c(13);
    for (int i = 0; i < 13; ++i) {
        double dAcc = 0;
        for (int k = 0; k < 26; ++k)
            dAcc += logs[k] * std::sqrt(2.0 / 26.0) * std::cos(kPi * i * (k + 0.5) / 26.0);
        c[i] = dAcc * (1.0 + 11.0 * std::sin(kPi * i / 22.0)) -
               (i == 0 ? 7.2111 * std::log(dGain / 256.0) : 0.0);
    }
    std::rotate(c.begin(), c.begin() + 1, c.end());
    return c;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i] / a.size();
        mb += b[i] / b.size();
    }
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

// Korean speech made by espeak-ng and sox (test tools from Debian), 16 kHz mono 16-bit.
std::vector<int16_t> KoreanSpeech() {
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string raw = dir + "/fe_speech_raw.wav", wav = dir + "/fe_speech.wav";
    const std::string command = "espeak-ng -v ko -w " + raw + " '더스트렐 청소해. 충전기로 돌아가.' && sox -D " +
                                raw + " -r 16000 -c 1 -b 16 " + wav + " 2>/dev/null";
    std::vector<int16_t> samples;
    std::string error;
    if (std::system(command.c_str()) != 0 || !FE_ReadWav16kMono(wav.c_str(), &samples, &error))
        ADD_FAILURE() << "espeak-ng or sox failed: " << error;
    std::remove(raw.c_str());
    std::remove(wav.c_str());
    return samples;
}

TEST(FrontEndTest, RawCepstraOfSpeechFollowAFloatMfccOfTheSameWindows) {
    const std::vector<int16_t> speech = KoreanSpeech();
    ASSERT_GT(speech.size(), 16000u);
    SetUpKeywordStream();
    const auto chunks = RunStream(speech);
    std::vector<std::vector<double>> got(13), want(13);
    size_t k = 0;
    for (const auto& chunk : chunks) {
        for (const Frame_t& f : chunk) {
            const std::vector<double> reference = ReferenceStatic(speech, 200 * k);
            for (int j = 0; j < 13; ++j) {
                got[j].push_back(f.raw[j]);
                want[j].push_back(reference[j]);
            }
            ++k;
        }
    }
    ASSERT_GT(k, 100u);
    for (int j = 0; j < 13; ++j) {
        const double dCorrelation = Correlation(got[j], want[j]);
        RecordProperty("correlation_" + std::to_string(j), std::to_string(dCorrelation));
        EXPECT_GE(dCorrelation, 0.98) << "value " << j;
    }
}

// Regressions over histories whose sums pass 32 bits in Q24 (c0 between digital silence and
// speech, steep ramps, the extremes) and small ones, where the tenth truncates toward zero.
TEST(FrontEndTest, RegressionOfDeltasAndAccelerationsNeverWraps) {
    constexpr int32_t kQ24 = 1 << 24;
    struct Case {
        const char* name;
        int frames;  // frames held, the newest last; fewer than five replicate the first
        int32_t history[5];
        int32_t regression;
    } cases[] = {
        {"small rise", 5, {1, 2, 3, 5, 8}, 1},
        {"small fall", 5, {-1, -2, -3, -5, -8}, -1},
        {"ramp", 5, {-4 * kQ24, -2 * kQ24, 0, 2 * kQ24, 4 * kQ24}, 2 * kQ24},
        {"steep ramp", 5, {INT32_MIN, INT32_MIN / 4 * 3, INT32_MIN / 2, INT32_MIN / 4, 0}, 1 << 29},
        {"steep fall", 5, {INT32_MAX, 3 * (1 << 29) - 1, (1 << 30) - 1, (1 << 29) - 1, -1}, -(1 << 29)},
        {"silence to speech", 5, {-16 * kQ24, -16 * kQ24, -16 * kQ24, 50 * kQ24, 50 * kQ24}, 332188876},
        {"speech to silence", 5, {50 * kQ24, 50 * kQ24, -16 * kQ24, -16 * kQ24, -16 * kQ24}, -332188876},
        {"extremes", 5, {INT32_MAX, INT32_MAX, 0, INT32_MIN, INT32_MIN}, -1288490188},
        {"first three", 3, {-16 * kQ24, 50 * kQ24, 50 * kQ24}, 332188876},
    };
    SetUpKeywordStream();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int f = 0; f < c.frames; ++f) {
            for (int j = 0; j < 13; ++j) {
                g_smem[f][j] = c.history[f];
                g_dmem[f][j] = c.history[f];
            }
        }
        int32_t anAccelerations[13] = {};
        g_dmem_size = static_cast<int16_t>(c.frames);
        ASSERT_EQ(1, Delta_a_isFrame(anAccelerations));
        g_smem_size = static_cast<int16_t>(c.frames);
        g_dmem_size = 0;
        ASSERT_EQ(1, Delta_d_isFrame());  // into g_dmem[0]
        for (int j = 0; j < 13; ++j) {
            EXPECT_EQ(c.regression, g_dmem[0][j]) << "delta " << j;
            EXPECT_EQ(c.regression, anAccelerations[j]) << "acceleration " << j;
        }
    }
    FrontEnd_MFCC_Init();
}

// The float regression (c[t+1] - c[t-1] + 2 (c[t+2] - c[t-2])) / 10 of a series, frames before
// the first replaced by the first; the last two frames have none.
std::vector<double> FloatRegression(const std::vector<double>& c) {
    std::vector<double> d;
    for (size_t t = 0; t + 2 < c.size(); ++t) {
        const double dBack1 = c[t >= 1 ? t - 1 : 0], dBack2 = c[t >= 2 ? t - 2 : 0];
        d.push_back((c[t + 1] - dBack1 + 2 * (c[t + 2] - dBack2)) / 10);
    }
    return d;
}

#ifdef VOICE_RECORDINGS_DIR
// The voice's espeak-ng recordings (16 kHz s16le), each between 0.4 s of digital silence.
std::vector<int16_t> RecordedSpeechWithSilences(int count) {
    std::vector<int16_t> samples(6400, 0);
    for (int n = 1; n <= count; ++n) {
        char name[16];
        std::snprintf(name, sizeof(name), "/%03d.raw", n);
        std::ifstream file(std::string(VOICE_RECORDINGS_DIR) + name, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_GT(bytes.size(), 3200u) << name;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                   static_cast<uint8_t>(bytes[i + 1]) << 8));
        samples.resize(samples.size() + 6400, 0);
    }
    return samples;
}
#endif

TEST(FrontEndTest, DeltasAndAccelerationsOfSpeechInSilenceFollowAFloatRegression) {
#ifndef VOICE_RECORDINGS_DIR
    GTEST_SKIP() << "no espeak-ng recordings in this build";
#else
    const std::vector<int16_t> speech = RecordedSpeechWithSilences(12);
    SetUpKeywordStream();
    std::vector<std::vector<double>> statics(13), deltas(13), accelerations(13);
    for (const auto& chunk : RunStream(speech)) {
        for (const Frame_t& f : chunk) {
            for (int j = 0; j < 13; ++j) {
                statics[j].push_back(f.raw[j]);
                deltas[j].push_back(f.raw[13 + j]);
                accelerations[j].push_back(f.raw[26 + j]);
            }
        }
    }
    ASSERT_GT(statics[0].size(), 1000u);
    for (int j = 0; j < 13; ++j) {
        const std::vector<double> wantDeltas = FloatRegression(statics[j]);
        const std::vector<double> wantAccelerations = FloatRegression(wantDeltas);
        struct Series {
            const char* name;
            std::vector<double> got;
            const std::vector<double>& want;
        } series[] = {{"delta", deltas[j], wantDeltas},
                      {"acceleration", accelerations[j], wantAccelerations}};
        for (Series& s : series) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(j));
            s.got.resize(s.want.size());
            EXPECT_GE(Correlation(s.got, s.want), 0.99);
            double dWorst = 0;
            for (size_t t = 0; t < s.want.size(); ++t)
                dWorst = std::max(dWorst, std::fabs(s.got[t] - s.want[t]));
            EXPECT_LE(dWorst, 0.5);
        }
    }
#endif
}

// Speech at a robot-microphone level (a tenth of the synthesiser's), after a second of silence
// in which the noise stages learn, and the same with seeded white noise at 10 dB SNR.
struct NoisySpeech_t {
    std::vector<int16_t> clean;
    std::vector<int16_t> noisy;
};

NoisySpeech_t MakeNoisySpeech() {
    const std::vector<int16_t> speech = KoreanSpeech();
    NoisySpeech_t m;
    m.clean.assign(16000, 0);
    double dPower = 0;
    for (int16_t s : speech) {
        m.clean.push_back(static_cast<int16_t>(s / 10));
        dPower += (s / 10.0) * (s / 10.0) / speech.size();
    }
    m.clean.resize(m.clean.size() + 8000, 0);
    std::mt19937 stRandom(35);
    std::normal_distribution<double> stNoise(0.0, std::sqrt(dPower / 10.0));
    for (int16_t s : m.clean)
        m.noisy.push_back(
            static_cast<int16_t>(std::lround(std::max(-32768.0, std::min(32767.0, s + stNoise(stRandom))))));
    return m;
}

std::vector<Frame_t> Flatten(const std::vector<std::vector<Frame_t>>& chunks) {
    std::vector<Frame_t> frames;
    for (const auto& chunk : chunks)
        frames.insert(frames.end(), chunk.begin(), chunk.end());
    return frames;
}

// Mean Euclidean distance of the 13 normalised static values (c1..c12, c0), frame by frame.
double Distance(const std::vector<Frame_t>& a, const std::vector<Frame_t>& b) {
    double dSum = 0;
    const size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; ++k) {
        double d = 0;
        for (int j = 0; j < 13; ++j)
            d += (a[k].normalised[j] - b[k].normalised[j]) * (a[k].normalised[j] - b[k].normalised[j]);
        dSum += std::sqrt(d);
    }
    return dSum / n;
}

TEST(FrontEndNoiseTest, NoiseReductionModesAreTakenAtSixteenKilohertzOnly) {
    struct Case {
        int32_t rate, fft, window, mode, inForce;
    } cases[] = {{16000, 512, 400, 0, 0}, {16000, 512, 400, 1, 1}, {16000, 512, 400, 2, 2},
                 {16000, 512, 400, 3, 0}, {16000, 512, 400, 4, 0}, {16000, 512, 400, -1, 0},
                 {8000, 256, 200, 1, 0},  {8000, 256, 200, 2, 0},  {11025, 256, 256, 1, 0},
                 {11025, 256, 256, 2, 0}};
    for (const Case& c : cases) {
        FrontEnd_Setup(c.rate, c.window, 160, c.fft, 39, 1, 1, 0, 0, 1);
        EXPECT_EQ(c.inForce, FrontEnd_SetNRMode(c.mode)) << c.rate << " mode " << c.mode;
    }
    // A later set-up at another rate drops a noise reduction chosen at 16 kHz.
    FrontEnd_Setup(16000, 400, 200, 512, 39, 1, 1, 0, 0, 1);
    ASSERT_EQ(1, FrontEnd_SetNRMode(1));
    FrontEnd_Setup(8000, 200, 160, 256, 39, 1, 1, 0, 0, 1);
    FrontEnd_MFCC_Init();
    std::vector<int16_t> samples = Noise(400 * 6, 1000, 4);
    for (size_t i = 0; i < samples.size(); i += 400) {
        FrontEnd_PutPCMData(samples.data() + i, 400, 0);
        FrontEnd_FeatureExtract_run();
    }
    EXPECT_EQ(0, g_nr_FrameCount);
}

TEST(FrontEndNoiseTest, NoiseReductionBringsNoisySpeechCloserToClean) {
    const NoisySpeech_t m = MakeNoisySpeech();
    ASSERT_GT(m.clean.size(), 40000u);
    double distances[3];
    for (int32_t mode = 0; mode < 3; ++mode) {
        SetUpKeywordStream(mode);
        const std::vector<Frame_t> clean = Flatten(RunStream(m.clean));
        FrontEnd_MFCC_Close();
        SetUpKeywordStream(mode);
        const std::vector<Frame_t> noisy = Flatten(RunStream(m.noisy));
        FrontEnd_MFCC_Close();
        distances[mode] = Distance(clean, noisy);
        RecordProperty("distance_mode_" + std::to_string(mode), std::to_string(distances[mode]));
        std::printf("mode %d: noisy-to-clean feature distance %.2f\n", mode, distances[mode]);
    }
    EXPECT_LT(distances[1], 0.8 * distances[0]);
    EXPECT_LT(distances[2], 0.8 * distances[0]);
}

TEST(FrontEndNoiseTest, SpeechFlagRisesAtOnsetsAndFallsInPauses) {
    const NoisySpeech_t m = MakeNoisySpeech();
    // Speech windows of the clean signal: within 26 dB of the loudest.
    std::vector<double> energies;
    for (size_t start = 0; start + 401 <= m.clean.size(); start += 200) {
        double e = 0;
        for (int n = 0; n < 400; ++n)
            e += static_cast<double>(m.clean[start + n]) * m.clean[start + n];
        energies.push_back(e);
    }
    const double dLoudest = *std::max_element(energies.begin(), energies.end());
    for (int32_t mode = 1; mode < 3; ++mode) {
        SetUpKeywordStream(mode);
        const std::vector<Frame_t> frames = Flatten(RunStream(m.noisy));
        // The flag stored with output frame k belongs to the window analysed with it, k + 4.
        // Speech windows: within 26 dB of the loudest; onsets are counted at voiced (20 dB) sounds.
        std::string flags(4, '0'), truth, voiced;
        for (const Frame_t& f : frames)
            flags += f.speech ? '1' : '0';
        for (size_t w = 0; w < flags.size(); ++w) {
            truth += energies[w] > dLoudest / 400 ? '1' : '0';
            voiced += energies[w] > dLoudest / 100 ? '1' : '0';
        }
        SCOPED_TRACE("mode " + std::to_string(mode) + "\nflags  " + flags + "\nclean  " + truth +
                     "\nvoiced " + voiced);
        // Voiced stretches of 10 windows after 5 unvoiced ones: the flag is up within 5 windows.
        int nOnsets = 0, nPauses = 0;
        for (size_t w = 5; w + 10 < voiced.size(); ++w) {
            if (voiced.compare(w - 5, 15, std::string(5, '0') + std::string(10, '1')) == 0) {
                ++nOnsets;
                EXPECT_NE(std::string::npos, flags.substr(w, 6).find('1')) << "onset at window " << w;
            }
        }
        // Pauses of 20 windows after speech: the flag is down once the hangover (at most nine
        // frames, plus the smoothing of the levels) has run out.
        for (size_t w = 1; w + 20 <= truth.size(); ++w) {
            if (truth.compare(w - 1, 21, "1" + std::string(20, '0')) == 0) {
                ++nPauses;
                const size_t nEnd =
                    truth.find('1', w) == std::string::npos ? truth.size() : truth.find('1', w);
                EXPECT_EQ(std::string(nEnd - w - 12, '0'), flags.substr(w + 12, nEnd - w - 12))
                    << "pause at window " << w;
            }
        }
        EXPECT_GE(nOnsets, 2);
        EXPECT_GE(nPauses, 2);
        // Noise alone before the speech is never speech.
        EXPECT_EQ(std::string(78, '0'), flags.substr(0, 78));
    }
}

TEST(FrontEndNoiseTest, StreamCountersNoiseClassAndTheCarriedReverberationFactor) {
    SetUpKeywordStream(1);
    const std::vector<int16_t> noise = Noise(400, 300, 5);
    int nChunks = 0;
    auto Chunk = [&]() {
        FrontEnd_PutPCMData(noise.data(), 400, 0);
        FrontEnd_FeatureExtract_run();
        ++nChunks;
    };
    while (g_nr_FrameCount < 24)
        Chunk();
    EXPECT_EQ(-1, GetFrontEnd_NoiseLevel());
    while (g_nr_FrameCount < 30)
        Chunk();
    EXPECT_GE(GetFrontEnd_NoiseLevel(), 0);
    while (nChunks < 1300)
        Chunk();
    EXPECT_EQ(2501, g_nr_FrameCount);  // the frame count stops there
    // A steady input records no decay: the stream's decision is the strongest factor, and the
    // next stream starts with it in force.
    FrontEnd_MFCC_Close();
    EXPECT_EQ(819, zDeRever_Param[DEREVER_FACTOR]);
    zDeRever_Param[DEREVER_FACTOR] = 410;
    SetUpKeywordStream(2);
    EXPECT_EQ(410, zDeRever_Param[DEREVER_FACTOR]);
    // A plain stream measures nothing and leaves the factor as it was.
    SetUpKeywordStream(0);
    FrontEnd_PutPCMData(noise.data(), 400, 0);
    FrontEnd_FeatureExtract_run();
    FrontEnd_MFCC_Close();
    EXPECT_EQ(410, zDeRever_Param[DEREVER_FACTOR]);
    SetUpKeywordStream(2);
    EXPECT_EQ(0, zDeRever_Param[DEREVER_POSITION]);
    EXPECT_EQ(0, zDeRever_Param[DEREVER_SUM]);
    EXPECT_EQ(0, g_nr_FrameCount);
}

}  // namespace
