/*
 * Records on the raster which floor a run covered and measures it against the floor the robot
 * could have covered. Init finds where the body's centre can stand, floods outward from the start
 * and widens the result by the brush to get the reachable cells. Sweep then ORs brush, lane and
 * body bits into the cleaned cells, and Coverage counts one kind of bit over the reachable cells
 * alone. Both grids hold one byte per raster cell in row order, so they share an index, and Init
 * has to come before any movement.
 */
#include "world/ground_truth.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "world/distance_transform.h"

namespace {

constexpr double CELL = CRoomRaster::CELL_MM;
// The body disc is stamped again after the centre moved this far.
constexpr double DISC_STEP_MM = 5.0;
// The path keeps a point per this much travel.
constexpr double PATH_STEP_MM = 10.0;
// A start cell the body cannot stand on is replaced by the nearest one within this many cells.
constexpr int START_SEARCH_CELLS = 30;

}  // namespace

CGroundTruth::CGroundTruth()
    : m_poRaster(nullptr),
      m_dRadius(0.0),
      m_dBrushWidth(0.0),
      m_dLaneWidth(0.0),
      m_nReachableCells(0),
      m_sLastDisc{-1e9, -1e9},
      m_nPenetrations(0) {}

// The raster is kept by pointer, not copied, so it must outlive the use of this object. Assigning
// a new object first drops the marks, path and counts of an earlier run.
void CGroundTruth::Init(const CRoomRaster* raster, const CRobotGeometry& robot, const SimPose_t& start) {
    *this = CGroundTruth();
    m_poRaster = raster;
    m_dRadius = robot.m_dRadius;
    m_dBrushWidth = robot.m_dBrushWidth;
    m_dLaneWidth = robot.m_dLaneWidth;
    const int w = raster->Columns();
    const int h = raster->Rows();
    const size_t cells = static_cast<size_t>(w) * h;
    m_anCleaned.assign(cells, 0);

    // Where the centre may stand: the disc clear of every blocking cell (outside the room
    // included, hence the border) and of every drop.
    std::vector<uint8_t> blocked(static_cast<size_t>(w + 2) * (h + 2), 1);
    std::vector<uint8_t> drops(cells, 0);
    std::vector<uint8_t> floor(cells, 0);
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const size_t i = static_cast<size_t>(r) * w + c;
            const bool body = (raster->ObstacleAt(c, r) & SIMCELL_BODY) != 0;
            const bool drop = raster->FloorHeightAt(c, r) <= -SIM_DROP_MM;
            blocked[static_cast<size_t>(r + 1) * (w + 2) + c + 1] = body ? 1 : 0;
            drops[i] = drop ? 1 : 0;
            floor[i] = (!body && !drop) ? 1 : 0;
        }
    }
    const std::vector<float> toBlock = SIMEDT_Distances(w + 2, h + 2, blocked);
    const std::vector<float> toDrop = SIMEDT_Distances(w, h, drops);
    // Distances run between cell centres, so half a cell's diagonal is added to clear the blocking
    // cell's corners too: a radius of 17 cells needs about 17.71. For a drop the plain radius is
    // enough.
    const double needBlock = (m_dRadius + CELL * M_SQRT1_2) / CELL;
    const double needDrop = m_dRadius / CELL;
    std::vector<uint8_t> stand(cells, 0);
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const size_t i = static_cast<size_t>(r) * w + c;
            stand[i] =
                toBlock[static_cast<size_t>(r + 1) * (w + 2) + c + 1] >= needBlock && toDrop[i] >= needDrop;
        }
    }

    // Stays -1 when the start is outside the raster or the body can stand nowhere in the search
    // window; the flood is then skipped and no cell is reached.
    int sc = -1, sr = -1;
    int c0, r0;
    if (raster->CellOf(start.m_dX, start.m_dY, &c0, &r0)) {
        double best = 1e30;
        for (int dr = -START_SEARCH_CELLS; dr <= START_SEARCH_CELLS; ++dr) {
            for (int dc = -START_SEARCH_CELLS; dc <= START_SEARCH_CELLS; ++dc) {
                const int c = c0 + dc, r = r0 + dr;
                if (c < 0 || r < 0 || c >= w || r >= h || !stand[static_cast<size_t>(r) * w + c]) {
                    continue;
                }
                const double d = dc * dc + dr * dr;
                if (d < best) {
                    best = d;
                    sc = c;
                    sr = r;
                }
            }
        }
    }
    std::vector<uint8_t> reached(cells, 0);
    if (sc >= 0) {
        std::deque<std::pair<int, int>> queue;
        reached[static_cast<size_t>(sr) * w + sc] = 1;
        queue.push_back({sc, sr});
        while (!queue.empty()) {
            const auto [c, r] = queue.front();
            queue.pop_front();
            // Four neighbours only: the centre may not slip diagonally between two cells where it
            // cannot stand.
            const int next[4][2] = {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) {
                    continue;
                }
                const size_t i = static_cast<size_t>(n[1]) * w + n[0];
                if (stand[i] && !reached[i]) {
                    // Marked when queued, not when taken out, so no cell enters the queue twice.
                    reached[i] = 1;
                    queue.push_back({n[0], n[1]});
                }
            }
        }
    }
    // The brush reaches half its width beyond where the centre goes.
    const std::vector<float> toReached = SIMEDT_Distances(w, h, reached);
    // With a 250 mm brush and a 170 mm radius the brush ends about 45 mm short of a wall, so that
    // strip does not count as reachable.
    const double brushReach = m_dBrushWidth / 2.0 / CELL;
    m_anReachable.assign(cells, 0);
    for (size_t i = 0; i < cells; ++i) {
        if (floor[i] && toReached[i] <= brushReach) {
            m_anReachable[i] = 1;
            ++m_nReachableCells;
        }
    }
    m_asPath.push_back({start.m_dX, start.m_dY});
}

