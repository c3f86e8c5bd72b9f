/*
 * Stretches the contrast of 8-bit grey images and reports their exposure. A single histogram in
 * image_transform yields the flags, picks the branch and feeds the percentile stretch. A dark
 * image with enough highlights is first compensated into a zeroed work image, either by logarithm
 * or by reducing, mirror padding, window gains and multiplication, and is then stretched by the
 * histogram of the result. The second way needs sizes that agree: the padding adds exactly one
 * window in width and height, so the gains form a grid of the reduced size. gaus_filter stands
 * apart from this path.
 */
#include "contr_adj_smooth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "static_mem_bufs.h"

namespace {

constexpr int kBrightFrom = 230;     // pixels at or above it are highlights
constexpr int kHighlightFrom = 200;  // a stretch keeps 2 % on top when these are more than 0.5 %
constexpr double kFewHighlights = 0.005;
constexpr double kManyHighlights = 0.1;
constexpr int kDarkMean = 70;
constexpr int kReduction = 3;  // of the local-mean normalisation
// 64 / 3 is an integer division, 21; adding 0.5 and casting gives 21 again, and clearing the
// lowest bit gives 20. The window has to be even, because padding by kWindow / 2 on both sides
// must add exactly kWindow pixels.
constexpr int kWindow = static_cast<int>(64 / 3 + 0.5) & ~1;

void Histogram(const uint8_t image[], int n, int32_t hist[256]) {
    std::fill(hist, hist + 256, 0);
    for (int i = 0; i < n; ++i) {
        ++hist[image[i]];
    }
}

// The first level at which the running count reaches the fraction of n; 0 when none does.
int Percentile(const int32_t hist[256], int n, double fraction) {
    // Kept as a double, so the target is not rounded: n = 2000 and 0.05 give 100, which ten pixels
    // per level reach at level 9.
    const double target = n * fraction;
    int64_t sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += hist[i];
        if (sum >= target) {
            return i;
        }
    }
    return 0;
}

// Symmetric extension that repeats the edge sample: ... 1 0 | 0 1 ... n-1 | n-1 n-2 ...
int Mirror(int i, int n) {
    // The reflection repeats after 2n samples, so padding wider than the image works too. With n =
    // 3, i = -1 has remainder -1, moved to 5, and 6 - 1 - 5 = 0; i = 4 gives 6 - 1 - 4 = 1.
    const int period = 2 * n;
    int m = i % period;
    if (m < 0) {
        m += period;
    }
    return m < n ? m : period - 1 - m;
}

// The clamp comes before the cast, so p = 0, whose logarithm is minus infinity, gives 0. Adding
// 0.5 rounds: 255 gives 240.65, stored as 241.
uint8_t LogLevel(uint8_t p) {
    return static_cast<uint8_t>(std::min(std::max(100.0 * std::log10(static_cast<double>(p)), 0.0), 255.0) +
                                0.5);
}

uint8_t* TakeImage(int w, int h) {
    return static_cast<uint8_t*>(StaticAlloc(&g_ImgBufs, w * h));
}

// Local-mean normalisation of a dark image into work (zeroed, w x h): 0, or -1 without memory.
int NormaliseLocalMean(const uint8_t src[], int w, int h, uint8_t work[]) {
    int zw = w, zh = h;
    uint8_t* zoomed = image_zooming(src, &zw, &zh, kReduction);
    if (zoomed == nullptr) {
        return -1;
    }
    // BoardMir_8 overwrites zw and zh with the padded size, so the reduced size is saved first for
    // the gains buffer.
    const int reducedW = zw, reducedH = zh;
    uint8_t* padded = BoardMir_8(kWindow / 2, kWindow / 2, zoomed, &zw, &zh);
    double* gains = static_cast<double*>(
        StaticAlloc(&g_ImgBufs, (reducedW + 5) * (reducedH + 5) * static_cast<int>(sizeof(double))));
    int result = -1;
    if (padded != nullptr && gains != nullptr) {
        // The padded image is kWindow larger both ways, which leaves reducedW x reducedH window
        // positions. The window of reduced column c spans reduced columns c - 10 to c + 9, and
        // norm_image_restore reads its gain at the same index.
        norm_mean_zoom_image(padded, zw, zh, kWindow, kWindow, gains);
        result = norm_image_restore(src, w, h, gains, work, kReduction);
    }
    StaticFree(&g_ImgBufs, gains);
    StaticFree(&g_ImgBufs, padded);
    StaticFree(&g_ImgBufs, zoomed);
    return result;
}

}  // namespace

