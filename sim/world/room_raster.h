#pragma once
// The room compiled into a 10 mm raster with one layer per property: obstacles (by what sees
// them), floor height, floor kind. Everything outside the room reads as a full-height wall.
// Also answers the geometric questions of the world model: ray casts, lines of sight and a
// lower bound of the distance to the nearest body-blocking cell.
#include <cstdint>
#include <string>
#include <vector>

#include "world/room.h"

// Obstacle flags of a cell.
enum eSimCell_t : uint8_t {
    eSIMCELL_SOLID = 0x01,     // wall, furniture: seen by everything
    eSIMCELL_THIN = 0x02,      // thin leg: ultrasonic only at short range
    eSIMCELL_GLASS = 0x04,     // invisible to PSD and infrared
    eSIMCELL_OVERHANG = 0x08,  // blocks the body only (furniture above the bumper, high sills)
    eSIMCELL_DOCK = 0x10,      // the dock's body
};
constexpr uint8_t SIMCELL_BODY =
    eSIMCELL_SOLID | eSIMCELL_THIN | eSIMCELL_GLASS | eSIMCELL_OVERHANG | eSIMCELL_DOCK;
constexpr uint8_t SIMCELL_BUMPER = eSIMCELL_SOLID | eSIMCELL_THIN | eSIMCELL_GLASS | eSIMCELL_DOCK;
constexpr uint8_t SIMCELL_ULTRASONIC = eSIMCELL_SOLID | eSIMCELL_GLASS | eSIMCELL_DOCK;
constexpr uint8_t SIMCELL_PSD = eSIMCELL_SOLID | eSIMCELL_THIN | eSIMCELL_DOCK;
constexpr uint8_t SIMCELL_INFRARED = eSIMCELL_SOLID | eSIMCELL_THIN | eSIMCELL_DOCK;

// Floor flags of a cell.
enum eSimFloor_t : uint8_t {
    eSIMFLOOR_SILL = 0x01,
    eSIMFLOOR_CARPET = 0x02,
    eSIMFLOOR_DARK = 0x04,
};

// A floor at least this far below the robot's is a drop (cliff bit, wheel drop, fall).
constexpr int SIM_DROP_MM = 40;

class CRoomRaster {
public:
    static constexpr double CELL_MM = 10.0;

    CRoomRaster();

    // Compiles the room for a robot of the given height; 0, or -1 with a reason.
    int Compile(const CRoom& room, std::string* error);

    int Columns() const { return m_nColumns; }
    int Rows() const { return m_nRows; }
    // The cell that holds a point; false outside the room.
    bool CellOf(double x, double y, int* column, int* row) const;
    SimPoint_t CellCentre(int column, int row) const;

    uint8_t ObstacleAt(int column, int row) const;
    uint8_t Obstacle(double x, double y) const;
    int FloorHeightAt(int column, int row) const;
    int FloorHeight(double x, double y) const;
    uint8_t FloorAt(int column, int row) const;
    uint8_t Floor(double x, double y) const;
    bool IsDrop(double x, double y) const { return FloorHeight(x, y) <= -SIM_DROP_MM; }

    // At most the distance (mm) from the point to the nearest body-blocking cell; the exact
    // test is needed only where this is small.
    double BodyClearance(double x, double y) const;

    // Distance along the ray to the first cell with any of mask, or -1 when none is within
    // maxDistance. The cell holding the start is skipped when skipStart is set.
    double CastRay(SimPoint_t from, SimPoint_t unit, double maxDistance, uint8_t mask,
                   bool skipStart = false) const;
    // No cell with any of mask between the two points (the end cells excluded).
    bool LineOfSight(SimPoint_t a, SimPoint_t b, uint8_t mask) const;

    // The dock's body and front in world coordinates, for drawing.
    const std::vector<SimPoint_t>& DockOutline() const { return m_asDockOutline; }

private:
    // Calls fn(index) for every cell whose centre lies inside the polygon (or circle).
    template <class F>
    void ForCellsInPolygon(const std::vector<SimPoint_t>& polygon, F fn);
    template <class F>
    void ForCellsInCircle(const SimPoint_t& centre, double radius, F fn);
    size_t Index(int column, int row) const { return static_cast<size_t>(row) * m_nColumns + column; }

    int m_nColumns;
    int m_nRows;
    std::vector<uint8_t> m_anObstacle;
    std::vector<int16_t> m_anFloorHeight;
    std::vector<uint8_t> m_anFloor;
    std::vector<float> m_afClearance;  // cell centre to nearest blocking cell centre, mm
    std::vector<SimPoint_t> m_asDockOutline;
};
