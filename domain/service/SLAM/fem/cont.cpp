/*
 * Extracts edge contours from a grey image as lists of connected points with their orientation.
 * detect_contours derives gradients and two thresholds from the image, then select_cont collects
 * local maxima as seeds, strongest first, and traces each one both ways along the edge. A shared
 * label image ties the steps together: 0 marks a free pixel, a positive value the trace that took
 * it, and kSuppressedLabel a pixel beside a trace that may no longer start or extend one.
 * Image-sized scratch comes from g_ImgBufs and the resulting list from g_FEMBufs, to be released
 * with free_cont.
 */
#include "cont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "deriche.h"
#include "static_mem_bufs.h"

namespace {

constexpr int kMinStoredPoints = 11;  // traces of 10 points or fewer are not kept
constexpr int kClosureReach = 10;     // points a closing trace may cut off
constexpr int kQueueFactor = 20;      // suppression queue entries per contour point
// In tenths of a degree: a pixel turned 45 degrees or more from the contour is left for another
// trace.
constexpr int kSuppressAngle = 450;
constexpr int kLevels = 256;

// Steps of the 8 tracing directions, y growing downward.
constexpr int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Directions d and d + 4 are opposite steps, which Follow and TraceFromSeed rely on to reverse a
// trace.
constexpr int kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// Neighbour order of the suppression.
constexpr int kRingX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kRingY[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// The three candidates of direction d: d - 1, d and d + 1 modulo 8.
int Candidate(int d, int k) {
    // Adding 7 subtracts 1 modulo 8 without a negative operand: d = 0 gives 7, 0 and 1 for k = 0,
    // 1 and 2.
    return (d + k + 7) % 8;
}

// Folds an orientation onto a half turn and rounds it to the nearest 45 degrees, giving a
// direction 0 to 3. For example, -100 becomes 1700, (1700 + 225) / 450 is 4, and the final modulo
// makes it 0.
int Quadrant(int orientation) {
    int d = orientation < 0 ? orientation + 1800 : orientation;
    return ((d + 225) / 450) % 4;
}

// Steps between two directions the shorter way round, 0 to 4: directions 0 and 7 are 1 apart.
int CircleDistance8(int a, int b) {
    int d = std::abs(a - b) % 8;
    return d > 4 ? 8 - d : d;
}

// Passing gx first turns the gradient angle into the direction of the edge, at right angles to it.
// A gradient along +x gives 900, which Quadrant maps to direction 2, straight up.
int16_t Orientation(int32_t gx, int32_t gy) {
    return static_cast<int16_t>(static_cast<int>(std::atan2(gx, gy) * 1800.0 / M_PI + 0.5));
}

// The working state of one select_cont call; the buffers are borrowed. mag, label and dir are
// images of w * h entries, while tx and ty hold one trace at a time. The seed sits at index w * h
// / 2, forward points grow upward from it and backward points downward, so both halves form one
// run in contour order.
struct Tracer {
    int32_t* mag;
    int16_t* label;
    int16_t* dir;
    int16_t* tx;
    int16_t* ty;
    int w;
    int h;
    int low;
    int border_depth;

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }

    // One sense of a trace from the seed; returns the buffer index past the last point stored
    // (forward) or of the last point stored (backward), and whether it ended on its own label.
    int Follow(int start_dir, int first, int step, int id, bool* on_own_label) {
        *on_own_label = false;
        int mid = w * h / 2;
        int cx = tx[mid];
        int cy = ty[mid];
        int px = cx;
        int py = cy;
        int previous_dir = start_dir;
        int index = first;
        for (;;) {
            // An orientation leaves two opposite senses open, and the one closer to the last step
            // is taken. The chosen d is thus at most 2 from previous_dir and its candidates at
            // most 3, so a trace cannot step straight back.
            int q = Quadrant(dir[cy * w + cx]);
            int a = q;
            int b = q + 4;
            int da = CircleDistance8(a, previous_dir);
            int db = CircleDistance8(b, previous_dir);
            int d = da < db ? a : b;
            // Both distances are equal only when the edge stands at right angles to the last step.
            // The sense whose next pixel lies farther from the previous point then wins, with b
            // taken on a draw.
            if (da == db) {
                int ra = std::abs(cx + kStepX[a] - px) + std::abs(cy + kStepY[a] - py);
                int rb = std::abs(cx + kStepX[b] - px) + std::abs(cy + kStepY[b] - py);
                d = rb >= ra ? b : a;
            }
            int best = -1;
            int value = 0;
            for (int k = 0; k < 3; ++k) {
                int c = Candidate(d, k);
                int nx = cx + kStepX[c];
                int ny = cy + kStepY[c];
                if (!Inside(nx, ny)) {
                    continue;
                }
                int n = ny * w + nx;
                int l = label[n];
                if (best < 0) {
                    best = c;
                    // A foreign or own trace is encoded as its negated id and a suppressed pixel
                    // as 0, so that one comparison with low can end the trace and the id can still
                    // be recognised.
                    value = l > 0 ? -l : (l < 0 ? 0 : mag[n]);
                    continue;
                }
                if (l > 0) {
                    best = c;
                    value = -l;
                    break;
                }
                // The middle candidate also wins on equal magnitude, which keeps a trace straight
                // on a plateau.
                if (l == 0 && (k == 1 ? mag[n] >= value : mag[n] > value)) {
                    best = c;
                    value = mag[n];
                }
            }
            if (best < 0 || value < low || index < 0 || index >= w * h) {
                *on_own_label = value == -id;
                // index is the next unused slot: one above the last forward point, or one below
                // the last backward point.
                return index;
            }
            px = cx;
            py = cy;
            cx += kStepX[best];
            cy += kStepY[best];
            // Labelling at once is what makes the trace notice when it runs into itself.
            label[cy * w + cx] = static_cast<int16_t>(id);
            tx[index] = static_cast<int16_t>(cx);
            ty[index] = static_cast<int16_t>(cy);
            previous_dir = best;
            index += step;
        }
    }

    // The suppression around a traced contour of n points starting at buffer index first.
    void Suppress(int first, int n) {
        // The two arrays form one ring buffer, so capacity limits the pixels waiting at a time,
        // not the total. If either allocation fails, no pixel is suppressed for this contour.
        int capacity = kQueueFactor * n;
        int32_t* pixels = static_cast<int32_t*>(StaticAlloc(&g_FEMBufs, capacity * 4));
        int32_t* parents = static_cast<int32_t*>(StaticAlloc(&g_FEMBufs, capacity * 4));
        if (pixels != nullptr && parents != nullptr) {
            int head = 0;
            int queued = 0;
            auto push = [&](int pixel, int parent) {
                // A pixel refused by a full queue keeps label 0 and stays available to later
                // traces.
                if (queued - head >= capacity) {
                    return;
                }
                pixels[queued % capacity] = pixel;
                parents[queued % capacity] = parent;
                // Marking on entry keeps a pixel from being queued twice by different neighbours.
                label[pixel] = kSuppressedLabel;
                ++queued;
            };
            // The direct neighbours of the contour are taken without comparing magnitude or
            // orientation; these tests apply from the next ring outward.
            for (int i = first; i < first + n; ++i) {
                int p = ty[i] * w + tx[i];
                for (int k = 0; k < 8; ++k) {
                    int nx = tx[i] + kRingX[k];
                    int ny = ty[i] + kRingY[k];
                    int q = ny * w + nx;
                    if (Inside(nx, ny) && label[q] == 0 && mag[q] >= low) {
                        push(q, p);
                    }
                }
            }
            for (int round = 0; round < border_depth && head < queued; ++round) {
                // Fixing the end before the loop makes each round handle exactly one ring, since
                // pixels pushed meanwhile lie behind it. The spread therefore reaches at most
                // border_depth + 1 pixels from the contour.
                int end = queued;
                for (; head < end; ++head) {
                    int r = pixels[head % capacity];
                    int parent = parents[head % capacity];
                    int rx = r % w;
                    int ry = r / w;
                    for (int k = 0; k < 8; ++k) {
                        int nx = rx + kRingX[k];
                        int ny = ry + kRingY[k];
                        int q = ny * w + nx;
                        // Spreading only to pixels no stronger than r follows the edge's flank
                        // downhill and stops where a neighbouring edge begins to rise.
                        if (!Inside(nx, ny) || label[q] != 0 || mag[q] < low || mag[q] > mag[r]) {
                            continue;
                        }
                        // parent is the contour pixel the spread began from, handed on unchanged,
                        // so slow turning from ring to ring cannot add up. The full circle counts
                        // here: an edge with the opposite gradient differs by about 1800 and is
                        // kept.
                        int d = std::abs(dir[q] - dir[parent]);
                        if (d > 1800) {
                            d = 3600 - d;
                        }
                        if (d < kSuppressAngle) {
                            push(q, parent);
                        }
                    }
                }
            }
        }
        StaticFree(&g_FEMBufs, parents);
        StaticFree(&g_FEMBufs, pixels);
    }
};

// Clears the outermost pixels of one line of mag (count pixels, stride apart) from one end inward.
void SuppressBorderRun(int32_t* mag, int count, int stride, int low, int border_depth) {
    int cleared = 0;
    // The two outermost pixels go unconditionally.
    for (int i = 0; i < count && i < 2; ++i, ++cleared) {
        mag[i * stride] = 0;
    }
    // Up to border_depth further pixels are cleared while they reach low and do not rise inward.
    // The bound i + 1 < count keeps p[stride] inside the line.
    for (int i = 2; cleared < border_depth + 2 && i + 1 < count; ++i, ++cleared) {
        int32_t* p = mag + i * stride;
        if (*p < low || p[stride] > *p) {
            break;
        }
        *p = 0;
    }
}

void SuppressBorder(int32_t* mag, int w, int h, int low, int border_depth) {
    for (int y = 0; y < h; ++y) {
        SuppressBorderRun(mag + y * w, w, 1, low, border_depth);
        SuppressBorderRun(mag + y * w + w - 1, w, -1, low, border_depth);
    }
    for (int x = 0; x < w; ++x) {
        SuppressBorderRun(mag + x, h, w, low, border_depth);
        SuppressBorderRun(mag + (h - 1) * w + x, h, -w, low, border_depth);
    }
}

// Tests for a local maximum across the edge, along the axis where the gradient is larger. One side
// is strict and the other not, so two equal neighbours give one seed: in 60, 80, 80, 60 only the
// second 80 passes. p must not lie on the image border.
bool IsSeed(const int32_t* mag, const int32_t* gx, const int32_t* gy, int w, int p, int v) {
    if (std::abs(gx[p]) < std::abs(gy[p])) {
        return mag[p + w] < v && mag[p - w] <= v;
    }
    return mag[p + 1] < v && mag[p - 1] <= v;
}

// Seeds level by level, strongest first, each level in raster order, in one array of g_ImgBufs.
int32_t* CollectSeeds(const int32_t* mag, const int32_t* gx, const int32_t* gy, int w, int h, int high,
                      int* seed_count) {
    *seed_count = 0;
    // One bucket for each value from high to 255; high = 250 gives 6. Above 255 there are no
    // buckets, and no seeds result.
    int levels = high > 255 ? 0 : kLevels - high;
    int32_t* lists[kLevels] = {};
    int counts[kLevels] = {};
    int capacities[kLevels] = {};
    bool full[kLevels] = {};
    // Number of entries a bucket starts with and grows by.
    int grow = w + h;
    bool ok = true;
    for (int i = 0; i < levels && ok; ++i) {
        lists[i] = static_cast<int32_t*>(StaticAlloc(&g_FEMBufs, grow * 4));
        capacities[i] = grow;
        ok = lists[i] != nullptr;
    }
    int32_t* seeds = nullptr;
    if (ok) {
        int total = 0;
        for (int y = 1; y < h - 1; ++y) {
            for (int x = 1; x < w - 1; ++x) {
                int p = y * w + x;
                int v = mag[p] > 255 ? 255 : mag[p];
                if (mag[p] < high || !IsSeed(mag, gx, gy, w, p, v)) {
                    continue;
                }
                // v is capped at 255, so stronger pixels share the last bucket.
                int i = v - high;
                if (counts[i] == capacities[i] && !full[i]) {
                    void* grown = StaticRealloc(&g_FEMBufs, lists[i], (capacities[i] + grow) * 4);
                    if (grown == nullptr) {
                        // The level keeps the seeds it has; its further seeds are dropped.
                        full[i] = true;
                    } else {
                        lists[i] = static_cast<int32_t*>(grown);
                        capacities[i] += grow;
                    }
                }
                if (counts[i] < capacities[i]) {
                    lists[i][counts[i]++] = p;
                    ++total;
                }
            }
        }
        seeds = total > 0 ? static_cast<int32_t*>(StaticAlloc(&g_ImgBufs, total * 4)) : nullptr;
        if (seeds != nullptr) {
            // Joining the buckets from the top down yields the order by strength without a sort.
            for (int i = levels - 1; i >= 0; --i) {
                std::memcpy(seeds + *seed_count, lists[i], counts[i] * 4);
                *seed_count += counts[i];
            }
        }
    }
    for (int i = levels - 1; i >= 0; --i) {
        StaticFree(&g_FEMBufs, lists[i]);
    }
    return seeds;
}

// Turns a closed contour so that it starts after its sharpest bend.
void TurnClosed(int16_t* xs, int16_t* ys, int16_t* dirs, int n) {
    int kmax = 0;
    int largest = 0;
    // The bend at k is the angle between the orientations on either side of it; the first of
    // several equal bends is kept.
    for (int k = 1; k < n - 1; ++k) {
        int a = calc_diff_angles(dirs[k - 1], dirs[k + 1]);
        if (a > largest) {
            largest = a;
            kmax = k;
        }
    }
    for (int16_t* a : {xs, ys, dirs}) {
        std::rotate(a, a + n - kmax, a + n);
    }
}

// Releases the arrays in reverse order of their allocation. The zero length marks the slot as
// empty, which free_cont checks.
void FreeSlot(ContourList_t* list, int slot) {
    StaticFree(&g_FEMBufs, list->ys[slot]);
    StaticFree(&g_FEMBufs, list->xs[slot]);
    StaticFree(&g_FEMBufs, list->dirs[slot]);
    list->xs[slot] = list->ys[slot] = list->dirs[slot] = nullptr;
    list->length[slot] = 0;
}

// Stores n traced points (buffer index first on); a contour whose blocks cannot be had is dropped
// and its slot never stays in the list.
void StoreContour(ContourList_t* list, const Tracer& t, int first, int n, bool closed, int replace_shortest) {
    int slot = list->count;
    // When the list is full, the first of the shortest contours gives way, whatever the length of
    // the new one. Without replacement, select_cont stops before a full list gets here.
    if (replace_shortest && list->count == kMaxContours) {
        slot = 0;
        for (int i = 1; i < list->count; ++i) {
            if (list->length[i] < list->length[slot]) {
                slot = i;
            }
        }
        FreeSlot(list, slot);
    } else {
        ++list->count;
    }
    int16_t* dirs = static_cast<int16_t*>(StaticAlloc(&g_FEMBufs, n * 2));
    int16_t* xs = static_cast<int16_t*>(StaticAlloc(&g_FEMBufs, n * 2));
    int16_t* ys = static_cast<int16_t*>(StaticAlloc(&g_FEMBufs, n * 2));
    if (dirs == nullptr || xs == nullptr || ys == nullptr) {
        StaticFree(&g_FEMBufs, ys);
        StaticFree(&g_FEMBufs, xs);
        StaticFree(&g_FEMBufs, dirs);
        // The last entry moves into the gap so that slots 0 to count - 1 stay in use. Its old slot
        // is then cleared, leaving a single owner for the arrays.
        int last = --list->count;
        if (slot != last) {
            list->length[slot] = list->length[last];
            list->xs[slot] = list->xs[last];
            list->ys[slot] = list->ys[last];
            list->dirs[slot] = list->dirs[last];
        }
        list->length[last] = 0;
        list->xs[last] = list->ys[last] = list->dirs[last] = nullptr;
        return;
    }
    for (int i = 0; i < n; ++i) {
        xs[i] = t.tx[first + i];
        ys[i] = t.ty[first + i];
        dirs[i] = t.dir[ys[i] * t.w + xs[i]];
    }
    if (closed) {
        TurnClosed(xs, ys, dirs, n);
    }
    list->length[slot] = n;
    list->xs[slot] = xs;
    list->ys[slot] = ys;
    list->dirs[slot] = dirs;
}

// True for the same pixel or any of its 8 neighbours.
bool Near(const Tracer& t, int a, int b) {
    return std::abs(t.tx[a] - t.tx[b]) <= 1 && std::abs(t.ty[a] - t.ty[b]) <= 1;
}

void TraceFromSeed(ContourList_t* list, Tracer& t, int seed, int id, int replace_shortest) {
    int mid = t.w * t.h / 2;
    int sx = seed % t.w;
    int sy = seed / t.w;
    t.label[seed] = static_cast<int16_t>(id);
    t.tx[mid] = static_cast<int16_t>(sx);
    t.ty[mid] = static_cast<int16_t>(sy);
    int q = Quadrant(t.dir[seed]);
    bool own = false;
    int end = t.Follow(q, mid + 1, 1, id, &own);  // forward points: mid .. end - 1
    int first = -1;
    bool closed = false;
    // A forward trace that met itself is closed if its end touches one of its first points. With
    // the end beside point mid + 3, points mid to mid + 2 are cut off as a tail.
    if (own) {
        for (int i = mid; i < end && i - mid <= kClosureReach; ++i) {
            if (Near(t, i, end - 1)) {
                first = i;
                closed = true;
                break;
            }
        }
    }
    int last = end - 1;
    if (!closed) {
        // The backward sense runs only if the forward one did not close the contour. The + 1 turns
        // the returned free slot into the index of the last point stored.
        first = t.Follow((q + 4) % 8, mid - 1, -1, id, &own) + 1;
        if (own) {
            // Searches from the forward end for the point beside the backward end. If the last
            // index is 159 and point 155 matches, 4 points are cut, within kClosureReach; a longer
            // tail leaves the contour open.
            for (int i = end - 1; i >= mid; --i) {
                if (Near(t, i, first)) {
                    if (end - 1 - i <= kClosureReach) {
                        last = i;
                        closed = true;
                    }
                    break;
                }
            }
        }
    }
    int n = last - first + 1;
    if (n >= kMinStoredPoints) {
        StoreContour(list, t, first, n, closed, replace_shortest);
    }
    // Traces too short to store are suppressed around as well, so the seeds next to them do not
    // start the same fragment again.
    t.Suppress(first, n);
}

}  // namespace

