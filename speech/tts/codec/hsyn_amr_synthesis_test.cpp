// The decoder's fast forms of its synthesis filters against their plain fixed-point
// definitions, on loud and extreme inputs where the saturations and roundings decide the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "hsyn_amr_basic_op.h"
#include "hsyn_amr_dec.h"

namespace {

std::vector<int16_t> Loud(std::mt19937& random, int n, int16_t limit) {
    // Bounds are taken in int, so limit 32767 reaches down to -32768 and covers the whole 16-bit
    // range.
    std::uniform_int_distribution<int> value(-limit - 1, limit);
    std::vector<int16_t> x(n);
    for (int16_t& v : x)
        v = static_cast<int16_t>(value(random));
    return x;
}

// The LP synthesis as defined: output with 12 fractional bits kept as a high and a low part, each
// filtered on its own, the low sum shifted down before it is taken off.
void PlainSynFilt(const int16_t* a, const int16_t* x, int16_t* y, int L, int16_t* mem_hi, int16_t* mem_lo) {
    // The old memory comes first, so output n lands at index kAmrOrder + n and the tap k steps
    // back at kAmrOrder + n - k.
    std::vector<int16_t> hi(mem_hi, mem_hi + kAmrOrder), lo(mem_lo, mem_lo + kAmrOrder);
    for (int n = 0; n < L; n++) {
        // 64 bits are needed: sixteen full-scale products alone can reach 2^34. The factor 4096
        // takes the place of a[0], which the loop below leaves out.
        int64_t acc = int64_t{x[n]} * 4096, low = 0;
        for (int k = 1; k <= kAmrOrder; k++) {
            acc -= int32_t{a[k]} * hi[kAmrOrder + n - k];
            low += int32_t{a[k]} * lo[kAmrOrder + n - k];
        }
        // The shift rounds low down, so the difference rounds up: low = -1 becomes -1 and adds a
        // whole unit to acc. The fast filter has to reproduce this with its single ceiling
        // division.
        const int32_t L_acc = sat32(acc - (low >> 12));
        const int32_t whole = L_shr(L_acc, 12);
        const bool fits = whole <= kMax16 && whole >= kMin16;
        // An integer part out of range is clipped and loses its fraction: whole = 40000 is
        // remembered as 32767 and 0, not as the 40000 that L_acc held. Later samples are filtered
        // from the clipped value.
        hi.push_back(fits ? static_cast<int16_t>(whole) : sat16(whole));
        lo.push_back(fits ? static_cast<int16_t>(L_acc & 0xfff) : 0);
        // The output is rounded while the memory is truncated: L_acc = 6144, or 1.5, gives y = 2
        // but keeps 1 and 2048.
        y[n] = sat16(L_shr_r(L_acc, 12));
    }
    // The last 16 entries become the next call's memory; for L below 16 some of them are still old
    // memory.
    for (int i = 0; i < kAmrOrder; i++) {
        mem_hi[i] = hi[L + i];
        mem_lo[i] = lo[L + i];
    }
}

TEST(AmrSynthesisFilter, MatchesTheSplitHighLowFilter) {
    struct Case {
        const char* name;
        int16_t coefficientLimit;  // |a[k]| up to this
        int16_t inputLimit;
    };
    const Case cases[] = {
        {"speech-like", 4096, 3000},
        {"loud, saturating the integer part", 12000, 32767},
        {"extreme coefficients and input", 32767, 32767},
    };
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(11);
    for (const Case& c : cases) {
        int16_t mem_hi[kAmrOrder] = {}, mem_lo[kAmrOrder] = {};
        int16_t ref_hi[kAmrOrder] = {}, ref_lo[kAmrOrder] = {};
        // Both memories carry over from one subframe to the next and are never reset within a
        // case, so a wrong saved state would also disturb the samples that follow.
        for (int subframe = 0; subframe < 200; subframe++) {
            std::vector<int16_t> a = Loud(random, kAmrOrder + 1, c.coefficientLimit);
            // 4096 is 1.0 in Q12. Neither recursion uses a[0], as both scale the input by a
            // constant instead.
            a[0] = 4096;
            const std::vector<int16_t> x = Loud(random, kAmrSubfr, c.inputLimit);
            int16_t y[kAmrSubfr], ref[kAmrSubfr];
            mTenAW_SynFilt(a.data(), x.data(), y, kAmrSubfr, mem_hi, mem_lo);
            PlainSynFilt(a.data(), x.data(), ref, kAmrSubfr, ref_hi, ref_lo);
            for (int n = 0; n < kAmrSubfr; n++)
                ASSERT_EQ(y[n], ref[n]) << c.name << " subframe " << subframe << " sample " << n;
            for (int i = 0; i < kAmrOrder; i++) {
                ASSERT_EQ(mem_hi[i], ref_hi[i]) << c.name << " subframe " << subframe;
                ASSERT_EQ(mem_lo[i], ref_lo[i]) << c.name << " subframe " << subframe;
            }
        }
    }
}

// De-emphasis and the 50 Hz high-pass as defined, one basic operation a step.
void PlainDeemph(int16_t* x, int16_t L, int16_t* mem) {
    for (int i = 0; i < L; i++) {
        // In effect y[n] = x[n] + 0.68 y[n-1], as 22282 / 32768 = 0.68. With x = 1000 and a memory
        // of 1000 the result is 1680. The memory must be updated inside the loop, since the next
        // sample reads it.
        x[i] = round16(L_mac(L_deposit_h(x[i]), *mem, 22282));
        *mem = x[i];
    }
}

void PlainHighPass(int16_t* x, int16_t L, int16_t* mem) {
    // Joins the halves as high * 32768 + low, the low part holding 15 bits. The older output
    // y[n-2] comes first in mem.
    int32_t y2 = L_add(L_deposit_h(mem[0]) >> 1, mem[1]);
    int32_t y1 = L_add(L_deposit_h(mem[2]) >> 1, mem[3]);
    int16_t x1 = mem[4], x2 = mem[5];
    for (int i = 0; i < L; i++) {
        // The second difference stays within +-131070, so even after the shift by 12 it is below
        // 2^29 and the L_shl cannot saturate.
        const int32_t d = int32_t{x[i]} - 2 * int32_t{x1} + x2;
        // Mpy_32_16 drops 15 bits but the coefficients are Q14, so each product is doubled
        // afterwards. Truncating before doubling leaves the lowest bit zero, and the fast filter
        // must keep that order to match bit for bit.
        int32_t L_y = L_shl(Mpy_32_16(L_shl(d, 12), 16102), 1);
        L_y = L_add(L_y, L_shl(Mpy_32_16(y1, 32199), 1));
        L_y = L_add(L_y, L_shl(Mpy_32_16(y2, -15825), 1));
        y2 = y1;
        y1 = L_y;
        x2 = x1;
        // The input has to be saved before the next line overwrites it, because the filter works
        // in place.
        x1 = x[i];
        x[i] = sat16(L_shr_r(L_y, 12));
    }
    // Older output first, the order in which the start of the function reads them. The split also
    // holds for negative values: -1 becomes -1 and 32767, and -1 * 32768 + 32767 is -1 again.
    const int32_t kept[2] = {y2, y1};
    for (int k = 0; k < 2; k++) {
        mem[2 * k] = static_cast<int16_t>(kept[k] >> 15);
        mem[2 * k + 1] = static_cast<int16_t>(kept[k] & 0x7fff);
    }
    mem[4] = x1;
    mem[5] = x2;
}

TEST(AmrSynthesisFilter, DeemphasisAndHighPassMatchTheirDefinitions) {
    using Filter = void (*)(int16_t*, int16_t, int16_t*);
    struct Case {
        const char* name;
        Filter fast, plain;
        // Number of 16-bit words the filter keeps between calls; it sizes the vectors for both
        // versions.
        int memory;
    };
    const Case cases[] = {
        {"de-emphasis", mTenAW_Deemph, PlainDeemph, 1},
        {"high-pass", mTenAW_HighPass, PlainHighPass, 6},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        for (int16_t limit : {int16_t{2000}, kMax16}) {
            std::vector<int16_t> mem(c.memory, 0), ref(c.memory, 0);
            for (int subframe = 0; subframe < 300; subframe++) {
                std::vector<int16_t> x = Loud(random, kAmrSubfr, limit);
                // The half period is 1 + subframe % 7 samples: subframe 9 holds 32767 for three
                // samples, then -32768 for three, and so on.
                if (subframe % 3 == 0)  // full-scale square waves drive both filters into saturation
                    for (int n = 0; n < kAmrSubfr; n++)
                        x[n] = (n / (1 + subframe % 7)) % 2 ? kMin16 : kMax16;
                // Both versions overwrite their input, so each needs its own copy.
                std::vector<int16_t> y = x;
                c.fast(y.data(), kAmrSubfr, mem.data());
                c.plain(x.data(), kAmrSubfr, ref.data());
                ASSERT_EQ(y, x) << c.name << " limit " << limit << " subframe " << subframe;
                ASSERT_EQ(mem, ref) << c.name << " limit " << limit << " subframe " << subframe;
            }
        }
    }
}

// The synthesis in one pass equals the three filters one after the other, memories included.
TEST(AmrSynthesisFilter, OnePassSynthesisEqualsTheThreeFilters) {
    std::mt19937 random(17);
    mTenAW_Dec_Stat st{};
    int16_t hi[kAmrOrder] = {}, lo[kAmrOrder] = {}, deemph = 0, hp[6] = {};
    // Coefficient range alternates every subframe and input range follows a cycle of three, so all
    // four pairings of quiet and full-scale occur within six subframes, with the memories carried
    // across the changes.
    for (int subframe = 0; subframe < 300; subframe++) {
        std::vector<int16_t> a = Loud(random, kAmrOrder + 1, subframe % 2 ? 32767 : 4096);
        a[0] = 4096;
        const std::vector<int16_t> x = Loud(random, kAmrSubfr, subframe % 3 ? 32767 : 3000);
        int16_t y[kAmrSubfr], ref[kAmrSubfr];
        mTenAW_SynSig(a.data(), x.data(), y, st);
        // The reference filters run over the whole subframe in turn, each on the previous one's
        // output. This order matters, since the roundings and saturations between them do not
        // commute.
        PlainSynFilt(a.data(), x.data(), ref, kAmrSubfr, hi, lo);
        PlainDeemph(ref, kAmrSubfr, &deemph);
        PlainHighPass(ref, kAmrSubfr, hp);
        ASSERT_EQ(std::vector<int16_t>(y, y + kAmrSubfr), std::vector<int16_t>(ref, ref + kAmrSubfr))
            << "subframe " << subframe;
        // The state is compared as well as the samples, because a difference in a fraction may
        // round away in this subframe and surface only in a later one.
        ASSERT_EQ(std::vector<int16_t>(st.mem_syn_hi, st.mem_syn_hi + kAmrOrder),
                  std::vector<int16_t>(hi, hi + kAmrOrder));
        ASSERT_EQ(std::vector<int16_t>(st.mem_syn_lo, st.mem_syn_lo + kAmrOrder),
                  std::vector<int16_t>(lo, lo + kAmrOrder));
        ASSERT_EQ(st.mem_deemph, deemph);
        ASSERT_EQ(std::vector<int16_t>(st.mem_sig_out, st.mem_sig_out + 6), std::vector<int16_t>(hp, hp + 6));
    }
}

// The high-pass keeps no saturation: its largest output, reached by the full-scale input that
// follows the signs of its impulse response backwards, stays below 2^29.3 (where the doubled
// y[n-1] product would still fit in 32 bits with the input term beside it).
TEST(AmrSynthesisFilter, HighPassCannotSaturate) {
    constexpr int kLength = 4096;  // the response has decayed below one unit long before
    std::vector<double> h(kLength);
    double y1 = 0, y2 = 0;
    for (int n = 0; n < kLength; n++) {
        // The filter's numerator applied to a unit impulse: 1, -2, 1, then zeros. Dividing the Q14
        // constants by 16384 below gives the response in plain units.
        const double x = (n == 0) - 2.0 * (n == 1) + (n == 2);
        h[n] = x * 16102 / 16384 + y1 * 32199 / 16384 + y2 * -15825 / 16384;
        y2 = y1;
        y1 = h[n];
    }
    // The mirrored input is tried too, as the positive and negative ends of the 16-bit range
    // differ by one.
    for (int sign : {1, -1}) {
        std::vector<int16_t> x(kLength);
        // The last output sums h[k] * x[kLength - 1 - k]. Giving each input the sign of its
        // matching h[k] makes all terms add up, so the extreme is reached at the final sample.
        for (int n = 0; n < kLength; n++)
            x[n] = sign * h[kLength - 1 - n] >= 0 ? kMax16 : kMin16;
        std::vector<int16_t> ref = x;
        int16_t mem[6] = {}, refMem[6] = {};
        int32_t peak = 0;
        for (int at = 0; at < kLength; at += kAmrSubfr) {
            mTenAW_HighPass(&x[at], kAmrSubfr, mem);
            PlainHighPass(&ref[at], kAmrSubfr, refMem);
            // mem[2] and mem[3] hold the newest output with its fraction, before the 16-bit
            // saturation. It is read only after each block, which suffices because 4096 is a
            // multiple of 64 and the extreme falls on the last sample of the last block.
            const int32_t y = int32_t{mem[2]} * 32768 + mem[3];
            peak = std::max(peak, y < 0 ? -y : y);
        }
        EXPECT_EQ(x, ref);
        EXPECT_GT(peak, int32_t{1} << 28) << "the input drives the filter to its largest output";
        EXPECT_LT(peak, static_cast<int32_t>(std::pow(2.0, 29.3)));
    }
}

// The total excitation as defined, one basic operation a step.
void PlainCalSynSig(const int16_t* v, int16_t gain_pit, const int16_t* code, int32_t L_gain_code,
                    int16_t* exc) {
    for (int i = 0; i < kAmrSubfr; i++) {
        // gain_pit is Q14: v = 100 with a gain of 16384 gives 3276800, doubled to 6553600, which
        // round16 turns back into 100.
        const int32_t L_v = L_shl(L_mult(v[i], gain_pit), 1);
        // Here 2^25 is a gain of one: code = 100 gives 102400 after Mpy_32_16 and 6553600 after
        // the shift, again 100.
        const int32_t L_c = L_shl(Mpy_32_16(L_gain_code, code[i]), 6);
        exc[i] = round16(L_add(L_v, L_c));
    }
}

TEST(AmrSynthesisFilter, TotalExcitationMatchesItsDefinitionOnBothSidesOfTheFastRange) {
    struct Case {
        int16_t gain_pit;
        int32_t L_gain_code;
    };
    // The gains cluster around +-16384 and +-2^25, where the shifts begin to saturate. For an
    // input of -32768, gain_pit 16384 gives exactly -2^31, which fits, but -16384 gives +2^31,
    // which is clipped.
    const Case cases[] = {
        {16384, (1 << 25) - 1}, {-16383, -(1 << 25) + 1}, {16385, 1000},    {-16384, 1000}, {9000, 1 << 25},
        {9000, -(1 << 25)},     {32767, kMax32},          {kMin16, kMin32}, {12000, 70000}, {0, 0},
        {-32768, 1 << 24},      {20000, -(1 << 26)},
    };
    std::mt19937 random(23);
    for (const Case& c : cases) {
        for (int16_t limit : {int16_t{3000}, kMax16}) {
            for (int round = 0; round < 20; round++) {
                const std::vector<int16_t> v = Loud(random, kAmrSubfr, limit);
                std::vector<int16_t> code = Loud(random, kAmrSubfr, limit);
                // Random draws seldom contain -32768, so the first round fills the code with it.
                // Together with L_gain_code = -2^25 this reaches +2^31 and has to saturate.
                if (round == 0)
                    code.assign(kAmrSubfr, kMin16);
                int16_t exc[kAmrSubfr], ref[kAmrSubfr];
                mTenAW_Cal_SynSig(v.data(), c.gain_pit, code.data(), c.L_gain_code, exc);
                PlainCalSynSig(v.data(), c.gain_pit, code.data(), c.L_gain_code, ref);
                ASSERT_EQ(std::vector<int16_t>(exc, exc + kAmrSubfr),
                          std::vector<int16_t>(ref, ref + kAmrSubfr))
                    << "gain_pit " << c.gain_pit << " L_gain_code " << c.L_gain_code << " limit " << limit;
            }
        }
    }
}

TEST(AmrSynthesisFilter, DotProductOf32BitsOnlyWhereItCannotOverflow) {
    struct Case {
        const char* name;
        std::vector<int16_t> h;
        bool fits;
    };
    // The limit follows from the largest input magnitude: 65535 * 32768 = 2147450880 is below
    // 2^31, while 65536 * 32768 is exactly 2^31 and no longer fits.
    const Case cases[] = {
        {"interpolation-like", {-1000, 4000, 28000, 4000, -1000}, true},
        {"sum of magnitudes exactly 65535", {32767, 32767, 1}, true},
        {"sum of magnitudes 65536", {-32768, -32768}, false},
        {"many large taps", std::vector<int16_t>(32, 30000), false},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.h.size());
        EXPECT_EQ(L_dot_fits(c.h.data(), n), c.fits) << c.name;
        // The comparison holds only where the 32-bit sum cannot overflow. Leaving here also keeps
        // the 32-tap case away from 1 << n, which an int cannot represent.
        if (!c.fits)
            continue;
        // The extremes of every sign pattern: each tap's input at +32767 or -32768.
        for (int pattern = 0; pattern < (1 << n); pattern++) {
            std::vector<int16_t> x(n);
            // Bit i of the pattern picks the end for tap i: pattern 5 on three taps gives -32768,
            // 32767, -32768. A sum of products is largest and smallest at such corners, so inputs
            // in between need no check for overflow.
            for (int i = 0; i < n; i++)
                x[i] = (pattern >> i) & 1 ? kMin16 : kMax16;
            EXPECT_EQ(L_dot_fit(x.data(), c.h.data(), n), L_dot(x.data(), c.h.data(), n))
                << c.name << " pattern " << pattern;
        }
    }
}

}  // namespace
