/*
 * Cuts contours into straight segments by the orientation of their points and turns these into
 * polygons and fitted lines. build_cont_description walks the contour list and hands each contour
 * to approximate_contour, where a Cutter finds the segments in five rounds, check_lines fits lines
 * to them and build_polygon joins them into vertices. The lines of all contours gather in one
 * growing array, which GroupLevels finally groups level by level. Scratch arrays live in
 * g_FEMBufs, lines under way in g_ImgBufs, and the results that the description owns until
 * clear_desc_info in g_DscBuf.
 */
#include "features.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "line_group.h"
#include "static_mem_bufs.h"

namespace {

constexpr int kScales = 5;
// Tolerances are in tenths of a degree, as a whole turn is 3600. They rise from round to round,
// cutting from 1.7 to 6.3 degrees and growing from 6.3 to 50.4, so the straightest runs claim
// their points first and looser ones fill what is left.
constexpr int kCutTolerance[kScales] = {17, 34, 46, 57, 63};
constexpr int kGrowTolerance[kScales] = {63, 126, 189, 315, 504};
constexpr int kMergeTolerance = 126;
constexpr int kMinSegmentPoints = 4;
constexpr int kLineGrowth = 100;
constexpr int kLineBytes = static_cast<int>(sizeof(ContourLine_t));

int Wrap(int v) {
    // Brings v into -1800 to 1800 with both ends allowed: 1900 becomes -1700, while 1800 and -1800
    // stay as they are.
    while (v > 1800) {
        v -= 3600;
    }
    while (v < -1800) {
        v += 3600;
    }
    return v;
}

// v moved by a whole turn towards reference when the two lie more than half a turn apart.
int Towards(int v, int reference) {
    // Lets orientations be averaged across the wrap: -1790 moved towards 1790 is 1810, so their
    // mean is 1800, where a plain mean would give 0. The result may leave the -1800 to 1800 range,
    // so callers wrap the mean afterwards.
    if (v - reference > 1800) {
        return v - 3600;
    }
    if (reference - v > 1800) {
        return v + 3600;
    }
    return v;
}

// The segments of one contour: start, inclusive end and mean orientation, ordered along it.
struct Segments {
    // Three parallel arrays that the caller provides; entry k of each belongs to segment k.
    int32_t* S;
    int32_t* E;
    int16_t* A;
    int count;

    int Length(int k) const { return E[k] - S[k] + 1; }
    // Shifts the tail up by one, or appends when k equals count. Nothing checks the capacity, so
    // the arrays must have a spare entry.
    void Insert(int k, int s, int e, int a) {
        std::memmove(S + k + 1, S + k, (count - k) * sizeof(int32_t));
        std::memmove(E + k + 1, E + k, (count - k) * sizeof(int32_t));
        std::memmove(A + k + 1, A + k, (count - k) * sizeof(int16_t));
        S[k] = s;
        E[k] = e;
        A[k] = static_cast<int16_t>(a);
        ++count;
    }
    void Remove(int k) {
        std::memmove(S + k, S + k + 1, (count - k - 1) * sizeof(int32_t));
        std::memmove(E + k, E + k + 1, (count - k - 1) * sizeof(int32_t));
        std::memmove(A + k, A + k + 1, (count - k - 1) * sizeof(int16_t));
        --count;
    }
};

struct Cutter {
    const int16_t* dirs;
    int n;
    Segments seg;