// Changes mag by clearing its border. Returns null for unusable arguments, failed allocations or
// when no seed is found; the list can also be empty if every trace was too short.
ContourList_t* select_cont(int32_t mag[], const int32_t gx[], const int32_t gy[], int w, int h, int high,
                           int low, int border_depth, int replace_shortest) {
    if (mag == nullptr || gx == nullptr || gy == nullptr || w < 3 || h < 3) {
        return nullptr;
    }
    int n = w * h;
    Tracer t{mag, nullptr, nullptr, nullptr, nullptr, w, h, low, border_depth};
    t.label = static_cast<int16_t*>(StaticAlloc(&g_ImgBufs, n * 2));
    t.tx = static_cast<int16_t*>(StaticAlloc(&g_ImgBufs, n * 2));
    t.ty = static_cast<int16_t*>(StaticAlloc(&g_ImgBufs, n * 2));
    t.dir = static_cast<int16_t*>(StaticAlloc(&g_ImgBufs, n * 2));
    ContourList_t* list = nullptr;
    if (t.label != nullptr && t.tx != nullptr && t.ty != nullptr && t.dir != nullptr) {
        std::memset(t.label, 0, n * 2);
        for (int p = 0; p < n; ++p) {
            // Weak pixels get a placeholder, since traces and their suppression enter only pixels
            // of at least low.
            t.dir[p] = mag[p] >= low ? Orientation(gx[p], gy[p]) : 0;
        }
        // Must come before the seeds are collected, so that none starts on an edge produced by the
        // image border.
        SuppressBorder(mag, w, h, low, border_depth);
        int seed_count = 0;
        int32_t* seeds = CollectSeeds(mag, gx, gy, w, h, high, &seed_count);
        if (seeds != nullptr) {
            list = static_cast<ContourList_t*>(StaticAlloc(&g_FEMBufs, sizeof(ContourList_t)));
        }
        if (list != nullptr) {
            std::memset(list, 0, sizeof(*list));
            int id = 0;
            for (int i = 0; i < seed_count; ++i) {
                // An earlier, stronger trace has already taken or suppressed this pixel.
                if (t.label[seeds[i]] != 0) {
                    continue;
                }
                if (list->count == kMaxContours && !replace_shortest) {
                    break;
                }
                // Ids are int16 labels: past the last one nothing more can be told apart.
                if (id == INT16_MAX) {
                    break;
                }
                TraceFromSeed(list, t, seeds[i], ++id, replace_shortest);
            }
        }
        StaticFree(&g_ImgBufs, seeds);
    }
    StaticFree(&g_ImgBufs, t.dir);
    StaticFree(&g_ImgBufs, t.ty);
    StaticFree(&g_ImgBufs, t.tx);
    StaticFree(&g_ImgBufs, t.label);
    return list;
}

