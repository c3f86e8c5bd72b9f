// The sensed points of one mapped packet, in the robot's frame.
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "Navi/map_builder.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/rp_math.h"
#include "osal/debug.h"

namespace {

constexpr int kUSSLongRangeDistance = 225;
constexpr int kUSSBothMargin = 40;
constexpr int kUSSBothLimit = 240;
constexpr int kConsecutiveReadings = 3;  // an echo marks from its third mapped packet on

constexpr int kVirtualNearUSS = 250;
constexpr int kVirtualNearPSD = 150;
constexpr int kVirtualNearUSSLongRange = 200;
constexpr int kVirtualNearPSDLongRange = 100;
constexpr int kVirtualClearUSS = 150;
constexpr int kVirtualClearPSD = 100;

constexpr int kCliffAhead = 100;
constexpr int kSillNear = 50;
constexpr int kSillNearWithMop = 250;
constexpr int kSillDepth = 120;
constexpr int kSillRows[5] = {0, 100, 200, -100, -200};

enum eFloorBits_t { eFLOOR_CLIFF = 0x01, eFLOOR_DOORSILL = 0x02 };

// Bits of the bumper event: the shell's front and rear switches, and the wheels' current.
constexpr uint32_t kBumpBumper = 0x30;
constexpr uint32_t kBumpWheelCurrent = 0x100;

// Below this the side distance sensor of a wall follower's wall side sees the wall beside it.
int VirtualNearPSD(int longRangeMapping) {
    return longRangeMapping == CMapBuilder::eLONGRANGE_ON ? kVirtualNearPSDLongRange : kVirtualNearPSD;
}

// The front ultrasonic sensors' mapping distance: farther in long-range mapping.
int USSMappingDistance(int longRangeMapping, int configured) {
    const bool bLongRange =
        longRangeMapping == CMapBuilder::eLONGRANGE_ON || longRangeMapping == CMapBuilder::eLONGRANGE_AT_DOCK;
    return bLongRange ? kUSSLongRangeDistance : configured;
}

MapBuilderPoint_t Point(float x, float y, int kind) {
    return MapBuilderPoint_t{x, y, kind};
}

// Writes points into a list of limited room; remembers whether one did not fit.
class CPointWriter {
public:
    CPointWriter(MapBuilderPoint_t* points, int capacity) : m_pstPoints(points), m_nCapacity(capacity) {}
    bool Add(float x, float y, int kind) {
        if (m_nCount >= m_nCapacity) {
            m_bFull = true;
            return false;
        }
        m_pstPoints[m_nCount++] = Point(x, y, kind);
        return true;
    }
    bool Full() const { return m_bFull; }
    // The generator's result, with the shared message when the list ran out.
    int Finish() const {
        if (m_bFull)
            NAVI_Print("CMapBuilder : Not Enough Map Point Buffer!!!!!!!(%d)", m_nCount);
        return m_nCount;
    }

private:
    MapBuilderPoint_t* m_pstPoints;
    int m_nCapacity;
    int m_nCount = 0;
    bool m_bFull = false;
};

// A sill's two rows of points across the robot's way, `near` mm ahead and a sill's depth on.
int SillPoints(int near, int kind, MapBuilderPoint_t* points, int capacity) {
    CPointWriter oWriter(points, capacity);
    for (int x : {near, near + kSillDepth}) {
        for (int y : kSillRows) {
            if (!oWriter.Add(static_cast<float>(x), static_cast<float>(y), kind))
                return oWriter.Finish();
        }
    }
    return oWriter.Finish();
}

bool ReadsSill(const SensorData_t& data) {
    bool bOnSill = false;
    for (int16_t nWord : data.m_anFloor)
        bOnSill = bOnSill || (nWord & eFLOOR_DOORSILL) != 0;
    return bOnSill;
}

void CountUp(int* count) {
    if (*count < kConsecutiveReadings)
        ++*count;
}

bool ArgumentsValid(const SensorData_t* data, const MapBuilderPoint_t* points) {
    if (points == nullptr) {
        DEBG_AssertFailed("pstObstaclePt", __func__, __LINE__);
        return false;
    }
    return data != nullptr;
}

}  // namespace

