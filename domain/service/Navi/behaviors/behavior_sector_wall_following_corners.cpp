// Where the sector wall following stands against its corners: the next corner after a line,
// leaving and re-entering the sector box, moving corners out with the robot, and the heading,
// distance and final-point limits of the run.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Navi/behaviors/behavior_sector_wall_following.h"
#include "library/navi_print.h"
#include "catalog/das_records.h"
#include "catalog/motion_numbers.h"

namespace {

// Half the side of a square, not a radius: CheckVicinity compares each axis on its own, so a point
// 100 mm off in both x and y still counts as near.
constexpr int kNearCorner = 100;
// Depth of the band inside a side that still counts as standing on it; outwards the band has no
// limit.
constexpr int kNearEdge = 50;
constexpr int kNearFinalPoint = 200;
// Well inside the box: this far from every side.
constexpr int kInsideDepth = 200;
constexpr int kMarginStep = 100;
// A margin that reaches this value is refused, so the widest one still in use is 399 mm.
constexpr int kMaxMargin = 400;
constexpr int kMinRunDistance = 800;
// Headings are in hundredths of a degree: 270 degrees here, three full turns for the limit below.
constexpr int64_t kMinRunTurn = 27000;
constexpr int64_t kMaxTurn = 108000;
constexpr int kMaxDistanceInSectors = 8;
// Heading limits past which a corner would be reached a second time.
constexpr int64_t kSameCornerTurn = 18000;

// Clamps before narrowing, so a far-off pose cannot wrap a margin or a logged angle to the
// opposite sign.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
}

}  // namespace

// Corners 0 and 2 are diagonal opposites, so min and max give the same box for both driving
// directions. The 64-bit fields let callers add margins without overflow.
CBehaviorSectorWallFollowing::SectorBox_t CBehaviorSectorWallFollowing::GetSectorBox() const {
    const XYInt32_t& a = m_pstCorner->astCorner[0];
    const XYInt32_t& b = m_pstCorner->astCorner[2];
    return {std::min(a.nXmm, b.nXmm), std::max(a.nXmm, b.nXmm), std::min(a.nYmm, b.nYmm),
            std::max(a.nYmm, b.nYmm)};
}

XYInt32_t CBehaviorSectorWallFollowing::GetRobotPosition() const {
    return {m_pstRobotPose->nXmm, m_pstRobotPose->nYmm};
}

// Net turn, not the sum of all turning: a left turn followed by an equal right turn cancels out.
int64_t CBehaviorSectorWallFollowing::GetTurnSinceStart() const {
    return std::llabs(static_cast<int64_t>(m_pstSensorData->m_nAccumulatedTheta) -
                      m_pstCorner->nStartHeading);
}

int CBehaviorSectorWallFollowing::GetIndexCorner() {
    const CornerRecord_t& c = *m_pstCorner;
    // Counts down, so where two corners are both in reach the higher index wins. Near corner 3 the
    // result wraps to corner 0.
    for (int i = 3; i >= 0; --i) {
        const XYThetaInt32_t stCorner = {c.astCorner[i].nXmm, c.astCorner[i].nYmm, 0};
        if (CheckVicinity(m_pstRobotPose, &stCorner, kNearCorner))
            return (i + 1) % 4;
    }
    // Otherwise the edge the robot stands on: edge i runs from corner i - 1 to corner i.
    const SectorBox_t b = GetSectorBox();
    const int64_t x = m_pstRobotPose->nXmm;
    const int64_t y = m_pstRobotPose->nYmm;
    int anFlag[4] = {};
    for (int i = 3; i >= 0; --i) {
        const XYInt32_t& from = c.astCorner[(i + 3) % 4];
        const XYInt32_t& to = c.astCorner[i];
        // Skips an edge of zero length, which has no direction and would otherwise pass as a
        // vertical one.
        if (static_cast<int64_t>(to.nXmm) - from.nXmm == static_cast<int64_t>(to.nYmm) - from.nYmm)
            continue;
        // Only the distance across the edge is tested, not the position along it. With the right
        // side at x = 2950, a robot at x = 2960 is on the edge from corner 1 to corner 2 and gets
        // index 2.
        if (from.nXmm == to.nXmm)
            anFlag[i] = (x <= b.nMinX + kNearEdge && to.nXmm == b.nMinX) ||
                        (x >= b.nMaxX - kNearEdge && to.nXmm == b.nMaxX);
        else if (from.nYmm == to.nYmm)
            anFlag[i] = (y <= b.nMinY + kNearEdge && to.nYmm == b.nMinY) ||
                        (y >= b.nMaxY - kNearEdge && to.nYmm == b.nMaxY);
    }
    return GetIndexCornerSub(anFlag);
}