void free_cont(ContourList_t* contours) {
    if (contours == nullptr) {
        return;
    }
    for (int i = contours->count - 1; i >= 0; --i) {
        if (contours->length[i] != 0) {
            FreeSlot(contours, i);
        }
    }
    StaticFree(&g_FEMBufs, contours);
}

ContourList_t* detect_contours(const uint8_t img[], int w, int h, double alpha, double threshold_factor,
                               int replace_shortest, int32_t gx[], int32_t gy[], int32_t mag[],
                               ContourProgress progress, int progress_argument) {
    // A smaller alpha widens the border zone: 1.0 gives 6 and 0.5 gives 11. alpha must not be 0.
    int border_depth = roundi(5.0 / alpha) + 1;
    if (gx == nullptr || gy == nullptr || mag == nullptr || w < 3 || h < 3) {
        return nullptr;
    }
    int n = w * h;
    deriche_filter(img, w, h, alpha, gx, gy);
    calculate_mod_grad(gx, gy, n, mag);
    // A callback returning 0 cancels the run with a null result; it is called after each of three
    // stages.
    if (progress != nullptr && progress(progress_argument / 3) == 0) {
        return nullptr;
    }
    uint8_t* map = static_cast<uint8_t*>(StaticAlloc(&g_ImgBufs, n));
    if (map == nullptr) {
        return nullptr;
    }
    std::memset(map, 0, n);
    auto clamp = [](int32_t v) { return static_cast<uint8_t>(v > 255 ? 255 : v); };
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 0; x < w; ++x) {
            int p = y * w + x;
            // This pass handles mainly vertical gradients and compares rows; the next handles the
            // rest and compares columns. Together they leave thin ridges in map, so the histogram
            // counts edge pixels rather than whole flanks.
            if (std::abs(gx[p]) < std::abs(gy[p]) && mag[p] > mag[p + w] && mag[p] >= mag[p - w]) {
                map[p] = clamp(mag[p]);
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            int p = y * w + x;
            if (std::abs(gx[p]) >= std::abs(gy[p]) && mag[p] > mag[p + 1] && mag[p] >= mag[p - 1]) {
                map[p] = clamp(mag[p]);
            }
        }
    }
    // mag was computed earlier and keeps its values here; SuppressBorder clears these columns
    // later.
    for (int y = 0; y < h - 1; ++y) {
        for (int x : {0, 1, w - 2, w - 1}) {
            int p = y * w + x;
            map[p] = 0;
            gx[p] = 0;
            gy[p] = 0;
        }
    }
    int hist[256] = {};
    for (int p = 0; p < n; ++p) {
        ++hist[map[p]];
    }
    StaticFree(&g_ImgBufs, map);
    int edge_pixels = n - hist[0];
    // The share of edge pixels meant to lie above high. With alpha = 1, a factor of 1 and 1000
    // edge pixels, the target is 250.
    int target = static_cast<int>(edge_pixels * (0.45 - 0.2 * alpha) * threshold_factor + 0.5);
    int level = 255;
    int sum = 0;
    // Adds bins from the strongest down until the target is reached. With 100 pixels at 255, 200
    // at 254 and a target of 250, it stops at level 253. The floor of 20 keeps noise in a flat
    // image from becoming seeds.
    while (sum < target && level > 20) {
        sum += hist[level];
        --level;
    }
    int high = level;
    // Seeds need high, but a trace may continue down to half of it, which bridges weaker stretches
    // of an edge.
    int low = high / 2;
    if (progress != nullptr && progress(progress_argument / 3) == 0) {
        return nullptr;
    }
    ContourList_t* list = select_cont(mag, gx, gy, w, h, high, low, border_depth, replace_shortest);
    if (progress != nullptr && progress(progress_argument / 3) == 0) {
        free_cont(list);
        return nullptr;
    }
    return list;
}
