#pragma once
// The decoder's constant tables. The ISF codebooks, the mean ISF vector and the gain table are
// trained on the project's voice (amr_train, speech/data/amr); the others are written from their
// formulas by amr_tablegen at build time.
#include <cstdint>

// First stage of the ISF quantiser: ISFs 0-8 and 9-15; second stage: 0-4, 5-8, 9-15.
constexpr int kIsfDico1Size = 256;
constexpr int kIsfDico2Size = 256;
constexpr int kIsfDico21Size = 128;
constexpr int kIsfDico22Size = 128;
constexpr int kIsfDico23Size = 64;
extern const int16_t mTenAW_dico1_isf[kIsfDico1Size * 9];
extern const int16_t mTenAW_dico2_isf[kIsfDico2Size * 7];
extern const int16_t mTenAW_dico21_isf[kIsfDico21Size * 5];
extern const int16_t mTenAW_dico22_isf[kIsfDico22Size * 4];
extern const int16_t mTenAW_dico23_isf[kIsfDico23Size * 7];
extern const int16_t mTenAW_mean_isf[16];
// Pairs of pitch gain (Q14) and code-gain correction factor (Q11).
extern const int16_t mTenAW_TB_Gain6b[64 * 2];

extern const int16_t mTenAW_cos_table[129];   // cos(i pi / 128), Q15
extern const int16_t mTenAW_log2_table[33];   // log2(1 + i / 32), Q15
extern const int16_t mTenAW_pow2_table[33];   // 2^(i / 32), Q14
extern const int16_t mTenAW_isqrt_table[49];  // 1 / sqrt((16 + i) / 64), Q14
// Adaptive codebook interpolation: four phases (0, 1/4, 1/2, 3/4) of 32 taps over samples -15..16.
extern const int16_t mTenAW_inter4[4 * 32];
// Up-sampler phases 1/5 to 4/5: 24 taps over samples -11..12.
extern const int16_t mTenAW_FirUp_1[24];
extern const int16_t mTenAW_FirUp_2[24];
extern const int16_t mTenAW_FirUp_3[24];
extern const int16_t mTenAW_FirUp_4[24];
// Circular 64-tap phase-dispersion responses, strong and mild, Q15.
extern const int16_t mTenAW_PhImpLow[64];
extern const int16_t mTenAW_PhImpMid[64];
