/*
 * Sorts one level's lines into groups that run nearly parallel or perpendicular and lie close
 * together. Each line gets an integer key, its angle folded into a quarter turn, so neighbours in
 * key order are the candidates both for merging and for grouping. After merging, the survivors are
 * compacted in the caller's array, and groups grow from the most accurate line still free. Working
 * groups live in g_FEMBufs and are released before return, while the result is copied into
 * g_ImgBufs and stays there until ungroup_lines writes the lines out and frees it.
 */
#include "line_group.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common.h"
#include "static_mem_bufs.h"

namespace {

constexpr double kQuarterTurn = 1.570796326794895;
constexpr double kKeyScale = 100000000.0;
constexpr double kMergeReach = 5235987.7559829885;  // 3 degrees in key units
// Two degrees: the largest angular error with which a line left on its own still makes a group.
constexpr double kSingleLineError = 0.03490658503988659;
constexpr int kLineBytes = static_cast<int>(sizeof(ContourLine_t));

// index is a place in the array before compaction, so it has to be translated once lines have
// moved.
struct KeyIndex {
    int32_t key;
    int32_t index;
};

// Lines at 10 and at 100 degrees both get a key near 17453293, because whole quarter turns are
// dropped. Angles from 0 to pi give keys up to about 157079633, well inside int32_t.
int32_t AngleKey(double angle) {
    double q = std::trunc(angle * 0.636619772367582);
    return roundi((angle - q * kQuarterTurn) * kKeyScale);
}

void SortDescending(KeyIndex* pairs, int n) {
    // std::sort, unlike a stable sort, takes no memory from the general allocator.
    std::sort(pairs, pairs + n, [](const KeyIndex& a, const KeyIndex& b) {
        // Equal keys fall back to the index, which gives the unstable sort one fixed result.
        return a.key != b.key ? a.key > b.key : a.index < b.index;
    });
}

// Stage 1: lines that are one become one, the other's length set to 0.
void MergeLevel(ContourLine_t lines[], const KeyIndex* pairs, int n, const ContourList_t* contours) {
    for (int i = 0; i + 1 < n; ++i) {
        // A copy, since lines_are_one may reorder and exchange the lines it is given.
        ContourLine_t a = lines[pairs[i].index];
        if (a.length == 0) {
            continue;
        }
        // With an error of 1 degree the reach is 4 degrees, or 6981317 key units. The 3 degrees
        // stand for the largest error an accepted partner can have, as lines_are_one allows the
        // sum of both errors.
        double limit = a.angle_error * kKeyScale + kMergeReach;
        for (int j = i + 1; j < n; ++j) {
            ContourLine_t b = lines[pairs[j].index];
            if (b.length == 0) {
                continue;
            }
            // Keys only fall from here on, so no later line can be within reach either.
            if (pairs[j].key < pairs[i].key - limit) {
                break;
            }
            ContourLine_t merged;
            if (lines_are_one(&a, &b, contours, &merged) != 1) {
                continue;
            }
            a = merged;
            // The merged line takes over place i and its old key, and goes on to be tried against
            // the remaining lines.
            lines[pairs[i].index] = merged;
            lines[pairs[j].index].length = 0;
            // The joined points were not straight enough: both lines are gone and nothing is left
            // to compare.
            if (merged.length == 0) {
                break;
            }
            limit = merged.angle_error * kKeyScale + kMergeReach;
        }
    }
}

// The longer line is the reference; the other lies close when it is within half that length.
bool Close(const ContourLine_t& candidate, const ContourLine_t& member) {
    const ContourLine_t& ref = candidate.length >= member.length ? candidate : member;
    const ContourLine_t& other = &ref == &candidate ? member : candidate;
    double d1 = dist_point_to_line2(other.x1, other.y1, ref.x1, ref.y1, ref.x2, ref.y2, ref.length);
    double d2 = dist_point_to_line2(other.x2, other.y2, ref.x1, ref.y1, ref.x2, ref.y2, ref.length);
    // Lines of length 50 that lie 10 apart are close, as 50 > 20; at 30 apart they are not, as 50
    // < 60.
    return ref.length > 2.0 * std::max(d1, d2);
}

struct Grouping {
    const ContourLine_t* lines;
    const int32_t* order;  // kept line indices by descending key
    int n;
    uint8_t* taken;
    int cap;