int32_t image_transform(const uint8_t src[], int w, int h, uint8_t dst[], int mode) {
    const int n = w * h;
    int32_t hist[256];
    Histogram(src, n, hist);
    int64_t bright = 0, below = 0, weighted = 0;
    for (int v = 0; v < 256; ++v) {
        if (v >= kBrightFrom) {
            bright += hist[v];
        } else {
            below += hist[v];
            weighted += static_cast<int64_t>(v) * hist[v];
        }
    }
    const double brightFraction = static_cast<double>(bright) / n;
    // With no pixel under 230 the mean is 0, so an image that is 240 throughout also gets the dark
    // flag.
    const int mean = below > 0 ? static_cast<int>(weighted / below) : 0;
    int32_t flags = 1;
    if (brightFraction > kFewHighlights && brightFraction < kManyHighlights) {
        flags += kImageFlagFewHighlights;
    }
    if (mean < kDarkMean) {
        flags += kImageFlagDark;
    }
    // Up to 0.5 % highlights the mode is not consulted: even a dark image gets the plain stretch.
    if (brightFraction <= kFewHighlights) {
        hist_widening(src, w, h, hist, 0.95, 0.05, dst);
        return flags;
    }
    if (mode == 0) {
        hist_widening(src, w, h, hist, 0.98, 0.05, dst);
        return flags;
    }
    if (mode != 1 && mode != 2) {
        return flags;
    }
    uint8_t* work = TakeImage(w, h);
    if (work == nullptr) {
        return -1;
    }
    // The zeros matter: image_log skips zero pixels, and norm_image_restore skips columns and rows
    // beyond the last whole block, so both rely on what work already holds.
    std::memset(work, 0, static_cast<size_t>(n));
    if (mean >= kDarkMean) {
        // Both fractions end as 0.98 inside hist_widening, since more than 0.5 % of the pixels are
        // at 230 or above here and therefore also at 200 or above.
        hist_widening(src, w, h, hist, mode == 1 ? 0.98 : 0.95, 0.05, dst);
        StaticFree(&g_ImgBufs, work);
        return flags;
    }
    if (mode == 2) {
        image_log(src, w, h, work);
    } else if (NormaliseLocalMean(src, w, h, work) != 0) {
        StaticFree(&g_ImgBufs, work);
        return -1;
    }
    // The compensated image has levels of its own: its stretch goes by its own histogram.
    Histogram(work, n, hist);
    hist_widening(work, w, h, hist, 0.95, 0.05, dst);
    StaticFree(&g_ImgBufs, work);
    return flags;
}

void hist_widening(const uint8_t src[], int w, int h, const int32_t hist[256], double high_fraction,
                   double low_fraction, uint8_t dst[]) {
    const int n = w * h;
    int64_t highlights = 0;
    for (int v = kHighlightFrom; v < 256; ++v) {
        highlights += hist[v];
    }
    if (highlights > kFewHighlights * n) {
        high_fraction = 0.98;
    }
    const int high = Percentile(hist, n, high_fraction);
    const int low = Percentile(hist, n, low_fraction);
    // Levels 9 and 189 give 16711680 / 180 = 92842, so level 10 becomes (92842 + 32768) / 65536 =
    // 1. When both percentiles fall on one level, the gain is 1.0 and the image is just shifted
    // down by low.
    const int64_t gain = high - low < 1 ? 65536 : (255LL * 65536) / (high - low);
    for (int k = 0; k < n; ++k) {
        const int64_t value = ((src[k] - low) * gain + 32768) / 65536;
        dst[k] = static_cast<uint8_t>(std::min<int64_t>(std::max<int64_t>(value, 0), 255));
    }
}

