#include "hsyn_amr_basic_op.h"
#include "hsyn_amr_dec.h"
#include "hsyn_amr_tables.h"

namespace {

constexpr int16_t kPitSharp = 27853;                    // 0.85, Q15
constexpr int32_t kMeanEnerDb = 48 << 24;               // mean code energy, dB in Q24
const int16_t kPredCoef[4] = {4096, 3277, 2458, 1638};  // 0.5, 0.4, 0.3, 0.2 in Q13
constexpr int16_t kLog2Of10Over20 = 5443;               // Q15
constexpr int16_t kDbPerLog2 = 24660;                   // 20 log10(2), Q12

}  // namespace

void mTenAW_Dec_Lag(int16_t index, int16_t i_subfr, int16_t* T0, int16_t* T0_frac, int16_t* T0_min) {
    if (i_subfr == 0) {
        // Only the parameter's own 8 bits count, so that no lag leaves the past excitation.
        index = static_cast<int16_t>(index & 255);
        if (index < 116) {
            *T0 = static_cast<int16_t>(kAmrPitMin + (index >> 1));
            *T0_frac = static_cast<int16_t>((index & 1) * 2);
        } else {
            *T0 = static_cast<int16_t>(index - 116 + 92);
            *T0_frac = 0;
        }
        int16_t lo = static_cast<int16_t>(*T0 - 8);
        if (lo < kAmrPitMin)
            lo = kAmrPitMin;
        if (lo + 15 > kAmrPitMax)
            lo = kAmrPitMax - 15;
        *T0_min = lo;
    } else {
        *T0 = static_cast<int16_t>(*T0_min + ((index & 31) >> 1));
        *T0_frac = static_cast<int16_t>((index & 1) * 2);
    }
}

void mTenAW_Pred_lt4(int16_t* exc, int16_t T0, int16_t frac, int16_t L) {
    // exc[j] = u(j - T0 - frac / 4): from the sample before the lag, a quarter-step phase on.
    int base = -T0;
    int phase = 0;
    if (frac > 0) {
        base--;
        phase = 4 - frac;
    }
    const int16_t* h = &mTenAW_inter4[phase * 32];
    if (L_dot_fits(h, 32)) {
        for (int j = 0; j < L; j++)
            exc[j] = round16(L_dot_fit(&exc[base + j - 15], h, 32));
    } else {
        for (int j = 0; j < L; j++)
            exc[j] = round16(L_dot(&exc[base + j - 15], h, 32));
    }
}

void mTenAW_Lp_Filt(const int16_t* in, int16_t* out, int16_t L) {
    for (int i = 0; i < L; i++) {
        int32_t L_tmp = L_mult(in[i - 1], 5898);
        L_tmp = L_mac(L_tmp, in[i], 20972);
        L_tmp = L_mac(L_tmp, in[i + 1], 5898);
        out[i] = round16(L_tmp);
    }
}

void mTenAW_Dec_Acelp(int16_t index, int16_t code[kAmrSubfr]) {
    for (int i = 0; i < kAmrSubfr; i++)
        code[i] = 0;
    for (int track = 0; track < 2; track++) {
        const int16_t field = static_cast<int16_t>((index >> (6 * track)) & 63);
        const int pos = 2 * (field & 31) + track;
        code[pos] = (field & 32) ? -512 : 512;
    }
}

void mTenAW_Code_Shape(int16_t* code, int16_t tilt, int16_t T0, int16_t T0_frac) {
    for (int i = kAmrSubfr - 1; i > 0; i--)
        code[i] = sub(code[i], mult(code[i - 1], tilt));
    const int16_t lag = static_cast<int16_t>(T0_frac > 2 ? T0 + 1 : T0);
    for (int i = lag; i < kAmrSubfr; i++)
        code[i] = add(code[i], mult(code[i - lag], kPitSharp));
}