XYFloat32_t CMapBuilder::GetPSDObstacleLocalPos(float distance, float angleDeg, float sensorX,
                                                float sensorY) {
    const float fAngle = angleDeg * CRPMath::DEG2RAD;
    return XYFloat32_t{sensorX + distance * cosf(fAngle), sensorY + distance * sinf(fAngle)};
}

int CMapBuilder::GenerateObstaclePoint(SensorData_t* data, MapBuilderPoint_t* points, int capacity) {
    if (!ArgumentsValid(data, points) || m_nMappingEnable == 0)
        return 0;
    int n = GeneratePSDObstaclePoint(data, points, capacity);
    n += GenerateUSSObstaclePoint(data, points + n, capacity - n);
    n += GenerateVirtualObstaclePoint(data, points + n, capacity - n, m_eWallFollowState);
    n += GenerateCliffObstaclePoint(data, points + n, capacity - n);
    n += GenerateDoorsillObstaclePoint(data, points + n, capacity - n);
    return n;
}

int CMapBuilder::GeneratePSDObstaclePoint(SensorData_t* data, MapBuilderPoint_t* points, int capacity) {
    if (!ArgumentsValid(data, points))
        return 0;
    int n = 0;
    for (int nSide = 0; nSide < 2; ++nSide) {
        const int nRange = data->m_anPSDRangemm[nSide];
        const float fAngle = static_cast<float>(nSide == 0 ? m_nPSDAngle : -m_nPSDAngle);
        const float fX = static_cast<float>(m_nPSDPoseX);
        const float fY = static_cast<float>(nSide == 0 ? m_nPSDPoseY : -m_nPSDPoseY);
        for (int s = 0; s < nRange; s += PSD_BEAM_STEP_MM) {
            if (n >= capacity) {
                NAVI_Print(
                    "CMapBuilder : GeneratePSDObstaclePoint(1) Not Enough Map Point "
                    "Buffer!!!!!!!(%d)(%d,%d,%d)",
                    n, s, nRange, nSide);
                return n;
            }
            const XYFloat32_t stFree = GetPSDObstacleLocalPos(static_cast<float>(s), fAngle, fX, fY);
            points[n++] = Point(stFree.fXmm, stFree.fYmm, eNAVI_CELL_OBSERVED);
        }
        if (nRange > m_nPSDMappingDistance)
            continue;
        if (n >= capacity) {
            if (nSide == 0)
                NAVI_Print("CMapBuilder : GeneratePSDObstaclePoint(2) Not Enough Map Point Buffer!!!!!!!(%d)",
                           n);
            else
                NAVI_Print("CMapBuilder : GeneratePSDObstaclePoint(4) Not Enough Map Point Buffer!!!!!!!(%d)",
                           n);
            return n;
        }
        const XYFloat32_t stHit = GetPSDObstacleLocalPos(static_cast<float>(nRange), fAngle, fX, fY);
        points[n++] = Point(stHit.fXmm, stHit.fYmm, eNAVI_CELL_PSD);
    }
    return n;
}

