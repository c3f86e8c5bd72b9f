/*
 * Stamps a room's shapes into per-cell layers and answers point, ray and clearance queries from
 * them. Compile sizes and clears the layers, stamps the shapes in list order, adds the dock, and
 * last derives the clearance from the finished obstacles; an obstacle changed after that step
 * would leave the clearance stale. Stamping goes through two cell visitors that hand a cell index
 * to a callback. Queries by coordinate find their cell through CellOf first, and before Compile
 * there are no cells, so each point then counts as outside.
 */
#include "world/room_raster.h"

#include <algorithm>
#include <cmath>

#include "world/distance_transform.h"

namespace {

constexpr double HALF_CELL = CRoomRaster::CELL_MM / 2.0;
// Thinner segments could leave diagonal gaps between cells.
constexpr double MIN_SEGMENT_THICKNESS = 15.0;
// Sills higher than this cannot be climbed and block the body.
constexpr int MAX_SILL_CLIMB_MM = 20;

// The corners run round the outline, as the inside test joins each point to the one before it. a
// and b may be any two opposite corners.
std::vector<SimPoint_t> Rectangle(const SimPoint_t& a, const SimPoint_t& b) {
    return {{a.m_dX, a.m_dY}, {b.m_dX, a.m_dY}, {b.m_dX, b.m_dY}, {a.m_dX, b.m_dY}};
}

// The cell index of a coordinate, clamped to [0, cells - 1] before the conversion, so that no
// value (a far-away or non-finite one) can overflow the int.
int ClampedCell(double mm, int cells) {
    const double cell = std::floor(mm / CRoomRaster::CELL_MM);
    // The negated comparison is also true for NaN, which lands in cell 0 with the negative values.
    if (!(cell >= 0.0)) {
        return 0;
    }
    return cell >= cells - 1 ? cells - 1 : static_cast<int>(cell);
}

// Even-odd rule: each edge that crosses the horizontal line at y to the right of x flips the
// result. The winding does not matter, and concave outlines work.
bool InsidePolygon(const std::vector<SimPoint_t>& polygon, double x, double y) {
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const SimPoint_t& a = polygon[i];
        const SimPoint_t& b = polygon[j];
        // One strict and one non-strict side make a vertex lying exactly at y count once for two
        // edges passing through it. The test also rules out horizontal edges, so the division
        // below never has a zero divisor.
        if ((a.m_dY > y) != (b.m_dY > y) &&
            x < (b.m_dX - a.m_dX) * (y - a.m_dY) / (b.m_dY - a.m_dY) + a.m_dX) {
            inside = !inside;
        }
    }
    return inside;
}

}  // namespace

CRoomRaster::CRoomRaster() : m_nColumns(0), m_nRows(0) {}

template <class F>
void CRoomRaster::ForCellsInPolygon(const std::vector<SimPoint_t>& polygon, F fn) {
    // The bounding box is seeded from the first point, so the polygon must not be empty.
    double x0 = polygon[0].m_dX, x1 = x0, y0 = polygon[0].m_dY, y1 = y0;
    for (const SimPoint_t& p : polygon) {
        x0 = std::min(x0, p.m_dX);
        x1 = std::max(x1, p.m_dX);
        y0 = std::min(y0, p.m_dY);
        y1 = std::max(y1, p.m_dY);
    }
    // A shape wholly outside the room is clamped to border cells, which the centre test then
    // rejects: for x from -500 to -100 it scans column 0, whose centre at 5 is not inside.
    const int c0 = ClampedCell(x0, m_nColumns);
    const int c1 = ClampedCell(x1, m_nColumns);
    const int r0 = ClampedCell(y0, m_nRows);
    const int r1 = ClampedCell(y1, m_nRows);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const SimPoint_t centre = CellCentre(c, r);
            // A cell counts by its centre alone. A strip from x 1006 to 1014 lies between the
            // centres 1005 and 1015 and marks nothing, which is why Compile widens thin walls.
            if (InsidePolygon(polygon, centre.m_dX, centre.m_dY)) {
                fn(Index(c, r));
            }
        }
    }
}

template <class F>
void CRoomRaster::ForCellsInCircle(const SimPoint_t& centre, double radius, F fn) {
    const int c0 = ClampedCell(centre.m_dX - radius, m_nColumns);
    const int c1 = ClampedCell(centre.m_dX + radius, m_nColumns);
    const int r0 = ClampedCell(centre.m_dY - radius, m_nRows);
    const int r1 = ClampedCell(centre.m_dY + radius, m_nRows);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const SimPoint_t p = CellCentre(c, r);
            if (std::hypot(p.m_dX - centre.m_dX, p.m_dY - centre.m_dY) <= radius) {
                fn(Index(c, r));
            }
        }
    }
    // A leg thinner than a cell still occupies the cell it stands in.
    int c, r;
    // The centre cell may already have been visited above, so fn can run twice for it and must
    // give the same result when repeated.
    if (CellOf(centre.m_dX, centre.m_dY, &c, &r)) {
        fn(Index(c, r));
    }
}

