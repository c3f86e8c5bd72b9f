/*
 * Finds feature points on image contours and gives each one a position, orientation, strength and
 * descriptor. GetDericheCorners drives it: the contours yield closed centres, polygon vertices and
 * line midpoints, which a CornerSink collects until it is full. The strongest are kept, and only
 * then does descriptor1 describe each one from a patch rotated to its orientation. Gradients and
 * magnitudes from the contour step are shared by the orientation, refinement and strength code.
 * Work buffers come from g_ImgBufs, while records the sink allocates itself come from g_FEMBufs
 * and pass to the caller.
 */
#include "deriche_feat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "contr_adj_smooth.h"
#include "static_mem_bufs.h"

namespace {

constexpr int kPatchSide = 20;  // N per sampling step
constexpr int kCells = 4;
constexpr int kCellSamples = 5;
constexpr int kDetectorStep = 2;
// 40 samples a side. Each of the 4 x 4 cells then spans 5 * 2 = 10 samples.
constexpr int kDetectorPatch = kPatchSide * kDetectorStep;
constexpr int kBorder = 8;
constexpr int kStrengthRadius = 4;
constexpr int kMinClosedPoints = 10;
constexpr int kClosedGap = 4;
constexpr double kAlpha = 1.5;

// Entries per row of the integral image: patch side 20 * s, box size 2 * s and one leading zero
// column. 2 * s is even, so the 1 is added; s = 2 gives 45.
int RowLength(int s) {
    return 22 * s + ((2 * s) % 2 == 0 ? 1 : 0);
}

// Sum over rows r0 to r1 - 1 and columns c0 to c1 - 1 of the padded patch, from four corner reads
// whatever the box size. An integral entry holds the sum of what lies above and to the left of it,
// which is why the end indexes are exclusive.
int32_t Box(const int32_t* I, int row_length, int r0, int c0, int r1, int c1) {
    return I[r1 * row_length + c1] - I[r0 * row_length + c1] - I[r1 * row_length + c0] +
           I[r0 * row_length + c0];
}

// Right half minus left half, and lower half minus upper half, of the f x f box on pixel (i, j).
int32_t HaarX(const int32_t* I, int row_length, int f, int i, int j) {
    // The integral is padded by f / 2 on each side, so a box starting at padded index i begins f /
    // 2 before patch pixel i. With f = 4 it covers pixels i - 2 to i + 1.
    int h = f / 2;
    return Box(I, row_length, i, j + h, i + f, j + f) - Box(I, row_length, i, j, i + f, j + h);
}

int32_t HaarY(const int32_t* I, int row_length, int f, int i, int j) {
    int h = f / 2;
    return Box(I, row_length, i + h, j, i + f, j + f) - Box(I, row_length, i, j, i + h, j + f);
}

using Haar = int32_t (*)(const int32_t*, int, int, int, int);

// Writes count x count responses packed with a row length of count, not N. An odd N loses its last
// row and column: N = 21 returns 20, and callers must index out with that value.
int Responses(const int32_t integral[], int32_t out[], int N, int f, int row_length, Haar haar) {
    int count = N % 2 == 0 ? N : N - 1;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            out[i * count + j] = haar(integral, row_length, f, i, j);
        }
    }
    return count;
}

}  // namespace

// Q10 weights that peak at 1024 on the integer centre (rows - 1) / 2. The spread follows rows
// alone, and rows must exceed 1 or the exponent becomes 0 / 0. For 40 x 40 the centre is (19, 19),
// so opposite corners differ: (0, 0) weighs 378 and (39, 39) weighs 339.
void gaussian(int rows, int cols, int32_t out[]) {
    int cr = (rows - 1) / 2;
    int cc = (cols - 1) / 2;
    float sigma = static_cast<float>(rows - 1) * 0.4878049f;
    float two_sigma2 = 2.0f * sigma * sigma;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            float d2 = static_cast<float>((i - cr) * (i - cr) + (j - cc) * (j - cc));
            float argument = -d2 / two_sigma2;
            out[i * cols + j] = static_cast<int32_t>(std::exp(argument) * 1024.0 + 0.5);
        }
    }
}