    // One cursor step; returns false when the cursor stops.
    bool Visit(int position, LineGroup_t* group, double theta0, double e0, int* added) {
        const ContourLine_t& candidate = lines[order[position]];
        // Measured against the seed's angle, not the last line added, so a group cannot drift away
        // in small steps.
        if (calc_diff_angles_dbl(theta0, candidate.angle, kQuarterTurn) > e0 + candidate.angle_error) {
            return false;
        }
        // A line already in a group is stepped over without stopping the cursor, as free lines may
        // follow it.
        if (taken[order[position]]) {
            return true;
        }
        for (int m = 0; m < group->count; ++m) {
            if (Close(candidate, group->lines[m])) {
                group->lines[group->count++] = candidate;
                taken[order[position]] = 1;
                ++*added;
                break;
            }
        }
        return true;
    }

    // Two cursors walk away from the seed through the key order, which is treated as a ring
    // because keys near 0 and near a quarter turn belong to almost the same direction. A cursor
    // ends at the first line out of angular reach or on coming back to the seed.
    void Grow(int seed_position, LineGroup_t* group) {
        double theta0 = group->lines[0].angle;
        double e0 = group->lines[0].angle_error;
        int added = 1;
        // A line that joined late may lie close to one passed over earlier, so sweeps repeat until
        // one adds nothing.
        while (added > 0) {
            added = 0;
            int left = seed_position;
            int right = seed_position;
            bool left_active = true;
            bool right_active = true;
            while ((left_active || right_active) && group->count < cap - 1) {
                if (left_active) {
                    left = left == 0 ? n - 1 : left - 1;
                    left_active = left != seed_position && Visit(left, group, theta0, e0, &added);
                }
                // The left step may just have added a line, so the room is tested again.
                if (right_active && group->count < cap - 1) {
                    right = right == n - 1 ? 0 : right + 1;
                    right_active = right != seed_position && Visit(right, group, theta0, e0, &added);
                }
            }
        }
    }
};

bool Kept(const LineGroup_t& g) {
    return g.lines != nullptr &&
           (g.count > 1 || (g.count == 1 && g.lines[0].angle_error <= kSingleLineError));
}

// Stage 3 output: the groups worth keeping, each with its own copy of its lines, in g_ImgBufs.
LineGroup_t* CopyGroups(const LineGroup_t* work, int groups, int* group_count) {
    int kept = 0;
    for (int g = 0; g < groups; ++g) {
        kept += Kept(work[g]) ? 1 : 0;
    }
    LineGroup_t* out = nullptr;
    if (kept > 0) {
        // Sized by the count of groups worth keeping; entries stay unused at the end if a line
        // copy below gets no memory.
        out =
            static_cast<LineGroup_t*>(StaticAlloc(&g_ImgBufs, kept * static_cast<int>(sizeof(LineGroup_t))));
    }
    if (out == nullptr) {
        return nullptr;
    }
    for (int g = 0; g < groups; ++g) {
        if (!Kept(work[g])) {
            continue;
        }
        void* lines = StaticAlloc(&g_ImgBufs, work[g].count * kLineBytes);
        if (lines == nullptr) {
            continue;
        }
        std::memcpy(lines, work[g].lines, work[g].count * kLineBytes);
        out[*group_count] = LineGroup_t{work[g].count, static_cast<ContourLine_t*>(lines), {0, 0}};
        ++*group_count;
    }
    if (*group_count == 0) {
        StaticFree(&g_ImgBufs, out);
        return nullptr;
    }
    return out;
}

// order lists line indices by key, whereas seeds lists positions within order, the most accurate
// line first.
LineGroup_t* FormGroups(const ContourLine_t lines[], const int32_t* order, const int32_t* seeds, int n,
                        int* group_count) {
    LineGroup_t* work =
        static_cast<LineGroup_t*>(StaticAlloc(&g_FEMBufs, n * static_cast<int>(sizeof(LineGroup_t))));
    uint8_t* taken = static_cast<uint8_t*>(StaticAlloc(&g_FEMBufs, n));
    LineGroup_t* out = nullptr;
    if (work != nullptr && taken != nullptr) {
        std::memset(taken, 0, n);
        // The largest free block is split into n + 1 shares, since up to n groups each take a
        // block of cap lines. With 36000 bytes and n = 2, cap is 36000 / (3 * 120) = 100.
        Grouping grouping{lines, order, n, taken, GetMaxBlockSize(&g_FEMBufs) / ((n + 1) * kLineBytes)};
        int groups = 0;
        for (int s = 0; s < n; ++s) {
            int position = seeds[s];
            if (taken[order[position]]) {
                continue;
            }
            LineGroup_t& group = work[groups++];
            // Set before the allocation, so that a group left without memory has count 0 and is
            // not kept.
            group = LineGroup_t{0, nullptr, {0, 0}};
            if (grouping.cap < 1) {
                continue;
            }
            group.lines = static_cast<ContourLine_t*>(StaticAlloc(&g_FEMBufs, grouping.cap * kLineBytes));
            if (group.lines == nullptr) {
                continue;
            }
            group.lines[0] = lines[order[position]];
            group.count = 1;
            taken[order[position]] = 1;
            grouping.Grow(position, &group);
        }
        out = CopyGroups(work, groups, group_count);
        // Blocks go back in the reverse order of their allocation.
        for (int g = groups - 1; g >= 0; --g) {
            StaticFree(&g_FEMBufs, work[g].lines);
        }
    }
    StaticFree(&g_FEMBufs, taken);
    StaticFree(&g_FEMBufs, work);
    return out;
}

}  // namespace

