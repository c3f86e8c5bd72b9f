/*
 * Decides between speech and non-speech for one spectrum at a time and estimates a pitch lag from
 * samples. detect_vad gathers bins into channels, compares each with its noise estimate,
 * multiplies the channel ratios into one and smooths its logarithm before the threshold test. The
 * gains it computes shape the signal-to-noise estimate of the next frame, so frames must come in
 * order, starting at 0. advCalPitch works on a history and filter memory of its own, apart from
 * the decision's state.
 */
#include "frontend/nsvad.h"

#include <cmath>

namespace {

constexpr float kA140[3] = {1.0f, 1.9059464931488037f, -0.9114024043083191f};
constexpr float kB140[3] = {0.9272743463516235f, -1.8544940948486328f, 0.9272743463516235f};
constexpr float kGainFloor = 0.2481510043144226f;
// 1 - 0.97 in single precision.
constexpr float kNoiseUpdate = 0.029999971389770508f;

// Both bins are included; bin b takes values 2b and 2b + 1 of s_work, so the top bin, 254, reads
// up to index 509 of 512.
struct Channel {
    int first;
    int last;
};

constexpr Channel kTable16k[26] = {
    {0, 1},   {2, 3},    {4, 5},     {6, 7},     {8, 9},     {10, 11},   {12, 13},   {14, 16},  {17, 19},
    {20, 22}, {23, 26},  {27, 30},   {31, 34},   {35, 39},   {40, 45},   {46, 52},   {53, 61},  {62, 72},
    {73, 87}, {88, 104}, {105, 123}, {124, 145}, {146, 169}, {170, 195}, {196, 223}, {224, 254}};
constexpr Channel kTable8k[21] = {{0, 1},   {2, 3},   {4, 5},   {6, 7},   {8, 9},   {10, 11},  {12, 13},
                                  {14, 16}, {17, 19}, {20, 22}, {23, 26}, {27, 30}, {31, 34},  {35, 39},
                                  {40, 45}, {46, 52}, {53, 61}, {62, 72}, {73, 87}, {88, 104}, {105, 125}};

constexpr int kSpectrumSize = 512;
// These are 143 values in front of the 200 analysed ones, so the longest lag searched, 142, still
// reads inside the array.
constexpr int kHistory = 343;
constexpr int kAnalysis = 143;

NSVadState s_state = [] {
    NSVadState state{};
    state.epsi = 1.0f;
    state.gainFloor = kGainFloor;
    return state;
}();
float s_work[kSpectrumSize];
float s_history[kHistory];
// Two past inputs and two past outputs of the high-pass filter.
float s_filter[4];

float Limited(float p) {
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

}  // namespace

NSVadState const& nsvad_state() {
    return s_state;
}

// The cut at 10 bounds a channel's ratio by e^10, so the product over 26 channels stays within
// e^260, which a double holds and a float would not.
float SAFE_EXP(float x) {
    if (x < -10.0f)
        return 0.00004539993096841499f;
    if (x > 10.0f)
        return 22026.46484375f;
    return std::exp(x);
}

float SAFE_SAP(float p) {
    return Limited(p);
}

void modified_bessel(float x, float* i0, float* i1) {
    const float t = x / 2.0f;
    float power = 1.0f;      // t^(2k)
    float factorial = 1.0f;  // k!
    *i0 = 0.0f;
    *i1 = 0.0f;
    // Term k is t^(2k) / (k!)^2 for i0 and t^(2k+1) / (k! (k+1)!) for i1, hence the extra factor k
    // + 1. For x = 1 the i0 terms start 1 + 0.25 + 0.015625.
    for (int k = 0; k < 20; ++k) {
        if (k > 0) {
            power *= t * t;
            factorial *= static_cast<float>(k);
        }
        *i0 += power / (factorial * factorial);
        *i1 += power * t / (factorial * factorial * static_cast<float>(k + 1));
    }
}

float compute_gain(float prioriSnr, float posterioriSnr) {
    const float v = prioriSnr / (1.0f + prioriSnr) * (posterioriSnr + 1.0f);
    float i0 = 0.0f;
    float i1 = 0.0f;
    modified_bessel(v / 2.0f, &i0, &i1);
    const float e = SAFE_EXP(-v / 2.0f);
    const float gain = 0.88622695f * std::sqrt(v) / (posterioriSnr + 1.0f) * ((1.0f + v) * i0 + v * i1) * e;
    // The negated test sends a NaN to the floor as well; a series that overflows to infinity is
    // capped at 1 below.
    if (!(gain >= s_state.gainFloor))
        return s_state.gainFloor;
    return gain > 1.0f ? 1.0f : gain;
}

int detect_vad(float* spectrum, int*, int, int frame, int spectrumLength) {
    NSVadState& s = s_state;
    const bool wide = spectrumLength > 256;
    Channel const* table = wide ? kTable16k : kTable8k;
    const int channels = wide ? 26 : 21;
    s.channels = channels;
    if (frame == 0)
        s.gainFloor = kGainFloor;
    const int length =
        spectrumLength < 0 ? 0 : (spectrumLength > kSpectrumSize ? kSpectrumSize : spectrumLength);
    // The gains are applied in place later, so a copy spares the caller's spectrum. A spectrum of
    // 300 values still uses 26 channels, with the missing bins read as 0.
    for (int i = 0; i < kSpectrumSize; ++i)
        s_work[i] = i < length ? spectrum[i] : 0.0f;
    auto power = [&](int c, float weight) {
        float sum = 0.0f;
        for (int b = table[c].first; b <= table[c].last; ++b)
            sum += weight * (s_work[2 * b] * s_work[2 * b] + s_work[2 * b + 1] * s_work[2 * b + 1]);
        return sum / static_cast<float>(table[c].last - table[c].first + 1);
    };
    for (int c = 0; c < channels; ++c) {
        const float weight = (c == 0 || c >= channels - 2) ? 0.01f : 1.0f;
        s.inputPower[c] = power(c, weight);
        if (s.inputPower[c] < 0.0625f)
            s.inputPower[c] = 0.0625f;
        // Frames 0 to 3 take the noise from the input, at least 16, so only the update ending
        // frame 3 survives: in silence 0.97 * 16 + 0.03 * 0.0625, about 15.52.
        if (frame >= 0 && frame <= 3)
            s.noisePower[c] = s.inputPower[c] < 16.0f ? 16.0f : s.inputPower[c];
    }
    s.glr = 1.0;
    for (int c = 0; c < channels; ++c) {
        s.postSnr[c] = s.inputPower[c] / s.noisePower[c];
        if (frame == 0)
            s.prevSnr[c] = s.postSnr[c];
        const float x = s.prevSnr[c];
        const float g = s.postSnr[c];
        // Logarithm of the likelihood ratio of speech to noise: x = g = 1 gives 0.5 - 0.693 =
        // -0.193, a ratio of about 0.82.
        s.tempLr[c] = x * g / (1.0f + x) - static_cast<float>(std::log(static_cast<double>(x + 1.0f)));
        s.lr[c] = SAFE_EXP(s.tempLr[c]);
        s.glr *= static_cast<double>(s.lr[c]);
        s.lsap[c] = Limited(1.0f / (1.0f + s.epsi * s.lr[c]));
    }
    s.gsap = Limited(static_cast<float>(1.0 / (1.0 + static_cast<double>(s.epsi) * 0.0625 * s.glr)));
    for (int c = 0; c < channels; ++c) {
        // Above 0.7, which means glr below about 6.86, the global absence probability replaces
        // each channel's own, so every noise estimate is updated below; otherwise each channel
        // decides for itself.
        if (s.gsap > 0.7f)
            s.lsap[c] = s.gsap;
        s.priSnr[c] = kNoiseUpdate * s.postSnr[c] + 0.97f * s.prevSnr[c];
        s.gain[c] = compute_gain(s.priSnr[c], s.postSnr[c]);
    }
    for (int c = 0; c < channels; ++c) {
        for (int b = table[c].first; b <= table[c].last; ++b) {
            s_work[2 * b] *= s.gain[c];
            s_work[2 * b + 1] *= s.gain[c];
        }
        s.outputPower[c] = power(c, 1.0f);
        s.prevSnr[c] = s.outputPower[c] / s.noisePower[c];
    }
    for (int c = 0; c < channels; ++c)
        if (s.lsap[c] > 0.7f)
            s.noisePower[c] = kNoiseUpdate * s.inputPower[c] + 0.97f * s.noisePower[c];
    // The threshold rests on the absence probabilities of the two frames before, so it is chosen
    // before they move along below. Two likely speech frames give 0.08, and a quiet frame right
    // after speech gives 0.01, which makes speech slow to end.
    if (frame == 0 || frame == 1) {
        s.pre1Gsap = s.pre2Gsap = 1.0f;
        s.vadThreshold = 0.21f;
    } else if (s.pre2Gsap > 0.5f) {
        s.vadThreshold = s.pre1Gsap > 0.5f ? 0.21f : 0.13f;
    } else {
        s.vadThreshold = s.pre1Gsap > 0.5f ? 0.01f : 0.08f;
    }
    s.pre2Gsap = s.pre1Gsap;
    s.pre1Gsap = s.gsap;
    if (s.glr < 1.0)
        s.glr = 1.0;
    // Only a product above a million counts: 1e8 gives 2, while 1e5 gives 0.
    s.logGlr = std::log10(s.glr) - 6.0;
    if (s.logGlr < 0.0)
        s.logGlr = 0.0;
    if (frame == 0)
        s.vadLr = s.tempVadLr = static_cast<float>(s.logGlr);
    else
        s.vadLr = static_cast<float>(0.55 * s.logGlr + 0.45 * static_cast<double>(s.vadLr));
    s.defLr = s.vadLr - s.tempVadLr;
    // A rise is followed faster than a fall. From 0, a logGlr of 2 gives vadLr 1.1 and smoothLr
    // 0.66; a 0 after that gives vadLr 0.495 but smoothLr still 0.594.
    s.lrPara = s.defLr > 0.0f ? 0.4f : 0.6f;
    s.tempVadLr = s.vadLr;
    if (frame == 0) {
        s.smoothLr = s.vadLr;
        s.previousFlag = 0;
    } else {
        s.smoothLr = s.vadLr * (1.0f - s.lrPara) + s.lrPara * s.smoothLr;
    }
    if (s.smoothLr > s.vadThreshold)
        s.vadFlag = 1;
    else if (s.smoothLr < s.vadThreshold)
        s.vadFlag = 0;
    else
        s.vadFlag = s.previousFlag;
    s.previousFlag = static_cast<short>(s.vadFlag);
    return s.vadFlag;
}

void pre_process(float* x, int n) {
    for (int i = 0; i < n; ++i) {
        const float y = kA140[1] * s_filter[2] + kA140[2] * s_filter[3] + kB140[0] * x[i] +
                        kB140[1] * s_filter[0] + kB140[2] * s_filter[1];
        s_filter[1] = s_filter[0];
        s_filter[0] = x[i];
        s_filter[3] = s_filter[2];
        s_filter[2] = y;
        x[i] = y;
    }
}

int advCalPitch(int* samples, int frame, int sampleCount) {
    if (frame == 0)
        for (int i = 0; i < kHistory; ++i)
            s_history[i] = static_cast<float>(i);
    const int room = kHistory - kAnalysis;
    // Above 200 samples only the even positions are taken: 400 samples fill all 200 places, 300
    // fill 150.
    const int step = sampleCount > 200 ? 2 : 1;
    for (int j = 0; j < room && j * step < sampleCount; ++j)
        s_history[kAnalysis + j] = static_cast<float>(samples[j * step]);
    pre_process(s_history + kAnalysis, room);
    float const* s = s_history + kAnalysis;
    struct Best {
        int lag;
        float value;
    };
    auto search = [&](int from, int to, int by) {
        Best best{from, -9.999999680285692e37f};
        for (int lag = from; lag <= to; lag += by) {
            float r = 0.0f;
            for (int j = 0; j < 200; j += 2)
                r += s[j] * s[j - lag];
            if (r > best.value)
                best = {lag, r};
        }
        // The 0.01 keeps the division defined for an all-zero stretch, and dividing by the root of
        // the energy keeps loudness alone from choosing the range.
        float energy = 0.01f;
        for (int j = 0; j < 200; j += 2)
            energy += s[j - best.lag] * s[j - best.lag];
        best.value *= 1.0f / std::sqrt(energy);
        return best;
    };
    Best first = search(20, 39, 1);
    Best second = search(40, 79, 1);
    const Best third = search(80, 142, 2);
    // A periodic signal also matches at multiples of its period, so a shorter lag gains from a
    // longer one near its double or triple. Lags 50 and 100 differ by 0 after doubling, so 50 gets
    // a quarter of the other's score.
    if (std::abs(2 * second.lag - third.lag) <= 4)
        second.value += 0.25f * third.value;
    if (std::abs(3 * second.lag - third.lag) <= 6)
        second.value += 0.25f * third.value;
    if (std::abs(2 * first.lag - second.lag) <= 4)
        first.value += 0.2f * second.value;
    if (std::abs(3 * first.lag - second.lag) <= 6)
        first.value += 0.2f * second.value;
    if (first.value < second.value)
        first = second;
    return first.value < third.value ? third.lag : first.lag;
}

void preemphasis(int n, float* x, float* memory) {
    for (int i = 0; i < n; ++i) {
        const float input = x[i];
        x[i] = input - 0.8f * *memory;
        *memory = input;
    }
}

// The memory holds the last output here, not the last input, which undoes preemphasis when both
// start from the same memory.
void deemphasis(int n, float* x, float* memory) {
    for (int i = 0; i < n; ++i) {
        x[i] = x[i] + 0.8f * *memory;
        *memory = x[i];
    }
}

// The source comes first, unlike memcpy, and an n of 0 or less copies nothing.
void buffercopy(float* source, float* target, int n) {
    for (int i = 0; i < n; ++i)
        target[i] = source[i];
}

void bufferreset(float* x, int n) {
    for (int i = 0; i < n; ++i)
        x[i] = 0.0f;
}
