/*
 * Keeps floor-sensor edge marks in the caller's robot-state record and looks for door frames among
 * them. A mark's coordinates stay in the frame of the reference pose, while its cell index follows
 * the robot's present pose, so the grid is rebuilt as the robot moves. AddFloorMarks inserts a
 * packet's marks, RegridAndScan sorts them into new cells, and Scan writes the result flags.
 * Restart sets the reference pose that all this rests on and has to come first.
 */
#include "Motion/door_frame_map.h"

#include <cmath>
#include <cstring>

#include "Motion/motion_sensor.h"

namespace {

constexpr double kHundredthToRadian = 0.01 * 0.017453292;
constexpr float kPairMinSquared = 100.0f;   // 10 mm
constexpr float kPairMaxSquared = 2500.0f;  // 50 mm

// The difference needs no wrapping, as only its sine and cosine are used.
double RelativeAngle(int theta, float referenceTheta) {
    return (static_cast<double>(theta) - static_cast<double>(referenceTheta)) * kHundredthToRadian;
}

// The robot's displacement since the reference pose, in the reference pose's frame.
void ReferenceDisplacement(const RobotStateData_t& state, int x, int y, double* dx, double* dy) {
    // With a reference heading of 9000, a world move of (0, 30) becomes dx 30 and dy 0, straight
    // ahead.
    const double dRef = static_cast<double>(state.m_fReferenceTheta) * kHundredthToRadian;
    const double dWorldX = x - state.m_nReferenceXmm;
    const double dWorldY = y - state.m_nReferenceYmm;
    *dx = std::cos(dRef) * dWorldX + std::sin(dRef) * dWorldY;
    *dy = -std::sin(dRef) * dWorldX + std::cos(dRef) * dWorldY;
}

}  // namespace

// Rows run from front to back and bands from left to right. The point (100, -170) lies in row 7
// (90 < 100 <= 100) and band 2 (-180 <= -170 < -60), which gives cell 7 + 34 * 2 = 75.
int CDoorFrameMap::CellOf(int px, int py) {
    int nRow = -1;
    for (int r = 0; r < DOORFRAME_ROWS; ++r) {
        const int nFront = DOORFRAME_FRONT_EDGE_MM - DOORFRAME_CELL_PITCH_MM * r;
        // A row includes its front edge and a band its right edge, so neighbours share no point
        // and a point has one cell at most.
        if (nFront - DOORFRAME_CELL_PITCH_MM < px && px <= nFront) {
            nRow = r;
            break;
        }
    }
    int nBand = -1;
    for (int b = 0; b < DOORFRAME_BANDS; ++b) {
        const int nLeft = DOORFRAME_LEFT_EDGE_MM - DOORFRAME_BAND_WIDTH_MM * b;
        if (nLeft - DOORFRAME_BAND_WIDTH_MM <= py && py < nLeft) {
            nBand = b;
            break;
        }
    }
    if (nRow < 0 || nBand < 0)
        return -1;
    return nRow + DOORFRAME_ROWS * nBand;
}

void CDoorFrameMap::Restart(int x, int y, int theta) {
    RobotStateData_t& s = m_roState;
    memset(s.m_astDoorFrameMap, 0, sizeof(s.m_astDoorFrameMap));
    s.m_nDoorFrameFound = 0;
    s.m_nFallingMarkPresent = 0;
    s.m_nMapEmpty = 0;
    s.m_nLastCliffReverseState = 0;
    s.m_nInterruptedMotion = 0;
    s.m_nCellPitchmm = DOORFRAME_CELL_PITCH_MM;
    s.m_nBandWidthmm = DOORFRAME_BAND_WIDTH_MM;
    s.m_nFrontEdgemm = DOORFRAME_FRONT_EDGE_MM;
    s.m_nLeftEdgemm = DOORFRAME_LEFT_EDGE_MM;
    memcpy(s.m_anFloorSensorPos, FLOOR_SENSOR_POSITION_MM, sizeof(s.m_anFloorSensorPos));
    s.m_nReferenceXmm = x;
    s.m_nReferenceYmm = y;
    s.m_fReferenceTheta = static_cast<float>(theta);
    s.m_nMapRestartRequest = 0;
}

// A cell counts as empty by its mark alone, so the old coordinates may stay. The result flags keep
// their values until the next scan.
void CDoorFrameMap::ClearMarks() {
    for (DoorFrameCell_t& stCell : m_roState.m_astDoorFrameMap)
        stCell.fMark = 0.0f;
}

