/*
 * Turns the five ISF indices of a frame into four LP filters. Codebook entries, a mean and a
 * prediction from the previous residual give the ISFs, a cosine table maps them to ISPs, and the
 * ISPs, interpolated per subframe, are expanded through two polynomials into filter coefficients.
 * The histories belong to the caller, and decoding an ISF vector updates the residual for the next
 * frame. The stability factor is a side result that compares two ISF vectors.
 */
#include "hsyn_amr_basic_op.h"
#include "hsyn_amr_dec.h"
#include "hsyn_amr_tables.h"

namespace {

constexpr int16_t kIsfGap = 128;
constexpr int16_t kMu = 10923;  // MA prediction factor 1/3, Q15
const int16_t kIntFrac[4] = {14746, 26214, 31457, 32767};

void AddCodevector(const int16_t* dico, int16_t index, int16_t dim, int16_t* isf) {
    for (int i = 0; i < dim; i++)
        isf[i] = add(isf[i], dico[index * dim + i]);
}

// Raises each ISF that is too close to the one before it: with a gap of 128, the values 100, 150,
// 400 become 128, 256, 400. The last entry is left out, being kept at another scale.
void Reorder_isf(int16_t* isf, int16_t min_dist) {
    int16_t isf_min = min_dist;
    for (int i = 0; i < kAmrOrder - 1; i++) {
        if (isf[i] < isf_min)
            isf[i] = isf_min;
        isf_min = add(isf[i], min_dist);
    }
}

}  // namespace

void mTenAW_Dcod_ISF(const int16_t* indice, int16_t* past_isfq, int16_t* isf_q, int16_t* isf_buf) {
    for (int i = 0; i < kAmrOrder; i++)
        isf_q[i] = 0;
    // The first stage splits the vector 9 + 7, the second refines it 5 + 4 + 7; the masks keep
    // each index within its field's width.
    AddCodevector(mTenAW_dico1_isf, indice[0] & 255, 9, isf_q);
    AddCodevector(mTenAW_dico2_isf, indice[1] & 255, 7, isf_q + 9);
    AddCodevector(mTenAW_dico21_isf, indice[2] & 127, 5, isf_q);
    AddCodevector(mTenAW_dico22_isf, indice[3] & 127, 4, isf_q + 5);
    AddCodevector(mTenAW_dico23_isf, indice[4] & 63, 7, isf_q + 9);
    for (int i = 0; i < kAmrOrder; i++) {
        // Only the codebook sum is remembered, not the finished ISF, so through this prediction a
        // wrong frame reaches no further than the next one.
        const int16_t residual = isf_q[i];
        isf_q[i] = add(add(residual, mTenAW_mean_isf[i]), mult(past_isfq[i], kMu));
        past_isfq[i] = residual;
    }
    // The last three vectors are kept for concealment, which this decoder never does.
    for (int i = 2 * kAmrOrder - 1; i >= 0; i--)
        isf_buf[i + kAmrOrder] = isf_buf[i];
    for (int i = 0; i < kAmrOrder; i++)
        isf_buf[i] = isf_q[i];
    Reorder_isf(isf_q, kIsfGap);
}

void mTenAW_Isf2Isp(const int16_t* isf, int16_t* isp) {
    for (int i = 0; i < kAmrOrder; i++) {
        // The last ISF is kept at half scale.
        const int32_t f = i == kAmrOrder - 1 ? int32_t{isf[i]} * 2 : isf[i];
        const int32_t clamped = f < 0 ? 0 : (f > 16383 ? 16383 : f);
        const int ind = clamped >> 7;
        const int32_t offset = clamped & 0x7f;
        const int32_t slope = int32_t{mTenAW_cos_table[ind + 1]} - mTenAW_cos_table[ind];
        isp[i] = sat16(mTenAW_cos_table[ind] + ((slope * offset) >> 7));
    }
}

