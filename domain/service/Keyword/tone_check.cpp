/*
 * Measures how strong a recording is between 700 and 900 Hz. QVR_Check_Signal_TONE takes 160 new
 * samples at a time, and Process_Filter turns a 320-sample window into a band energy by
 * pre-emphasis, a Hanning window and a fixed-point FFT. The result is the logarithm of the weakest
 * window, with a running sum of logarithms beside it. The work buffers are shared by the whole
 * file, so only one check may run at a time, and Init_Filter must come before the first
 * Process_Filter.
 */
#include "Keyword/tone_check.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kWindow = 320;
constexpr int32_t kHalf = kWindow / 2;
constexpr int32_t kFft = 512;
constexpr float kPi = 3.1415927f;
// The width of one FFT bin: 16000 Hz / 512.
constexpr double kBinHz = 31.25;

// Per stage (mmax = 2, 4, ..., 512 words), Q24: -sin(2 pi / mmax) and -2 sin^2(pi / mmax).
const int32_t FFT_SIN_THETA[9] = {1,        -16777216, -11863283, -6420363, -3273072,
                                  -1644454, -823219,   -411733,   -205882};
const int32_t FFT_SIN_THETA_BY2_MUL[9] = {-33554432, -16777215, -4913933, -1277089, -322368,
                                          -80787,    -20209,    -5053,    -1263};

int16_t g_anFrame[kWindow];
int16_t g_anFrame2[kWindow];
float in_buf[kFft];
float fft_buf[kFft];
float ifft_buf[kFft];
float out_buf[kFft];
float g_afWindow[kFft];
int32_t g_anFftData[2 * kFft];
float QVR_preemph_last = 0.0f;
int16_t g_nWindowLength = kWindow;

// The bit-reversal partner (1-based, as four1 counts) of element i = 3, 5, 7, ... of a 512-point
// complex array; the last entry is not used.
struct SwapTable {
    int16_t anIndex[kFft];
    SwapTable() : anIndex{} {
        // m = 1 reversed over nine bits is 256, so the first entry is 2 * 256 + 1 = 513, the word
        // at which element 256 starts.
        for (int32_t m = 1; m < kFft; ++m) {
            int32_t reversed = 0;
            for (int32_t bit = 0; bit < 9; ++bit)
                if ((m >> bit) & 1)
                    reversed |= 1 << (8 - bit);
            anIndex[m - 1] = static_cast<int16_t>(2 * reversed + 1);
        }
    }
};
const SwapTable FFT_s_Swapindexs;

int32_t Shifted(int64_t product, int shift) {
    return static_cast<int32_t>(product >> shift);
}