int CRoomRaster::Compile(const CRoom& room, std::string* error) {
    // Rounding up keeps a partial last cell: a width of 3005 mm gives 301 columns, so the grid can
    // reach slightly past the room.
    m_nColumns = static_cast<int>(std::ceil(room.m_dWidth / CELL_MM));
    m_nRows = static_cast<int>(std::ceil(room.m_dHeight / CELL_MM));
    if (m_nColumns <= 0 || m_nRows <= 0) {
        *error = room.m_strName + ": the room has no size";
        return -1;
    }
    const size_t cells = static_cast<size_t>(m_nColumns) * m_nRows;
    // assign overwrites old contents too, so a second Compile keeps nothing of the previous room.
    m_anObstacle.assign(cells, 0);
    m_anFloorHeight.assign(cells, 0);
    m_anFloor.assign(cells, 0);

    // Flags are added with OR, so overlapping shapes leave a cell with the flags of both, whatever
    // their order.
    auto setObstacle = [this](uint8_t flags) {
        return [this, flags](size_t i) { m_anObstacle[i] |= flags; };
    };
    // Raised floor (a sill, a base plate): one too high to climb stops the body below the shell.
    auto raiseFloor = [this](double mm) {
        // The cap keeps the value inside int16_t, which ends at 32767. The fraction is dropped
        // before the climb test, so 20.9 mm becomes 20 and does not block, while 21 does.
        const int16_t height = static_cast<int16_t>(std::min(mm, 30000.0));
        const uint8_t block = height > MAX_SILL_CLIMB_MM ? eSIMCELL_OVERHANG : 0;
        return [this, height, block](size_t i) {
            // The height is replaced, not combined: where a sill and a cliff overlap, the later
            // shape in the room's list sets it.
            m_anFloorHeight[i] = height;
            m_anFloor[i] |= eSIMFLOOR_SILL;
            m_anObstacle[i] |= block;
        };
    };
    for (const RoomShape_t& shape : room.m_asShapes) {
        const std::vector<SimPoint_t>& p = shape.m_asPoints;
        switch (shape.m_eKind) {
            case eROOMSHAPE_WALL:
            case eROOMSHAPE_GLASS: {
                // At least 15 mm is wider than a cell's diagonal of about 14.1 mm.
                const double half = std::max(shape.m_dValue, MIN_SEGMENT_THICKNESS) / 2.0;
                const double length = std::hypot(p[1].m_dX - p[0].m_dX, p[1].m_dY - p[0].m_dY);
                // The segment's unit normal scaled to half the thickness. A wall from (0, 0) to
                // (100, 0) of thickness 50 gets the offset (0, 25), so its band spans y -25 to 25.
                // The end points must differ, or length is zero; the reader refuses such segments.
                const double nx = -(p[1].m_dY - p[0].m_dY) / length * half;
                const double ny = (p[1].m_dX - p[0].m_dX) / length * half;
                const std::vector<SimPoint_t> band = {{p[0].m_dX + nx, p[0].m_dY + ny},
                                                      {p[1].m_dX + nx, p[1].m_dY + ny},
                                                      {p[1].m_dX - nx, p[1].m_dY - ny},
                                                      {p[0].m_dX - nx, p[0].m_dY - ny}};
                ForCellsInPolygon(
                    band, setObstacle(shape.m_eKind == eROOMSHAPE_WALL ? eSIMCELL_SOLID : eSIMCELL_GLASS));
                break;
            }
            case eROOMSHAPE_BOX:
                ForCellsInPolygon(Rectangle(p[0], p[1]), setObstacle(eSIMCELL_SOLID));
                break;
            case eROOMSHAPE_POLY:
                ForCellsInPolygon(p, setObstacle(eSIMCELL_SOLID));
                break;
            // The value is a radius here, hence 25.0 for 50 mm across.
            case eROOMSHAPE_LEG:
                // Chair and table legs up to 50 mm across are thin; thicker ones are columns.
                ForCellsInCircle(p[0], shape.m_dValue,
                                 setObstacle(shape.m_dValue <= 25.0 ? eSIMCELL_THIN : eSIMCELL_SOLID));
                break;
            case eROOMSHAPE_OVERHANG:
                // The value is the free height underneath: 100 mm blocks a robot of 101 mm but
                // lets one of 100 mm pass.
                if (shape.m_dValue < room.m_oRobot.m_dHeight) {
                    ForCellsInPolygon(Rectangle(p[0], p[1]), setObstacle(eSIMCELL_OVERHANG));
                }
                break;
            case eROOMSHAPE_CLIFF: {
                // Depth is stored as a negative height. A drop of 40 becomes -40 and counts for
                // IsDrop, one of 39 does not.
                const int16_t height = static_cast<int16_t>(-std::min(shape.m_dValue, 30000.0));
                ForCellsInPolygon(Rectangle(p[0], p[1]),
                                  [this, height](size_t i) { m_anFloorHeight[i] = height; });
                break;
            }
            case eROOMSHAPE_SILL:
                ForCellsInPolygon(Rectangle(p[0], p[1]), raiseFloor(shape.m_dValue));
                break;
            case eROOMSHAPE_PLATE:
                // A plate keeps its radius in m_dValue and its height in m_dHeight, whereas a sill
                // keeps its height in m_dValue.
                ForCellsInCircle(p[0], shape.m_dValue, raiseFloor(shape.m_dHeight));
                break;
            case eROOMSHAPE_DOOR:
                // Open: the doorway is free floor until the world shuts it into a wall.
                break;
            case eROOMSHAPE_CARPET:
            case eROOMSHAPE_DARK: {
                const uint8_t flag = shape.m_eKind == eROOMSHAPE_CARPET ? eSIMFLOOR_CARPET : eSIMFLOOR_DARK;
                ForCellsInPolygon(Rectangle(p[0], p[1]), [this, flag](size_t i) { m_anFloor[i] |= flag; });
                break;
            }
        }
    }

    // Cleared outside the condition, so a room without a dock does not keep an outline from an
    // earlier Compile.
    m_asDockOutline.clear();
    if (room.m_sDock.m_bPresent) {
        const RoomDock_t& dock = room.m_sDock;
        const double w = dock.m_dWidth / 2.0;
        // In the dock's own frame the pose is the middle of the front edge, and the body extends
        // behind it to -depth.
        const SimPoint_t corners[] = {{0.0, -w}, {0.0, w}, {-dock.m_dDepth, w}, {-dock.m_dDepth, -w}};
        for (const SimPoint_t& corner : corners) {
            m_asDockOutline.push_back(SIM_RobotToWorld(dock.m_sPose, corner));
        }
        ForCellsInPolygon(m_asDockOutline, setObstacle(eSIMCELL_DOCK));
    }

    // Clearance over a grid bordered by wall, since outside the room is wall.
    const int w = m_nColumns + 2;
    const int h = m_nRows + 2;
    // Everything starts as wall and the loop rewrites just the inner cells, shifted by one row and
    // one column, so the outer ring stays blocking.
    std::vector<uint8_t> seeds(static_cast<size_t>(w) * h, 1);
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nColumns; ++c) {
            seeds[static_cast<size_t>(r + 1) * w + c + 1] =
                (m_anObstacle[Index(c, r)] & SIMCELL_BODY) ? 1 : 0;
        }
    }
    // The distances come in cells and are scaled to mm below: one cell becomes 10.
    const std::vector<float> distances = SIMEDT_Distances(w, h, seeds);
    m_afClearance.assign(cells, 0.0f);
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nColumns; ++c) {
            m_afClearance[Index(c, r)] =
                distances[static_cast<size_t>(r + 1) * w + c + 1] * static_cast<float>(CELL_MM);
        }
    }
    return 0;
}

