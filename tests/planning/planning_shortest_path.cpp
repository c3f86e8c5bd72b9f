/*
 * Dijkstra's search over a grid of positions for the robot's centre. The room is loaded into a
 * simulator world of its own, a node counts as free when the body's clearance there is at least
 * the robot's radius, and both end points are moved to free nodes close by. Distances are kept in
 * grid steps and become millimetres only when the goal is reached.
 */
#include "planning_shortest_path.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

#include "world/sim_world.h"

namespace {

constexpr double kStepMm = 20.0;

// Row by row: node (c, r) lies at r * nColumns + c. Free checks the bounds before it indexes, so
// callers may ask about neighbours outside the grid and get false.
struct Grid {
    int nColumns = 0;
    int nRows = 0;
    std::vector<char> vecFree;
    bool Free(int c, int r) const {
        return c >= 0 && r >= 0 && c < nColumns && r < nRows &&
               vecFree[static_cast<size_t>(r) * nColumns + c];
    }
};

// The nearest free node to a point (the robot may stand a little closer to a wall than the
// conservative clearance allows).
bool NearestFree(const Grid& grid, double x, double y, int* column, int* row) {
    const int c0 = static_cast<int>(std::lround(x / kStepMm));
    const int r0 = static_cast<int>(std::lround(y / kStepMm));
    // The square grows to 5 nodes, 100 mm, each way; a point with no free node in it fails. The
    // first hit lies in the smallest square that has one, and there the lowest row, then the
    // lowest column wins, not the shortest straight line.
    for (int reach = 0; reach <= 5; ++reach)
        for (int dr = -reach; dr <= reach; ++dr)
            for (int dc = -reach; dc <= reach; ++dc)
                if (grid.Free(c0 + dc, r0 + dr)) {
                    *column = c0 + dc;
                    *row = r0 + dr;
                    return true;
                }
    return false;
}

}  // namespace

double PLANNINGPATH_Shortest(const std::string& roomFile, double fromX, double fromY, double toX,
                             double toY) {
    CSimWorld world;
    std::string error;
    if (world.Load(roomFile.c_str(), 1, &error) != 0)
        return -1.0;
    const CRoomRaster& raster = world.Raster();
    const double radius = world.Room().m_oRobot.m_dRadius;
    Grid grid;
    // Nodes stand at both ends of the whole steps: 4010 mm give 200 steps and 201 nodes, the last
    // at 4000 mm.
    grid.nColumns = static_cast<int>(raster.Columns() * CRoomRaster::CELL_MM / kStepMm) + 1;
    grid.nRows = static_cast<int>(raster.Rows() * CRoomRaster::CELL_MM / kStepMm) + 1;
    grid.vecFree.resize(static_cast<size_t>(grid.nColumns) * grid.nRows);
    for (int r = 0; r < grid.nRows; ++r)
        for (int c = 0; c < grid.nColumns; ++c)
            grid.vecFree[static_cast<size_t>(r) * grid.nColumns + c] =
                raster.BodyClearance(c * kStepMm, r * kStepMm) >= radius ? 1 : 0;
    int fromC = 0, fromR = 0, toC = 0, toR = 0;
    if (!NearestFree(grid, fromX, fromY, &fromC, &fromR) || !NearestFree(grid, toX, toY, &toC, &toR))
        return -1.0;
    // The eight neighbours and the eight knight's moves; a knight's move needs both cells it
    // passes free.
    static const int moves[16][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},  {1, 1}, {1, -1}, {-1, 1}, {-1, -1},
                                     {2, 1}, {2, -1}, {-2, 1}, {-2, -1}, {1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
    std::vector<double> distance(grid.vecFree.size(), std::numeric_limits<double>::infinity());
    using Node = std::pair<double, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> open;
    const int start = fromR * grid.nColumns + fromC;
    const int goal = toR * grid.nColumns + toC;
    distance[static_cast<size_t>(start)] = 0.0;
    open.push({0.0, start});
    while (!open.empty()) {
        const auto [d, node] = open.top();
        open.pop();
        // Every move costs more than zero, so the first time the goal is taken from the queue its
        // distance is final.
        if (node == goal)
            return d * kStepMm;
        // A shorter way pushes a node again and leaves its old entry in the queue; that one is
        // skipped here.
        if (d > distance[static_cast<size_t>(node)])
            continue;
        const int c = node % grid.nColumns, r = node / grid.nColumns;
        for (const auto& m : moves) {
            const int nc = c + m[0], nr = r + m[1];
            if (!grid.Free(nc, nr))
                continue;
            // For the move (2, 1) the halves give the cells (1, 0) and (1, 1); for (-2, 1) they
            // give (-1, 0) and (-1, 1).
            if (std::abs(m[0]) + std::abs(m[1]) == 3 &&
                (!grid.Free(c + m[0] / 2, r + m[1] / 2) ||
                 !grid.Free(c + (m[0] + (m[0] > 0 ? 1 : -1)) / 2, r + (m[1] + (m[1] > 0 ? 1 : -1)) / 2)))
                continue;
            const double nd = d + std::hypot(m[0], m[1]);
            const size_t next = static_cast<size_t>(nr) * grid.nColumns + nc;
            if (nd < distance[next]) {
                distance[next] = nd;
                open.push({nd, static_cast<int>(next)});
            }
        }
    }
    return -1.0;
}