    // New segments from the runs of straight points of the gap [start, end).
    int CutGap(int start, int end, int at, int tolerance) {
        // Inserts at index at and returns the index just behind the new segments, which is where
        // the segment after the gap has moved to.
        int run_start = -1;
        for (int p = start + 1; p <= end - 2; ++p) {
            // A point is straight when the orientations of its two neighbours agree. p == end - 2
            // counts as not straight, which closes a run still open there. In a gap of points 0 to
            // 9 a run can thus cover 1 to 7 at most.
            bool straight = p != end - 2 && correct_diff_angle(dirs[p - 1] - dirs[p + 1]) < tolerance;
            if (straight && run_start < 0) {
                run_start = p;
            }
            if (!straight && run_start >= 0) {
                int sum = 0;
                for (int q = run_start; q < p; ++q) {
                    // Averaging the differences from the first point avoids the jump at the wrap:
                    // 1790 and -1790 differ by 20, so the mean is 1790 + 10 = 1800.
                    sum += Wrap(dirs[q] - dirs[run_start]);
                }
                seg.Insert(at++, run_start, p - 1, Wrap(dirs[run_start] + sum / (p - run_start)));
                run_start = -1;
            }
        }
        return at;
    }

    void Cut(int tolerance) {
        int previous_end = -1;
        // Visits the gap before each existing segment and the one behind the last, which ends at
        // n. Starting from a previous end of -1 makes the first gap begin at point 0.
        for (int k = 0;; ++k) {
            int gap_end = k < seg.count ? seg.S[k] : n;
            k = CutGap(previous_end + 1, gap_end, k, tolerance);  // k: the segment after the gap
            if (k >= seg.count) {
                return;
            }
            previous_end = seg.E[k];
        }
    }

    // Segment k takes the point p beside it when it runs along its mean orientation.
    bool Take(int k, int p, int tolerance) {
        if (correct_diff_angle(seg.A[k] - dirs[p]) >= tolerance) {
            return false;
        }
        // The caller moves S or E only after this returns true, so the length still excludes p.
        // With orientation 100 over 4 points, a new point of 150 gives (400 + 150) / 5 = 110.
        int length = seg.Length(k);
        int mean = (seg.A[k] * length + Towards(dirs[p], seg.A[k])) / (length + 1);
        seg.A[k] = static_cast<int16_t>(Wrap(mean));
        return true;
    }

    // Merges segment k + 1 into segment k when their orientations agree.
    bool Merge(int k) {
        // The two segments must touch, which Grow checks before it calls this, since the merged
        // one spans everything from S[k] to E[k + 1].
        if (correct_diff_angle(seg.A[k + 1] - seg.A[k]) >= kMergeTolerance) {
            return false;
        }
        int la = seg.Length(k);
        int lb = seg.Length(k + 1);
        // Weighted by length, so a long segment barely turns: 1790 over 3 points and -1790 over 1
        // give (5370 + 1810) / 4 = 1795. Both lengths must be read before E[k] changes.
        int mean = (seg.A[k] * la + Towards(seg.A[k + 1], seg.A[k]) * lb) / (la + lb);
        seg.A[k] = static_cast<int16_t>(Wrap(mean));
        seg.E[k] = seg.E[k + 1];
        seg.Remove(k + 1);
        return true;
    }

    void Grow(int tolerance) {
        bool grew = true;
        // Each pass lets a segment take at most one point per side, so neighbours share a gap
        // fairly evenly. The loop ends because each point taken leaves a finite gap; a merge alone
        // does not start another pass.
        while (grew) {
            grew = false;
            for (int k = 0; k < seg.count; ++k) {
                if (seg.S[k] > 0) {
                    // Where the neighbour already owns the adjoining point, merging is the only
                    // option, which keeps segments from overlapping.
                    if (k > 0 && seg.E[k - 1] == seg.S[k] - 1) {
                        if (Merge(k - 1)) {
                            // Segment k is now part of k - 1, so the right side below is tried for
                            // the merged segment.
                            --k;
                        }
                    } else if (Take(k, seg.S[k] - 1, tolerance)) {
                        --seg.S[k];
                        grew = true;
                    }
                }
                if (seg.E[k] < n - 1) {
                    if (k + 1 < seg.count && seg.S[k + 1] == seg.E[k] + 1) {
                        Merge(k);
                    } else if (Take(k, seg.E[k] + 1, tolerance)) {
                        ++seg.E[k];
                        grew = true;
                    }
                }
            }
        }
    }