// The size is written back last because the loops still need the original row length. Pixels
// beyond the last whole block are dropped, and the block mean is truncated.
uint8_t* image_zooming(const uint8_t src[], int* w, int* h, int factor) {
    if (factor < 1) {
        return nullptr;
    }
    const int zw = *w / factor, zh = *h / factor;
    uint8_t* out = TakeImage(zw, zh);
    if (out == nullptr) {
        return nullptr;
    }
    const int area = factor * factor;
    for (int r = 0; r < zh; ++r) {
        for (int c = 0; c < zw; ++c) {
            int sum = 0;
            for (int y = r * factor; y < (r + 1) * factor; ++y) {
                for (int x = c * factor; x < (c + 1) * factor; ++x) {
                    sum += src[y * *w + x];
                }
            }
            out[r * zw + c] = static_cast<uint8_t>(std::min(sum / area, 255));
        }
    }
    *w = zw;
    *h = zh;
    return out;
}

uint8_t* BoardMir_8(int bx, int by, const uint8_t src[], int* w, int* h) {
    if (*w < 1 || *h < 1 || bx < 0 || by < 0) {
        return nullptr;
    }
    const int pw = *w + 2 * bx, ph = *h + 2 * by;
    uint8_t* out = TakeImage(pw, ph);
    if (out == nullptr) {
        return nullptr;
    }
    for (int y = 0; y < ph; ++y) {
        const uint8_t* row = src + Mirror(y - by, *h) * *w;
        for (int x = 0; x < pw; ++x) {
            out[y * pw + x] = row[Mirror(x - bx, *w)];
        }
    }
    *w = pw;
    *h = ph;
    return out;
}

int norm_mean_zoom_image(const uint8_t img[], int w, int h, int win_w, int win_h, double gains[]) {
    if (win_w < 1 || win_h < 1 || w <= win_w || h <= win_h) {
        return 0;  // no window position
    }
    int64_t total = 0;
    for (int i = 0; i < w * h; ++i) {
        total += img[i];
    }
    // The sum a window of average brightness would have, cut to a whole number; brighter windows
    // therefore get gains below 1.
    const int64_t target = static_cast<int64_t>(static_cast<double>(total) / (w * h) * win_w * win_h);
    const auto windowSum = [&](int c, int r) {
        int64_t sum = 0;
        for (int y = r; y < r + win_h; ++y) {
            for (int x = c; x < c + win_w; ++x) {
                sum += img[y * w + x];
            }
        }
        return sum;
    };
    int k = 0;
    int64_t columnStart = 0;  // the sum of the window at column 0 of the current row
    // The strict bounds leave out the last position in both directions, giving (h - win_h) x (w -
    // win_w) gains, the grid NormaliseLocalMean counts on.
    for (int r = 0; r < h - win_h; ++r) {
        if (r == 0) {
            columnStart = windowSum(0, 0);
        } else {
            // Moves the column 0 window down one row: the new bottom row enters and the old top
            // row leaves.
            for (int x = 0; x < win_w; ++x) {
                columnStart += img[(r + win_h - 1) * w + x] - img[(r - 1) * w + x];
            }
        }
        int64_t sum = columnStart;
        for (int c = 0; c < w - win_w; ++c) {
            if (c > 0) {
                for (int y = r; y < r + win_h; ++y) {
                    sum += img[y * w + c + win_w - 1] - img[y * w + c - 1];
                }
            }
            // A black window has no mean to scale: it keeps its pixels.
            gains[k++] = sum > 0 ? static_cast<double>(target) / static_cast<double>(sum) : 1.0;
        }
    }
    return 0;
}

