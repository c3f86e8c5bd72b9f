#include "hsyn_amr_basic_op.h"
#include "hsyn_amr_dec.h"
#include "hsyn_amr_tables.h"

namespace {

// Work vector of the synthesis: the up-sampler's input.
int16_t s_up_buf[2 * kAmrUpFilterHalf + kAmrSubfr];

// 50 Hz second-order Butterworth high-pass at 12.8 kHz, Q14.
constexpr int16_t kHpB0 = 16102;
constexpr int16_t kHpA1 = 32199;
constexpr int16_t kHpA2 = -15825;

int16_t mTenAW_Interpol(const int16_t* x, const int16_t* fir, bool fits) {
    const int16_t* from = x - (kAmrUpFilterHalf - 1);
    return round16(fits ? L_dot_fit(from, fir, 2 * kAmrUpFilterHalf) : L_dot(from, fir, 2 * kAmrUpFilterHalf));
}

void mTenAW_Up_samp(const int16_t* sig, int16_t* out) {
    static const int16_t* const kPhases[5] = {nullptr, mTenAW_FirUp_1, mTenAW_FirUp_2, mTenAW_FirUp_3,
                                              mTenAW_FirUp_4};
    bool fits[5] = {};
    for (int p = 1; p < 5; p++)
        fits[p] = L_dot_fits(kPhases[p], 2 * kAmrUpFilterHalf);
    for (int j = 0; j < kAmrSubfr16k; j++) {
        const int pos = (j * 4) / 5;
        const int frac = (j * 4) % 5;
        out[j] = frac == 0 ? sig[pos] : mTenAW_Interpol(&sig[pos], kPhases[frac], fits[frac]);
    }
}

// Adds amp times the circular response h starting at pos into the 128-sample work vector.
void mTenAW_Cal_Con1(int16_t amp, int pos, const int16_t* __restrict h, int16_t* __restrict out) {
    for (int j = 0; j < kAmrSubfr; j++)
        out[pos + j] = add(out[pos + j], mult(amp, h[j]));
}

void mTenAW_Cal_Convol(int16_t* code, const int16_t* h) {
    int16_t conv[2 * kAmrSubfr] = {};
    for (int i = 0; i < kAmrSubfr; i++) {
        if (code[i] != 0)
            mTenAW_Cal_Con1(code[i], i, h, conv);
    }
    for (int i = 0; i < kAmrSubfr; i++)
        code[i] = add(conv[i], conv[i + kAmrSubfr]);
}

}  // namespace

void mTenAW_Phase_Dis(int16_t gain_code, int16_t gain_pit, int16_t* code, int16_t* mem) {
    int16_t state = gain_pit < 9830 ? 0 : (gain_pit < 14746 ? 1 : 2);
    for (int i = 7; i > 2; i--)
        mem[i] = mem[i - 1];
    mem[2] = gain_pit;
    const int16_t prev_state = mem[0];
    const int16_t prev_gain_code = mem[1];
    if (sub(gain_code, prev_gain_code) > shl(prev_gain_code, 1)) {
        // An onset: less dispersion, so the new pulse stays sharp.
        if (state < 2)
            state++;
    } else {
        int low = 0;
        for (int i = 2; i < 8; i++)
            low += mem[i] < 9830 ? 1 : 0;
        if (low > 2)
            state = 0;
        if (state - prev_state > 1)
            state--;
    }
    mem[0] = state;
    mem[1] = gain_code;
    if (state == 0)
        mTenAW_Cal_Convol(code, mTenAW_PhImpLow);
    if (state == 1)
        mTenAW_Cal_Convol(code, mTenAW_PhImpMid);
}

void mTenAW_agc2(const int16_t* sig_in, int16_t* sig_out, int16_t L) {
    int16_t fi, ei, fo, eo;
    mTenAW_Energy(sig_in, L, &fi, &ei);
    mTenAW_Energy(sig_out, L, &fo, &eo);
    // gain = 1 / sqrt(E_out / E_in)
    int32_t frac = L_deposit_h(mTenAW_div_s(shr(fo, 1), fi));
    int16_t exp = static_cast<int16_t>(eo - ei + 1);
    mTenAW_Isqrt_n(&frac, &exp);
    for (int i = 0; i < L; i++)
        sig_out[i] = sat16(L_shr_r(Mpy_32_16(frac, sig_out[i]), 16 - exp));
}