// Samples an N x N patch around (x, y) into Q10 by bilinear interpolation. A step along a patch
// row moves by (cos, -sin) in the image and a step down a patch column by (sin, cos), so a
// positive angle turns the row towards smaller y.
void rot4(const uint8_t img[], int w, int h, int32_t out[], int x, int y, float sin, float cos, int N) {
    // Index of the centre sample, cut to a whole number: 19 for N = 40. It matches the centre used
    // by gaussian, and x0 and y0 are chosen so that sample (c, c) falls on (x, y).
    float c = static_cast<float>(N - 1) / 2.0f - ((N - 1) % 2 != 0 ? 0.5f : 0.0f);
    int sq = static_cast<int>(sin * 1024.0f + 0.5f);
    int cq = static_cast<int>(cos * 1024.0f + 0.5f);
    int x0 = static_cast<int>((x - cos * c - sin * c) * 1024.0f + 0.5f);
    int y0 = static_cast<int>((y + sin * c - cos * c) * 1024.0f + 0.5f);
    // Samples skipped by the bounds test below are not written, so they must already be 0.
    std::memset(out, 0, static_cast<size_t>(N) * N * sizeof(int32_t));
    for (int r = 0; r < N; ++r) {
        for (int k = 0; k < N; ++k) {
            int X = x0 + k * cq + r * sq;
            int Y = y0 - k * sq + r * cq;
            int ix = X / 1024;
            int iy = Y / 1024;
            // The blend reads the pixel to the right and the row below, hence the limits w - 2 and
            // h - 2.
            if (ix < 0 || ix > w - 2 || iy < 0 || iy > h - 2) {
                continue;
            }
            int64_t fx = X - 1024 * ix;
            int64_t fy = Y - 1024 * iy;
            const uint8_t* p = img + iy * w + ix;
            // Two Q10 weights per pixel make a Q20 sum; one division by 1024 leaves a Q10 grey
            // level.
            int64_t blend = (1024 - fx) * (1024 - fy) * p[0] + fx * (1024 - fy) * p[1] +
                            (1024 - fx) * fy * p[w] + fx * fy * p[w + 1];
            out[r * N + k] = static_cast<int32_t>(blend / 1024);
        }
    }
}

// Builds the summed table of the patch extended by f / 2 samples per side, so that a box on an
// edge pixel needs no special case. row_length must be at least N + f + 1.
void integral_image(const int32_t patch[], int N, int f, int32_t integral[], int row_length) {
    int h = f / 2;
    int side = N + f;
    // Reflects about the edge sample without repeating it. For N = 40, -2 maps to 2 and 41 maps to
    // 37. One reflection is enough only while the padding is smaller than N.
    auto mirror = [N](int t) { return t < 0 ? -t : (t > N - 1 ? 2 * (N - 1) - t : t); };
    for (int j = 0; j <= side; ++j) {
        integral[j] = 0;
    }
    for (int i = 1; i <= side; ++i) {
        const int32_t* row = patch + mirror(i - 1 - h) * N;
        int32_t running = 0;
        integral[i * row_length] = 0;
        for (int j = 1; j <= side; ++j) {
            running += row[mirror(j - 1 - h)];
            // The entry above already holds all earlier rows, so only the running sum of this row
            // is added. For s = 2, 44 x 44 samples of 255 * 1024 total about 505 million, which
            // fits int32_t.
            integral[i * row_length + j] = integral[(i - 1) * row_length + j] + running;
        }
    }
}

int Filter_2D_H(const int32_t integral[], int32_t out[], int N, int f, int row_length) {
    return Responses(integral, out, N, f, row_length, HaarX);
}

int Filter_2D_V(const int32_t integral[], int32_t out[], int N, int f, int row_length) {
    return Responses(integral, out, N, f, row_length, HaarY);
}