    void DropShort() {
        // Going backwards keeps the indices still to be visited valid. The points set free become
        // part of a gap that the next round may cut again with a wider tolerance.
        for (int k = seg.count - 1; k >= 0; --k) {
            if (seg.Length(k) < kMinSegmentPoints) {
                seg.Remove(k);
            }
        }
    }

    // Before the polygon: a closed contour repeats its first segment, small gaps are split
    // between their neighbours and large ones become segments of their own.
    void PreparePolygon(const int16_t* xs, const int16_t* ys) {
        int last = seg.count - 1;
        // Closed means that the first and last segment points are at most one pixel apart in x and
        // in y. The appended copy starts before the end of its predecessor, so the difference is
        // negative there and both loops below leave it alone.
        if (seg.count > 2 && std::abs(xs[seg.S[0]] - xs[seg.E[last]]) <= 1 &&
            std::abs(ys[seg.S[0]] - ys[seg.E[last]]) <= 1) {
            seg.Insert(seg.count, seg.S[0], seg.E[0], seg.A[0]);
        }
        for (int k = 0; k + 1 < seg.count; ++k) {
            int gap = seg.S[k + 1] - seg.E[k];
            if (gap >= 2 && gap <= 4) {
                // gap is one more than the number of free points. For E = 10 and S = 14 the points
                // 11 to 13 are free: the next segment then starts at 12 and this one ends at 11.
                seg.S[k + 1] -= gap / 2;
                seg.E[k] = seg.S[k + 1] - 1;
            }
        }
        for (int k = 1; k < seg.count; ++k) {
            if (seg.S[k] - seg.E[k - 1] > 4) {
                int s = seg.E[k - 1] + 1;
                int e = seg.S[k] - 1;
                // At least four points are free here, and the middle one gives the orientation:
                // for points 11 to 14 that is point 12. The extra step of k passes over the new
                // segment.
                seg.Insert(k, s, e, dirs[(s + e) / 2]);
                ++k;
            }
        }
    }
};

double Distance(const int16_t* xs, const int16_t* ys, int a, int b) {
    return std::sqrt(sqrsum(xs[a] - xs[b], ys[a] - ys[b]));
}

int SegmentAngle(const ContourVertex_t& from, const ContourVertex_t& to) {
    // With x as the first argument of atan2 and 900 taken off, a step along +x gives 0, along +y
    // -900 and along -y 900. Results run from about -2700 to 900 and are not wrapped.
    return static_cast<int>(std::atan2(to.x - from.x, to.y - from.y) * 1800.0 / M_PI + 0.5) - 900;
}

void FillVertices(ContourVertex_t* v, int segments) {
    int previous_angle = SegmentAngle(v[0], v[1]);
    for (int k = 1; k < segments; ++k) {
        int angle = SegmentAngle(v[k], v[k + 1]);
        int turn = angle - previous_angle;
        // Brings the turn into 0 to 3599, where values below 1800 turn one way and the rest the
        // other.
        if (turn < 0) {
            turn += 3600;
        }
        int bisector = angle + (1800 - turn) / 2;
        if (turn < 1800) {
            // Rounds to steps of 225 tenths of a degree: a turn of 900 gives 1012 / 225 = 4, and
            // the opposite turn of 2700 gives -1012 / 225 = -4 in the other branch.
            v[k].turn = static_cast<int8_t>((turn + 112) / 225);
            bisector = bisector > 1800 ? bisector - 3600 : bisector;
        } else {
            v[k].turn = static_cast<int8_t>((turn - 3712) / 225);
            bisector = bisector < -1800 ? bisector + 3600 : bisector;
        }
        v[k].bisector = static_cast<int16_t>(bisector);
        previous_angle = angle;
    }
}

// Appends a contour's lines to the growing line array of g_ImgBufs; false when it cannot grow.
bool AppendLines(ContourLine_t** all, int* count, int* capacity, const ContourLine_t* lines, int n) {
    // Capacity grows in steps of kLineGrowth until the lines fit: 200 lines plus 150 in room for
    // 250 grow it to 350. On failure nothing is appended and the count and capacity keep their
    // values.
    if (*count + n > *capacity) {
        int grown = *capacity;
        while (*count + n > grown) {
            grown += kLineGrowth;
        }
        void* p = StaticRealloc(&g_ImgBufs, *all, grown * kLineBytes);
        if (p == nullptr) {
            return false;
        }
        *all = static_cast<ContourLine_t*>(p);
        *capacity = grown;
    }
    std::memcpy(*all + *count, lines, n * kLineBytes);
    *count += n;
    return true;
}

// Groups the lines level by level into the description's own block of g_DscBuf.
void GroupLevels(ContourLine_t* all, int total, const ContourList_t* contours, ContourDescription_t* desc) {
    // Each level ends with an empty line. The input has these between levels, so one more line is
    // enough for the last level, provided ungrouping returns no more lines than went in.
    ContourLine_t* block = static_cast<ContourLine_t*>(StaticAlloc(&g_DscBuf, (total + 1) * kLineBytes));
    if (block == nullptr) {
        return;
    }
    int written = 0;
    int start = 0;
    // The body runs once even when total is 0, which leaves a block holding just the closing empty
    // line and a line_count of 0.
    do {
        int size = get_level_size(all, total, start);
        int groups = 0;
        LineGroup_t* grouped = group_lines(all + start, size, contours, &groups);
        int lines = 0;
        ungroup_lines(grouped, groups, block + written, &lines);
        written += lines;
        block[written++] = ContourLine_t{};
        start += size + 1;
    } while (start < total);
    desc->lines = block;
    desc->line_count = written - 1;
}

}  // namespace

