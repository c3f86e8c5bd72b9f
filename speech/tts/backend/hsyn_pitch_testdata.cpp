#include "hsyn_pitch_testdata.h"

#include <algorithm>
#include <cmath>

double MedianPeriod(const std::vector<int16_t>& x, double minRms) {
    std::vector<double> periods;
    for (size_t s = 0; s + 800 <= x.size(); s += 400) {
        double e = 0;
        for (int i = 0; i < 800; ++i)
            e += double(x[s + i]) * x[s + i];
        if (e / 800 < minRms * minRms)
            continue;
        double best = 0;
        int lag = 0;
        for (int l = 40; l <= 212; ++l) {
            double num = 0, e1 = 0, e2 = 0;
            for (int i = 0; i < 560; ++i) {
                num += double(x[s + i]) * x[s + i + l];
                e1 += double(x[s + i]) * x[s + i];
                e2 += double(x[s + i + l]) * x[s + i + l];
            }
            const double r = num / std::sqrt(e1 * e2 + 1);
            if (r > best)
                best = r, lag = l;
        }
        if (best > 0.6)
            periods.push_back(lag);
    }
    if (periods.empty())
        return 0;
    std::sort(periods.begin(), periods.end());
    return periods[periods.size() / 2];
}