// The outputs are written only on success, so callers must test the result before using them.
bool CRoomRaster::CellOf(double x, double y, int* column, int* row) const {
    // Compared as doubles first: a far-away point would overflow the int of its cell.
    if (!(x >= 0.0 && y >= 0.0 && x < m_nColumns * CELL_MM && y < m_nRows * CELL_MM)) {
        return false;
    }
    // The division may round a value just under the far edge up to the cell count; the minimum
    // keeps the index valid.
    const int c = std::min(static_cast<int>(x / CELL_MM), m_nColumns - 1);
    const int r = std::min(static_cast<int>(y / CELL_MM), m_nRows - 1);
    *column = c;
    *row = r;
    return true;
}

SimPoint_t CRoomRaster::CellCentre(int column, int row) const {
    return {column * CELL_MM + HALF_CELL, row * CELL_MM + HALF_CELL};
}

// CastRay steps over the grid's edge and relies on the solid answer given there.
uint8_t CRoomRaster::ObstacleAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= m_nColumns || row >= m_nRows) {
        return eSIMCELL_SOLID;
    }
    return m_anObstacle[Index(column, row)];
}

uint8_t CRoomRaster::Obstacle(double x, double y) const {
    int c, r;
    return CellOf(x, y, &c, &r) ? m_anObstacle[Index(c, r)] : static_cast<uint8_t>(eSIMCELL_SOLID);
}