ContourLine_t* check_lines(const int16_t xs[], const int16_t ys[], const int32_t S[], const int32_t E[],
                           int segments, int* line_count) {
    *line_count = 0;
    // The span at which half a pixel off the chord's middle line amounts to 3 degrees: the root is
    // about 9.54, so this is 10, and a segment needs at least 12 points to be fitted.
    const int least_span = static_cast<int>(std::sqrt(0.25 / sqr(std::sin(3.0 * M_PI / 180.0)) - 0.25) + 0.5);
    if (segments <= 0) {
        return nullptr;
    }
    // Sized for the case that all segments pass, then shrunk to the lines kept. The caller owns
    // the returned block and gives it back to g_ImgBufs.
    ContourLine_t* lines = static_cast<ContourLine_t*>(StaticAlloc(&g_ImgBufs, segments * kLineBytes));
    if (lines == nullptr) {
        return nullptr;
    }
    for (int k = 0; k < segments; ++k) {
        if (E[k] - S[k] <= least_span) {
            continue;
        }
        ContourLine_t l{};
        l.angle_error = check_line(xs + S[k], ys + S[k], E[k] - S[k] + 1, &l.x1, &l.y1, &l.x2, &l.y2,
                                   &l.angle, &l.length, 5.0);
        if (l.angle_error <= kMaxLineError) {
            // The ends are indices into the contour's points; build_cont_description adds the
            // contour's own index later.
            l.first[0] = S[k];
            l.last[0] = E[k];
            lines[(*line_count)++] = l;
        }
    }
    if (*line_count == 0) {
        StaticFree(&g_ImgBufs, lines);
        return nullptr;
    }
    return static_cast<ContourLine_t*>(StaticRealloc(&g_ImgBufs, lines, *line_count * kLineBytes));
}

