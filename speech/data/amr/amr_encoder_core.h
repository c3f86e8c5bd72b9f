#pragma once
// The encoder's state and frame loop: LP analysis and ISF quantisation, open-loop pitch, then per
// subframe the closed-loop pitch, algebraic code and gain searches by analysis through synthesis,
// with a local copy of the decoder's state so that both ends keep the same excitation.
#include <array>
#include <cstdint>
#include <functional>

#include "amr_analysis.h"
#include "hsyn_amr_state.h"

// Correlations of one subframe that the gain search and the table trainer need: target x,
// filtered adaptive vector y, filtered code vector z, the predicted code gain g0 (code gain =
// g0 * factor), and the weight of the energy match against the waveform match.
struct AmrGainStats {
    double xx, xy, yy, xz, zz, yz, g0, energyWeight;
};
// Weighted error of a pitch gain p and code gain factor f: the waveform error plus a penalty on
// the energy missed, which keeps the level of noise-like sounds that two pulses cannot match.
double AmrGainError(const AmrGainStats& s, double p, double f);

class CAmrEncoder {
public:
    CAmrEncoder();
    void Reset();
    void EncodeFrame(const int16_t pcm[kAnaFrame16k], int16_t prm[17]);
    void SetAnalysisEqualiser(const AnaEqualiser& eq) { m_analysis.SetEqualiser(eq); }
    // Called for every subframe with its gain correlations (table training).
    std::function<void(const AmrGainStats&)> m_gainObserver;

private:
    struct Subframe;
    void QuantiseIsf(const IsfVector& isf, int16_t* indices);
    int OpenLoopPitch();
    void EncodeSubframe(int k, const double* speech, const LpCoefs& aw, const int16_t* aq, int T_op,
                        int16_t* T0_min, int16_t* prm);

    CAmrAnalysis m_analysis;
    mTenAW_Dec_Stat m_dec;  // the local decoder
    std::array<int16_t, kAmrPastExc + kAmrFrame12k8 + 1> m_exc;
    IsfVector m_isfPrev;
    IsfVector m_isfPrevW;
    // Weighted speech history for the open-loop pitch search.
    std::array<double, kAmrPitMax + kAmrFrame12k8> m_wsp;
    std::array<double, kAnaOrder> m_wspMemIn;
    double m_wspMemOut;
    // Synthesis and error-weighting memories of the closed loop.
    std::array<double, kAnaOrder> m_synMem;
    std::array<double, kAnaOrder> m_errMem;
    double m_errWMem;
    int m_prevTop;
};

// Packs 17 parameters into the unit-file frame (first bit least significant).
void AmrPackFrame(const int16_t prm[17], uint8_t frame[17]);