int16_t mTenAW_Stab_Fac(const int16_t* isf, const int16_t* isfold) {
    int32_t L_tmp = 0;
    for (int i = 0; i < kAmrOrder - 1; i++) {
        const int16_t d = sub(isf[i], isfold[i]);
        L_tmp = L_mac(L_tmp, d, d);
    }
    // 1.25 - distance / 400000 Hz^2, limited to 0..1.
    int16_t tmp = extract_h(L_shl(L_tmp, 8));
    // If all 15 ISFs move by 256, tmp is 7680 here, 6143 after the factor 0.8, then 14337 and
    // finally 28674, about 0.875; without movement shl saturates at 32767.
    tmp = mult(tmp, 26214);
    tmp = sub(20480, tmp);
    tmp = shl(tmp, 1);
    return tmp < 0 ? 0 : tmp;
}

void mTenAW_Get_isp_pol(const int16_t* isp, int32_t* f, int16_t n) {
    // The roots are every second ISP: isp[0], isp[2], ... Coefficients above n follow by symmetry.
    f[0] = 1 << 23;
    f[1] = L_negate(L_shl(L_deposit_l(isp[0]), 9));
    for (int i = 2; i <= n; i++) {
        const int16_t q = isp[2 * (i - 1)];
        // Multiplying by (1 - 2 q z^-1 + z^-2); old coefficient i equals old coefficient i - 2.
        f[i] = L_sub(L_shl(f[i - 2], 1), L_shl(Mpy_32_16(f[i - 1], q), 1));
        // Runs downward so that f[j - 1] and f[j - 2] still belong to the polynomial before this
        // root.
        for (int j = i - 1; j >= 1; j--) {
            const int32_t next = L_sub(f[j], L_shl(Mpy_32_16(f[j - 1], q), 1));
            f[j] = j >= 2 ? L_add(next, f[j - 2]) : next;
        }
    }
}

void mTenAW_Isp_Az(const int16_t* isp, int16_t* a) {
    constexpr int kNc = kAmrOrder / 2;
    int32_t f1[kNc + 3];
    int32_t f2[kNc + 2];
    mTenAW_Get_isp_pol(isp, f1, kNc);
    mTenAW_Get_isp_pol(isp + 1, f2, kNc - 1);
    // f2 is symmetric of order 14: its coefficient 8 equals coefficient 6.
    f2[kNc] = f2[kNc - 2];
    // Multiplies by (1 - z^-2), from the top down so that f2[i - 2] is still the old value.
    for (int i = kNc; i >= 2; i--)
        f2[i] = L_sub(f2[i], f2[i - 2]);
    const int16_t q = isp[kAmrOrder - 1];
    for (int i = 0; i <= kNc; i++) {
        f1[i] = L_add(f1[i], Mpy_32_16(f1[i], q));  // (1 + q) f1
        f2[i] = L_sub(f2[i], Mpy_32_16(f2[i], q));  // (1 - q) f2
    }
    a[0] = 4096;
    for (int i = 1; i < kNc; i++) {
        // (f1 +- f2) / 2 from Q23 to Q12.
        a[i] = sat16(L_shr_r(L_add(f1[i], f2[i]), 12));
        a[kAmrOrder - i] = sat16(L_shr_r(L_sub(f1[i], f2[i]), 12));
    }
    // The middle coefficient of f2 became zero in the subtraction above, so f1 alone counts.
    a[kNc] = sat16(L_shr_r(f1[kNc], 12));
    a[kAmrOrder] = shr(isp[kAmrOrder - 1], 3);
}

void mTenAW_Int2Isp(const int16_t* isp_old, const int16_t* isp_new, int16_t Az[4][kAmrOrder + 1]) {
    int16_t isp[kAmrOrder];
    for (int k = 0; k < 4; k++) {
        const int16_t fac_new = kIntFrac[k];
        const int16_t fac_old = sub(32767, fac_new);
        for (int i = 0; i < kAmrOrder; i++) {
            isp[i] = round16(L_mac(L_mult(isp_old[i], fac_old), isp_new[i], fac_new));
        }
        mTenAW_Isp_Az(isp, Az[k]);
    }
}