int CMapBuilder::GenerateUSSObstaclePoint(SensorData_t* data, MapBuilderPoint_t* points, int capacity) {
    if (!ArgumentsValid(data, points))
        return 0;
    Counters_t& c = m_stCounters;
    const int D = USSMappingDistance(m_nLongRangeMapping, m_nUSSMappingDistance);
    const int L = D + kUSSBothMargin < kUSSBothLimit ? D + kUSSBothMargin : kUSSBothLimit;
    const int u1 = data->m_anUltrasonic[0];
    const int u2 = data->m_anUltrasonic[1];
    const float fX1 = static_cast<float>(m_nUSSPoseX + u1);
    const float fX2 = static_cast<float>(m_nUSSPoseX + u2);
    const float fY = static_cast<float>(m_nUSSPoseY);
    CPointWriter oWriter(points, capacity);
    if (u1 <= L && u2 <= L) {
        CountUp(&c.nUSSBoth);
        if (c.nUSSBoth >= kConsecutiveReadings && oWriter.Add(fX1, 0.0f, eNAVI_CELL_USS) &&
            oWriter.Add(fX1, fY, eNAVI_CELL_USS))
            oWriter.Add(fX2, -fY, eNAVI_CELL_USS);
        return oWriter.Finish();
    }
    c.nUSSBoth = 0;
    if (u1 <= D) {
        CountUp(&c.nUSSLeft);
        if (c.nUSSLeft >= kConsecutiveReadings)
            oWriter.Add(fX1, fY, eNAVI_CELL_USS);
    } else {
        c.nUSSLeft = 0;
    }
    if (u2 <= D) {
        CountUp(&c.nUSSRight);
        if (c.nUSSRight >= kConsecutiveReadings)
            oWriter.Add(fX2, -fY, eNAVI_CELL_USS);
    } else {
        c.nUSSRight = 0;
    }
    return oWriter.Finish();
}

int CMapBuilder::CheckVirtualObstacleMapping(SensorData_t* data, int state) {
    if (data == nullptr)
        return 0;
    const bool bLongRange = m_nLongRangeMapping == eLONGRANGE_ON;
    const int A = bLongRange ? kVirtualNearUSSLongRange : kVirtualNearUSS;
    const int B = VirtualNearPSD(m_nLongRangeMapping);
    int nWall;
    if (state == eWALLFOLLOW_LEFT)
        nWall = 0;
    else if (state == eWALLFOLLOW_RIGHT)
        nWall = 1;
    else
        return 0;
    const int nOpen = 1 - nWall;
    const bool bNear = data->m_anUltrasonic[nWall] < A || data->m_anPSDRangemm[nWall] < B;
    const bool bClear =
        data->m_anUltrasonic[nOpen] > kVirtualClearUSS && data->m_anPSDRangemm[nOpen] > kVirtualClearPSD;
    return bNear && bClear ? 1 : 0;
}

int CMapBuilder::GenerateVirtualObstaclePoint(SensorData_t* data, MapBuilderPoint_t* points, int capacity,
                                              WallFollowState_t state) {
    if (!ArgumentsValid(data, points) || CheckVirtualObstacleMapping(data, state) == 0)
        return 0;
    // Turning on the spot, the side sensors sweep round: what they see is ahead of the robot's
    // side, not beside it. At a narrow gap's mouth the far jamb then draws the wall across the
    // gap, and the floor behind is shut out for good.
    if (m_bTurnedOnly)
        return 0;
    // The wall side's front ultrasonic sensor looks ahead: alone it sees what lies ahead of the
    // robot (the far jamb across a narrow gap's mouth), never a wall beside it. Only the side
    // distance sensor sees the wall the robot follows.
    if (data->m_anPSDRangemm[state == eWALLFOLLOW_LEFT ? 0 : 1] >= VirtualNearPSD(m_nLongRangeMapping))
        return 0;
    if (capacity <= 0) {
        NAVI_Print("CMapBuilder: Cannot Add Virtual Obstacle caused by Buffer\n");
        return 0;
    }
    const float fSide = state == eWALLFOLLOW_LEFT ? 1.0f : -1.0f;
    const float fWall = static_cast<float>(m_nRobotRadius + m_nWallFollowDistance);
    struct Offset_t {
        float fX;
        float fY;
        int nKind;
    };
    // The wall one robot radius and the follow distance away, and a covered lane inside it.
    const Offset_t astOffsets[] = {
        {0, 0, eNAVI_CELL_VIRTUAL},      {100, 0, eNAVI_CELL_VIRTUAL},   {200, 0, eNAVI_CELL_VIRTUAL},
        {200, 50, eNAVI_CELL_VIRTUAL},   {0, -100, eNAVI_CELL_COVERED},  {100, -100, eNAVI_CELL_COVERED},
        {200, -100, eNAVI_CELL_COVERED}, {200, -50, eNAVI_CELL_COVERED},
    };
    // The wall ahead is only a guess that the wall goes on; no wall lies where the robot has
    // been: round a door jamb the guess runs on into the doorway the robot came through, and a
    // wall there would shut the doorway for good. Beside the robot the wall is drawn always.
    const XYThetaFloat32_t stTransform =
        PoseTransform({data->m_nPoseXmm, data->m_nPoseYmm, data->m_nPoseTheta});
    CPointWriter oWriter(points, capacity);
    for (const Offset_t& o : astOffsets) {
        const float fY = fSide * (fWall + o.fY);
        if (o.nKind == eNAVI_CELL_VIRTUAL && o.fX > 0 && IsCoveredCell(MapPosition(stTransform, o.fX, fY)))
            continue;
        if (!oWriter.Add(o.fX, fY, o.nKind))
            break;
    }
    return oWriter.Finish();
}