void mTenAW_Gain_Pred(const int16_t* code, const int16_t* mem, int32_t* frac, int16_t* exp) {
    // Innovation energy per sample: code is Q9, so the mean of code^2 carries 2^-18.
    int16_t e_frac, e_exp;
    mTenAW_Energy(code, kAmrSubfr, &e_frac, &e_exp);
    int32_t inov = L_deposit_h(e_frac);
    int16_t inov_exp = static_cast<int16_t>(e_exp - 18 - 6);
    mTenAW_Isqrt_n(&inov, &inov_exp);

    // Predicted energy in dB (Q24), then its linear gain as a power of two.
    int32_t L_pred = kMeanEnerDb;
    for (int i = 0; i < 4; i++)
        L_pred = L_mac(L_pred, kPredCoef[i], mem[i]);
    const int32_t L_log2 = Mpy_32_16(L_pred, kLog2Of10Over20);  // Q24
    const int16_t g_exp = static_cast<int16_t>(L_log2 >> 24);
    const int16_t g_frac = static_cast<int16_t>((L_log2 >> 9) & 0x7fff);
    const int32_t g_mant = mTenAW_Pow2(30, g_frac);  // 2^frac in Q30
    // gain = g_mant / 2^30 * 2^g_exp * inov / 2^31 * 2^inov_exp
    const int32_t prod = sat32((int64_t{g_mant} * inov) >> 31);  // Q30
    const int16_t n = mTenAW_norm_l(prod);
    *frac = L_shl(prod, n);
    *exp = static_cast<int16_t>(g_exp + inov_exp + 1 - n);
}

void mTenAW_D_gain2(int16_t index, const int16_t* code, int16_t* gain_pit, int32_t* L_gain_code,
                    int16_t* mem) {
    const int16_t* entry = &mTenAW_TB_Gain6b[(index & 63) * 2];
    int32_t frac;
    int16_t exp;
    mTenAW_Gain_Pred(code, mem, &frac, &exp);
    *gain_pit = entry[0];
    // Code gain in Q16: frac / 2^31 * 2^exp * factor (Q11).
    const int32_t L_g = Mpy_32_16(frac, entry[1]);  // frac * factor / 2^15: Q31 + Q11 - 15 = Q27
    *L_gain_code = L_shl(L_g, exp - 11);

    // 20 log10(factor) in Q10 enters the prediction history.
    int16_t l_exp, l_frac;
    mTenAW_Log2(L_deposit_l(entry[1]), &l_exp, &l_frac);
    const int32_t L_log2 = L_add(L_shl(L_deposit_l(static_cast<int16_t>(l_exp - 11)), 15), l_frac);
    const int16_t qua_ener = sat16(L_shr(Mpy_32_16(L_log2, kDbPerLog2), 2));
    for (int i = 3; i > 0; i--)
        mem[i] = mem[i - 1];
    mem[0] = qua_ener;
    // Gain histories kept for concealment (never read by this decoder).
    for (int i = 8; i > 4; i--)
        mem[i] = mem[i - 1];
    mem[4] = *gain_pit;
    for (int i = 13; i > 9; i--)
        mem[i] = mem[i - 1];
    mem[9] = extract_h(*L_gain_code);
}