ContourVertex_t* build_polygon(const int16_t xs[], const int16_t ys[], int32_t S[], int32_t E[], int16_t A[],
                               int* segments) {
    int count = *segments;
    *segments = 0;
    double* len = count > 0 ? static_cast<double*>(StaticAlloc(&g_FEMBufs, count * 8)) : nullptr;
    if (len == nullptr) {
        return nullptr;
    }
    Segments seg{S, E, A, count};
    // Vertex k is the start of segment k; the last one the end of the last segment.
    auto vertex = [&](int k) { return k < seg.count ? seg.S[k] : seg.E[seg.count - 1]; };
    for (int k = 0; k < seg.count; ++k) {
        len[k] = Distance(xs, ys, vertex(k), vertex(k + 1));
    }
    for (int k = 1; k < seg.count;) {
        int p = vertex(k), a = vertex(k - 1), b = vertex(k + 1);
        double d = dist_point_to_line1(xs[p], ys[p], xs[a], ys[a], xs[b], ys[b]);
        // A vertex goes when it lies closer to the line through its neighbours than a fifth of the
        // shorter edge, capped at 2 pixels. Edges of 5 and 30 give a limit of 1, edges of 20 and
        // 30 the cap of 2.
        double t = std::min(0.2 * std::min(len[k - 1], len[k]), 2.0);
        if (d >= t) {
            ++k;
            continue;
        }
        // The previous segment takes over the end, which vertex() needs when the last segment is
        // removed. k stays, so the next vertex is measured against the joined edge.
        seg.E[k - 1] = seg.E[k];
        seg.Remove(k);
        std::memmove(len + k, len + k + 1, (seg.count - k) * sizeof(double));
        // Computed after the removal, because vertex(k) now names the vertex that followed the
        // dropped one.
        len[k - 1] = Distance(xs, ys, vertex(k - 1), vertex(k));
    }
    ContourVertex_t* v = nullptr;
    // Fewer than two segments make no polygon: the result is null and *segments stays 0.
    if (seg.count >= 2) {
        v = static_cast<ContourVertex_t*>(StaticAlloc(&g_DscBuf, (seg.count + 1) * 24));
    }
    if (v != nullptr) {
        // FillVertices sets only the interior vertices, so this supplies the zero turn and
        // bisector of the first and last.
        std::memset(v, 0, (seg.count + 1) * 24);
        for (int k = 0; k <= seg.count; ++k) {
            v[k].x = xs[vertex(k)];
            v[k].y = ys[vertex(k)];
            v[k].point = vertex(k);
            v[k].edge_length = k == 0 ? 0.0 : static_cast<double>(roundi(len[k - 1]));
        }
        FillVertices(v, seg.count);
        *segments = seg.count + 1;
    }
    StaticFree(&g_FEMBufs, len);
    return v;
}

void approximate_contour(const int16_t xs[], const int16_t ys[], int n, const int16_t dirs[],
                         ContourVertex_t** vertices, int* vertex_count, int* span, ContourLine_t** lines,
                         int* line_count) {
    *vertex_count = 0;
    *span = 0;
    *line_count = 0;
    if (vertices != nullptr) {
        *vertices = nullptr;
    }
    if (lines != nullptr) {
        *lines = nullptr;
    }
    // Room for every point as a segment, the repeated first segment and one inserted gap.
    int room = n + 2;
    int32_t* S = static_cast<int32_t*>(StaticAlloc(&g_FEMBufs, room * 4));
    int32_t* E = static_cast<int32_t*>(StaticAlloc(&g_FEMBufs, room * 4));
    int16_t* A = static_cast<int16_t*>(StaticAlloc(&g_FEMBufs, room * 2));
    if (n > 0 && S != nullptr && E != nullptr && A != nullptr) {
        Cutter cutter{dirs, n, Segments{S, E, A, 0}};
        // The segments of one round carry over to the next, which cuts only the gaps between them.
        for (int t = 0; t < kScales; ++t) {
            cutter.Cut(kCutTolerance[t]);
            cutter.Grow(kGrowTolerance[t]);
            cutter.DropShort();
        }
        // Lines are fitted first, because PreparePolygon moves segment ends and adds segments that
        // did not come from straight runs.
        if (lines != nullptr && cutter.seg.count > 0) {
            *lines = check_lines(xs, ys, S, E, cutter.seg.count, line_count);
        }
        if (vertices != nullptr && cutter.seg.count >= 2) {
            cutter.PreparePolygon(xs, ys);
            int segments = cutter.seg.count;
            *span = E[segments - 1] - S[0] + 1;
            *vertices = build_polygon(xs, ys, S, E, A, &segments);
            *vertex_count = segments;
        }
    }
    StaticFree(&g_FEMBufs, A);
    StaticFree(&g_FEMBufs, E);
    StaticFree(&g_FEMBufs, S);
}