int CMapBuilder::GenerateCliffObstaclePoint(SensorData_t* data, MapBuilderPoint_t* points, int capacity) {
    if (!ArgumentsValid(data, points))
        return 0;
    struct Sensor_t {
        int32_t nFlag;
        int32_t nX;
        int32_t nY;
        int anRows[7];
        int nRows;
    };
    const Sensor_t astSensors[3] = {
        {m_anCliffFlag[0], m_nCliffLeftPoseX, m_nCliffLeftPoseY, {0, 100, 200, -100}, 4},
        {m_anCliffFlag[1], m_nCliffCenterPoseX, m_nCliffCenterPoseY, {0, -100, -200, -300, 100, 200, 300}, 7},
        {m_anCliffFlag[2], m_nCliffRightPoseX, m_nCliffRightPoseY, {0, -100, -200, 100}, 4},
    };
    CPointWriter oWriter(points, capacity);
    for (const Sensor_t& s : astSensors) {
        if (s.nFlag == 0)
            continue;
        for (int i = 0; i < s.nRows && !oWriter.Full(); ++i)
            oWriter.Add(static_cast<float>(s.nX + kCliffAhead), static_cast<float>(s.nY + s.anRows[i]),
                        eNAVI_CELL_CLIFF);
    }
    return oWriter.Finish();
}

int CMapBuilder::CheckDoorsillMappingAvaiability(int sensor, int word) {
    if (sensor < 0 || sensor >= 3)
        return 0;
    int& nRun = m_stCounters.anDoorsillRun[sensor];
    if ((word & eFLOOR_DOORSILL) == 0) {
        nRun = 0;
        return 0;
    }
    if (nRun < 2)
        ++nRun;
    return nRun == 1 ? 1 : 0;
}

int CMapBuilder::GenerateDoorsillObstaclePoint(SensorData_t* data, MapBuilderPoint_t* points, int capacity) {
    if (!ArgumentsValid(data, points) || m_nCarpetMode == 1)
        return 0;
    bool bSeen = false;
    for (int nSensor = 0; nSensor < 3; ++nSensor)
        bSeen = CheckDoorsillMappingAvaiability(nSensor, data->m_anFloor[nSensor]) != 0 || bSeen;
    if (!bSeen)
        return 0;
    // With the mop attached the robot must not climb the sill: it is kept out as a virtual wall.
    if (m_bMopAttached == 1)
        return SillPoints(kSillNearWithMop, eNAVI_CELL_VIRTUAL, points, capacity);
    return SillPoints(kSillNear, eNAVI_CELL_DOORSILL, points, capacity);
}