// ln of a band energy as the check counts it: a zero energy (-infinity) is the lowest int32.
int32_t TruncatedLog(double value) {
    // The negated test also catches NaN, which like -infinity has no int32 value to convert to.
    if (!(value > static_cast<double>(INT_MIN)))
        return INT_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

// `memory` keeps the unfiltered sample, also from one call to the next: 100, 100 after a memory of
// 0 become 100 and 20.
void QVR_preemphasis(int32_t n, float* x, float* memory) {
    for (int32_t i = 0; i < n; ++i) {
        const float old = x[i];
        x[i] = x[i] - 0.8f * *memory;
        *memory = old;
    }
}

void QVR_bufferreset(float* p, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        p[i] = 0.0f;
}

void QVR_bufferreset_s(int16_t* p, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        p[i] = 0;
}

void QVR_apply_window(float* x, const float* w, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        x[i] = x[i] * w[i];
}

void QVR_hanning_window(float* w, int32_t total, int32_t n) {
    for (int32_t i = 0; i < total; ++i)
        w[i] = i < n ? 0.5f - 0.5f * std::cos(2.0f * static_cast<float>(i) * kPi / static_cast<float>(n - 1))
                     : 0.0f;
}

// Works in place on interleaved real and imaginary words. `nn` must be 512, because the swap table
// is built for that size.
void QVR_four1_512FFT_FIXED32(int32_t* data, uint32_t nn) {
    // four1 counts elements from 1: d(i) is data[i - 1].
    auto d = [data](uint32_t i) -> int32_t& { return data[i - 1]; };
    const uint32_t n = 2 * nn;
    uint32_t k = 0;
    for (uint32_t i = 3; i < n; i += 2) {
        const uint32_t j = static_cast<uint32_t>(FFT_s_Swapindexs.anIndex[k++]);
        // Swaps each pair once; without the test the second visit would undo the first.
        if (j > i) {
            std::swap(d(i), d(j));
            std::swap(d(i + 1), d(j + 1));
        }
    }
    int stage = 0;
    for (uint32_t mmax = 2; mmax < n; mmax *= 2, ++stage) {
        const uint32_t istep = 2 * mmax;
        const int64_t wpr = FFT_SIN_THETA_BY2_MUL[stage];
        const int64_t wpi = FFT_SIN_THETA[stage];
        int32_t wr = 16384;  // 1.0 in Q14
        int32_t wi = 0;
        for (uint32_t m = 1; m < mmax; m += 2) {
            for (uint32_t i = m; i <= n; i += istep) {
                const uint32_t j = i + mmax;
                // A Q14 factor shifted by 16 leaves a quarter of the product, and the factor 4
                // below restores it: 16384 * 1000 >> 16 is 250, and 4 * 250 is 1000.
                const int32_t tempr = Shifted(static_cast<int64_t>(wr) * d(j), 16) -
                                      Shifted(static_cast<int64_t>(wi) * d(j + 1), 16);
                const int32_t tempi = Shifted(static_cast<int64_t>(wr) * d(j + 1), 16) +
                                      Shifted(static_cast<int64_t>(wi) * d(j), 16);
                // d(j) is written first because it needs the old d(i).
                d(j) = static_cast<int32_t>(static_cast<int64_t>(d(i)) - 4 * static_cast<int64_t>(tempr));
                d(j + 1) =
                    static_cast<int32_t>(static_cast<int64_t>(d(i + 1)) - 4 * static_cast<int64_t>(tempi));
                d(i) = static_cast<int32_t>(static_cast<int64_t>(d(i)) + 4 * static_cast<int64_t>(tempr));
                d(i + 1) =
                    static_cast<int32_t>(static_cast<int64_t>(d(i + 1)) + 4 * static_cast<int64_t>(tempi));
            }
            // The update of wi needs wr as it was before its own update.
            const int32_t wrOld = wr;
            wr += Shifted(wr * wpr, 24) - Shifted(wi * wpi, 24);
            wi += Shifted(wi * wpr, 24) + Shifted(wrOld * wpi, 24);
        }
    }
}

int32_t Init_Filter() {
    QVR_bufferreset_s(g_anFrame, kWindow);
    QVR_bufferreset_s(g_anFrame2, kWindow);
    QVR_bufferreset(in_buf, kFft);
    QVR_bufferreset(fft_buf, kFft);
    QVR_bufferreset(ifft_buf, kFft);
    QVR_bufferreset(out_buf, kFft);
    g_nWindowLength = kWindow;
    QVR_hanning_window(g_afWindow, kFft, g_nWindowLength);
    return 0;
}

int32_t Process_Filter(int32_t frameIndex, const int16_t* half, int32_t lowHz, int32_t highHz,
                       int32_t* bandEnergy) {
    if (frameIndex == 0) {
        std::memcpy(g_anFrame, half, kHalf * sizeof(int16_t));
        return 0;
    }
    QVR_bufferreset(fft_buf, kFft);
    QVR_bufferreset(in_buf, kFft);
    std::memcpy(g_anFrame + kHalf, half, kHalf * sizeof(int16_t));
    for (int32_t i = 0; i < kWindow; ++i)
        in_buf[i] = static_cast<float>(g_anFrame[i]);
    QVR_preemphasis(kWindow, in_buf, &QVR_preemph_last);
    QVR_apply_window(in_buf, g_afWindow, kFft);
    std::memcpy(fft_buf, in_buf, sizeof(fft_buf));
    for (int32_t i = 0; i < kFft; ++i) {
        // Full scale still fits: 32768 * 1.8 * 128 is about 7.55 million, and the window's weights
        // add up to about 160, so a bin reaches roughly 1.2e9, below the int32 limit.
        g_anFftData[2 * i] = static_cast<int32_t>(fft_buf[i] * 128.0f);
        g_anFftData[2 * i + 1] = 0;
    }
    QVR_four1_512FFT_FIXED32(g_anFftData, kFft);
    for (int32_t j = 0; j < kFft; ++j)
        out_buf[j] = static_cast<float>(g_anFftData[j]) * (1.0f / 32768.0f);
    // The band widens to even bins: 700 Hz gives 22.4, so 22; 900 Hz gives 28.8, so 29 and then
    // 30. Bins 22 to 30 are summed.
    int32_t lo = static_cast<int32_t>(lowHz / kBinHz + 0.5);
    if (lo % 2 != 0)
        --lo;
    int32_t hi = static_cast<int32_t>(highHz / kBinHz + 0.5);
    if (hi % 2 != 0)
        ++hi;
    // Each bin's power truncated before the sum; both kept inside int32.
    int64_t sum = 0;
    for (int32_t bin = lo; bin <= hi && 2 * bin + 1 < kFft; ++bin) {
        const float power = out_buf[2 * bin] * out_buf[2 * bin] + out_buf[2 * bin + 1] * out_buf[2 * bin + 1];
        sum += power < 2147483647.0f ? static_cast<int64_t>(power) : INT_MAX;
    }
    *bandEnergy = sum < INT_MAX ? static_cast<int32_t>(sum) : INT_MAX;
    return 1;
}

int32_t Close_Filter() {
    return 0;
}

// `logSum` is cut to an integer after each window: two energies of 100 give 4, then 4.6 + 4 cut to
// 8. 960 bytes make two steps, of which the first only fills half a window and the second yields
// an energy. Up to 640 bytes yield none, so `logSum` stays 0 and the result is ln(INT_MAX) cut to
// 21.
int32_t QVR_Check_Signal_TONE(const int16_t* pcm, int32_t sizeInBytes, int32_t* logSum) {
    *logSum = 0;
    Init_Filter();
    int32_t smallest = INT_MAX;
    int32_t offset = 0;
    int32_t index = 0;
    int32_t remaining = sizeInBytes;
    while (remaining > kWindow) {
        offset += kHalf;
        remaining -= kWindow;
        int32_t energy = 0;
        if (Process_Filter(index++, pcm + offset, 700, 900, &energy) == 1) {
            if (energy < smallest)
                smallest = energy;
            *logSum = TruncatedLog(std::log(static_cast<double>(energy)) + *logSum);
        }
    }
    Close_Filter();
    return TruncatedLog(std::log(static_cast<double>(smallest)));
}
