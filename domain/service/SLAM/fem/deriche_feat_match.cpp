// The corner matcher: descriptor distances, ranked candidate pairs, geometric verification and
// the final matching under the verified geometry.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common.h"
#include "deriche_feat.h"
#include "fem_db.h"
#include "fundmat.h"
#include "static_mem_bufs.h"
#include "transforms.h"

namespace {

// Without poses the largest same-type distance is 3 x 48 x 255^2 = 9,363,600, just below this.
// Being above kNoDistance too, it keeps such a pair from becoming nearest or second nearest in
// SelectCandidates.
constexpr int32_t kOtherType = 10000000;
constexpr int32_t kNoDistance = 1000000;
constexpr int kTopCandidates = 20;
constexpr int kMinCandidates = 8;
constexpr int kSimilarity = 3;
// Distances are 3 x the squared difference, so without poses this allows about 15.6 per descriptor
// value in root mean square: sqrt(35,000 / 3 / 48).
constexpr int32_t kFinalDistance = 35000;
constexpr double kFinalReach = 35.0;
constexpr double kMaxQuality = 0.2;

// Folds by whole turns into -pi .. pi, then drops the sign: 4.0 becomes 4.0 - 6.283 = -2.283 and
// returns 2.283.
double WrappedAbs(double angle) {
    while (angle > M_PI) {
        angle -= 2.0 * M_PI;
    }
    while (angle < -M_PI) {
        angle += 2.0 * M_PI;
    }
    return std::fabs(angle);
}

// The difference is not wrapped: headings 350 and 10 give -340 degrees (-5.93 radians) rather than
// 20. Both callers subtract it inside WrappedAbs, which takes out the extra turn.
double HeadingChange(const FemPose_t* pose1, const FemPose_t* pose2) {
    return (static_cast<int>(pose2->theta) - static_cast<int>(pose1->theta)) * M_PI / 180.0;
}

// The candidate pairs: points in pixels, support and feature indices, one entry each.
struct Candidates {
    double* x1;
    double* y1;
    double* x2;
    double* y2;
    double* support;
    int32_t* i1;
    int32_t* i2;
    int count;
};

// Moves a pair in all seven arrays together; leaving one out would join the points of one pair to
// the indices of another.
void SwapCandidates(Candidates* c, int a, int b) {
    swap_dbl(&c->x1[a], &c->x1[b]);
    swap_dbl(&c->y1[a], &c->y1[b]);
    swap_dbl(&c->x2[a], &c->x2[b]);
    swap_dbl(&c->y2[a], &c->y2[b]);
    swap_dbl(&c->support[a], &c->support[b]);
    swap_int(&c->i1[a], &c->i1[b]);
    swap_int(&c->i2[a], &c->i2[b]);
}

// Fills one row per second-set feature and one column per first-set feature, so pair (i, j) is at
// D[j * n1 + i]; the later stages rely on this layout.
void Distances(const CornerFeature_t* f1, int n1, const CornerFeature_t* f2, int n2, const FemPose_t* pose1,
               const FemPose_t* pose2, int32_t* D) {
    for (int j = 0; j < n2; ++j) {
        for (int i = 0; i < n1; ++i) {
            int32_t& d = D[j * n1 + i];
            if (f1[i].type != f2[j].type) {
                d = kOtherType;
                continue;
            }
            int32_t sum = 0;
            for (int k = 0; k < kDescriptorBytes; ++k) {
                const int32_t diff = f1[i].descriptor[k] - f2[j].descriptor[k];
                sum += diff * diff;
            }
            d = 3 * sum;
            if (pose1 != nullptr && pose2 != nullptr) {
                const double delta =
                    WrappedAbs((f2[j].orientation - f1[i].orientation) - HeadingChange(pose1, pose2));
                // At delta = 0 the factor is 0.375 for closed contours and 0.7 for other types; at
                // delta = pi it is about 0.77 and 2.27. The largest result, about 21 million,
                // still fits int32_t.
                d = f1[i].type == kCornerClosedContour ? static_cast<int32_t>((0.75 + 0.25 * delta) * d * 0.5)
                                                       : static_cast<int32_t>((0.7 + 0.5 * delta) * d);
            }
        }
    }
}

// The projection prior of the first set's points; 1 when it was applied.
int ProjectionPrior(int n1, const CornerFeature_t* f2, int n2, int scale, const float* points3d, int radius,
                    int32_t* D) {
    const float r2 = static_cast<float>(radius) * static_cast<float>(radius);
    auto project = [&](int i, float* u, float* v) {
        const float x = points3d[3 * i], y = points3d[3 * i + 1], z = points3d[3 * i + 2];
        // Written as a negated test so that a NaN depth is refused along with zero and negative
        // ones.
        if (!(z > 0.0f) || z > 100000.0f) {
            return false;
        }
        *u = x * g_fFocalLength / z + g_fCx;
        *v = y * g_fFocalLength / z + g_fCy;
        return true;
    };
    auto e2 = [&](int j, float u, float v) {
        const float du = static_cast<float>(f2[j].x) / scale - u,
                    dv = static_cast<float>(f2[j].y) / scale - v;
        return du * du + dv * dv;
    };
    // This first pass only gathers evidence and leaves D alone, so a return of 0 hands the plain
    // distances on. Points that do not project count neither as inside nor as outside.
    double all_sum = 0.0, within_sum = 0.0;
    int inside = 0, outside = 0;
    for (int i = 0; i < n1; ++i) {
        float u, v;
        if (!project(i, &u, &v)) {
            continue;
        }
        int32_t all_min = kNoDistance, within_min = kNoDistance;
        for (int j = 0; j < n2; ++j) {
            const int32_t d = D[j * n1 + i];
            all_min = d < all_min ? d : all_min;
            if (d < within_min && e2(j, u, v) < 2.0f * r2) {
                within_min = all_min;
            }
        }
        if (within_min < kNoDistance) {
            all_sum += all_min;
            within_sum += within_min;
            ++inside;
        } else {
            ++outside;
        }
    }
    if (outside > inside || inside == 0 || 3.0 * all_sum < 2.0 * within_sum) {
        return 0;
    }
    for (int i = 0; i < n1; ++i) {
        float u, v;
        if (!project(i, &u, &v)) {
            continue;
        }
        for (int j = 0; j < n2; ++j) {
            const float e = e2(j, u, v);
            int32_t& d = D[j * n1 + i];
            // With radius 50, partners farther than about 70.7 pixels from the projection are
            // ruled out, those nearer than 50 get half their distance, and those between keep it.
            // Halving also helps against the later fixed limits: 60,000 becomes 30,000 and passes
            // kFinalDistance.
            if (e > 2.0f * r2) {
                d = kOtherType;
            } else if (e < r2) {
                d /= 2;
            }
        }
    }
    return 1;
}

// Nearest neighbours with a ratio test relaxed round by round until enough candidates exist.
void SelectCandidates(const CornerFeature_t* f1, int n1, const CornerFeature_t* f2, int n2, int scale,
                      const int32_t* D, Candidates* c) {
    // t is the ratio limit in percent. It climbs from 60 to 95 in steps of 5 until 30 candidates
    // exist; the rounds 96 to 99 run only while there are fewer than 16. The loop can still end
    // with fewer.
    int64_t t = 60;
    int64_t dmax = 10000;
    do {
        // Each round starts over, since the same pairs would be found again. A round adds at most
        // one pair per first-set feature, which keeps the count within the arrays.
        c->count = 0;
        for (int i = 0; i < n1; ++i) {
            int64_t best = kNoDistance, second = kNoDistance;
            int bj = -1;
            for (int j = 0; j < n2; ++j) {
                const int64_t d = D[j * n1 + i];
                if (d < best) {
                    second = best;
                    best = d;
                    bj = j;
                } else if (d < second) {
                    second = d;
                }
            }
            // Distances are squared, hence t squared: at t = 60 the best may be at most 0.36 of
            // the second. The right side can reach 9.8 billion, which needs 64 bits. As t stays
            // below 100, two equally near partners pass only at distance 0. Several first-set
            // features may choose the same partner.
            if (bj >= 0 && best * 10000 <= second * t * t && best <= dmax) {
                const int k = c->count++;
                c->x1[k] = static_cast<double>(f1[i].x) / scale;
                c->y1[k] = static_cast<double>(f1[i].y) / scale;
                c->x2[k] = static_cast<double>(f2[bj].x) / scale;
                c->y2[k] = static_cast<double>(f2[bj].y) / scale;
                c->i1[k] = i;
                c->i2[k] = bj;
            }
        }
        if (t < 95) {
            t += 5;
            dmax = dmax * 3 / 2;
        } else {
            dmax = 150000;
            t += 1;
        }
    } while ((c->count < 30 && t < 96) || (c->count < 16 && t < 100));
}

// How consistently each candidate moves with the others.
void Support(const int32_t* D, int n1, const FemPose_t* pose1, const FemPose_t* pose2, Candidates* c) {
    // The other candidates vote for this one, each weighted by its own descriptor distance:
    // 300,000 / 3,000 = 100 at db = 0, but 30 at db = 7,000. Close descriptors therefore steer the
    // ranking.
    for (int a = 0; a < c->count; ++a) {
        double support = 0.0;
        const double vax = c->x2[a] - c->x1[a], vay = c->y2[a] - c->y1[a];
        for (int b = 0; b < c->count; ++b) {
            if (b == a) {
                continue;
            }
            const int32_t db = D[c->i2[b] * n1 + c->i1[b]];
            if (pose1 != nullptr && pose2 != nullptr) {
                const double a1 = std::atan2(c->y1[a] - c->y1[b], c->x1[a] - c->x1[b]);
                const double a2 = std::atan2(c->y2[a] - c->y2[b], c->x2[a] - c->x2[b]);
                const double delta = WrappedAbs((a1 - a2) - HeadingChange(pose1, pose2));
                // The direction from b to a should turn by the heading change. More than 1 radian
                // off, the vote is negative and lowers the support.
                support += (1.0 - delta) * 300000.0 / (db + 3000);
            }
            const double s1 = sqrsum(c->x1[a] - c->x1[b], c->y1[a] - c->y1[b]);
            const double s2 = sqrsum(c->x2[a] - c->x2[b], c->y2[a] - c->y2[b]);
            if (s1 < 900.0) {
                if (s2 < 3600.0) {
                    support += 300000 / (db + 3000);
                }
                continue;
            }
            const double vbx = c->x2[b] - c->x1[b], vby = c->y2[b] - c->y1[b];
            // If either candidate has not moved at all this is 0 / 0, a NaN. The comparison below
            // is then false, so no direction vote is given.
            const double cosine = (vax * vbx + vay * vby) / std::sqrt(sqrsum(vax, vay) * sqrsum(vbx, vby));
            if (cosine > 0.7) {
                support += 300000 / (db + 10000);
            }
            // The limit applies to squared lengths and so tightens with distance: corners 100
            // pixels apart may stretch to about 104.4, corners 30 apart to about 42.4.
            if (std::fabs(s1 - s2) < 900.0) {
                support += 300000 / (db + 3000);
            }
        }
        c->support[a] = support;
    }
}

// The best `top` candidates by support to the front, in descending order.
void RankCandidates(Candidates* c, int top) {
    // Partial selection sort: only the first `top` places are settled, and top must not exceed the
    // candidate count.
    for (int i = 0; i < top; ++i) {
        int best = i;
        for (int k = i + 1; k < c->count; ++k) {
            if (c->support[k] > c->support[best]) {
                best = k;
            }
        }
        if (best != i) {
            SwapCandidates(c, i, best);
        }
    }
}

// F by RANSAC over the top candidates; 0 when no model was found or memory lacked. A model whose
// refinement failed is kept: RANSAC leaves its 7-point model in F then.
int VerifyEpipolar(const Candidates* c, int top, double F[9]) {
    auto* m0 = static_cast<Point2d_t*>(StaticAlloc(&g_ImgBufs, top * static_cast<int>(sizeof(Point2d_t))));
    auto* m1 = static_cast<Point2d_t*>(StaticAlloc(&g_ImgBufs, top * static_cast<int>(sizeof(Point2d_t))));
    auto* mask = static_cast<uint8_t*>(StaticAlloc(&g_ImgBufs, top));
    int found = 0;
    if (m0 != nullptr && m1 != nullptr && mask != nullptr) {
        for (int k = 0; k < top; ++k) {
            m0[k] = {c->x1[k], c->y1[k]};
            m1[k] = {c->x2[k], c->y2[k]};
        }
        // The caller passes F uninitialised. Clearing it lets a nonzero entry after the call show
        // that a model was written; stray values would otherwise pass for one.
        for (int k = 0; k < 9; ++k) {
            F[k] = 0.0;
        }
        FundMat_RANSAC(m0, m1, mask, top, F, 1.0, 0.99, -1, 1);
        for (int k = 0; k < 9; ++k) {
            found = found || F[k] != 0.0;
        }
    }
    StaticFree(&g_ImgBufs, mask);
    StaticFree(&g_ImgBufs, m1);
    StaticFree(&g_ImgBufs, m0);
    return found;
}

// The similarity of the candidates with iterative removal of the far ones; 0 when none is left.
int VerifySimilarity(Candidates* c, int top, double T[6]) {
    int n = top;
    for (;;) {
        if (n == 0) {
            return 0;
        }
        const double e = points2transform(c->x1, c->y1, c->x2, c->y2, n, kSimilarity, T);
        for (int k = 0; k < 6; ++k) {
            if (!std::isfinite(T[k])) {
                return 0;
            }
        }
        bool removed = false;
        for (int k = 0; k < n; ++k) {
            double u, v;
            get_transf_dbl(c->x1[k], c->y1[k], T, &u, &v, kSimilarity);
            const double r2 = sqrsum(c->x2[k] - u, c->y2[k] - v);
            // With e = 4 a pair more than 10 pixels off is dropped, as 25 x 4 = 10^2. Above e =
            // 100 the fixed limit of 50 pixels is the stricter one.
            if (r2 > 25.0 * e || r2 > 2500.0) {
                // The pair swapped in from the end is not tested in this pass, but `removed`
                // forces another fit and another pass. Each such round has fewer pairs, so the
                // loop ends, and on success T is fitted to exactly the pairs kept.
                SwapCandidates(c, k, n - 1);
                --n;
                removed = true;
            }
        }
        if (!removed) {
            return 1;
        }
    }
}

// Every first-set feature matched under the epipolar line and the similarity; the total.
double FinalMatches(const CornerFeature_t* f1, int n1, const CornerFeature_t* f2, int n2, int scale,
                    const int32_t* D, const double F[9], const double T[6], float min_quality, int match[],
                    float score[]) {
    double total = 0.0;
    for (int i = 0; i < n1; ++i) {
        const double px = static_cast<double>(f1[i].x) / scale, py = static_cast<double>(f1[i].y) / scale;
        double a = F[0] * px + F[1] * py + F[2], b = F[3] * px + F[4] * py + F[5],
               c = F[6] * px + F[7] * py + F[8];
        // Dividing by the normal's length turns a x + b y + c into a distance in pixels. A zero
        // norm leads to NaN, which the negated test of g refuses.
        const double norm = std::sqrt(a * a + b * b);
        a /= norm;
        b /= norm;
        c /= norm;
        double u, v;
        get_transf_dbl(px, py, T, &u, &v, kSimilarity);
        double best = 1e10;
        int winner = -1;
        for (int j = 0; j < n2; ++j) {
            const int32_t d = D[j * n1 + i];
            if (d > kFinalDistance) {
                continue;
            }
            const double x2 = static_cast<double>(f2[j].x) / scale, y2 = static_cast<double>(f2[j].y) / scale;
            const double g = std::sqrt(sqrsum(x2 - u, y2 - v)) + std::fabs(a * x2 + b * y2 + c);
            if (!(g <= kFinalReach)) {
                continue;
            }
            // The + 1 lets the descriptor count even at a perfect position. For g = 9 and d =
            // 18,000 the cost is 90,000, which gives q = 10,000 / 100,000 = 0.1.
            const double cost = (g + 1.0) * 0.5 * d;
            if (cost < best) {
                best = cost;
                winner = j;
            }
        }
        if (winner < 0) {
            continue;
        }
        double q = 10000.0 / (best + 10000.0);
        q = q > kMaxQuality ? kMaxQuality : q;
        if (q * 10.0 < min_quality) {
            continue;
        }
        // A partner holds one match, and on equal quality the earlier one stays. A feature that
        // loses here or is displaced later does not try its next best partner.
        if (match[winner] < 0) {
            total += q * 0.5;
        } else if (score[winner] >= q) {
            continue;
        } else {
            // The earlier match added half its quality: take back that half, so that the total
            // stays the sum over the kept matches and never drops below 0.
            total += (q - score[winner]) * 0.5;
        }
        match[winner] = i;
        score[winner] = static_cast<float>(q);
    }
    return total;
}

}  // namespace

