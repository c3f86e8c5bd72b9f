/*
 * Reorders complex points by bit reversal, then runs radix-2 butterflies over them with constants
 * from FE_FftTables. The complex transform works in place and steps its twiddles by a recurrence;
 * the real one looks its twiddles up, fills a separate output and ends with a split into
 * real-signal bins. No stage scales down, so sums that outgrow 32 bits wrap and callers must leave
 * headroom.
 */
#include "frontend/fft.h"

#include <cstring>

#include "frontend/fft_tables.h"
#include "frontend/fixed_point.h"

namespace {

struct Complex_t {
    int32_t re;
    int32_t im;
};

Complex_t At(const int32_t* words, int index) {
    return Complex_t{words[2 * index], words[2 * index + 1]};
}

void Put(int32_t* words, int index, Complex_t value) {
    words[2 * index] = value.re;
    words[2 * index + 1] = value.im;
}

// (c, s) x value with Q31 twiddles, each product shifted on its own.
Complex_t Twiddle(const int32_t* w, Complex_t value) {
    return Complex_t{WrapSub(FE_MulShr(w[0], value.re, 31), FE_MulShr(w[1], value.im, 31)),
                     WrapAdd(FE_MulShr(w[0], value.im, 31), FE_MulShr(w[1], value.re, 31))};
}

}  // namespace

// The swap table reverses nine bits whatever n is, so a smaller n would reach past its data: with
// n = 256, i = 1 already pairs with k = 256.
void four1_FIXED32(int32_t* data, int32_t n, int32_t) {
    const FftTables_t& t = FE_FftTables();
    int32_t j = 1;
    for (int32_t i = 0; i < n; ++i) {
        // j is twice the reversed index plus one, so each pair swaps once: i = 1 has j = 513 and
        // swaps with k = 256, while i = 256 has j = 3 and is left alone.
        if (2 * i + 1 < j) {
            const int32_t k = (j - 1) / 2;
            const Complex_t a = At(data, i);
            Put(data, i, At(data, k));
            Put(data, k, a);
        }
        j = t.s_Swapindexs[i];
    }
    const int32_t nWords = 2 * n;
    int nStage = 0;
    for (int32_t span = 2; span < nWords; span <<= 1, ++nStage) {
        int32_t wr = 16384;  // Q14
        int32_t wi = 0;
        const int32_t pr = t.SIN_THETA_BY2_MUL[nStage];  // Q24
        const int32_t pi = t.SIN_THETA[nStage];
        for (int32_t k = 0; k < span; k += 2) {
            for (int32_t top = k; top < nWords; top += 2 * span) {
                const int32_t bottom = top + span;
                // The shift by 16 and the factor 4 below together undo the Q14 twiddle but drop
                // low bits: with wr = 16384 and wi = 0, a bottom value of 1003 gives tr = 250 and
                // counts as 1000.
                const int32_t tr =
                    WrapSub(FE_MulShr(wr, data[bottom], 16), FE_MulShr(wi, data[bottom + 1], 16));
                const int32_t ti =
                    WrapAdd(FE_MulShr(wr, data[bottom + 1], 16), FE_MulShr(wi, data[bottom], 16));
                data[bottom] = WrapSub(data[top], WrapMul(4, tr));
                data[bottom + 1] = WrapSub(data[top + 1], WrapMul(4, ti));
                data[top] = WrapAdd(data[top], WrapMul(4, tr));
                data[top + 1] = WrapAdd(data[top + 1], WrapMul(4, ti));
            }
            // wi needs the cosine from before the update; pr holds cos - 1, so both lines add a
            // correction to the old twiddle.
            const int32_t nOldWr = wr;
            wr = WrapAdd(wr, WrapSub(FE_MulShr(wr, pr, 24), FE_MulShr(wi, pi, 24)));
            wi = WrapAdd(wi, WrapAdd(FE_MulShr(nOldWr, pi, 24), FE_MulShr(wi, pr, 24)));
        }
    }
}

void QVNIT_ISQE_FFT_512(int32_t* data, int32_t n) {
    four1_FIXED32(data, n, 1);
}

void fftr_fx_256(int32_t* output, const int32_t* input) {
    const FftTables_t& t = FE_FftTables();
    // The first stage needs no twiddle and is merged with the load. Input is read in bit-reversed
    // order while output fills from the front, so the two buffers must not overlap.
    for (int j = 0; j < 64; ++j) {
        const Complex_t a{input[t.br_256[2 * j]], input[t.br_256[2 * j] + 1]};
        const Complex_t b{input[t.br_256[2 * j + 1]], input[t.br_256[2 * j + 1] + 1]};
        Put(output, 2 * j, Complex_t{WrapAdd(a.re, b.re), WrapAdd(a.im, b.im)});
        Put(output, 2 * j + 1, Complex_t{WrapSub(a.re, b.re), WrapSub(a.im, b.im)});
    }
    // Walks the table in the order MakeTables filled it; p = 0 takes no entry, as its twiddle of 1
    // does not fit in Q31.
    int nNext = 0;
    for (int span = 2; span <= 64; span <<= 1) {
        for (int start = 0; start < 128; start += 2 * span) {
            for (int p = 0; p < span; ++p) {
                const Complex_t top = At(output, start + p);
                Complex_t bottom = At(output, start + p + span);
                if (p > 0)
                    bottom = Twiddle(t.Wb_New_NEW[nNext++], bottom);
                Put(output, start + p, Complex_t{WrapAdd(top.re, bottom.re), WrapAdd(top.im, bottom.im)});
                Put(output, start + p + span,
                    Complex_t{WrapSub(top.re, bottom.re), WrapSub(top.im, bottom.im)});
            }
        }
    }
    // Split the 128-point transform of the packed sequence into the bins of the real signal.
    const Complex_t z0 = At(output, 0);
    const Complex_t z64 = At(output, 64);
    Complex_t z[129];
    for (int k = 0; k < 128; ++k)
        z[k] = At(output, k);
    Put(output, 0, Complex_t{WrapAdd(z0.re, z0.im), 0});
    Put(output, 128, Complex_t{WrapSub(z0.re, z0.im), 0});
    Put(output, 64, Complex_t{z64.re, WrapSub(0, z64.im)});
    // u + jv is twice the spectrum of the odd samples, nSumRe + j nDiffIm twice that of the even
    // ones. Bin k is the even part plus the rotated odd part, bin 128 - k the conjugate of their
    // difference.
    for (int k = 1; k <= 63; ++k) {
        const int32_t c = t.Wb_New_FFT2[k - 1][0];
        const int32_t s = t.Wb_New_FFT2[k - 1][1];
        const Complex_t a = z[k];
        const Complex_t b = z[128 - k];
        const int32_t u = WrapAdd(a.im, b.im);
        const int32_t v = WrapSub(b.re, a.re);
        const int32_t p = WrapSub(FE_MulShr(u, c, 31), FE_MulShr(s, v, 31));
        const int32_t q = WrapAdd(FE_MulShr(s, u, 31), FE_MulShr(c, v, 31));
        const int32_t nSumRe = WrapAdd(a.re, b.re);
        const int32_t nDiffIm = WrapSub(a.im, b.im);
        Put(output, k, Complex_t{WrapAdd(nSumRe, p), WrapAdd(nDiffIm, q)});
        Put(output, 128 - k, Complex_t{WrapSub(nSumRe, p), WrapSub(q, nDiffIm)});
    }
}

void QVNIT_ISQE_FFT_256(int32_t* data) {
    int32_t anScratch[258];
    fftr_fx_256(anScratch, data);
    std::memcpy(data, anScratch, sizeof(anScratch));
}
