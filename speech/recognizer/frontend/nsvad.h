#pragma once
// The statistical-model speech decision and the pitch estimate: flat single-precision functions
// over one window at a time. detect_vad compares each channel of a short-time spectrum with a
// tracked noise estimate (likelihood ratios, speech-absence probabilities, spectral gains) and
// decides speech when the smoothed global likelihood passes an adaptive threshold; advCalPitch
// gives the open-loop pitch lag. Their state is process-wide: one caller, one sequence at a time,
// each sequence starting with frame number 0.

// 1 for speech, 0 for non-speech. `spectrum` holds `spectrumLength` floats (at most 512; more
// are not read), interleaved real and imaginary parts; above 256 values 26 channels are used,
// else 21. `result` and `limit` are not used.
int detect_vad(float* spectrum, int* result, int limit, int frame, int spectrumLength);
float compute_gain(float prioriSnr, float posterioriSnr);
// Lag in samples (20 to 143) of the window decimated to 200 values (every second sample above
// 200 samples); samples past the 400th are not read.
int advCalPitch(int* samples, int frame, int sampleCount);

void preemphasis(int n, float* x, float* memory);
void deemphasis(int n, float* x, float* memory);
void buffercopy(float* source, float* target, int n);
void bufferreset(float* x, int n);
void modified_bessel(float x, float* i0, float* i1);
float SAFE_SAP(float p);
// The 140 Hz high-pass filter in place, with the memory the pitch estimate shares.
void pre_process(float* x, int n);
float SAFE_EXP(float x);

// What the decision keeps between calls, for inspection.
struct NSVadState {
    static constexpr int kChannels = 26;
    int channels;  // of the last call
    float inputPower[kChannels];
    float noisePower[kChannels];
    float postSnr[kChannels];
    float prevSnr[kChannels];
    float tempLr[kChannels];
    float lr[kChannels];
    float lsap[kChannels];
    float priSnr[kChannels];
    float gain[kChannels];
    float outputPower[kChannels];
    double glr;
    float gsap;
    float pre1Gsap;
    float pre2Gsap;
    float vadThreshold;
    double logGlr;
    float vadLr;
    float tempVadLr;
    float defLr;
    float lrPara;
    float smoothLr;
    int vadFlag;
    short previousFlag;
    float epsi;
    float gainFloor;
};
NSVadState const& nsvad_state();
