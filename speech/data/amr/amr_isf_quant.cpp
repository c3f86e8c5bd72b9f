#include "amr_isf_quant.h"

#include <algorithm>
#include <vector>

#include "hsyn_amr_tables.h"

namespace {

constexpr int kCandidates = 32;

double Error(const double* target, const int16_t* entry, int dim) {
    double e = 0;
    for (int i = 0; i < dim; i++) {
        const double d = target[i] - entry[i];
        e += d * d;
    }
    return e;
}

int Nearest(const double* target, const int16_t* book, int size, int dim) {
    int best = 0;
    double bestErr = Error(target, book, dim);
    for (int k = 1; k < size; k++) {
        const double e = Error(target, book + k * dim, dim);
        if (e < bestErr) {
            bestErr = e;
            best = k;
        }
    }
    return best;
}

// First-stage split over dims [first, first + dim) with its second-stage splits; returns the
// chosen indices in order (first stage, then each second-stage split).
struct SecondSplit {
    const int16_t* book;
    int size;
    int offset;  // from the first-stage split's start
    int dim;
};

std::vector<int> SearchSplit(const double* target, const int16_t* book1, int size1, int dim,
                             const std::vector<SecondSplit>& seconds) {
    std::vector<std::pair<double, int>> ranked;
    for (int k = 0; k < size1; k++)
        ranked.emplace_back(Error(target, book1 + k * dim, dim), k);
    std::partial_sort(ranked.begin(), ranked.begin() + kCandidates, ranked.end());
    std::vector<int> best;
    double bestErr = 1e300;
    for (int c = 0; c < kCandidates; c++) {
        const int k = ranked[c].second;
        double rest[16];
        for (int i = 0; i < dim; i++)
            rest[i] = target[i] - book1[k * dim + i];
        std::vector<int> chosen{k};
        double err = 0;
        for (const SecondSplit& s : seconds) {
            const int j = Nearest(rest + s.offset, s.book, s.size, s.dim);
            chosen.push_back(j);
            err += Error(rest + s.offset, s.book + j * s.dim, s.dim);
        }
        if (err < bestErr) {
            bestErr = err;
            best = chosen;
        }
    }
    return best;
}

}  // namespace

void AmrQuantiseIsf(const IsfVector& isf, const int16_t* past_isfq, int16_t* indices) {
    double target[kAnaOrder];
    for (int i = 0; i < kAnaOrder; i++) {
        // The decoder's prediction: a third of the previous residual, truncated as it does.
        const double pred = static_cast<double>((int32_t{past_isfq[i]} * 10923) >> 15);
        target[i] = isf[i] - mTenAW_mean_isf[i] - pred;
    }
    const std::vector<int> low =
        SearchSplit(target, mTenAW_dico1_isf, kIsfDico1Size, 9,
                    {{mTenAW_dico21_isf, kIsfDico21Size, 0, 5}, {mTenAW_dico22_isf, kIsfDico22Size, 5, 4}});
    const std::vector<int> high = SearchSplit(target + 9, mTenAW_dico2_isf, kIsfDico2Size, 7,
                                              {{mTenAW_dico23_isf, kIsfDico23Size, 0, 7}});
    indices[0] = static_cast<int16_t>(low[0]);
    indices[1] = static_cast<int16_t>(high[0]);
    indices[2] = static_cast<int16_t>(low[1]);
    indices[3] = static_cast<int16_t>(low[2]);
    indices[4] = static_cast<int16_t>(high[1]);
}