int CBehaviorSectorWallFollowing::GetIndexCornerSub(int* flags) {
    int nIndex = -1;
    // The highest flagged edge is the later one of two that meet, except where edge 3 meets edge
    // 0; that wrap is handled below.
    for (int i = 3; i >= 0 && nIndex < 0; --i)
        if (flags[i] != 0)
            nIndex = i;
    if (nIndex < 0) {
        NAVI_Print("[BHVR_SWF::GetIndexCorner] nEndOfIndex_%d \n", FINAL_POINT);
        return FINAL_POINT;
    }
    // On the last and the first edge together: the corner between them is passed, corner 0 is next.
    if (nIndex == 3 && flags[0] != 0 && flags[1] == 0 && flags[2] == 0) {
        nIndex = 0;
        NAVI_Print("[BHVR_SWF::GetIndexCorner] nIndex2nd_%d \n", nIndex);
    }
    NAVI_Print("[BHVR_SWF::GetIndexCorner] nIndex_%d \n", nIndex);
    return nIndex;
}

int CBehaviorSectorWallFollowing::CheckDeviateSector() {
    const CornerRecord_t& c = *m_pstCorner;
    const SectorBox_t b = GetSectorBox();
    const int64_t x = m_pstRobotPose->nXmm;
    const int64_t y = m_pstRobotPose->nYmm;
    const int32_t* m = c.anDeviationMargin;
    // Strict comparisons: a robot exactly on the widened box has not left it.
    const bool bLeft = x < b.nMinX - m[eMARGIN_LEFT];
    const bool bRight = x > b.nMaxX + m[eMARGIN_RIGHT];
    const bool bBottom = y < b.nMinY - m[eMARGIN_BOTTOM];
    const bool bTop = y > b.nMaxY + m[eMARGIN_TOP];
    if (!bLeft && !bRight && !bBottom && !bTop)
        return -1;
    for (int i = 3; i >= 0; --i) {
        const XYInt32_t& from = c.astCorner[(i + 3) % 4];
        const XYInt32_t& to = c.astCorner[i];
        // For edges 1 to 3 this is the same point as `from`; for edge 0 it is the final point
        // instead of corner 3.
        const XYInt32_t& before = c.astCorner[(i + 4) % CORNER_COUNT];
        const int64_t nDx = std::llabs(static_cast<int64_t>(to.nXmm) - from.nXmm);
        const int64_t nDy = std::llabs(static_cast<int64_t>(to.nYmm) - from.nYmm);
        if (nDx == nDy)
            continue;
        // The longer extent decides the direction, so an edge need not be exactly parallel to an
        // axis here, unlike in GetIndexCorner.
        if (nDy > nDx) {
            // Only one margin grows per call, even if the robot is out on two sides. With the side
            // at 50, a margin of 100 and x = -60, the limit is -50 and the excess 10.
            if (bLeft && (to.nXmm == b.nMinX || before.nXmm == b.nMinX))
                return GrowMargin(eMARGIN_LEFT, b.nMinX - m[eMARGIN_LEFT] - x, i);
            if (bRight && (to.nXmm == b.nMaxX || before.nXmm == b.nMaxX))
                return GrowMargin(eMARGIN_RIGHT, x - (b.nMaxX + m[eMARGIN_RIGHT]), i);
        } else {
            if (bBottom && (to.nYmm == b.nMinY || before.nYmm == b.nMinY))
                return GrowMargin(eMARGIN_BOTTOM, b.nMinY - m[eMARGIN_BOTTOM] - y, i);
            if (bTop && (to.nYmm == b.nMaxY || before.nYmm == b.nMaxY))
                return GrowMargin(eMARGIN_TOP, y - (b.nMaxY + m[eMARGIN_TOP]), i);
        }
    }
    // Out on a side that no edge matches: reported like a robot within the margins.
    return -1;
}

int CBehaviorSectorWallFollowing::GrowMargin(int margin, int64_t excess, int edge) {
    int32_t& nMargin = m_pstCorner->anDeviationMargin[margin];
    // The new limit lies 100 mm beyond the robot, so the same position does not trigger again. A
    // margin of 100 with an excess of 10 becomes 210; 1 mm past that gives 311, and 1 mm past that
    // 412, which is too far out.
    if (nMargin < kMaxMargin)
        nMargin = Saturate(nMargin + excess + kMarginStep);
    return nMargin >= kMaxMargin ? TOO_FAR_OUT : edge;
}

