/*
 * Estimates pitch by autocorrelation and offers the statistics to judge it. StretchPeriods yields
 * one period per stretch, with 0 for unvoiced, and both MedianPeriod and MedianSmoothed rely on
 * that 0 to leave such stretches out.
 */
#include "hsyn_pitch_testdata.h"

#include <algorithm>
#include <cmath>

std::vector<double> StretchPeriods(const std::vector<int16_t>& x, double minRms, int hop) {
    std::vector<double> periods;
    // `hop` must be above 0 for the loop to advance. Input shorter than 800 samples gives an empty
    // result.
    for (size_t s = 0; s + 800 <= x.size(); s += static_cast<size_t>(hop)) {
        // The 0 goes in first, so each stretch keeps its place in the result even when it is
        // skipped below.
        periods.push_back(0);
        double e = 0;
        for (int i = 0; i < 800; ++i)
            e += double(x[s + i]) * x[s + i];
        if (e / 800 < minRms * minRms)
            continue;
        double best = 0;
        int lag = 0;
        for (int l = 40; l <= 212; ++l) {
            double num = 0, e1 = 0, e2 = 0;
            // 560 samples plus the largest lag of 212 stay within the stretch of 800.
            for (int i = 0; i < 560; ++i) {
                num += double(x[s + i]) * x[s + i + l];
                e1 += double(x[s + i]) * x[s + i];
                e2 += double(x[s + i + l]) * x[s + i + l];
            }
            const double r = num / std::sqrt(e1 * e2 + 1);
            // Only a strictly better lag wins, so a signal repeating exactly every 90 samples
            // gives 90, although 180 matches equally well.
            if (r > best)
                best = r, lag = l;
        }
        if (best > 0.6)
            periods.back() = lag;
    }
    return periods;
}

double MedianPeriod(const std::vector<int16_t>& x, double minRms) {
    std::vector<double> periods = StretchPeriods(x, minRms, 400);
    periods.erase(std::remove(periods.begin(), periods.end(), 0.0), periods.end());
    if (periods.empty())
        return 0;
    std::sort(periods.begin(), periods.end());
    // With an even count this is the upper of the two middle values.
    return periods[periods.size() / 2];
}

double PearsonCorrelation(const std::vector<double>& x, const std::vector<double>& y) {
    // Surplus values of the longer list are ignored.
    const size_t n = std::min(x.size(), y.size());
    if (n < 2)
        return 0;
    double mx = 0, my = 0;
    for (size_t k = 0; k < n; ++k)
        mx += x[k] / n, my += y[k] / n;
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t k = 0; k < n; ++k) {
        sxy += (x[k] - mx) * (y[k] - my);
        sxx += (x[k] - mx) * (x[k] - mx);
        syy += (y[k] - my) * (y[k] - my);
    }
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
}

std::vector<double> MedianSmoothed(const std::vector<double>& periods) {
    std::vector<double> smoothed = periods;
    for (size_t k = 0; k < periods.size(); ++k) {
        if (periods[k] <= 0)
            continue;
        std::vector<double> near;
        // The test for k < 2 keeps the unsigned index from wrapping below zero. Values are read
        // from `periods`, not `smoothed`, so earlier replacements do not influence later ones.
        for (size_t j = k < 2 ? 0 : k - 2; j <= k + 2 && j < periods.size(); ++j)
            if (periods[j] > 0)
                near.push_back(periods[j]);
        if (near.size() < 3)
            continue;
        const size_t middle = (near.size() - 1) / 2;  // the lower of two middles
        std::nth_element(near.begin(), near.begin() + static_cast<long>(middle), near.end());
        smoothed[k] = near[middle];
    }
    return smoothed;
}
