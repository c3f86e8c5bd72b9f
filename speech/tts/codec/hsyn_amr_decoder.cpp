/*
 * Turns one frame's parameters into 16 kHz samples. The LP filters come first; then each of four
 * subframes builds its excitation in the shared buffer behind the past, derives an enhanced
 * version and passes that through synthesis and upsampling. The enhanced version never returns to
 * the buffer, so pitch prediction runs on the plain excitation. State lives in AW_dst, which
 * mTenAW_Init_decoder must set before the first frame, and the work buffers are shared, so calls
 * must not overlap.
 */
#include "hsyn_amr.h"
#include "hsyn_amr_basic_op.h"
#include "hsyn_amr_dec.h"

namespace {

// Work vectors of one frame.
int16_t s_exc2[kAmrSubfr];
int16_t s_code_disp[kAmrSubfr];
int16_t s_synth[kAmrSubfr];
AmrSubframe s_sub;

constexpr int16_t kGainUp = 6226;      // +19 % per subframe toward the smoothed code gain
constexpr int16_t kGainDown = 27536;   // -16 %
constexpr int16_t kPitchBoost = 8192;  // pitch gain above which the pitch part is reinforced

const int16_t kInitIsp[kAmrOrder] = {32138, 30274,  27246,  23170,  18205,  12540,  6393,   0,
                                     -6393, -12540, -18205, -23170, -27246, -30274, -32138, 1475};

// Smooths the code gain in stable, unvoiced stretches so that background noise does not swirl.
int32_t Noise_Enhancer(mTenAW_Dec_Stat& st, int32_t L_gain_code, int16_t voice_fac, int16_t stab_fac) {
    // About 0 in Q15 for a fully voiced subframe and about 1 for an unvoiced one; multiplied by
    // stab_fac it sets the share of the smoothed gain in the result.
    const int16_t unvoiced = sub(16384, shr(voice_fac, 1));
    const int16_t fac = mult(stab_fac, unvoiced);
    int32_t L_tmp = L_gain_code;
    // The gain moves toward the last smoothed value without passing it: with 1100 stored, 1000
    // would rise to about 1190 and stops at 1100, while 2000 falls to about 1680.
    if (L_tmp < st.L_gc_thres) {
        L_tmp = L_add(L_tmp, Mpy_32_16(L_gain_code, kGainUp));
        if (L_tmp > st.L_gc_thres)
            L_tmp = st.L_gc_thres;
    } else {
        L_tmp = Mpy_32_16(L_gain_code, kGainDown);
        if (L_tmp < st.L_gc_thres)
            L_tmp = st.L_gc_thres;
    }
    st.L_gc_thres = L_tmp;
    return L_add(Mpy_32_16(L_gain_code, sub(32767, fac)), Mpy_32_16(L_tmp, fac));
}

}  // namespace

void mTenAW_Find_VFactor(const int16_t* x, int16_t* y) {
    for (int i = 0; i < kAmrSubfr; i++)
        y[i] = shr(x[i], 3);
}

void mTenAW_Pitch_Sharp(int16_t* exc2, const int16_t* v, int16_t gain_pit) {
    if (gain_pit <= kPitchBoost)
        return;
    int16_t part[kAmrSubfr];
    int16_t before[kAmrSubfr];
    for (int i = 0; i < kAmrSubfr; i++) {
        // The gain is Q14, so 16384 gives back v after the doubling in L_mult, the shift and the
        // rounding.
        part[i] = round16(L_shl(L_mult(v[i], gain_pit), 1));
        before[i] = exc2[i];
    }
    mTenAW_Find_VFactor(part, part);
    for (int i = 0; i < kAmrSubfr; i++)
        exc2[i] = add(exc2[i], part[i]);
    mTenAW_agc2(before, exc2, kAmrSubfr);
}