int CMapBuilder::GenerateStalledSillPoint(uint32_t bumpBits, SensorData_t* data, MapBuilderPoint_t* points,
                                          int capacity) {
    if (!ArgumentsValid(data, points) || m_nCarpetMode == 1)
        return 0;
    // Wheels that stall with no bumper pressed while the floor sensors read a sill met raised
    // floor too high to climb that passes under the shell (a table's base plate): no sill but an
    // obstacle where the wheels meet it, kept out as an unclimbable sill is. The sill's own mark
    // would leave it open floor, and the bump mark skips sills.
    const bool bStalled = (bumpBits & kBumpWheelCurrent) != 0 && (bumpBits & kBumpBumper) == 0;
    if (!bStalled || !ReadsSill(*data))
        return 0;
    return SillPoints(kSillNearWithMop, eNAVI_CELL_VIRTUAL, points, capacity);
}

void CMapBuilder::GenerateBumpObstaclePoint(MapBuilderPoint_t* point, SensorData_t* data) {
    if (point == nullptr || data == nullptr) {
        DEBG_ASSERT(point && data);
        return;
    }
    // A bump on a sill is the sill, already marked as such.
    const bool bOnSill = ReadsSill(*data);
    // Following a wall that its side distance sensor sees beside it, with nothing ahead within
    // the front ultrasonic sensors' mapping distance, the robot grazed that wall with its side:
    // the wall is marked already, and a mark ahead would land on the floor the robot heads for
    // (the middle of a narrow gap it rounds into).
    bool bGrazedWall = false;
    if (m_eWallFollowState == eWALLFOLLOW_LEFT || m_eWallFollowState == eWALLFOLLOW_RIGHT) {
        const int nWall = m_eWallFollowState == eWALLFOLLOW_LEFT ? 0 : 1;
        const int D = USSMappingDistance(m_nLongRangeMapping, m_nUSSMappingDistance);
        bGrazedWall = data->m_anPSDRangemm[nWall] < VirtualNearPSD(m_nLongRangeMapping) &&
                      data->m_anUltrasonic[0] > D && data->m_anUltrasonic[1] > D;
    }
    *point =
        Point(static_cast<float>(m_nRobotRadius + 100), 0.0f, bOnSill || bGrazedWall ? 0 : eNAVI_CELL_BUMP);
}

void CMapBuilder::SensorDataHandler(SensorData_t* data) {
    if (data == nullptr)
        return;
    for (int i = 0; i < 3; ++i) {
        if ((data->m_anFloor[i] & eFLOOR_CLIFF) != 0)
            m_anCliffFlag[i] = 1;
    }
    const int64_t dx = static_cast<int64_t>(data->m_nOdometryXmm) - m_anLastMappedPose[0];
    const int64_t dy = static_cast<int64_t>(data->m_nOdometryYmm) - m_anLastMappedPose[1];
    // The turn the short way round: driving straight at a heading of 180 degrees the heading's
    // noise flips it between -179.9 and 179.9, which is no turn at all.
    const int64_t dTheta =
        ((static_cast<int64_t>(data->m_nOdometryTheta) - m_anLastMappedPose[2]) % 36000 + 54000) % 36000 -
        18000;
    if (dx * dx + dy * dy < 100 && std::llabs(dTheta) < 500)
        return;
    m_bTurnedOnly = dx * dx + dy * dy < 100;
    m_anLastMappedPose[0] = data->m_nOdometryXmm;
    m_anLastMappedPose[1] = data->m_nOdometryYmm;
    m_anLastMappedPose[2] = data->m_nOdometryTheta;
    int n = 0;
    for (; n < FOOTPRINT_POINTS; ++n)
        m_pstPoints[n] = m_pstFootprintPoints[n];
    n += GenerateObstaclePoint(data, m_pstPoints + n, MAX_POINTS - n);
    XYThetaInt32_t stPose = {data->m_nPoseXmm, data->m_nPoseYmm, data->m_nPoseTheta};
    DrawMap(&stPose, m_pstPoints, n);
    for (int32_t& nFlag : m_anCliffFlag)
        nFlag = 0;
}