void clear_desc_info(ContourDescription_t* desc) {
    if (desc == nullptr) {
        return;
    }
    // Follows the pointers in desc, so it must be zeroed before its first use. Lines and then
    // vertices from last to first undo the order in which build_cont_description allocated them.
    StaticFree(&g_DscBuf, desc->lines);
    for (int i = desc->count - 1; i >= 0; --i) {
        StaticFree(&g_DscBuf, desc->vertices[i]);
    }
    std::memset(desc, 0, sizeof(*desc));
}

void build_cont_description(const ContourList_t* contours, int what, ContourProgress progress,
                            ContourDescription_t* desc) {
    if (desc == nullptr || contours == nullptr) {
        return;
    }
    clear_desc_info(desc);
    bool want_polygons = (what & kDescribePolygons) != 0;
    bool want_lines = (what & kDescribeLines) != 0;
    int capacity = 2 * contours->count + kLineGrowth;
    ContourLine_t* all = nullptr;
    if (want_lines) {
        all = static_cast<ContourLine_t*>(StaticAlloc(&g_ImgBufs, capacity * kLineBytes));
        // Without memory for the lines the polygons are still built.
        want_lines = all != nullptr;
    }
    int total = 0;
    for (int i = 0; i < contours->count && desc->count < kContourSlots; ++i) {
        // A return of 0 stops the walk, but the polygons so far are kept and the lines so far are
        // still grouped below.
        if (progress != nullptr && progress(1) == 0) {
            break;
        }
        // An empty contour separates levels. It becomes an entry without vertices among the
        // polygons and a line of length 0 among the lines, which is where GroupLevels splits them.
        if (contours->length[i] == 0) {
            if (want_polygons) {
                desc->vertices[desc->count] = nullptr;
                desc->vertex_count[desc->count] = 0;
                desc->span[desc->count] = 0;
                desc->source[desc->count++] = i;
            }
            ContourLine_t separator{};
            if (want_lines) {
                AppendLines(&all, &total, &capacity, &separator, 1);
            }
            continue;
        }
        ContourVertex_t* vertices = nullptr;
        ContourLine_t* lines = nullptr;
        int vertex_count = 0, span = 0, line_count = 0;
        approximate_contour(contours->xs[i], contours->ys[i], contours->length[i], contours->dirs[i],
                            want_polygons ? &vertices : nullptr, &vertex_count, &span,
                            want_lines ? &lines : nullptr, &line_count);
        if (vertex_count > 2) {
            desc->vertices[desc->count] = vertices;
            desc->vertex_count[desc->count] = vertex_count;
            desc->span[desc->count] = span;
            // Contours without a polygon get no entry, so the slot number can fall behind i and
            // source keeps the link.
            desc->source[desc->count++] = i;
        } else {
            StaticFree(&g_DscBuf, vertices);
        }
        if (lines != nullptr) {
            for (int k = 0; k < line_count; ++k) {
                // Must be set before AppendLines copies the lines, as this block is freed right
                // after.
                lines[k].contour[0] = i;
            }
            AppendLines(&all, &total, &capacity, lines, line_count);
            StaticFree(&g_ImgBufs, lines);
        }
    }
    if (want_lines) {
        GroupLevels(all, total, contours, desc);
        StaticFree(&g_ImgBufs, all);
    }
}
