#include "amr_isf_quant.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "hsyn_amr_dec.h"
#include "hsyn_amr_tables.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// First-stage entries carried into the second stage, per half.
constexpr int kFirstCandidates = 64;
// Complete candidates per half judged on the decoded envelope; every low one meets every high one.
constexpr int kFinalists = 12;
// Envelope grid: 0 to 5.6 kHz of the 12.8 kHz band, where the LP envelope is heard and measured.
constexpr int kGrid = 56;
constexpr double kGridStep = kPi / 64;

double Error(const double* target, const int16_t* entry, const double* w, int dim) {
    double e = 0;
    for (int i = 0; i < dim; i++) {
        const double d = target[i] - entry[i];
        e += w[i] * d * d;
    }
    return e;
}

struct SecondSplit {
    const int16_t* book;
    int size;
    int offset;  // from the half's first dimension
    int dim;
};

struct Candidate {
    double err;
    int index[3];  // first stage, then each second-stage split
};

// The best complete codings of one half: a few first-stage entries, each with the second-stage
// entries nearest to what it leaves, ranked by their weighted error.
std::vector<Candidate> SearchHalf(const double* target, const double* w, const int16_t* book1, int size1,
                                  int dim, const std::vector<SecondSplit>& seconds) {
    std::vector<std::pair<double, int>> ranked;
    for (int k = 0; k < size1; k++)
        ranked.emplace_back(Error(target, book1 + k * dim, w, dim), k);
    std::partial_sort(ranked.begin(), ranked.begin() + kFirstCandidates, ranked.end());
    std::vector<Candidate> out;
    for (int c = 0; c < kFirstCandidates; c++) {
        const int k = ranked[c].second;
        double rest[kAnaOrder];
        for (int i = 0; i < dim; i++)
            rest[i] = target[i] - book1[k * dim + i];
        Candidate cand{0, {k, 0, 0}};
        for (size_t s = 0; s < seconds.size(); s++) {
            const SecondSplit& sp = seconds[s];
            double bestErr = 1e300;
            for (int j = 0; j < sp.size; j++) {
                const double e = Error(rest + sp.offset, sp.book + j * sp.dim, w + sp.offset, sp.dim);
                if (e < bestErr) {
                    bestErr = e;
                    cand.index[s + 1] = j;
                }
            }
            cand.err += bestErr;
        }
        out.push_back(cand);
    }
    std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        return a.err < b.err || (a.err == b.err && a.index[0] < b.index[0]);
    });
    out.resize(kFinalists);
    return out;
}

struct Grid {
    double c[kGrid][kAnaOrder + 1];
    double s[kGrid][kAnaOrder + 1];
    Grid() {
        for (int k = 0; k < kGrid; k++) {
            for (int n = 0; n <= kAnaOrder; n++) {
                c[k][n] = std::cos(kGridStep * (k + 1) * n);
                s[k][n] = std::sin(kGridStep * (k + 1) * n);
            }
        }
    }
};
const Grid kGridTable;

// 10 log10 |A(e^jw)|^2 over the grid.
void LogResponse(const double* a, double* out) {
    for (int k = 0; k < kGrid; k++) {
        double re = 0, im = 0;
        for (int n = 0; n <= kAnaOrder; n++) {
            re += a[n] * kGridTable.c[k][n];
            im -= a[n] * kGridTable.s[k][n];
        }
        out[k] = 10 * std::log10(re * re + im * im + 1e-12);
    }
}

// Squared envelope distance of the filter the decoder builds from these indices.
double DecodedDistance(const int16_t* indices, const int16_t* past_isfq, const double* target) {
    int16_t past[kAmrOrder], buf[3 * kAmrOrder] = {}, isf[kAmrOrder], isp[kAmrOrder], a16[kAmrOrder + 1];
    std::copy(past_isfq, past_isfq + kAmrOrder, past);
    mTenAW_Dcod_ISF(indices, past, isf, buf);
    mTenAW_Isf2Isp(isf, isp);
    mTenAW_Isp_Az(isp, a16);
    double a[kAnaOrder + 1], resp[kGrid];
    for (int n = 0; n <= kAnaOrder; n++)
        a[n] = a16[n] / 4096.0;
    LogResponse(a, resp);
    double d2 = 0;
    for (int k = 0; k < kGrid; k++)
        d2 += (resp[k] - target[k]) * (resp[k] - target[k]);
    return d2;
}

}  // namespace

void AmrQuantiseIsf(const IsfVector& isf, const int16_t* past_isfq, int16_t* indices) {
    double target[kAnaOrder];
    for (int i = 0; i < kAnaOrder; i++) {
        // The decoder's prediction: a third of the previous residual, truncated as it does.
        const double pred = static_cast<double>((int32_t{past_isfq[i]} * 10923) >> 15);
        target[i] = isf[i] - mTenAW_mean_isf[i] - pred;
    }
    const IsfVector w = AmrIsfWeights(isf);
    const std::vector<Candidate> low =
        SearchHalf(target, w.data(), mTenAW_dico1_isf, kIsfDico1Size, 9,
                   {{mTenAW_dico21_isf, kIsfDico21Size, 0, 5}, {mTenAW_dico22_isf, kIsfDico22Size, 5, 4}});
    const std::vector<Candidate> high = SearchHalf(target + 9, w.data() + 9, mTenAW_dico2_isf, kIsfDico2Size,
                                                   7, {{mTenAW_dico23_isf, kIsfDico23Size, 0, 7}});

    double envelope[kGrid];
    LogResponse(AmrIsfToLp(isf).data(), envelope);
    double bestD = 1e300;
    for (const Candidate& l : low) {
        for (const Candidate& h : high) {
            const int16_t trial[5] = {static_cast<int16_t>(l.index[0]), static_cast<int16_t>(h.index[0]),
                                      static_cast<int16_t>(l.index[1]), static_cast<int16_t>(l.index[2]),
                                      static_cast<int16_t>(h.index[1])};
            const double d = DecodedDistance(trial, past_isfq, envelope);
            if (d < bestD) {
                bestD = d;
                std::copy(trial, trial + 5, indices);
            }
        }
    }
}
