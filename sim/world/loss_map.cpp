/*
 * Explains where brush coverage was lost by giving each missed cell one class. Classify finds the
 * holes by their distance to brushed floor, then sorts the other missed cells by their nearest
 * blocked cell and the lane direction. Figures turns the classes into shares and a distance
 * histogram, which Json prints, and WritePng draws them. Classify and Figures each rebuild the
 * same grid, so the raster, truth and classes passed along must belong to one run.
 */
#include "world/loss_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

#include "world/distance_transform.h"
#include "world/png_file.h"

namespace {

constexpr double CELL = CRoomRaster::CELL_MM;

struct LossGrid_t {
    int m_nWidth;
    int m_nHeight;
    std::vector<uint8_t> m_anBlocked;  // the body cannot stand there: obstacles and drops
    std::vector<uint8_t> m_anWall;     // blocked and joined to the outside of the room
    std::vector<uint8_t> m_anMissed;   // reachable, never under the brush

    size_t Index(int c, int r) const { return static_cast<size_t>(r) * m_nWidth + c; }
    bool Inside(int c, int r) const { return c >= 0 && r >= 0 && c < m_nWidth && r < m_nHeight; }
};

// The truth must have been initialised with this raster, because its cell vectors are read with
// this grid's index.
LossGrid_t MakeGrid(const CRoomRaster& raster, const CGroundTruth& truth) {
    LossGrid_t g{raster.Columns(), raster.Rows(), {}, {}, {}};
    const size_t cells = static_cast<size_t>(g.m_nWidth) * g.m_nHeight;
    g.m_anBlocked.assign(cells, 0);
    g.m_anWall.assign(cells, 0);
    g.m_anMissed.assign(cells, 0);
    for (int r = 0; r < g.m_nHeight; ++r) {
        for (int c = 0; c < g.m_nWidth; ++c) {
            const size_t i = g.Index(c, r);
            g.m_anBlocked[i] =
                (raster.ObstacleAt(c, r) & SIMCELL_BODY) != 0 || raster.FloorHeightAt(c, r) <= -SIM_DROP_MM;
            g.m_anMissed[i] = truth.Reachable()[i] && !(truth.Cleaned()[i] & eSIMCOVERAGE_BRUSH);
        }
    }
    // Walls: the blocked cells that reach the raster's border (the room's outline), 8-connected.
    std::deque<std::pair<int, int>> queue;
    for (int r = 0; r < g.m_nHeight; ++r) {
        for (int c = 0; c < g.m_nWidth; ++c) {
            const bool border = r == 0 || c == 0 || r == g.m_nHeight - 1 || c == g.m_nWidth - 1;
            // The flood starts from every blocked border cell at once. Furniture that touches a
            // wall, even by a corner, so becomes wall, while a box standing free stays an
            // obstacle.
            if (border && g.m_anBlocked[g.Index(c, r)]) {
                g.m_anWall[g.Index(c, r)] = 1;
                queue.push_back({c, r});
            }
        }
    }
    while (!queue.empty()) {
        const auto [c, r] = queue.front();
        queue.pop_front();
        for (int dr = -1; dr <= 1; ++dr) {
            for (int dc = -1; dc <= 1; ++dc) {
                const int nc = c + dc, nr = r + dr;
                if (g.Inside(nc, nr) && g.m_anBlocked[g.Index(nc, nr)] && !g.m_anWall[g.Index(nc, nr)]) {
                    g.m_anWall[g.Index(nc, nr)] = 1;
                    queue.push_back({nc, nr});
                }
            }
        }
    }
    return g;
}

// The boundary class of a missed cell by the nearest blocked cell within NEAR_MM (outside the
// raster counts as wall): a lane end when it lies more along the lanes (unit vector lane) than
// across them; eSIMLOSS_OPEN when there is none.
eSimLoss_t BoundaryClass(const LossGrid_t& g, int c, int r, SimPoint_t lane) {
    const int limit = static_cast<int>(CLossMap::NEAR_MM / CELL);
    // One more than the limit squared, so a cell at exactly the limit still counts, while the
    // farther corners of the square window do not. If it is unchanged after the search, nothing
    // was near.
    int best = limit * limit + 1;
    int bestDc = 0, bestDr = 0;
    bool wall = false;
    for (int dr = -limit; dr <= limit; ++dr) {
        for (int dc = -limit; dc <= limit; ++dc) {
            const int d2 = dc * dc + dr * dr;
            // Equal distances keep the earlier find, so in a tie the lowest row and then the
            // lowest column decides.
            if (d2 >= best) {
                continue;
            }
            const int nc = c + dc, nr = r + dr;
            const bool outside = !g.Inside(nc, nr);
            // The outside test must come first, because Index is valid only inside the grid.
            if (outside || g.m_anBlocked[g.Index(nc, nr)]) {
                best = d2;
                bestDc = dc;
                bestDr = dr;
                wall = outside || g.m_anWall[g.Index(nc, nr)];
            }
        }
    }
    if (best > limit * limit) {
        return eSIMLOSS_OPEN;
    }
    // Compares the offset's part along the lane with its part across. With lanes along x an offset
    // of (-9, 2) gives 9 against 2, a lane end; (3, 3) is a tie and counts as a lane side.
    const bool laneEnd = std::fabs(bestDc * lane.m_dX + bestDr * lane.m_dY) >
                         std::fabs(-bestDc * lane.m_dY + bestDr * lane.m_dX);
    if (wall) {
        return laneEnd ? eSIMLOSS_WALL_LANE_END : eSIMLOSS_WALL_LANE_SIDE;
    }
    return laneEnd ? eSIMLOSS_OBSTACLE_LANE_END : eSIMLOSS_OBSTACLE_LANE_SIDE;
}

}  // namespace

