#pragma once
// The decoder's state and its module-wide work buffers. The state is one instance per process
// (AW_dst); the project's encoder keeps a second instance of the same record as its local decoder.
#include <cstdint>

constexpr int kAmrOrder = 16;
constexpr int kAmrSubfr = 64;
constexpr int kAmrFrame12k8 = 256;
constexpr int kAmrSubfr16k = 80;
constexpr int kAmrPitMax = 231;
constexpr int kAmrPitMin = 34;
constexpr int kAmrInterpolLen = 17;  // taps of the adaptive codebook interpolation beyond the lag
constexpr int kAmrPastExc = kAmrPitMax + kAmrInterpolLen;
constexpr int kAmrUpFilterHalf = 12;

struct mTenAW_Dec_Stat {
    int16_t old_exc[kAmrPastExc];
    int16_t ispold[kAmrOrder];
    int16_t isfold[kAmrOrder];
    int16_t isf_buf[3 * kAmrOrder];
    int16_t past_isfq[kAmrOrder];
    int16_t tilt_code;
    int16_t Q_old;
    int16_t Qsubfr[4];
    int32_t L_gc_thres;
    int16_t mem_syn_hi[kAmrOrder];
    int16_t mem_syn_lo[kAmrOrder];
    int16_t mem_deemph;
    int16_t mem_sig_out[6];
    int16_t mem_oversamp[2 * kAmrUpFilterHalf];
    int16_t old_T0;
    int16_t old_T0_frac;
    int16_t dec_gain[23];
    int16_t disp_mem[8];
    int16_t first_frame;
};

extern mTenAW_Dec_Stat AW_dst;

// Work buffers, one set for the process.
extern int16_t mTenAW_dec_old_exc[kAmrPastExc + kAmrFrame12k8 + 1];
extern int16_t mTenAW_Aq[4][kAmrOrder + 1];
extern int16_t mTenAW_BitStream[136];