int MatchCornerFeatures(const CornerFeature_t* features1, int n1, const CornerFeature_t* features2, int n2,
                        float min_quality, int match[], float score[], int scale, const FemPose_t* pose1,
                        const FemPose_t* pose2, const float* points3d, int radius, float* total) {
    // The outputs are reset before the first return, so they read as "no match" after a failure
    // too.
    for (int j = 0; j < n2; ++j) {
        match[j] = -1;
        score[j] = 0.0f;
    }
    *total = -1.0f;
    if (n1 <= 0 || n2 <= 0 || features1 == nullptr || features2 == nullptr || scale == 0) {
        return 0;
    }
    const int entries = n1 + n2;
    auto* D = static_cast<int32_t*>(StaticAlloc(&g_ImgBufs, n1 * n2 * static_cast<int>(sizeof(int32_t))));
    auto* block = static_cast<uint8_t*>(StaticAlloc(&g_ImgBufs, entries * (5 * 8 + 2 * 4)));
    if (D == nullptr || block == nullptr) {
        StaticFree(&g_ImgBufs, block);
        StaticFree(&g_ImgBufs, D);
        return 0;
    }
    Candidates c;
    // The five double arrays come before the two int32_t arrays, 48 bytes per entry, so no padding
    // is needed between them.
    c.x1 = reinterpret_cast<double*>(block);
    c.y1 = c.x1 + entries;
    c.x2 = c.y1 + entries;
    c.y2 = c.x2 + entries;
    c.support = c.y2 + entries;
    c.i1 = reinterpret_cast<int32_t*>(c.support + entries);
    c.i2 = c.i1 + entries;
    c.count = 0;

    Distances(features1, n1, features2, n2, pose1, pose2, D);
    int result = 1;
    // The prior rewrites D and so has to run before the candidates are selected. Applying it
    // changes the return value but does not stop the matching.
    if (points3d != nullptr && ProjectionPrior(n1, features2, n2, scale, points3d, radius, D)) {
        result = 0;
    }
    SelectCandidates(features1, n1, features2, n2, scale, D, &c);
    Support(D, n1, pose1, pose2, &c);
    const int top = c.count < kTopCandidates ? c.count : kTopCandidates;
    RankCandidates(&c, top);

    double sum = 0.0;
    double F[9];
    double T[6];
    // Without an epipolar model or a similarity there is no geometry to match under: no matches.
    if (top >= kMinCandidates && VerifyEpipolar(&c, top, F) && VerifySimilarity(&c, top, T)) {
        sum = FinalMatches(features1, n1, features2, n2, scale, D, F, T, min_quality, match, score);
    }
    // This puts the scores on the scale of min_quality. The total is not multiplied: one match at
    // the cap has score 2 and adds 0.1 to the total.
    for (int j = 0; j < n2; ++j) {
        score[j] *= 10.0f;
    }
    StaticFree(&g_ImgBufs, block);
    StaticFree(&g_ImgBufs, D);
    *total = static_cast<float>(sum);
    return result;
}