void mTenAW_SynFilt(const int16_t* a, const int16_t* x, int16_t* y, int16_t L, int16_t* mem_hi,
                    int16_t* mem_lo) {
    // The output is kept with 12 fractional bits, in the memory as its integer part (hi) and its
    // fraction (lo). Filtering hi * 4096 + lo as one value makes one product per tap: with
    // S = 4096 acc - lo, where acc sums the hi products and lo the lo products, acc - (lo >> 12)
    // equals the ceiling of S / 4096.
    int32_t coef[kAmrOrder + 1];
    for (int k = 0; k <= kAmrOrder; k++)
        coef[k] = a[k];
    int32_t past[kAmrOrder + kAmrSubfr];
    for (int i = 0; i < kAmrOrder; i++)
        past[i] = int32_t{mem_hi[i]} * 4096 + mem_lo[i];
    int32_t* out = past + kAmrOrder;
    constexpr int32_t kTop = int32_t{kMax16} * 4096 + 4095;
    constexpr int32_t kBottom = int32_t{kMin16} * 4096;
    for (int n = 0; n < L; n++) {
        int64_t S = int64_t{x[n]} * (int64_t{1} << 24);
        for (int k = 1; k <= kAmrOrder; k++)
            S -= int64_t{coef[k]} * out[n - k];
        const int32_t L_acc = sat32(-((-S) >> 12));
        // An integer part beyond 16 bits is kept saturated, without its fraction.
        out[n] = L_acc > kTop ? int32_t{kMax16} * 4096 : (L_acc < kBottom ? kBottom : L_acc);
        y[n] = sat16(L_shr_r(L_acc, 12));
    }
    for (int i = 0; i < kAmrOrder; i++) {
        const int32_t v = out[L - kAmrOrder + i];
        mem_hi[i] = static_cast<int16_t>(v >> 12);
        mem_lo[i] = static_cast<int16_t>(v & 0xfff);
    }
}

void mTenAW_Deemph(int16_t* x, int16_t L, int16_t* mem) {
    // round16(L_mac(L_deposit_h(x), mem, 22282)) with one saturation: a sum beyond 32 bits
    // lands on the same end of the 16-bit range either way.
    int16_t m = *mem;
    for (int i = 0; i < L; i++) {
        const int64_t v = int64_t{x[i]} * 65536 + int64_t{m} * (2 * 22282);
        m = sat16(static_cast<int32_t>((v + 0x8000) >> 16));
        x[i] = m;
    }
    *mem = m;
}

void mTenAW_HighPass(int16_t* x, int16_t L, int16_t* mem) {
    // mem: y[n-2] high and low, y[n-1] high and low, x[n-1], x[n-2]; y carries 12 fractional bits.
    int32_t y2 = L_add(L_deposit_h(mem[0]) >> 1, mem[1]);
    int32_t y1 = L_add(L_deposit_h(mem[2]) >> 1, mem[3]);
    int16_t x1 = mem[4];
    int16_t x2 = mem[5];
    for (int i = 0; i < L; i++) {
        // The input term and the y[n-2] term (|A2| < 1 in Q14) cannot saturate; the y[n-1] term can.
        const int32_t d = int32_t{x[i]} - 2 * int32_t{x1} + x2;
        int32_t L_y = static_cast<int32_t>(((int64_t{d} * 4096 * kHpB0) >> 15) * 2);
        L_y = L_add(L_y, L_shl(Mpy_32_16(y1, kHpA1), 1));
        L_y = L_add(L_y, static_cast<int32_t>(((int64_t{y2} * kHpA2) >> 15) * 2));
        y2 = y1;
        y1 = L_y;
        x2 = x1;
        x1 = x[i];
        x[i] = sat16(L_shr_r(L_y, 12));
    }
    mem[0] = static_cast<int16_t>(y2 >> 15);
    mem[1] = static_cast<int16_t>(y2 & 0x7fff);
    mem[2] = static_cast<int16_t>(y1 >> 15);
    mem[3] = static_cast<int16_t>(y1 & 0x7fff);
    mem[4] = x1;
    mem[5] = x2;
}

void mTenAW_16kOversamp(const int16_t* sig12k8, int16_t* sig16k, int16_t* mem) {
    constexpr int kMem = 2 * kAmrUpFilterHalf;
    for (int i = 0; i < kMem; i++)
        s_up_buf[i] = mem[i];
    for (int i = 0; i < kAmrSubfr; i++)
        s_up_buf[kMem + i] = sig12k8[i];
    mTenAW_Up_samp(s_up_buf + kAmrUpFilterHalf, sig16k);
    for (int i = 0; i < kMem; i++)
        mem[i] = s_up_buf[kAmrSubfr + i];
}
