#pragma once
// The encoder's signal analysis in floating point: 16 to 12.8 kHz decimation, pre-emphasis, LP
// analysis of a frame and its conversion to ISFs. Shared by the encoder and the ISF trainer.
#include <array>
#include <cstdint>

constexpr int kAnaOrder = 16;
constexpr int kAnaFrame16k = 320;
constexpr int kAnaFrame = 256;
constexpr int kAnaWindow = 384;
// Samples at 16 kHz by which the decimated signal lags its input.
constexpr int kAnaDecimatorDelay = 16;

// The analysis equaliser: a zero-phase power gain c[0] + 2 sum c[j] cos(j w) over the 12.8 kHz
// band, applied to the frame's autocorrelations. It tilts the LP target against the codec's own
// fixed spectral error, so that the decoded envelope, not the quantised filter, meets the input.
constexpr int kAnaEqTaps = 25;
using AnaEqualiser = std::array<double, kAnaEqTaps>;
// Trained on the generated voice by amr_train_eq.
extern const AnaEqualiser kAmrAnalysisEqualiser;

using LpCoefs = std::array<double, kAnaOrder + 1>;
using IsfVector = std::array<double, kAnaOrder>;  // decoder units: 16384 = 6400 Hz, last at half scale

class CAmrAnalysis {
public:
    CAmrAnalysis();
    void Reset();
    // Takes one frame of 320 samples at 16 kHz; afterwards Frame() holds its 256 pre-emphasised
    // samples at 12.8 kHz, Lp() the LP filter of the equalised analysis window that ends with it
    // (the target of the ISF quantiser) and LpPlain() that of the window as it is.
    void Analyse(const int16_t pcm[kAnaFrame16k]);
    const double* Frame() const { return &m_speech[kAnaWindow - kAnaFrame]; }
    const LpCoefs& Lp() const { return m_lp; }
    const LpCoefs& LpPlain() const { return m_lpPlain; }
    // The trained equaliser is in use until this replaces it (table training).
    void SetEqualiser(const AnaEqualiser& eq) { m_eq = eq; }

private:
    void Decimate(const int16_t pcm[kAnaFrame16k]);

    std::array<double, kAnaFrame16k + 64> m_input;  // 16 kHz history and the new frame
    std::array<double, kAnaWindow> m_speech;        // pre-emphasised 12.8 kHz, the frame last
    double m_preemphMem;
    LpCoefs m_lp;
    LpCoefs m_lpPlain;
    AnaEqualiser m_eq;
};

// LP coefficients of order 16 from autocorrelations r[0..16]; returns the prediction error.
double AmrLevinson(const double* r, LpCoefs& a);
// LP coefficients to ISFs; false when the filter has not the expected root structure.
bool AmrLpToIsf(const LpCoefs& a, IsfVector& isf);
// ISFs back to LP coefficients (the decoder's conversion in floating point).
LpCoefs AmrIsfToLp(const IsfVector& isf);
// Spectral weight of each ISF in a quantiser's error: close neighbours mark a formant, where a
// shift costs the most.
IsfVector AmrIsfWeights(const IsfVector& isf);