// Fills work->out from four stages that depend on each other in this order: rotated patch,
// integral image, weighted Haar responses, cell sums. gauss_weights must already hold N x N
// weights for the same s, and the other buffers must be large enough for it.
void descriptor1(const uint8_t img[], int w, int h, int x, int y, int s, float angle,
                 DescriptorWork_t* work) {
    int N = kPatchSide * s;
    int f = 2 * s;
    int row_length = RowLength(s);
    float c = std::cos(angle);
    float sn = std::sin(angle);
    rot4(img, w, h, work->patch, x, y, sn, c, N);
    integral_image(work->patch, N, f, work->integral, row_length);
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            int k = i * N + j;
            // The product of a Q10 sum and a Q10 weight needs 64 bits before it is scaled back to
            // Q10.
            work->dx[k] =
                static_cast<int32_t>(static_cast<int64_t>(HaarX(work->integral, row_length, f, i, j)) *
                                     work->gauss_weights[k] / 1024);
            work->dy[k] =
                static_cast<int32_t>(static_cast<int64_t>(HaarY(work->integral, row_length, f, i, j)) *
                                     work->gauss_weights[k] / 1024);
        }
    }
    int32_t values[kDescriptorBytes];
    for (int a = 0; a < kCells; ++a) {
        for (int b = 0; b < kCells; ++b) {
            int64_t sums[3] = {0, 0, 0};
            for (int p = 0; p < kCellSamples; ++p) {
                for (int q = 0; q < kCellSamples; ++q) {
                    // a and p choose the column, b and q the row. With s = 2, a = 1, b = 2, p = 3,
                    // q = 4 this is row 28, column 16, so k = 1136. Taking every s-th sample reads
                    // 25 of the 100 positions in a cell.
                    int k = (kCellSamples * s * b + s * q) * N + kCellSamples * s * a + s * p;
                    sums[0] += work->dx[k] - work->dy[k];
                    sums[1] += std::abs(work->dx[k]);
                    sums[2] += std::abs(work->dy[k]);
                }
            }
            for (int m = 0; m < 3; ++m) {
                // Cells are stored column by column, three values each, filling indexes 0 to 47.
                // The norm below reads kDescriptorBytes values, so that constant has to be 48.
                values[12 * a + 3 * b + m] = static_cast<int32_t>(sums[m] / 1024);
            }
        }
    }
    double norm = 0;
    for (int32_t v : values) {
        norm += static_cast<double>(v) * v;
    }
    norm = std::sqrt(norm);
    for (int k = 0; k < kDescriptorBytes; ++k) {
        // Scaling to length 127 keeps each value within int8_t and cancels overall contrast.
        // Values 3 and 4 alone have norm 5 and become 76 and 101. A flat patch has norm 0 and
        // gives zeros instead of a division by zero.
        work->out[k] = norm > 0 ? static_cast<int8_t>(values[k] * (127.0 / norm)) : 0;
    }
}

// Measures the squared gradient magnitude around a pixel, over a window of radius 4 clipped to the
// image. The result is capped to fit uint16_t, so very strong features tie at 65535 when
// KeepStrongest compares them.
uint16_t corner_strength(const int32_t mag[], int w, int h, int x, int y) {
    int x0 = std::max(x - kStrengthRadius, 0);
    int x1 = std::min(x + kStrengthRadius, w - 1);
    int y0 = std::max(y - kStrengthRadius, 0);
    int y1 = std::min(y + kStrengthRadius, h - 1);
    double sum = 0;
    for (int r = y0; r <= y1; ++r) {
        for (int c = x0; c <= x1; ++c) {
            double m = mag[r * w + c];
            sum += m * m;
        }
    }
    int area = (x1 - x0) * (y1 - y0);
    double mean = sum / (area > 0 ? area : 1);
    return static_cast<uint16_t>(mean >= 65535.0 ? 65535.0 : mean);
}

// Fits a quadratic surface to the gradient magnitude of the 3 x 3 neighbourhood and solves for the
// point where its slope is zero. Returns 1 and writes px and py only on success. The pixel must
// not lie on the image edge, since all eight neighbours are read.
int GetPreciseCoords(const int32_t gx[], const int32_t gy[], int w, int x, int y, double* px, double* py) {
    double us[9], vs[9], values[9];
    int n = 0;
    for (int v = -1; v <= 1; ++v) {
        for (int u = -1; u <= 1; ++u, ++n) {
            int p = (y + v) * w + x + u;
            us[n] = u;
            vs[n] = v;
            values[n] = std::sqrt(static_cast<double>(gx[p]) * gx[p] + static_cast<double>(gy[p]) * gy[p]);
        }
    }
    double c[6] = {0, 0, 0, 0, 0, 0};
    fit_poly2d(us, vs, values, 9, 2, c);
    // Determinant of the two slope equations; at 0 they have no single solution. The formulas
    // below need c in the order 1, v, u, v * v, u * v, u * u.
    double D = c[4] * c[4] - 4.0 * c[3] * c[5];
    if (D == 0) {
        return 0;
    }
    double u_star = (2.0 * c[2] * c[3] - c[1] * c[4]) / D;
    double v_star = (2.0 * c[1] * c[5] - c[2] * c[4]) / D;
    // A solution more than one pixel away lies outside the fitted samples. Written as a negated
    // test, so that NaN is rejected too.
    if (!(std::fabs(u_star) <= 1.0 && std::fabs(v_star) <= 1.0)) {
        return 0;
    }
    *px = x + u_star;
    *py = y + v_star;
    return 1;
}

