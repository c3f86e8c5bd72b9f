#pragma once
// What a byte of the navigation map means. The map builder ORs sensor marks into cells, the path
// planner writes its made-passable mark, and every planner and behaviour reads the same bytes
// with its own masks. Cells are stored signed and read sign-extended, so each reader takes the
// unsigned byte before comparing magnitudes: a bump cell (0x81) reads -127.

class CGridMap;
struct XYInt32_t;

enum eNaviCell_t {
    eNAVI_CELL_UNEXPLORED = 0x00,  // whole byte
    eNAVI_CELL_OBSERVED = 0x01,
    eNAVI_CELL_COVERED = 0x02,
    eNAVI_CELL_DOORSILL = 0x04,
    eNAVI_CELL_PSD = 0x08,
    eNAVI_CELL_USS = 0x10,
    eNAVI_CELL_CLIFF = 0x20,
    eNAVI_CELL_VIRTUAL = 0x40,
    eNAVI_CELL_BUMP = 0x80,
    eNAVI_CELL_PASSABLE = 0x02,         // whole byte: a planner's start cell
    eNAVI_CELL_FILLED_OBSTACLE = 0x41,  // whole byte: set, not ORed, into given-up cells
};

enum eNaviCellMask_t {
    eNAVI_MASK_OBSTACLE = 0xF8,                // any obstacle mark: the byte is 8 or more
    eNAVI_MASK_SKIPPED_ON_SILL = 0xB0,         // ultrasonic, cliff and bump marks do not land on a sill
    eNAVI_MASK_EMERGENCY = 0xA0,               // bump or cliff: the emergency obstacle check
    eNAVI_MASK_ZIGZAG = 0x7C,                  // ends a zigzag line (everything but bump)
    eNAVI_MASK_PLANNING_AIDS = 0x78,           // the planning aids' obstacle counts
    eNAVI_MASK_AROUND_STATE = 0x58,            // "AroundState": PSD, ultrasonic, virtual
    eNAVI_MASK_SILL_KEPT_BY_NEIGHBOUR = 0x84,  // footprint clearing keeps sill and bump beside the robot
};

// Obstacle thresholds of the path planner (unsigned byte at or above).
constexpr int NAVI_CELL_THRESHOLD_OBSTACLE = 8;
constexpr int NAVI_CELL_THRESHOLD_SILL = 4;

// The cell as the unsigned byte every magnitude test uses.
constexpr int NAVI_CellByte(int value) {
    return value & 0xFF;
}
// The value a mark of `kind` ORs into its cell: the kind and the observed bit; 0 marks nothing.
constexpr int NAVI_MarkValue(int kind) {
    return kind == 0 ? 0 : ((kind | eNAVI_CELL_OBSERVED) & 0xFF);
}
// A cell that holds a door sill takes no ultrasonic, cliff or bump mark.
constexpr bool NAVI_IsMarkSkipped(int cell, int markValue) {
    return (NAVI_CellByte(cell) & eNAVI_CELL_DOORSILL) != 0 && (markValue & eNAVI_MASK_SKIPPED_ON_SILL) != 0;
}
// Path planner: an obstacle at `threshold` (8, or 4 when sills block too).
constexpr bool NAVI_IsPlannerObstacle(int cell, int threshold) {
    return NAVI_CellByte(cell) >= threshold;
}
// Path planner: observed by nothing but free-space beams, or never seen.
constexpr bool NAVI_IsPlannerUnexplored(int cell) {
    return NAVI_CellByte(cell) <= eNAVI_CELL_OBSERVED;
}
// A sill without obstacle marks (4 to 7): forbids diagonal steps around it.
constexpr bool NAVI_IsSillValue(int cell) {
    return NAVI_CellByte(cell) >= NAVI_CELL_THRESHOLD_SILL &&
           NAVI_CellByte(cell) < NAVI_CELL_THRESHOLD_OBSTACLE;
}
constexpr bool NAVI_IsEmergencyObstacle(int cell) {
    return (NAVI_CellByte(cell) & eNAVI_MASK_EMERGENCY) != 0;
}
constexpr bool NAVI_IsZigzagObstacle(int cell) {
    return (NAVI_CellByte(cell) & eNAVI_MASK_ZIGZAG) != 0;
}
constexpr bool NAVI_IsZigzagUnexplored(int cell) {
    return NAVI_CellByte(cell) < eNAVI_CELL_PASSABLE;
}
constexpr bool NAVI_IsPlanningAidObstacle(int cell) {
    return (NAVI_CellByte(cell) & eNAVI_MASK_PLANNING_AIDS) != 0;
}
// Footprint clearing: the cell under the robot keeps only its sill, its neighbours keep sill
// and bump; both become covered and observed.
constexpr int NAVI_ClearedUnderRobot(int cell) {
    return (NAVI_CellByte(cell) & eNAVI_CELL_DOORSILL) | eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED;
}
constexpr int NAVI_ClearedBesideRobot(int cell) {
    return (NAVI_CellByte(cell) & eNAVI_MASK_SILL_KEPT_BY_NEIGHBOUR) | eNAVI_CELL_COVERED |
           eNAVI_CELL_OBSERVED;
}

// ORs a mark of `kind` into the cell under `position` by the writing rules: nothing for kind 0
// or a skipped mark; a sill mark ORs 0x05 and removes the ultrasonic bit from the four cells one
// cell away along the map axes. 1 when the cell was written.
int NAVI_MarkCell(CGridMap* map, XYInt32_t position, int kind);
// The value of the cell at `position`; false when there is no map or the position lies off the
// map or in a node not yet assigned. Moves the map's cell cursor there (and only then).
bool NAVI_ReadCell(CGridMap* map, XYInt32_t position, int* value);
// Clears the robot's footprint at `position`; in carpet mode also the sill bits of the 5 x 5
// cells around it.
void NAVI_ClearFootprint(CGridMap* map, XYInt32_t position, bool carpetMode);