std::vector<uint8_t> CLossMap::Classify(const CRoomRaster& raster, const CGroundTruth& truth,
                                        double laneHeading) {
    // Only the axis matters, since BoundaryClass takes absolute values: 90 and -90 degrees give
    // the same classes.
    const SimPoint_t lane = {std::cos(laneHeading * SIM_DEG2RAD), std::sin(laneHeading * SIM_DEG2RAD)};
    const LossGrid_t g = MakeGrid(raster, truth);
    const size_t cells = g.m_anMissed.size();
    std::vector<uint8_t> classes(cells, eSIMLOSS_NONE);
    std::vector<uint8_t> brushed(cells, 0);
    for (size_t i = 0; i < cells; ++i) {
        brushed[i] = (truth.Cleaned()[i] & eSIMCOVERAGE_BRUSH) != 0;
    }
    const std::vector<float> toBrushed = SIMEDT_Distances(g.m_nWidth, g.m_nHeight, brushed);
    const double far = UNENTERED_MM / CELL;

    // A hole never entered: missed cells far from every brushed one, and the missed cells
    // around them up to the same distance (its rim, not the thin bands that lead away from it).
    std::vector<uint8_t> core(cells, 0);
    for (size_t i = 0; i < cells; ++i) {
        // A missed strip between two brushed ones has a core only when it is wider than 300 mm,
        // twice the limit; the 150 mm left by one skipped lane has none.
        core[i] = g.m_anMissed[i] && toBrushed[i] > far;
    }
    const std::vector<float> toCore = SIMEDT_Distances(g.m_nWidth, g.m_nHeight, core);
    for (int r = 0; r < g.m_nHeight; ++r) {
        for (int c = 0; c < g.m_nWidth; ++c) {
            const size_t i = g.Index(c, r);
            if (g.m_anMissed[i]) {
                // The hole is tested first, so its cells beside a wall or box do not count as
                // boundary losses. If brushing ends at x = 1700, the core starts beyond 1850 and
                // the missed cells between are its rim.
                classes[i] = toCore[i] <= far ? eSIMLOSS_UNENTERED : BoundaryClass(g, c, r, lane);
            }
        }
    }
    return classes;
}

SimLossFigures_t CLossMap::Figures(const CRoomRaster& raster, const CGroundTruth& truth,
                                   const std::vector<uint8_t>& classes) {
    SimLossFigures_t f;
    const LossGrid_t g = MakeGrid(raster, truth);
    // Outside the raster is wall: the distances come from a grid framed by one blocked cell.
    const int fw = g.m_nWidth + 2, fh = g.m_nHeight + 2;
    // Filled with ones, so what the loop leaves alone is the frame; raster cell (c, r) sits at (c
    // + 1, r + 1).
    std::vector<uint8_t> framed(static_cast<size_t>(fw) * fh, 1);
    for (int r = 0; r < g.m_nHeight; ++r) {
        for (int c = 0; c < g.m_nWidth; ++c) {
            framed[static_cast<size_t>(r + 1) * fw + c + 1] = g.m_anBlocked[g.Index(c, r)];
        }
    }
    const std::vector<float> toBlocked = SIMEDT_Distances(fw, fh, framed);
    // 300 / 25 + 1 = 13 bins: twelve of 25 mm and a last one from 300 mm up.
    const int bins = static_cast<int>(NEAR_MM / BAND_MM) + 1;
    f.m_adBandShare.assign(bins, 0.0);
    size_t reachable = 0;
    for (size_t i = 0; i < classes.size(); ++i) {
        reachable += truth.Reachable()[i] ? 1 : 0;
    }
    f.m_dReachableM2 = reachable * CELL * CELL / 1e6;
    // Leaves before the division below, with all shares and bands at zero.
    if (reachable == 0) {
        return f;
    }
    const double one = 1.0 / static_cast<double>(reachable);
    for (int r = 0; r < g.m_nHeight; ++r) {
        for (int c = 0; c < g.m_nWidth; ++c) {
            const size_t i = g.Index(c, r);
            if (classes[i] == eSIMLOSS_NONE) {
                continue;
            }
            f.m_adShare[classes[i]] += one;
            const double mm = toBlocked[static_cast<size_t>(r + 1) * fw + c + 1] * CELL;
            // 60 mm falls into bin 2, from 50 to 75 mm; 400 mm would be bin 16 and is held at 12.
            f.m_adBandShare[std::min(bins - 1, static_cast<int>(mm / BAND_MM))] += one;
        }
    }
    // The loop above skipped cells of eSIMLOSS_NONE, so its slot is still zero and can take the
    // total of the other classes.
    for (int k = eSIMLOSS_UNENTERED; k < eSIMLOSS_KINDS; ++k) {
        f.m_adShare[eSIMLOSS_NONE] += f.m_adShare[k];
    }
    return f;
}