int get_level_size(const ContourLine_t lines[], int n, int start) {
    int size = 0;
    while (start + size < n && lines[start + size].length != 0) {
        ++size;
    }
    return size;
}

LineGroup_t* group_lines(ContourLine_t lines[], int n, const ContourList_t* contours, int* group_count) {
    *group_count = 0;
    if (n <= 0) {
        return nullptr;
    }
    KeyIndex* pairs = static_cast<KeyIndex*>(StaticAlloc(&g_ImgBufs, n * static_cast<int>(sizeof(KeyIndex))));
    if (pairs == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        pairs[i] = KeyIndex{AngleKey(lines[i].angle), i};
    }
    SortDescending(pairs, n);
    MergeLevel(lines, pairs, n, contours);

    // Stage 2: compaction, the key order carried over to the new places, and the seeds.
    int32_t* order = static_cast<int32_t*>(StaticAlloc(&g_FEMBufs, n * 4));
    int32_t* seeds = order == nullptr ? nullptr : static_cast<int32_t*>(StaticAlloc(&g_FEMBufs, n * 4));
    int kept = 0;
    LineGroup_t* groups = nullptr;
    if (seeds != nullptr) {
        for (int i = 0; i < n; ++i) {
            // For lengths 5, 0, 7 this gives 0, -1, 1. The array serves as this map first and
            // holds the seeds only afterwards.
            seeds[i] = lines[i].length != 0 ? kept : -1;  // the new place of old index i
            if (lines[i].length != 0) {
                // kept never exceeds i, so no line is overwritten before it has been read.
                lines[kept++] = lines[i];
            }
        }
        int filled = 0;
        for (int p = 0; p < n; ++p) {
            if (seeds[pairs[p].index] >= 0) {
                order[filled++] = seeds[pairs[p].index];
            }
        }
        for (int i = 0; i < kept; ++i) {
            seeds[i] = i;
        }
        auto error_key = [&](int32_t position) {
            // Whole microradians: errors that differ by less may count as equal.
            return static_cast<int32_t>(lines[order[position]].angle_error * 1000000.0);
        };
        std::sort(seeds, seeds + kept, [&](int32_t a, int32_t b) {
            return error_key(a) != error_key(b) ? error_key(a) > error_key(b) : a < b;
        });
        // Now the smallest error comes first, and among equal ones the later position.
        std::reverse(seeds, seeds + kept);
    }
    // Released before the groups are formed, which leaves its room for the result.
    StaticFree(&g_ImgBufs, pairs);
    if (seeds != nullptr && kept > 0) {
        groups = FormGroups(lines, order, seeds, kept, group_count);
    }
    StaticFree(&g_FEMBufs, seeds);
    StaticFree(&g_FEMBufs, order);
    return groups;
}

// out needs room for the sum of all counts, as calc_num_lines gives it. The groups must not be
// used afterwards.
void ungroup_lines(LineGroup_t groups[], int group_count, ContourLine_t out[], int* line_count) {
    int written = 0;
    for (int g = 0; g < group_count; ++g) {
        std::memcpy(out + written, groups[g].lines, groups[g].count * sizeof(ContourLine_t));
        written += groups[g].count;
    }
    *line_count = written;
    for (int g = group_count - 1; g >= 0; --g) {
        StaticFree(&g_ImgBufs, groups[g].lines);
    }
    StaticFree(&g_ImgBufs, groups);
}

int calc_num_lines(const LineGroup_t groups[], int group_count) {
    int total = 0;
    for (int g = 0; g < group_count && groups != nullptr; ++g) {
        total += groups[g].count;
    }
    return total;
}