int CRoomRaster::FloorHeightAt(int column, int row) const {
    // Outside the room the floor is level, so IsDrop is false there.
    if (column < 0 || row < 0 || column >= m_nColumns || row >= m_nRows) {
        return 0;
    }
    return m_anFloorHeight[Index(column, row)];
}

int CRoomRaster::FloorHeight(double x, double y) const {
    int c, r;
    return CellOf(x, y, &c, &r) ? m_anFloorHeight[Index(c, r)] : 0;
}

uint8_t CRoomRaster::FloorAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= m_nColumns || row >= m_nRows) {
        return 0;
    }
    return m_anFloor[Index(column, row)];
}

uint8_t CRoomRaster::Floor(double x, double y) const {
    int c, r;
    return CellOf(x, y, &c, &r) ? m_anFloor[Index(c, r)] : 0;
}

// The margin is 2 * 5 * 1.414, about 14.1 mm: a stored 100 yields about 85.9. Zero therefore means
// that something may be near, not that it touches.
double CRoomRaster::BodyClearance(double x, double y) const {
    int c, r;
    if (!CellOf(x, y, &c, &r)) {
        return 0.0;
    }
    // The point lies within half a cell diagonal of its cell's centre, and the nearest blocking
    // cell's surface within another of that cell's centre.
    return std::max(0.0, m_afClearance[Index(c, r)] - 2.0 * HALF_CELL * M_SQRT2);
}

// Walks from cell to cell, with tX and tY holding the distance along the ray to the next vertical
// and horizontal grid line. unit must have length 1 for these to be mm.
double CRoomRaster::CastRay(SimPoint_t from, SimPoint_t unit, double maxDistance, uint8_t mask,
                            bool skipStart) const {
    int c, r;
    if (!CellOf(from.m_dX, from.m_dY, &c, &r)) {
        // Outside is wall: a ray from there meets it at once.
        return (eSIMCELL_SOLID & mask) ? 0.0 : -1.0;
    }
    if (!skipStart && (ObstacleAt(c, r) & mask)) {
        return 0.0;
    }
    // A zero component gets step -1, but its t stays at inf, so that axis is not taken while the
    // other one moves.
    const int stepC = unit.m_dX > 0 ? 1 : -1;
    const int stepR = unit.m_dY > 0 ? 1 : -1;
    const double inf = 1e30;
    const double deltaX = unit.m_dX != 0.0 ? CELL_MM / std::fabs(unit.m_dX) : inf;
    const double deltaY = unit.m_dY != 0.0 ? CELL_MM / std::fabs(unit.m_dY) : inf;
    // From x 1234 the next line is 1240 going right and 1230 going left, 6 and 4 mm away along the
    // axis.
    const double nextX = (stepC > 0 ? (c + 1) * CELL_MM : c * CELL_MM);
    const double nextY = (stepR > 0 ? (r + 1) * CELL_MM : r * CELL_MM);
    double tX = unit.m_dX != 0.0 ? (nextX - from.m_dX) / unit.m_dX : inf;
    double tY = unit.m_dY != 0.0 ? (nextY - from.m_dY) / unit.m_dY : inf;
    // With a mask that includes solid the walk ends at the room's edge at the latest; with other
    // masks maxDistance ends it, so it must be finite.
    for (;;) {
        double t;
        // On a tie the row moves first, so a ray through a cell corner still tests one side cell
        // before the diagonal one.
        if (tX < tY) {
            t = tX;
            tX += deltaX;
            c += stepC;
        } else {
            t = tY;
            tY += deltaY;
            r += stepR;
        }
        // A hit at exactly maxDistance still counts.
        if (t > maxDistance) {
            return -1.0;
        }
        if (ObstacleAt(c, r) & mask) {
            return t;
        }
    }
}

bool CRoomRaster::LineOfSight(SimPoint_t a, SimPoint_t b, uint8_t mask) const {
    const double length = std::hypot(b.m_dX - a.m_dX, b.m_dY - a.m_dY);
    // Points this close have nothing to test between them, and returning here also avoids dividing
    // by a zero length.
    if (length < CELL_MM) {
        return true;
    }
    const SimPoint_t unit = {(b.m_dX - a.m_dX) / length, (b.m_dY - a.m_dY) / length};
    // Stop short of the end cell: the receiver may sit on a cell edge next to the robot's contact.
    return CastRay(a, unit, length - CELL_MM, mask, true) < 0.0;
}