const char* CLossMap::Name(eSimLoss_t kind) {
    // Indexed by eSimLoss_t, so the order must match. The first name is "missed" because that slot
    // of the shares holds the total.
    static const char* const names[eSIMLOSS_KINDS] = {
        "missed", "unentered", "wall_lane_end", "wall_lane_side", "obstacle_lane_end", "obstacle_lane_side",
        "open",
    };
    return kind < eSIMLOSS_KINDS ? names[kind] : "?";
}

std::string CLossMap::Json(const SimLossFigures_t& figures) {
    char number[64];
    std::string text = "{\n  \"reachable_m2\": ";
    std::snprintf(number, sizeof number, "%.3f", figures.m_dReachableM2);
    text += number;
    // Shares in percent of the reachable floor; "missed" is their sum.
    for (int k = eSIMLOSS_NONE; k < eSIMLOSS_KINDS; ++k) {
        std::snprintf(number, sizeof number, "%.2f", figures.m_adShare[k] * 100.0);
        text += std::string(",\n  \"") + Name(static_cast<eSimLoss_t>(k)) + "_percent\": " + number;
    }
    text += ",\n  \"missed_by_distance_mm\": [";
    for (size_t b = 0; b < figures.m_adBandShare.size(); ++b) {
        const bool last = b + 1 == figures.m_adBandShare.size();
        std::snprintf(number, sizeof number, "%s{\"from\": %d, \"percent\": %.2f}", b ? ", " : "",
                      static_cast<int>(b * BAND_MM), figures.m_adBandShare[b] * 100.0);
        text += number;
        if (last) {
            text += "]";
        }
    }
    return text + "\n}\n";
}

int CLossMap::WritePng(const CRoomRaster& raster, const CGroundTruth& truth,
                       const std::vector<uint8_t>& classes, const char* path, std::string* error) {
    // Also in the order of eSimLoss_t. The first entry is not drawn, since cells without a loss
    // take their colour from the later branches.
    static const uint8_t colours[eSIMLOSS_KINDS][3] = {
        {255, 255, 255}, {200, 0, 200}, {230, 40, 40}, {40, 80, 230},
        {250, 150, 0},   {0, 170, 200}, {240, 220, 0},
    };
    const int w = raster.Columns(), h = raster.Rows();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3, 0);
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const size_t i = static_cast<size_t>(r) * w + c;
            uint8_t rgb[3] = {0, 0, 0};
            // A loss class wins, then brushed floor in green, then light grey for cells without a
            // body obstacle; the rest stays black. Floor height is not looked at, so an unbrushed
            // drop shows grey.
            if (classes[i] != eSIMLOSS_NONE) {
                std::copy(colours[classes[i]], colours[classes[i]] + 3, rgb);
            } else if (truth.Cleaned()[i] & eSIMCOVERAGE_BRUSH) {
                rgb[0] = 170, rgb[1] = 225, rgb[2] = 170;
            } else if (!(raster.ObstacleAt(c, r) & SIMCELL_BODY)) {
                rgb[0] = rgb[1] = rgb[2] = 225;
            }
            // Row 0 has the lowest y but an image starts at its top, so the rows are flipped: row
            // 0 lands in h - 1.
            std::copy(rgb, rgb + 3, &pixels[(static_cast<size_t>(h - 1 - r) * w + c) * 3]);
        }
    }
    return SIMPNG_WriteRgb(path, pixels, w, h, error);
}