namespace {

// The records of one extraction: the caller's array, or one grown from g_FEMBufs record by record.
class CornerSink {
public:
    // A capacity below 1 or a null array selects growing, which starts from a null pointer and
    // leaves any given array unused.
    CornerSink(CornerFeature_t* given, int capacity, const int32_t* mag, int w, int h, int scale)
        : m_records(capacity >= 1 ? given : nullptr),
          m_growing(capacity < 1 || given == nullptr),
          m_capacity(capacity),
          m_mag(mag),
          m_w(w),
          m_h(h),
          m_scale(scale) {}

    // Adds a record at (x, y) in scaled units, its strength taken around pixel (sx, sy); false once
    // no further record can be stored.
    bool Add(int8_t type, int x, int y, float orientation, int sx, int sy) {
        // Being full is permanent, so later groups of features stop at their first Add.
        if (m_full) {
            return false;
        }
        if (m_growing) {
            // A separate pointer receives the result, so a failure does not lose m_records.
            void* grown = StaticRealloc(&g_FEMBufs, m_records,
                                        (m_count + 1) * static_cast<int>(sizeof(CornerFeature_t)));
            if (grown == nullptr) {
                // The records written so far stay; extraction ends here.
                m_full = true;
                return false;
            }
            m_records = static_cast<CornerFeature_t*>(grown);
        } else if (m_count >= m_capacity - 1) {
            // The last slot of a caller's array stays unused: a capacity of 100 holds 99 records.
            m_full = true;
            return false;
        }
        CornerFeature_t& r = m_records[m_count++];
        r.type = type;
        // Scaled coordinates must stay within int16_t, at most 32767.
        r.x = static_cast<int16_t>(x);
        r.y = static_cast<int16_t>(y);
        r.orientation = orientation;
        r.strength = corner_strength(m_mag, m_w, m_h, sx, sy);
        return true;
    }

    // At a pixel: the refined position when it can be had, else the pixel itself.
    bool AddRefined(int8_t type, int x, int y, float orientation, const int32_t* gx, const int32_t* gy) {
        double px = 0;
        double py = 0;
        // At scale 1 the pixel is used as it is. At scale 4, a pixel at x = 100 refined to 100.3
        // is stored as 401, while its strength is still measured around pixel 100.
        if (m_scale != 1 && GetPreciseCoords(gx, gy, m_w, x, y, &px, &py) == 1) {
            return Add(type, static_cast<int>(px * m_scale + 0.5), static_cast<int>(py * m_scale + 0.5),
                       orientation, x, y);
        }
        return Add(type, x * m_scale, y * m_scale, orientation, x, y);
    }

    // Also guarantees the neighbours that GetPreciseCoords reads, so it must be tested before
    // AddRefined.
    bool Inside(int x, int y) const {
        return x >= kBorder && x < m_w - kBorder && y >= kBorder && y < m_h - kBorder;
    }

    // The strongest wanted records, when more were found.
    void KeepStrongest(int wanted) {
        if (wanted <= 0 || m_count <= wanted) {
            return;
        }
        // Reorders the records only when some are dropped. Records of equal strength have no fixed
        // order, so which of them survive a tie is not defined.
        std::sort(m_records, m_records + m_count,
                  [](const CornerFeature_t& a, const CornerFeature_t& b) { return a.strength > b.strength; });
        m_count = wanted;
    }