void mTenAW_Cal_SynSig(const int16_t* v, int16_t gain_pit, const int16_t* code, int32_t L_gain_code,
                       int16_t* exc) {
    // round16(L_add(L_v, L_c)) with L_v = L_shl(L_mult(v, g), 1) and L_c = L_shl(Mpy_32_16(L, c), 6),
    // saturating once each: the inner saturation of either can only pick the side the outer one
    // picks anyway, and a sum beyond 32 bits rounds to the same end of the 16-bit range.
    if (gain_pit > -16384 && gain_pit <= 16384 && L_gain_code > -(1 << 25) && L_gain_code < (1 << 25)) {
        // Neither term can saturate (|4 v g| <= 2^31 on the negative side only, |L c / 2^15| <=
        // 2^25), so the sum is exact in 32 bits scaled down by 4: with L = 2^15 hi + lo
        // (0 <= lo < 2^15), floor(L c / 2^15) = hi c + floor(lo c / 2^15), |v g| + |16 (...)| <=
        // 2^29 + 2^29, and (4 X + 2^15) >> 16 = (X + 2^13) >> 14. All in 32 bits, which vectorises.
        const int32_t hi = L_gain_code >> 15;
        const int32_t lo = L_gain_code & 0x7fff;
        for (int i = 0; i < kAmrSubfr; i++) {
            const int32_t c = hi * code[i] + ((lo * code[i]) >> 15);
            exc[i] = sat16((int32_t{v[i]} * gain_pit + 16 * c + 0x2000) >> 14);
        }
        return;
    }
    for (int i = 0; i < kAmrSubfr; i++) {
        const int32_t L_v = sat32(int64_t{v[i]} * gain_pit * 4);                   // Q16
        const int32_t L_c = sat32(((int64_t{L_gain_code} * code[i]) >> 15) * 64);  // Q16 * Q9 / 2^15 = Q10
        exc[i] = sat16((int64_t{L_v} + L_c + 0x8000) >> 16);
    }
}

int16_t mTenAW_VFactor(const int16_t* v, int16_t gain_pit, const int16_t* code, int32_t L_gain_code) {
    int16_t fp, ep, fc, ec;
    mTenAW_Energy(v, kAmrSubfr, &fp, &ep);
    mTenAW_Energy(code, kAmrSubfr, &fc, &ec);
    // Both energies as L / 2^31 * 2^e: v^2 gain_pit^2 (gain Q14), code^2 (Q9) gain^2 (Q16).
    int32_t L_p = L_mult(fp, mult(gain_pit, gain_pit));
    const int16_t e_p = static_cast<int16_t>(ep + 2);
    const int16_t nc = mTenAW_norm_l(L_gain_code);
    const int16_t gc = extract_h(L_shl(L_gain_code, nc));
    int32_t L_c = L_mult(fc, mult(gc, gc));
    const int16_t e_c = static_cast<int16_t>(ec + 12 - 2 * nc);
    const int16_t e = e_p > e_c ? e_p : e_c;
    L_p = L_shr(L_p, e - e_p);
    L_c = L_shr(L_c, e - e_c);
    const int32_t L_sum = L_add(L_shr(L_p, 1), L_shr(L_c, 1));
    const int32_t L_diff = L_sub(L_shr(L_p, 1), L_shr(L_c, 1));
    if (L_sum <= 0)
        return 0;
    const int16_t n = mTenAW_norm_l(L_sum);
    const int16_t den = extract_h(L_shl(L_sum, n));
    const int16_t num = extract_h(L_shl(L_abs(L_diff), n));
    const int16_t ratio = mTenAW_div_s(num, den);
    return L_diff < 0 ? negate(ratio) : ratio;
}

void mTenAW_Dec_Excitation(mTenAW_Dec_Stat& st, int16_t* exc, int16_t i_subfr, const int16_t* prm,
                           int16_t* T0_min, AmrSubframe* out) {
    mTenAW_Dec_Lag(prm[0], i_subfr, &out->T0, &out->T0_frac, T0_min);
    st.old_T0 = out->T0;
    st.old_T0_frac = out->T0_frac;

    mTenAW_Pred_lt4(exc, out->T0, out->T0_frac, kAmrSubfr + 1);
    mTenAW_Lp_Filt(exc, out->v, kAmrSubfr);

    mTenAW_Dec_Acelp(prm[1], out->code);
    mTenAW_Code_Shape(out->code, st.tilt_code, out->T0, out->T0_frac);

    mTenAW_D_gain2(prm[2], out->code, &out->gain_pit, &out->L_gain_code, st.dec_gain);
    mTenAW_Cal_SynSig(out->v, out->gain_pit, out->code, out->L_gain_code, exc);

    out->voice_fac = mTenAW_VFactor(out->v, out->gain_pit, out->code, out->L_gain_code);
    // The next code vector's tilt: 0.25 unvoiced to 0.75 voiced.
    st.tilt_code = add(shr(out->voice_fac, 2), 16384);
}