int norm_image_restore(const uint8_t src[], int w, int h, const double gains[], uint8_t dst[], int factor) {
    if (factor < 1) {
        return 0;
    }
    // The gains must have w / factor entries per row, as they do when the reduction used the same
    // factor.
    const int across = w / factor, down = h / factor;
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            const double gain = gains[by * across + bx];
            for (int y = by * factor; y < (by + 1) * factor; ++y) {
                for (int x = bx * factor; x < (bx + 1) * factor; ++x) {
                    // Clamped while still a double, because a very dark window can have a large
                    // gain: 100 x 3.0 = 300 becomes 255.
                    const double value = std::floor(src[y * w + x] * gain + 0.5);
                    dst[y * w + x] = static_cast<uint8_t>(std::min(value, 255.0));
                }
            }
        }
    }
    return 0;
}

int image_log(const uint8_t src[], int w, int h, uint8_t dst[]) {
    for (int i = 0; i < w * h; ++i) {
        if (src[i] != 0) {
            dst[i] = LogLevel(src[i]);
        }
    }
    return 0;
}

uint8_t* gaus_filter(const uint8_t src[], int w, int h, double sigma) {
    // The negated comparison also refuses a sigma that is NaN.
    if (!(sigma > 0.0) || w < 1 || h < 1) {
        return nullptr;
    }
    const double a = 0.5 / (sigma * sigma);
    const double k = 8.0 * 255.0 * a / M_PI;
    int radius = 1;
    // Grows the radius until the bound falls to 1 or less. For sigma 1, k is about 325 and radii
    // 1, 2 and 3 give about 119, 12 and 0.12, so the radius is 3.
    while (k * radius * std::exp(-2.0 * radius * radius * a) > 1.0) {
        ++radius;
    }
    // One quadrant is enough, since the weights depend on the absolute offsets alone.
    const int side = radius + 1;
    uint32_t* kernel = static_cast<uint32_t*>(StaticAlloc(&g_ImgBufs, side * side * 4));
    if (kernel == nullptr) {
        return nullptr;
    }
    const double reach = (radius + 0.5) * (radius + 0.5);
    uint64_t sum = 0;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            const int d2 = i * i + j * j;
            // Cuts the square to a disc: at radius 3 the limit is 12.25, so offset (3, 1) with 10
            // stays and (3, 2) with 13 goes.
            const uint32_t weight =
                d2 > reach ? 0 : static_cast<uint32_t>(std::exp(-d2 * a) * a / M_PI * 16777216.0);
            kernel[j * side + i] = weight;
            // The full kernel holds each weight once per sign of each non-zero offset.
            sum += static_cast<uint64_t>(weight) * (i == 0 ? 1 : 2) * (j == 0 ? 1 : 2);
        }
    }
    for (int q = 0; q < side * side; ++q) {
        kernel[q] = sum > 0 ? static_cast<uint32_t>(kernel[q] * 16777216.0 / sum + 0.5) : 0;
    }
    uint8_t* out = TakeImage(w, h);
    if (out != nullptr) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint64_t weighted = 0, used = 0;
                // Offsets are clipped to the image, and dividing by the weights actually used
                // keeps borders from darkening.
                for (int dy = std::max(-radius, -y); dy <= std::min(radius, h - 1 - y); ++dy) {
                    for (int dx = std::max(-radius, -x); dx <= std::min(radius, w - 1 - x); ++dx) {
                        const uint32_t weight = kernel[std::abs(dy) * side + std::abs(dx)];
                        weighted += static_cast<uint64_t>(weight) * src[(y + dy) * w + x + dx];
                        used += weight;
                    }
                }
                out[y * w + x] =
                    used > 0 ? static_cast<uint8_t>((weighted + used / 2) / used) : src[y * w + x];
            }
        }
    }
    StaticFree(&g_ImgBufs, kernel);
    return out;
}