    CornerFeature_t* Records() const { return m_records; }
    int Count() const { return m_count; }

private:
    CornerFeature_t* m_records;
    bool m_growing;
    bool m_full = false;
    int m_capacity;
    int m_count = 0;
    const int32_t* m_mag;
    int m_w;
    int m_h;
    int m_scale;
};

// The descriptor buffers of one extraction, all from g_ImgBufs.
struct DescriptorBuffers {
    DescriptorWork_t work{};

    // Needs Give afterwards even when it returns false, because some of the buffers may have been
    // taken.
    bool Take() {
        constexpr int kSide = kDetectorPatch;
        work.patch = static_cast<int32_t*>(StaticAlloc(&g_ImgBufs, (kSide + 1) * (kSide + 1) * 4));
        // For a step of 2, descriptor1 uses 45 x 45 entries of this.
        work.integral = static_cast<int32_t*>(StaticAlloc(&g_ImgBufs, 53 * 53 * 4));
        work.dx = static_cast<int32_t*>(StaticAlloc(&g_ImgBufs, kSide * kSide * 4));
        work.dy = static_cast<int32_t*>(StaticAlloc(&g_ImgBufs, kSide * kSide * 4));
        work.gauss_weights = static_cast<int32_t*>(StaticAlloc(&g_ImgBufs, kSide * kSide * 4));
        work.sampling_step = kDetectorStep;
        if (work.patch == nullptr || work.integral == nullptr || work.dx == nullptr || work.dy == nullptr ||
            work.gauss_weights == nullptr) {
            return false;
        }
        // The weights depend only on the patch side, so one computation serves every descriptor.
        gaussian(kSide, kSide, work.gauss_weights);
        return true;
    }
    void Give() {
        StaticFree(&g_ImgBufs, work.gauss_weights);
        StaticFree(&g_ImgBufs, work.dy);
        StaticFree(&g_ImgBufs, work.dx);
        StaticFree(&g_ImgBufs, work.integral);
        StaticFree(&g_ImgBufs, work.patch);
    }
};

// Closed contours give their centre, oriented towards their farthest point.
void AddClosedCentres(const ContourList_t* contours, int scale, CornerSink* sink) {
    for (int i = 0; i < contours->count; ++i) {
        int n = contours->length[i];
        const int16_t* xs = contours->xs[i];
        const int16_t* ys = contours->ys[i];
        // The length test comes first, so an empty contour is not indexed. Closed means that the
        // end points are less than 4 apart, counted as |dx| + |dy|.
        if (n < kMinClosedPoints || std::abs(xs[0] - xs[n - 1]) + std::abs(ys[0] - ys[n - 1]) >= kClosedGap) {
            continue;
        }
        int64_t sx = 0;
        int64_t sy = 0;
        for (int k = 0; k < n; ++k) {
            // Scaling before averaging keeps part of the fraction: a mean of 10.5 pixels at scale
            // 4 becomes 42, not 40.
            sx += scale * xs[k];
            sy += scale * ys[k];
        }
        int cx = static_cast<int>(sx / n);
        int cy = static_cast<int>(sy / n);
        // Starting at -1 makes the first point count even at distance 0. On a tie the earlier
        // point wins.
        int64_t farthest = -1;
        int dx = 0;
        int dy = 0;
        for (int k = 0; k < n; ++k) {
            int64_t ex = scale * xs[k] - cx;
            int64_t ey = scale * ys[k] - cy;
            if (ex * ex + ey * ey > farthest) {
                farthest = ex * ex + ey * ey;
                dx = static_cast<int>(ex);
                dy = static_cast<int>(ey);
            }
        }
        float orientation = static_cast<float>(-std::atan2(dy, dx));
        if (!sink->Add(kCornerClosedContour, cx, cy, orientation, cx / scale, cy / scale)) {
            return;
        }
    }
}

// The angle is negated because rot4 steps along a patch row by (cos, -sin). A gradient of (1, 1)
// gives about -0.785, and the row then runs along (0.707, 0.707), the gradient's own direction.
float GradientOrientation(const int32_t* gx, const int32_t* gy, int w, int x, int y) {
    return static_cast<float>(-std::atan2(gy[y * w + x], gx[y * w + x]));
}

void AddVertices(const ContourDescription_t* desc, const int32_t* gx, const int32_t* gy, int w,
                 CornerSink* sink) {
    for (int i = 0; i < desc->count; ++i) {
        int n = desc->vertex_count[i];
        for (int k = 0; k < n; ++k) {
            const ContourVertex_t& v = desc->vertices[i][k];
            if (!sink->Inside(v.x, v.y)) {
                continue;
            }
            // The two end vertices use the gradient direction. Inner ones use the bisector,
            // converted from tenths of a degree: 900 gives about 1.5708.
            float orientation = k == 0 || k == n - 1 ? GradientOrientation(gx, gy, w, v.x, v.y)
                                                     : static_cast<float>(v.bisector * 3.1415926 / 1800.0);
            if (!sink->AddRefined(kCornerVertex, v.x, v.y, orientation, gx, gy)) {
                return;
            }
        }
    }
}

void AddLineMidpoints(const ContourDescription_t* desc, const int32_t* gx, const int32_t* gy, int w,
                      CornerSink* sink) {
    for (int i = 0; i < desc->line_count; ++i) {
        const ContourLine_t& l = desc->lines[i];
        // The cast drops the half: ends at 10 and 13 give 11.
        int x = static_cast<int>((l.x1 + l.x2) * 0.5);
        int y = static_cast<int>((l.y1 + l.y2) * 0.5);
        if (!sink->Inside(x, y)) {
            continue;
        }
        if (!sink->AddRefined(kCornerLineMidpoint, x, y, GradientOrientation(gx, gy, w, x, y), gx, gy)) {
            return;
        }
    }
}

}  // namespace