void CGroundTruth::StampStrip(const SimPose_t& from, const SimPose_t& to, double width, uint8_t bit) {
    const double mx = (from.m_dX + to.m_dX) / 2.0;
    const double my = (from.m_dY + to.m_dY) / 2.0;
    // Half a cell is added at each end, so the strips of successive short steps overlap and even a
    // step of zero length has some extent along the heading.
    const double halfLength = std::hypot(to.m_dX - from.m_dX, to.m_dY - from.m_dY) / 2.0 + CELL / 2.0;
    const double halfWidth = width / 2.0;
    const double ux = std::cos(to.m_dTheta * SIM_DEG2RAD);
    const double uy = std::sin(to.m_dTheta * SIM_DEG2RAD);
    // Half length plus half width is at least the rectangle's half diagonal, so the box of cells
    // holds the strip at any heading.
    const double reach = halfLength + halfWidth;
    const int c0 = std::max(0, static_cast<int>((mx - reach) / CELL));
    const int c1 = std::min(m_poRaster->Columns() - 1, static_cast<int>((mx + reach) / CELL));
    const int r0 = std::max(0, static_cast<int>((my - reach) / CELL));
    const int r1 = std::min(m_poRaster->Rows() - 1, static_cast<int>((my + reach) / CELL));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const SimPoint_t p = m_poRaster->CellCentre(c, r);
            const double dx = p.m_dX - mx, dy = p.m_dY - my;
            // Projects the cell centre onto the heading of the end pose and onto its normal; the
            // absolute values make driving backwards the same as forwards.
            if (std::fabs(dx * ux + dy * uy) <= halfLength && std::fabs(-dx * uy + dy * ux) <= halfWidth) {
                m_anCleaned[static_cast<size_t>(r) * m_poRaster->Columns() + c] |= bit;
            }
        }
    }
}

void CGroundTruth::StampDisc(const SimPoint_t& centre, double radius, uint8_t bit) {
    const int c0 = std::max(0, static_cast<int>((centre.m_dX - radius) / CELL));
    const int c1 = std::min(m_poRaster->Columns() - 1, static_cast<int>((centre.m_dX + radius) / CELL));
    const int r0 = std::max(0, static_cast<int>((centre.m_dY - radius) / CELL));
    const int r1 = std::min(m_poRaster->Rows() - 1, static_cast<int>((centre.m_dY + radius) / CELL));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const SimPoint_t p = m_poRaster->CellCentre(c, r);
            if (std::hypot(p.m_dX - centre.m_dX, p.m_dY - centre.m_dY) <= radius) {
                m_anCleaned[static_cast<size_t>(r) * m_poRaster->Columns() + c] |= bit;
            }
        }
    }
}

void CGroundTruth::Sweep(const SimPose_t& from, const SimPose_t& to) {
    if (!m_poRaster) {
        return;
    }
    StampStrip(from, to, m_dBrushWidth, eSIMCOVERAGE_BRUSH);
    StampStrip(from, to, m_dLaneWidth, eSIMCOVERAGE_LANE);
    // Measured from the last stamped centre, so short sub-steps add up and a turn on the spot
    // stamps nothing new. The far-off initial centre makes the first call stamp.
    if (std::hypot(to.m_dX - m_sLastDisc.m_dX, to.m_dY - m_sLastDisc.m_dY) >= DISC_STEP_MM) {
        m_sLastDisc = {to.m_dX, to.m_dY};
        StampDisc(m_sLastDisc, m_dRadius, eSIMCOVERAGE_BODY);
    }
}

void CGroundTruth::AddPathPoint(const SimPoint_t& p) {
    // Compares with the last point kept, not the last one offered: straight steps of 3 mm add a
    // point at every fourth, after 12 mm.
    if (m_asPath.empty() ||
        std::hypot(p.m_dX - m_asPath.back().m_dX, p.m_dY - m_asPath.back().m_dY) >= PATH_STEP_MM) {
        m_asPath.push_back(p);
    }
}

double CGroundTruth::Coverage(eSimCoverage_t kind) const {
    // Without reachable floor the share would be a division by zero.
    if (m_nReachableCells == 0) {
        return 0.0;
    }
    size_t covered = 0;
    for (size_t i = 0; i < m_anCleaned.size(); ++i) {
        if (m_anReachable[i] && (m_anCleaned[i] & kind)) {
            ++covered;
        }
    }
    return static_cast<double>(covered) / static_cast<double>(m_nReachableCells);
}

double CGroundTruth::ReachableAreaMM2() const {
    return static_cast<double>(m_nReachableCells) * CELL * CELL;
}

double CGroundTruth::LowerBoundSeconds() const {
    // The rate is 200 x 300 = 60000 mm2 per second, so 12 m2 give 200 s, with no time for turns or
    // second passes.
    return ReachableAreaMM2() / (LANE_SPACING_MM * LANE_SPEED_MM_S);
}