bool CDoorFrameMap::Insert(int px, int py, int mark, int x, int y, int theta) {
    RobotStateData_t& s = m_roState;
    const int nCell = CellOf(px, py);
    s.m_nCellFound = nCell >= 0 ? 1 : 0;
    if (nCell < 0)
        return false;
    const double dA = RelativeAngle(theta, s.m_fReferenceTheta);
    const double dCos = std::cos(dA);
    const double dSin = std::sin(dA);
    double dX = 0.0;
    double dY = 0.0;
    ReferenceDisplacement(s, x, y, &dX, &dY);
    // A cell holds a single mark: a later point in the same cell replaces the earlier one.
    DoorFrameCell_t& stCell = s.m_astDoorFrameMap[nCell];
    stCell.fXmm = static_cast<float>(dCos * px - dSin * py + dX);
    stCell.fYmm = static_cast<float>(dSin * px + dCos * py + dY);
    stCell.fMark = static_cast<float>(mark);
    return true;
}

void CDoorFrameMap::RegridAndScan(int x, int y, int theta) {
    RobotStateData_t& s = m_roState;
    // Works from a copy, because Insert writes into the same map that is being redistributed.
    DoorFrameCell_t astCopy[DOORFRAME_CELLS];
    memcpy(astCopy, s.m_astDoorFrameMap, sizeof(astCopy));
    memset(s.m_astDoorFrameMap, 0, sizeof(s.m_astDoorFrameMap));
    const double dA = RelativeAngle(theta, s.m_fReferenceTheta);
    const double dCos = std::cos(dA);
    const double dSin = std::sin(dA);
    double dX = 0.0;
    double dY = 0.0;
    ReferenceDisplacement(s, x, y, &dX, &dY);
    for (const DoorFrameCell_t& stCell : astCopy) {
        if (stCell.fMark == 0.0f)
            continue;
        const double dPx = stCell.fXmm - dX;
        const double dPy = stCell.fYmm - dY;
        // Reverses the rotation Insert applies. The cast truncates towards zero: the mark from
        // (100, 170) lands on (-169, 100) after a quarter turn to the right, which is still inside
        // the window, where -170 would not be.
        const int nXr = static_cast<int>(dCos * dPx + dSin * dPy);
        const int nYr = static_cast<int>(-dSin * dPx + dCos * dPy);
        // A mark that has left the window is refused by Insert and so drops out of the map.
        Insert(nXr, nYr, static_cast<int>(stCell.fMark), x, y, theta);
    }
    Scan();
}

void CDoorFrameMap::AddFloorMarks(const short* floorWords, int x, int y, int theta) {
    for (int i = 0; i < eFLOOR_COUNT; ++i) {
        int nMark = 0;
        // When both edge bits are set, the plus edge wins and the sensor inserts one mark only.
        if (floorWords[i] & eFLOOR_BIT_EDGE_PLUS)
            nMark = 1;
        else if (floorWords[i] & eFLOOR_BIT_EDGE_MINUS)
            nMark = -1;
        if (nMark == 0)
            continue;
        Insert(FLOOR_SENSOR_POSITION_MM[i][0], FLOOR_SENSOR_POSITION_MM[i][1], nMark, x, y, theta);
        RegridAndScan(x, y, theta);
    }
    // Also needed for a packet without edges: the robot may have moved, so old marks must change
    // cells or leave the window.
    RegridAndScan(x, y, theta);
}

void CDoorFrameMap::Scan() {
    RobotStateData_t& s = m_roState;
    bool bFound = false;
    bool bFalling = false;
    bool bAnyMark = false;
    for (int b = 0; b < DOORFRAME_BANDS; ++b) {
        // Reset for each band, so a pair is never formed across two bands.
        const DoorFrameCell_t* pstOpen = nullptr;
        for (int r = 0; r < DOORFRAME_ROWS; ++r) {
            const DoorFrameCell_t& stCell = s.m_astDoorFrameMap[r + DOORFRAME_ROWS * b];
            if (stCell.fMark == 1.0f) {
                // Going backwards from the front, a later +1 replaces an open one, so a -1 is
                // measured against the closest +1 ahead of it in cell order.
                pstOpen = &stCell;
                bAnyMark = true;
            } else if (stCell.fMark == -1.0f) {
                bFalling = true;
                bAnyMark = true;
                if (pstOpen != nullptr) {
                    const float fDx = stCell.fXmm - pstOpen->fXmm;
                    const float fDy = stCell.fYmm - pstOpen->fYmm;
                    const float fSquared = fDx * fDx + fDy * fDy;
                    // Compares squares to avoid a root: a gap of 30 mm gives 900 and is a frame,
                    // 60 mm gives 3600 and 5 mm gives 25, which are not.
                    if (fSquared >= kPairMinSquared && fSquared <= kPairMaxSquared)
                        bFound = true;
                    // The +1 is used up whether or not the distance fitted; a further -1 needs a
                    // new one.
                    pstOpen = nullptr;
                }
            }
        }
    }
    s.m_nDoorFrameFound = bFound ? 1 : 0;
    s.m_nFallingMarkPresent = bFalling ? 1 : 0;
    s.m_nMapEmpty = bAnyMark ? 0 : 1;
}