// On entry *count is the number of features wanted, with 0 or less meaning no limit; on return it
// is the number stored. Early exits leave it at 0 and *corners unchanged. scale must be at least
// 1, since stored positions are divided by it.
void GetDericheCorners(const uint8_t img[], int w, int h, ContourDescription_t* desc, int32_t gx[],
                       int32_t gy[], int32_t mag[], CornerFeature_t** corners, int* count, int* flags,
                       int capacity, int scale) {
    int wanted = *count;
    *count = 0;
    uint8_t* work = static_cast<uint8_t*>(StaticAlloc(&g_ImgBufs, w * h));
    if (work == nullptr) {
        return;
    }
    *flags = image_transform(img, w, h, work, 0);
    ContourList_t* contours = detect_contours(work, w, h, kAlpha, 1.0, 0, gx, gy, mag, nullptr, 0);
    // Only the contour step reads the transformed image, so its space goes back to the pool before
    // the descriptor buffers are taken. Descriptors are sampled from img itself.
    StaticFree(&g_ImgBufs, work);
    if (contours == nullptr || contours->count == 0) {
        free_cont(contours);
        return;
    }
    DescriptorBuffers buffers;
    // Taken before the sink exists, so a shortage here ends the call with no records allocated.
    if (!buffers.Take()) {
        buffers.Give();
        free_cont(contours);
        return;
    }
    CornerSink sink(*corners, capacity, mag, w, h, scale);
    // The order of the three groups is also their priority: once the sink is full, later groups
    // add nothing. The description has to be built before the vertices and lines are read from it.
    AddClosedCentres(contours, scale, &sink);
    build_cont_description(contours, kDescribePolygons | kDescribeLines, nullptr, desc);
    AddVertices(desc, gx, gy, w, &sink);
    AddLineMidpoints(desc, gx, gy, w, &sink);
    sink.KeepStrongest(wanted);
    // Runs after the selection, so dropped records cost no descriptor. Positions go back to whole
    // pixels: 401 at scale 4 samples around 100.
    for (int i = 0; i < sink.Count(); ++i) {
        CornerFeature_t& r = sink.Records()[i];
        buffers.work.sampling_step = kDetectorStep;
        descriptor1(img, w, h, r.x / scale, r.y / scale, kDetectorStep, r.orientation, &buffers.work);
        std::memcpy(r.descriptor, buffers.work.out, kDescriptorBytes);
    }
    // A growing sink that found nothing has no array, and the caller's pointer is then left alone.
    if (sink.Records() != nullptr) {
        *corners = sink.Records();
    }
    *count = sink.Count();
    buffers.Give();
    free_cont(contours);
}
