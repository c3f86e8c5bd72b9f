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
    return round16(fits ? L_dot_fit(from, fir, 2 * kAmrUpFilterHalf)
                        : L_dot(from, fir, 2 * kAmrUpFilterHalf));
}

void mTenAW_Up_samp(const int16_t* sig, int16_t* out) {
    // Output 5m + r lies 4r / 5 input samples after input 4m: r = 0 is that input itself, r = 1 to
    // 4 are the phases 4/5, 3/5 (one input on), 2/5 (two on) and 1/5 (three on).
    static const int16_t* const kPhases[4] = {mTenAW_FirUp_4, mTenAW_FirUp_3, mTenAW_FirUp_2, mTenAW_FirUp_1};
    static const bool kFits[4] = {
        L_dot_fits(kPhases[0], 2 * kAmrUpFilterHalf), L_dot_fits(kPhases[1], 2 * kAmrUpFilterHalf),
        L_dot_fits(kPhases[2], 2 * kAmrUpFilterHalf), L_dot_fits(kPhases[3], 2 * kAmrUpFilterHalf)};
    for (int m = 0; m < kAmrSubfr16k / 5; m++) {
        const int16_t* in = sig + 4 * m;
        out[5 * m] = in[0];
        for (int r = 1; r < 5; r++)
            out[5 * m + r] = mTenAW_Interpol(in + (r - 1), kPhases[r - 1], kFits[r - 1]);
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

namespace {

// The three recursions of the synthesis, one sample a step, so that the subframe routines and the
// fused synthesis share them.

// LP synthesis. The output is kept with 12 fractional bits, in the memory as its integer part (hi)
// and its fraction (lo). Filtering hi * 4096 + lo as one value makes one product per tap: with
// S = 4096 acc - lo, where acc sums the hi products and lo the lo products, acc - (lo >> 12)
// equals the ceiling of S / 4096.
struct SynthesisFilter {
    int64_t coef[kAmrOrder + 1];
    int32_t past[kAmrOrder + kAmrSubfr];  // the outputs of the subframe behind their memory
    int32_t* out = past + kAmrOrder;      // the next output's slot
    int32_t last;                         // out[-1], kept in a register for the next step

    SynthesisFilter(const int16_t* a, const int16_t* mem_hi, const int16_t* mem_lo) {
        for (int k = 0; k <= kAmrOrder; k++)
            coef[k] = a[k];
        for (int i = 0; i < kAmrOrder; i++)
            past[i] = int32_t{mem_hi[i]} * 4096 + mem_lo[i];
        last = past[kAmrOrder - 1];
    }

    int16_t Step(int16_t x) {
        // The taps on older outputs first: only the last product waits for the previous step.
        int64_t older = 0;
        for (int k = kAmrOrder; k >= 2; k--)
            older += coef[k] * out[-k];
        const int64_t S = int64_t{x} * (int64_t{1} << 24) - older - coef[1] * last;
        const int32_t L_acc = sat32(-((-S) >> 12));
        // An integer part beyond 16 bits is kept saturated, without its fraction.
        constexpr int32_t kTop = int32_t{kMax16} * 4096 + 4095;
        constexpr int32_t kBottom = int32_t{kMin16} * 4096;
        last = L_acc > kTop ? int32_t{kMax16} * 4096 : (L_acc < kBottom ? kBottom : L_acc);
        *out++ = last;
        return sat16(L_shr_r(L_acc, 12));
    }

    void Save(int16_t* mem_hi, int16_t* mem_lo) const {
        for (int i = 0; i < kAmrOrder; i++) {
            const int32_t v = out[i - kAmrOrder];
            mem_hi[i] = static_cast<int16_t>(v >> 12);
            mem_lo[i] = static_cast<int16_t>(v & 0xfff);
        }
    }
};

// round16(L_mac(L_deposit_h(x), mem, 22282)) with one saturation: a sum beyond 32 bits lands on
// the same end of the 16-bit range either way.
inline int16_t DeemphStep(int16_t x, int16_t* mem) {
    const int64_t v = int64_t{x} * 65536 + int64_t{*mem} * (2 * 22282);
    *mem = sat16(static_cast<int32_t>((v + 0x8000) >> 16));
    return *mem;
}

// 50 Hz second-order Butterworth high-pass at 12.8 kHz, Q14; y carries 12 fractional bits.
// None of its saturations can act, whatever the 16-bit input: from x to y the filter's impulse
// response sums to 2.41 in magnitude, so |y| <= 2.41 * 2^15 * 2^12 = 2^28.27, plus the truncations
// (at most 6 units a step through the recursion, whose response sums to 1802 in magnitude: < 2^14).
// The y[n-1] product then stays below 1.97 * 2^28.3 = 2^29.3, under the 2^30 where its doubling
// would saturate, and the sum below 2^29.3 + 2^29 (the input term: 0.983 * 4 * 2^15 * 2^12) < 2^31.
// The test holds the bound to the filter's constants.
struct HighPassFilter {
    int32_t y1, y2;
    int16_t x1, x2;

    // mem: y[n-2] high and low, y[n-1] high and low, x[n-1], x[n-2].
    explicit HighPassFilter(const int16_t* mem)
        : y1(int32_t{mem[2]} * 32768 + mem[3]),
          y2(int32_t{mem[0]} * 32768 + mem[1]),
          x1(mem[4]),
          x2(mem[5]) {}

    int16_t Step(int16_t x) {
        const int64_t d = int32_t{x} - 2 * int32_t{x1} + x2;
        const int64_t L_y = ((d * 4096 * kHpB0) >> 15) * 2 + ((int64_t{y1} * kHpA1) >> 15) * 2 +
                            ((int64_t{y2} * kHpA2) >> 15) * 2;
        y2 = y1;
        y1 = static_cast<int32_t>(L_y);
        x2 = x1;
        x1 = x;
        return sat16(L_shr_r(y1, 12));
    }

    void Save(int16_t* mem) const {
        mem[0] = static_cast<int16_t>(y2 >> 15);
        mem[1] = static_cast<int16_t>(y2 & 0x7fff);
        mem[2] = static_cast<int16_t>(y1 >> 15);
        mem[3] = static_cast<int16_t>(y1 & 0x7fff);
        mem[4] = x1;
        mem[5] = x2;
    }
};

}  // namespace

void mTenAW_SynFilt(const int16_t* a, const int16_t* x, int16_t* y, int16_t L, int16_t* mem_hi,
                    int16_t* mem_lo) {
    SynthesisFilter f(a, mem_hi, mem_lo);
    for (int n = 0; n < L; n++)
        y[n] = f.Step(x[n]);
    f.Save(mem_hi, mem_lo);
}

void mTenAW_Deemph(int16_t* x, int16_t L, int16_t* mem) {
    for (int i = 0; i < L; i++)
        x[i] = DeemphStep(x[i], mem);
}

void mTenAW_HighPass(int16_t* x, int16_t L, int16_t* mem) {
    HighPassFilter f(mem);
    for (int i = 0; i < L; i++)
        x[i] = f.Step(x[i]);
    f.Save(mem);
}

void mTenAW_SynSig(const int16_t* a, const int16_t* exc, int16_t* synth, mTenAW_Dec_Stat& st) {
    // One loop over the three: each recursion's chain runs while the others wait on theirs.
    SynthesisFilter lp(a, st.mem_syn_hi, st.mem_syn_lo);
    HighPassFilter hp(st.mem_sig_out);
    int16_t deemph = st.mem_deemph;
    for (int n = 0; n < kAmrSubfr; n++)
        synth[n] = hp.Step(DeemphStep(lp.Step(exc[n]), &deemph));
    lp.Save(st.mem_syn_hi, st.mem_syn_lo);
    hp.Save(st.mem_sig_out);
    st.mem_deemph = deemph;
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