void CBehaviorSectorWallFollowing::RealignCorner() {
    // The box is a copy taken before any corner moves. Both corners of a side are compared with
    // its old position and move together, which keeps the sides straight. The final point is not
    // touched.
    const SectorBox_t b = GetSectorBox();
    const XYInt32_t stRobot = GetRobotPosition();
    for (int i = 3; i >= 0; --i) {
        XYInt32_t& stCorner = m_pstCorner->astCorner[i];
        if ((stRobot.nXmm > b.nMaxX && stCorner.nXmm == b.nMaxX) ||
            (stRobot.nXmm < b.nMinX && stCorner.nXmm == b.nMinX))
            stCorner.nXmm = stRobot.nXmm;
        if ((stRobot.nYmm > b.nMaxY && stCorner.nYmm == b.nMaxY) ||
            (stRobot.nYmm < b.nMinY && stCorner.nYmm == b.nMinY))
            stCorner.nYmm = stRobot.nYmm;
    }
}

// The heading the robot has while driving to each corner: a quarter turn more per corner in the
// direction of the following, corner 0 a full turn on (its second visit).
void CBehaviorSectorWallFollowing::InitCornerAngle() {
    // The current heading is taken as that of the first drive to corner 0, so a call at any other
    // moment shifts all four limits.
    CornerRecord_t& c = *m_pstCorner;
    const int64_t nSign = c.nWFMode == eAVOIDANCEMODE_KEEP_RIGHT ? 1 : -1;
    const int64_t nHeading = m_pstSensorData->m_nAccumulatedTheta;
    c.anCornerAngle[0] = nHeading + 36000 * nSign;
    c.anCornerAngle[1] = nHeading + 9000 * nSign;
    c.anCornerAngle[2] = nHeading + 18000 * nSign;
    c.anCornerAngle[3] = nHeading + 27000 * nSign;
}

// The final point lies where the round closes, at corner 0 or on the edge towards it, so it
// shares corner 0's limit.
bool CBehaviorSectorWallFollowing::CheckSameCornerAngle(int cornerIndex) {
    const CornerRecord_t& c = *m_pstCorner;
    const int nAngleIndex = cornerIndex == FINAL_POINT ? 0 : cornerIndex;
    const int64_t nAngle = c.anCornerAngle[nAngleIndex];
    const int64_t nHeading = m_pstSensorData->m_nAccumulatedTheta;
    // Starting from heading 0, corner 1 has 9000, so 27000 still passes and 27001 does not.
    if (c.nWFMode == eAVOIDANCEMODE_KEEP_RIGHT && nHeading > nAngle + kSameCornerTurn) {
        NAVI_Print("[BHVR_SWF::CheckSameCornerAngle] RWF, nCornerAnlge[%d]_%d \n", nAngleIndex,
                   Saturate(nAngle));
        return true;
    }
    if (c.nWFMode == eAVOIDANCEMODE_KEEP_LEFT && nHeading < nAngle - kSameCornerTurn) {
        NAVI_Print("[BHVR_SWF::CheckSameCornerAngle] LWF, nCornerAnlge[%d]_%d \n", nAngleIndex,
                   Saturate(nAngle));
        return true;
    }
    return false;
}

bool CBehaviorSectorWallFollowing::CheckReachFinalPoint() {
    const CornerRecord_t& c = *m_pstCorner;
    const XYThetaInt32_t stFinal = {c.astCorner[FINAL_POINT].nXmm, c.astCorner[FINAL_POINT].nYmm, 0};
    // The run may start at the final point, so being near it is not enough. For a 3000 mm sector
    // it takes 270 degrees of net turn or 6000 mm driven; the 800 mm minimum matters on its own
    // for sectors under 400 mm.
    return c.nAccumulatedDistance >= kMinRunDistance &&
           (GetTurnSinceStart() >= kMinRunTurn ||
            c.nAccumulatedDistance >= 2 * static_cast<int64_t>(c.nSectorSize)) &&
           CheckVicinity(m_pstRobotPose, &stFinal, kNearFinalPoint);
}

bool CBehaviorSectorWallFollowing::CheckPointOfInsideSector() {
    const SectorBox_t b = GetSectorBox();
    const int64_t x = m_pstRobotPose->nXmm;
    const int64_t y = m_pstRobotPose->nYmm;
    // The bounds are inclusive, and a box narrower than 400 mm has no such point.
    return x >= b.nMinX + kInsideDepth && x <= b.nMaxX - kInsideDepth && y >= b.nMinY + kInsideDepth &&
           y <= b.nMaxY - kInsideDepth;
}

bool CBehaviorSectorWallFollowing::CheckAccumulatedDistance() {
    // A 3000 mm sector allows 24000 mm; exactly that much still passes.
    return m_pstCorner->nAccumulatedDistance >
           kMaxDistanceInSectors * static_cast<int64_t>(m_pstCorner->nSectorSize);
}

bool CBehaviorSectorWallFollowing::CheckRounding() {
    return GetTurnSinceStart() > kMaxTurn;
}