void mTenAW_Reset_State(mTenAW_Dec_Stat& st) {
    for (int i = 0; i < kAmrOrder; i++) {
        st.ispold[i] = kInitIsp[i];
        st.isfold[i] = static_cast<int16_t>(1024 * (i + 1));
        st.past_isfq[i] = 0;
        st.mem_syn_hi[i] = 0;
        st.mem_syn_lo[i] = 0;
    }
    st.isfold[kAmrOrder - 1] = 3840;
    for (int i = 0; i < kAmrOrder; i++)
        st.isf_buf[i] = st.isfold[i];
    st.tilt_code = 0;
    st.Q_old = 8;
    for (int16_t& q : st.Qsubfr)
        q = 8;
    st.L_gc_thres = 0;
    st.mem_deemph = 0;
    for (int16_t& m : st.mem_sig_out)
        m = 0;
    for (int16_t& m : st.mem_oversamp)
        m = 0;
    st.old_T0 = 64;
    st.old_T0_frac = 0;
    for (int i = 0; i < 4; i++)
        st.dec_gain[i] = -14336;
    for (int i = 4; i < 22; i++)
        st.dec_gain[i] = 0;
    st.dec_gain[22] = 21845;
    for (int16_t& m : st.disp_mem)
        m = 0;
    st.first_frame = 1;
}

// The frame's vectors live on the stack: the voice builder's encoders, each with a decoder state
// of its own, run this on several threads at once.
int16_t mTenAW_Dec_Lpc(mTenAW_Dec_Stat& st, const int16_t* prms, int16_t Aq[4][kAmrOrder + 1]) {
    int16_t isf[kAmrOrder];
    int16_t isp_new[kAmrOrder];
    mTenAW_Dcod_ISF(prms, st.past_isfq, isf, st.isf_buf);
    mTenAW_Isf2Isp(isf, isp_new);
    // Taking the new ISPs as the old ones gives the first frame four nearly equal filters instead
    // of a glide from the start vector.
    if (st.first_frame) {
        for (int i = 0; i < kAmrOrder; i++)
            st.ispold[i] = isp_new[i];
        st.first_frame = 0;
    }
    // The distance needs the previous frame's ISFs, so it and the interpolation come before both
    // histories are overwritten below.
    const int16_t stab_fac = mTenAW_Stab_Fac(isf, st.isfold);
    mTenAW_Int2Isp(st.ispold, isp_new, Aq);
    for (int i = 0; i < kAmrOrder; i++) {
        st.ispold[i] = isp_new[i];
        st.isfold[i] = isf[i];
    }
    return stab_fac;
}

void mTenAW_Init_decoder() {
    mTenAW_Reset_State(AW_dst);
}

void mTenAW_decoder(const int16_t prms[kAmrPrmCount], int16_t synth16k[kAmrFrameSamples]) {
    mTenAW_Dec_Stat& st = AW_dst;
    const int16_t stab_fac = mTenAW_Dec_Lpc(st, prms, mTenAW_Aq);

    for (int i = 0; i < kAmrPastExc; i++)
        mTenAW_dec_old_exc[i] = st.old_exc[i];
    int16_t T0_min = kAmrPitMin;
    for (int16_t k = 0; k < 4; k++) {
        // Each subframe's excitation lies directly behind the last one's, so subframe 1 can
        // already predict its pitch from subframe 0.
        int16_t* exc = &mTenAW_dec_old_exc[kAmrPastExc + k * kAmrSubfr];
        mTenAW_Dec_Excitation(st, exc, k, &prms[5 + 3 * k], &T0_min, &s_sub);

        const int32_t L_gain_enh = Noise_Enhancer(st, s_sub.L_gain_code, s_sub.voice_fac, stab_fac);
        for (int i = 0; i < kAmrSubfr; i++)
            s_code_disp[i] = s_sub.code[i];
        mTenAW_Phase_Dis(sat16(L_shr(L_gain_enh, 12)), s_sub.gain_pit, s_code_disp, st.disp_mem);
        mTenAW_Cal_SynSig(s_sub.v, s_sub.gain_pit, s_code_disp, L_gain_enh, s_exc2);
        mTenAW_Pitch_Sharp(s_exc2, s_sub.v, s_sub.gain_pit);

        mTenAW_SynSig(mTenAW_Aq[k], s_exc2, s_synth, st);
        mTenAW_16kOversamp(s_synth, &synth16k[k * kAmrSubfr16k], st.mem_oversamp);
    }
    // The newest kAmrPastExc samples become the past of the next frame.
    for (int i = 0; i < kAmrPastExc; i++)
        st.old_exc[i] = mTenAW_dec_old_exc[kAmrFrame12k8 + i];
}
