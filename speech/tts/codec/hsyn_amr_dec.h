#pragma once
// The decoder's routines, shared by the decoder and by the project's encoder, which runs them on
// a state of its own so that both keep the same excitation, gains and ISF history.
#include <cstdint>

#include "hsyn_amr_state.h"

// Fixed-point logarithm, power of two and inverse square root.
// log2(L_x) = exponent + fraction / 32768 for L_x > 0.
void mTenAW_Log2(int32_t L_x, int16_t* exponent, int16_t* fraction);
// 2^(exponent + fraction / 32768), rounded, saturated to 32 bits.
int32_t mTenAW_Pow2(int16_t exponent, int16_t fraction);
// value = frac / 2^31 * 2^exp, frac normalised; replaced by its inverse square root.
void mTenAW_Isqrt_n(int32_t* frac, int16_t* exp);
// 1 / sqrt(L_x) in Q31 for L_x >= 1.
int32_t mTenAW_Isqrt(int32_t L_x);
// Energy of L samples (plus one, so never 0) as norm_frac / 2^15 * 2^exp.
void mTenAW_Energy(const int16_t* x, int16_t L, int16_t* norm_frac, int16_t* exp);
// Sum of x[i] * y[i] * 2 with saturation.
int32_t Mac_32_samples(const int16_t* x, const int16_t* y);
int32_t Mac_64_samples(const int16_t* x, const int16_t* y);
void Move_15_Samples(const int16_t* src, int16_t* dst);
void Move_64_samples(const int16_t* src, int16_t* dst);
void Init_15_samples(int16_t* dst);

// ISF decoding and the LP filters of a frame.
void mTenAW_Dcod_ISF(const int16_t* indice, int16_t* past_isfq, int16_t* isf_q, int16_t* isf_buf);
void mTenAW_Isf2Isp(const int16_t* isf, int16_t* isp);
// LP filters of the four subframes, interpolated between the previous and the new ISPs.
void mTenAW_Int2Isp(const int16_t* isp_old, const int16_t* isp_new, int16_t Az[4][kAmrOrder + 1]);
// LP coefficients (Q12, a[0] = 4096) from an ISP vector (Q15).
void mTenAW_Isp_Az(const int16_t* isp, int16_t* a);
// Coefficients 0..n of the product over the n roots of (1 - 2 isp z^-1 + z^-2), Q23.
void mTenAW_Get_isp_pol(const int16_t* isp, int32_t* f, int16_t n);
// Stability of the LP filter from the ISF distance to the previous frame, Q15.
int16_t mTenAW_Stab_Fac(const int16_t* isf, const int16_t* isfold);

// Pitch lag of a subframe from its index; the first subframe's lag sets the others' range.
void mTenAW_Dec_Lag(int16_t index, int16_t i_subfr, int16_t* T0, int16_t* T0_frac, int16_t* T0_min);
// Adaptive codebook vector: past excitation at the fractional lag, L samples written at exc[0].
void mTenAW_Pred_lt4(int16_t* exc, int16_t T0, int16_t frac, int16_t L);
// The 0.18, 0.64, 0.18 smoothing of the adaptive vector (reads L + 1 samples).
void mTenAW_Lp_Filt(const int16_t* in, int16_t* out, int16_t L);
// Two-pulse code vector (Q9) from its 12-bit index.
void mTenAW_Dec_Acelp(int16_t index, int16_t code[kAmrSubfr]);
// Tilt pre-emphasis and pitch sharpening of a code vector (or of an impulse response).
void mTenAW_Code_Shape(int16_t* code, int16_t tilt, int16_t T0, int16_t T0_frac);
// Predicted code gain for a code vector: gain = frac / 2^31 * 2^exp (Q0 excitation units per unit
// code factor).
void mTenAW_Gain_Pred(const int16_t* code, const int16_t* mem, int32_t* frac, int16_t* exp);
// Gains of a subframe from the 6-bit index; updates the energy history in mem.
void mTenAW_D_gain2(int16_t index, const int16_t* code, int16_t* gain_pit, int32_t* L_gain_code,
                    int16_t* mem);
// Total excitation: code x code gain (Q16) plus adaptive vector x pitch gain (Q14).
void mTenAW_Cal_SynSig(const int16_t* v, int16_t gain_pit, const int16_t* code, int32_t L_gain_code,
                       int16_t* exc);
// Voicing factor in Q15: 1 voiced, -1 unvoiced.
int16_t mTenAW_VFactor(const int16_t* v, int16_t gain_pit, const int16_t* code, int32_t L_gain_code);

// One subframe's excitation as both codec ends build it.
struct AmrSubframe {
    int16_t T0;
    int16_t T0_frac;
    int16_t gain_pit;
    int32_t L_gain_code;
    int16_t voice_fac;
    int16_t v[kAmrSubfr];     // smoothed adaptive vector
    int16_t code[kAmrSubfr];  // shaped code vector
};
// Decodes subframe i_subfr (0..3) of parameters prm (lag, code, gain) into exc[0..63], where exc
// points into the excitation buffer behind its past; keeps lags, gains and tilt in st.
void mTenAW_Dec_Excitation(mTenAW_Dec_Stat& st, int16_t* exc, int16_t i_subfr, const int16_t* prm,
                           int16_t* T0_min, AmrSubframe* out);
// ISF decoding of a frame (parameters 0-4) and its four LP filters; returns the stability factor.
int16_t mTenAW_Dec_Lpc(mTenAW_Dec_Stat& st, const int16_t* prms, int16_t Aq[4][kAmrOrder + 1]);
// Puts a state to its start values, leaving old_exc as it is.
void mTenAW_Reset_State(mTenAW_Dec_Stat& st);

// Phase dispersion of a code vector by the pitch gain; keeps its memory in mem (8 values).
void mTenAW_Phase_Dis(int16_t gain_code, int16_t gain_pit, int16_t* code, int16_t* mem);
// y = x / 8, the share of the pitch part that the enhancer adds back.
void mTenAW_Find_VFactor(const int16_t* x, int16_t* y);
// Reinforces the periodic part of a strongly voiced excitation, keeping its energy.
void mTenAW_Pitch_Sharp(int16_t* exc2, const int16_t* v, int16_t gain_pit);
// Scales sig_out so that its energy equals that of sig_in.
void mTenAW_agc2(const int16_t* sig_in, int16_t* sig_out, int16_t L);

// Synthesis of one subframe at 12.8 kHz: LP synthesis (double precision), de-emphasis and the
// 50 Hz high-pass.
void mTenAW_SynFilt(const int16_t* a, const int16_t* x, int16_t* y, int16_t L, int16_t* mem_hi,
                    int16_t* mem_lo);
void mTenAW_Deemph(int16_t* x, int16_t L, int16_t* mem);
void mTenAW_HighPass(int16_t* x, int16_t L, int16_t* mem);
// The three in one pass over a subframe, on the state's memories.
void mTenAW_SynSig(const int16_t* a, const int16_t* exc, int16_t* synth, mTenAW_Dec_Stat& st);
// 64 samples at 12.8 kHz to 80 at 16 kHz.
void mTenAW_16kOversamp(const int16_t* sig12k8, int16_t* sig16k, int16_t* mem);
