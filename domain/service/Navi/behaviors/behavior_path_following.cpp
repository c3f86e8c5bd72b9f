/*
 * Drives the robot along a list of way points. A request only stores the points and arms the
 * start; sensor packets then do the work: a turn towards the first point, one leg after another
 * and, if a heading was given, a last turn. Motion reports just record ID and state, which the
 * next packet evaluates. Each packet passes its checks in a fixed order: dock signal, start,
 * repeated target, progress watchdog, then the first turn or the running leg. A terminal status is
 * returned through End, which removes the drawing.
 */
#include "Navi/behaviors/behavior_path_following.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/docking_signal_check.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "catalog/das_records.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "library/map_viewer_record.h"
#include "library/map_viewer_shapes.h"

REGISTER_BEHAVIOR(CBehaviorPathFollowing, eNAVIGATION_BEHAVIOR_PATHFOLLOWING);

const char* const CBehaviorPathFollowing::m_pcNameBehavior = "PATHFOLLOWING";

namespace {

constexpr int kNoFinalHeading = GEOMETRY_NO_VALUE;
constexpr int kLegSpeed = 400;
constexpr int kMinLegSpeed = 200;
constexpr int kLegSpeedMargin = 50;
constexpr int kMinLegTimeOutMs = 5000;
constexpr int kAngularVelocity = 90;
constexpr int kFinalAngularVelocity = 45;
// Short requests for the same first point this often in a row mean the planner keeps choosing a
// target the robot cannot reach.
constexpr int kMaxRepeatCount = 1;
constexpr int kShortRequestPoints = 2;
// An intermediate way point this near counts as reached.
constexpr int kWaypointReachedMm = 300;
// Way points this near are skipped when the next leg is chosen.
constexpr int kWaypointSkipMm = 200;
// Nearer than this, the next leg turns towards its way point before driving.
constexpr int kTurnFirstMm = 400;
// An emergency motion that ends this near the last way point completes the path.
constexpr int kNearLastWaypointMm = 400;
// An obstacle this near the last way point is not a failure.
constexpr int kObstacleNearLastMm = 200;
// Progress watchdog, in sensor packets and counts.
constexpr int kRotationPacketLimit = 250;
constexpr int kTrackingLimit = 200;
constexpr int kTrackingLimitLast = 50;
constexpr int kProgressMm = 20;
constexpr int kArrivedMm = 50;
constexpr int kBlockedCellStepMm = 100;
constexpr int kBlockedCellValue = eNAVI_CELL_VIRTUAL | eNAVI_CELL_OBSERVED;
constexpr int kPathDrawingId = 1568;
constexpr int kPathLineWidth = 3;
constexpr int kPathPointSize = 50;
constexpr double kRadToDeg = 57.295780181884766;
constexpr float kDegToRad = 0.01745329238474369f;
constexpr float kPi = 3.141592025756836f;
constexpr float kTwoPi = 6.283184051513672f;

// Shared by every instance and every request: the first way point of the previous request,
// the distance at the previous ending test and the last avoidance direction.
XYInt32_t s_stPreviousFirstPoint = {0, 0};
int s_nPreviousDistance = 0;
int s_nLastAvoidance = eAVOIDANCEMODE_KEEP_LEFT;

// Radians, single precision, of `to` seen from `from`.
float BearingOf(const XYInt32_t& from, const XYInt32_t& to) {
    // The differences are taken in 64 bits, because two far apart 32-bit coordinates could
    // overflow an int. Identical points give a bearing of 0.
    return atan2f(static_cast<float>(static_cast<int64_t>(to.nYmm) - from.nYmm),
                  static_cast<float>(static_cast<int64_t>(to.nXmm) - from.nXmm));
}

}  // namespace

CBehaviorPathFollowing::~CBehaviorPathFollowing() {
    Finalize();
}

int CBehaviorPathFollowing::Initialize() {
    if (m_poNaviMessage == nullptr)
        m_poNaviMessage = new CNavigationServiceMessage("/Navi", "/Navi");
    if (m_pstSensorData == nullptr)
        m_pstSensorData = new SensorData_t{};
    if (m_poDockingSignalCheck == nullptr)
        m_poDockingSignalCheck = new CDockingSignalCheck();
    m_nLegSpeed = kLegSpeed;
    m_nMotionState = eMOTION_STATE_RUNNING;
    // -1 means that no leg has been sent yet; the distance function answers 0 for it and the
    // watchdog takes it as progress.
    m_nCurrentMotionNo = -1;
    m_nFirstRotation = 0;
    m_nPathDrawn = 0;
    m_nRepeatCount = 0;
    m_bStart = false;
    return ABehavior::Initialize();
}

// The pointers are cleared after deletion, so the destructor can run this again after an explicit
// call, and Initialize can allocate afresh.
int CBehaviorPathFollowing::Finalize() {
    delete m_poNaviMessage;
    m_poNaviMessage = nullptr;
    delete m_pstSensorData;
    m_pstSensorData = nullptr;
    delete m_poDockingSignalCheck;
    m_poDockingSignalCheck = nullptr;
    return ABehavior::Finalize();
}

int CBehaviorPathFollowing::SetMopAttachment(bool attached) {
    m_bMopAttached = attached;
    return 0;
}

int CBehaviorPathFollowing::OnMessageHandler(AServiceMessage* message) {
    const int nStatus = ABehavior::OnMessageHandler(message);
    // A message that yields no status must not look like an end, so it is reported as running.
    return nStatus == eBEHAVIOR_STATUS_NONE ? eBEHAVIOR_STATUS_RUNNING : nStatus;
}

int CBehaviorPathFollowing::NotifyMotionStateChange(AServiceMessage* message) {
    CMotionServiceMessage oReport(message);
    m_nMotionId = oReport.GetMotionID();
    m_nMotionState = oReport.GetMotionState();
    NAVI_Print("[CBehaviorPathFollowing] current motion ID %d, state: %d\n", m_nMotionId, m_nMotionState);
    return eBEHAVIOR_STATUS_RUNNING;
}

// Sends no motion itself: the first turn needs the robot's pose, so it waits for the next sensor
// packet.
int CBehaviorPathFollowing::SetPathFollowingBehavior(AServiceMessage* message) {
    // A short frame reads as zeros beyond its end.
    NavigationPathFollowingData_t stRequest = {};
    const int nLength = message->GetMessagePayloadLength();
    const int nCopy =
        nLength < static_cast<int>(sizeof(stRequest)) ? nLength : static_cast<int>(sizeof(stRequest));
    // If the buffer holds less than the length to copy, nothing is copied; the count stays zero
    // and the path completes at the next sensor packet.
    if (nCopy > 0 && message->GetPayloadCapacity() >= nCopy)
        memcpy(&stRequest, message->GetPayload(), static_cast<size_t>(nCopy));

    m_nFirstRotation = 0;
    m_bStart = true;
    m_nLegCount = 0;
    // A watchdog count left from the previous request would shorten this request's turn limit.
    m_nTrackingCount = 0;
    m_bDockingWatch = stRequest.bCheckDock == 1;
    const int nCount = stRequest.nCount;
    const XYInt32_t& stFirst = stRequest.astPoint[0];
    // The same short request sent three times after a different one counts 0, 1, 2. A longer
    // request resets the count but still stores its first point, so a short one starting there
    // counts as a repeat.
    if (nCount <= kShortRequestPoints && stFirst.nXmm == s_stPreviousFirstPoint.nXmm &&
        stFirst.nYmm == s_stPreviousFirstPoint.nYmm)
        ++m_nRepeatCount;
    else
        m_nRepeatCount = 0;
    s_stPreviousFirstPoint = stFirst;

    m_nPointCount = nCount > 0 ? nCount : 0;
    if (nCount > 0) {
        // Points beyond the array are dropped, and the last one kept becomes the final way point.
        if (nCount > NAVIGATION_MAXNUM_PATHFOLLOW) {
            NAVI_Print("[CBehaviorPathFollowing] Received no. of path points is over 100!!! (%d)\n", nCount);
            m_nPointCount = NAVIGATION_MAXNUM_PATHFOLLOW;
        }
        memcpy(m_astWaypoint, stRequest.astPoint, sizeof(XYInt32_t) * static_cast<size_t>(m_nPointCount));
        m_nCurrentMotionNo = -1;
        // A finished state left from an earlier motion would otherwise end the first turn before
        // it began.
        m_nMotionState = eMOTION_STATE_RUNNING;
        m_nFirstRotation = 1;
        m_nFinalHeading = stRequest.nHeading;
    }
    NAVI_Print("[CPathFollowingBehavior] No. of points: %d\n", nCount);
    if (nCount > 0)
        NAVI_Print("[CPathFollowingBehavior] Path following starts.......\n");
    return 0;
}

int CBehaviorPathFollowing::ExecutePathFollowingBehavior(AServiceMessage* message) {
    SensorData_t* pstSensor = CopyRobotPose(message);
    if (pstSensor == nullptr || m_pstSensorData == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    *m_pstSensorData = *pstSensor;

    // Tested before the start, so a dock signal ends the path even when no motion has been sent.
    if (m_bDockingWatch &&
        m_poDockingSignalCheck->CheckDockingCenterSignal(m_pstSensorData->m_anDockingSignal, false) == 1)
        return End(eBEHAVIOR_STATUS_DOCKDETECTED);

    if (m_bStart) {
        if (m_nPointCount == 0) {
            // Nothing to follow: no turn towards a way point left from an earlier request.
            m_bStart = false;
            NAVI_Print("[CPathFollowingBehavior] Path following ends without way points\n");
            return End(eBEHAVIOR_STATUS_COMPLETE);
        }
        StartPathFollowingBehavior();
    }

    // Reached with a count of 2, at the first packet of the third identical request. The start
    // above has already sent the turn and drawn the path; the target is marked in the map and the
    // request counts as complete.
    if (m_nRepeatCount > kMaxRepeatCount) {
        m_nRepeatCount = 0;
        NAVI_Print(
            "[CPathFollowingBehavior] Path following behavior ends because target position is near....\n");
        MarkLastWaypointBlocked();
        return End(eBEHAVIOR_STATUS_COMPLETE);
    }

    if (IsWaypointFollowingEnding(m_nCurrentMotionNo) == 1) {
        NAVI_Print("\n..Path following ends by exception condition.....\n");
        // A timeout in the first turn has index -1 and is an exception, like a stalled inner leg.
        // On the last way point, including the final turn, the same result counts as complete.
        return End(m_nCurrentMotionNo < LastIndex() ? eBEHAVIOR_STATUS_EXCEPTION : eBEHAVIOR_STATUS_COMPLETE);
    }

    if (m_nFirstRotation == 1) {
        if (m_nMotionState >= eMOTION_STATE_COMPLETE) {
            MoveToWaypoint(0, 0);
            // The turn counts every packet: after 220 of them the leg would start beyond its own
            // limit of 200.
            m_nTrackingCount = 0;
            m_nCurrentMotionNo = 0;
            m_nMotionState = eMOTION_STATE_RUNNING;
            m_nFinalRotation = 0;
            m_nFirstRotation = 0;
        }
        return eBEHAVIOR_STATUS_RUNNING;
    }
    return SuperviseLeg();
}

// Decides whether the current leg goes on. An emergency motion that has ended is judged first,
// since it normally ends the path; otherwise a leg that has finished, or has come near enough to
// an inner way point, goes to ContinueAfterLeg.
int CBehaviorPathFollowing::SuperviseLeg() {
    const int nDistance = CalculateDistToWaypoint(m_nCurrentMotionNo);
    const bool bLegRunning = m_nMotionState < eMOTION_STATE_COMPLETE;
    if (m_nMotionState == eMOTION_STATE_EMERGENCYMOTION_COMPLETE) {
        // The door-sill motion without a mop hands back to the leg, which drives on.
        const bool bSillWithoutMop = m_nMotionId == eMOTION_DOORSILL && !m_bMopAttached;
        if (!bSillWithoutMop) {
            // On the last leg 399 mm still completes the path, while 400 mm is an exception.
            if (m_nCurrentMotionNo >= LastIndex() && nDistance < kNearLastWaypointMm) {
                MarkLastWaypointBlocked();
                return End(eBEHAVIOR_STATUS_COMPLETE);
            }
            NAVI_Print(
                "\nPath following ends exceptionally by motion state "
                "eMOTION_STATE_EMERGENCYMOTION_COMPLETE\n");
            return End(eBEHAVIOR_STATUS_EXCEPTION);
        }
    }
    if (bLegRunning) {
        // Inner way points are passed while the motion still runs, so the next leg replaces it
        // without waiting for its end. The first and the last way point are left out: their legs
        // must report an end.
        const bool bIntermediateReached =
            nDistance <= kWaypointReachedMm && m_nCurrentMotionNo > 0 && m_nCurrentMotionNo < LastIndex();
        if (!bIntermediateReached)
            return eBEHAVIOR_STATUS_RUNNING;
    }
    return ContinueAfterLeg();
}

int CBehaviorPathFollowing::ContinueAfterLeg() {
    // A timeout does not fail the path: after the log line it is handled like a finished leg.
    if (m_nMotionState == eMOTION_STATE_TIMEOUT) {
        ClearPathDrawing();
        NAVI_Print("[ExecutePathFollowingBehavior] motion ends by timeout!!!!\n");
    }
    if (m_nFinalRotation == 1) {
        NAVI_Print("\n..Path following normally ends with final rotation.....(%d)\n", m_nFinalHeading);
        return End(eBEHAVIOR_STATUS_COMPLETE);
    }
    if (m_nCurrentMotionNo < LastIndex()) {
        if (m_nMotionState == eMOTION_STATE_EXCEPTION_OBSTACLE) {
            NAVI_Print("\n..Path following ends by exception condition(obstacle).....\n");
            return End(eBEHAVIOR_STATUS_EXCEPTION);
        }
        ++m_nCurrentMotionNo;
        // With the following points 150, 180 and 600 mm away, the first two are skipped. The last
        // way point is never skipped, even if the robot already stands on it, because the final
        // steps depend on it.
        while (m_nCurrentMotionNo < LastIndex() &&
               CalculateDistToWaypoint(m_nCurrentMotionNo) < kWaypointSkipMm) {
            const XYInt32_t& stPoint = m_astWaypoint[m_nCurrentMotionNo];
            NAVI_Print("[CPathFollowingBehavior] %d : (%d, %d) -> (%d, %d)\n", m_nCurrentMotionNo,
                       m_pstRobotPose->nXmm, m_pstRobotPose->nYmm, stPoint.nXmm, stPoint.nYmm);
            ++m_nCurrentMotionNo;
        }
        // The last way point gets mode 0 at any distance; an inner one gets it at 350 mm, for
        // example, but mode 1 at 900 mm.
        const bool bTurnFirst =
            m_nCurrentMotionNo == LastIndex() || CalculateDistToWaypoint(m_nCurrentMotionNo) < kTurnFirstMm;
        MoveToWaypoint(m_nCurrentMotionNo, bTurnFirst ? 0 : 1);
        m_nMotionState = eMOTION_STATE_RUNNING;
        NAVI_Print("[CPathFollowingBehavior] New m_nCurrentMotionNo: %d\n", m_nCurrentMotionNo);
        return eBEHAVIOR_STATUS_RUNNING;
    }
    const int nDistance = CalculateDistToWaypoint(m_nCurrentMotionNo);
    // An obstacle stop within 200 mm counts as arrival, so the final turn still follows if a
    // heading was requested.
    if (nDistance > kObstacleNearLastMm && m_nMotionState == eMOTION_STATE_EXCEPTION_OBSTACLE) {
        NAVI_Print("\nPath following ends exceptionally by motion state eMOTION_STATE_EXCEPTION_OBSTACLE\n");
        return End(eBEHAVIOR_STATUS_EXCEPTION);
    }
    if (m_nFinalHeading == kNoFinalHeading) {
        NAVI_Print("\n..Path following normally ends without final rotation.....\n");
        return End(eBEHAVIOR_STATUS_COMPLETE);
    }
    NAVI_Print("[CPathFollowingBehavior] Start to rotate to target heading angle....(%d)\n", m_nFinalHeading);
    // Gives the final turn its full packet limit, whatever the legs have counted.
    m_nTrackingCount = 0;
    m_nFinalRotation = 1;
    m_nMotionState = eMOTION_STATE_RUNNING;
    m_poMotionMessage->RotateToAbsoluteAngle(m_nFinalHeading, kFinalAngularVelocity, 0, eAVOIDANCEMODE_STOP,
                                             0, false);
    return eBEHAVIOR_STATUS_RUNNING;
}

void CBehaviorPathFollowing::StartPathFollowingBehavior() {
    m_bStart = false;
    RotateBeforePathFollowing();
    DrawPath(m_nPointCount, m_astWaypoint);
}

void CBehaviorPathFollowing::RotateBeforePathFollowing() {
    const XYInt32_t& stFirst = m_astWaypoint[0];
    const double dBearing = atan2(static_cast<double>(stFirst.nYmm) - m_pstRobotPose->nYmm,
                                  static_cast<double>(stFirst.nXmm) - m_pstRobotPose->nXmm);
    // The cast drops the fraction towards zero: 45.9 becomes 45 and -30.7 becomes -30.
    int nAngle = static_cast<int>(dBearing * kRadToDeg);
    while (nAngle > 180)
        nAngle -= 360;
    while (nAngle < -180)
        nAngle += 360;
    m_poMotionMessage->RotateToAbsoluteAngle(nAngle, kAngularVelocity, 0, eAVOIDANCEMODE_KEEP_LEFT, 0, true);
    NAVI_Print(
        "[CPathFollowingBehavior::RotateBeforePathFollowing] Start to rotate before path "
        "following.....(%d)\n",
        nAngle);
}

void CBehaviorPathFollowing::MoveToWaypoint(int index, int mode) {
    if (index < 0 || index >= m_nPointCount)
        return;
    const int nDistance = CalculateDistToWaypoint(index);
    int nSpeed = m_nLegSpeed;
    // Slows down for short legs: at 2000 mm the speed stays 400, at 300 mm it is 250, and at 100
    // mm the result of 50 is raised to 200.
    if (m_nLegSpeed + kLegSpeedMargin > nDistance)
        nSpeed = nDistance - kLegSpeedMargin;
    if (nSpeed < kMinLegSpeed)
        nSpeed = kMinLegSpeed;
    // Allows distance * 5000 / speed, but at least 5000 ms: 2000 mm at 400 gives 25000, while 100
    // mm at 200 gives 2500 and is raised. The product needs 64 bits, because a distance near
    // INT_MAX would overflow an int.
    const long long llTimeOut = static_cast<long long>(nDistance) * kMinLegTimeOutMs / nSpeed;
    const int nTimeOut = llTimeOut < kMinLegTimeOutMs ? kMinLegTimeOutMs
                         : llTimeOut > INT_MAX        ? INT_MAX
                                                      : static_cast<int>(llTimeOut);
    int nAvoidance = GetAvoidanceDirection(index);
    // Inner legs of a longer path stop at obstacles: the planner knows better ways round them.
    if (m_nLegCount > 1 && index > 1 && index != LastIndex())
        nAvoidance = eAVOIDANCEMODE_STOP;
    const int nLast = index == LastIndex() ? 1 : 0;
    const XYInt32_t& stPoint = m_astWaypoint[index];
    m_poMotionMessage->MoveToAbsolutePose(stPoint.nXmm, stPoint.nYmm, nSpeed, kAngularVelocity, nAvoidance, 1,
                                          mode, nTimeOut, true, nLast, true);
    // Counted after sending, so the stop rule above sees the legs sent before this one. With six
    // points and none skipped, legs 0 and 1 go round obstacles, 2 to 4 stop, and 5 goes round
    // again.
    ++m_nLegCount;
}

int CBehaviorPathFollowing::CalculateDistToWaypoint(int index) {
    // The bound is the array size, not the number of points in use, so callers must pass an index
    // of the current path or -1.
    if (index < 0 || index >= NAVIGATION_MAXNUM_PATHFOLLOW || m_pstSensorData == nullptr)
        return 0;
    // In double, so that no distance on any map overflows the squares.
    const double dX = static_cast<double>(m_astWaypoint[index].nXmm) - m_pstSensorData->m_nPoseXmm;
    const double dY = static_cast<double>(m_astWaypoint[index].nYmm) - m_pstSensorData->m_nPoseYmm;
    const double dDistance = sqrt(dX * dX + dY * dY);
    // Limited before the cast, since converting a double outside the range of int is undefined.
    return dDistance >= INT_MAX ? INT_MAX : static_cast<int>(dDistance);
}

// Chooses the side from the sign of a turn: positive, to the left, gives KEEP_RIGHT; zero or
// negative gives KEEP_LEFT. From (0, 0) over (1000, 0) to (1000, 1000) the turn is +90 degrees, so
// KEEP_RIGHT. The last way point has no successor, so the turn from the robot's heading to that
// point is used.
int CBehaviorPathFollowing::GetAvoidanceDirection(int index) {
    if (index < 0 || m_nPointCount <= 0)
        return s_nLastAvoidance;
    const XYInt32_t stRobot = {m_pstRobotPose->nXmm, m_pstRobotPose->nYmm};
    float fAngle = 0.0f;
    if (index >= LastIndex()) {
        const float fHeading = static_cast<float>(m_pstRobotPose->nTheta / 100) * kDegToRad;
        fAngle = BearingOf(stRobot, m_astWaypoint[LastIndex()]) - fHeading;
    } else {
        // The turn the robot makes at the way point.
        const XYInt32_t& stPoint = m_astWaypoint[index];
        fAngle = BearingOf(stPoint, m_astWaypoint[index + 1]) - BearingOf(stRobot, stPoint);
    }
    // Bearings of 170 and then -170 degrees differ by -340, which is really a left turn of 20;
    // without the wrap the sign would choose the wrong side.
    while (fAngle > kPi)
        fAngle -= kTwoPi;
    while (fAngle < -kPi)
        fAngle += kTwoPi;
    s_nLastAvoidance = fAngle > 0.0f ? eAVOIDANCEMODE_KEEP_RIGHT : eAVOIDANCEMODE_KEEP_LEFT;
    return s_nLastAvoidance;
}

// Returns 1 when the path must end. Turns have a plain packet limit, since the distance says
// nothing about them; legs are judged by whether the distance to the way point shrinks.
int CBehaviorPathFollowing::IsWaypointFollowingEnding(int index) {
    const int nDistance = CalculateDistToWaypoint(index);
    if (m_nFirstRotation == 1 || m_nFinalRotation == 1) {
        if (++m_nTrackingCount > kRotationPacketLimit) {
            NAVI_Print(
                "[CPathFollowingBehavior::IsFirstWallfollowingEnding] Time out during final or initial "
                "rotation.... "
                "(%d)\n",
                m_nTrackingCount);
            m_nTrackingCount = 0;
            return 1;
        }
        s_nPreviousDistance = nDistance;
        return 0;
    }
    const bool bFollowingWall =
        m_nMotionState == eMOTION_STATE_WALL_RIGHT || m_nMotionState == eMOTION_STATE_WALL_LEFT;
    const bool bEmergency =
        m_nMotionId == eMOTION_BUMPING || m_nMotionId == eMOTION_CLIFF || m_nMotionId == eMOTION_DOORSILL;
    // Only wall following and emergency motions can count as lack of progress. In any other motion
    // a growing distance is accepted, because the motion's own end or timeout is awaited.
    const bool bProgress = index < 0 || s_nPreviousDistance > nDistance || nDistance <= kProgressMm ||
                           (!bFollowingWall && !bEmergency);
    if (bProgress) {
        // Good packets work the count off one by one, so a short detour does not add up with later
        // ones.
        if (m_nTrackingCount > 0)
            --m_nTrackingCount;
        s_nPreviousDistance = nDistance;
        return 0;
    }
    // Standing still costs 1, moving away 2. From zero, an inner way point is given up after 201
    // still or 101 receding packets, the last one after 51 or 26.
    m_nTrackingCount += nDistance == s_nPreviousDistance ? 1 : 2;
    const bool bLast = index >= LastIndex();
    if (m_nTrackingCount > kTrackingLimit || (bLast && m_nTrackingCount > kTrackingLimitLast)) {
        NAVI_Print(
            "[CPathFollowingBehavior::IsFirstWallfollowingEnding] Path to %dth waypoint cannot be "
            "tracked....\n",
            index);
        return 1;
    }
    // Applies when the robot, along a wall or in an emergency motion, no longer gets nearer but is
    // 21 to 49 mm away; the caller reports this as complete.
    if (bLast && nDistance < kArrivedMm) {
        NAVI_Print("[CPathFollowingBehavior::IsFirstWallfollowingEnding] DX arrives at final waypoint...%d\n",
                   nDistance);
        return 1;
    }
    s_nPreviousDistance = nDistance;
    return 0;
}

// Used when the path completes although the target could not be properly reached. Sends a cross of
// five points as a map edit: for (500, 500) also (600, 500), (400, 500), (500, 600) and (500,
// 400).
void CBehaviorPathFollowing::MarkLastWaypointBlocked() {
    if (m_nPointCount <= 0)
        return;
    const XYInt32_t& stLast = m_astWaypoint[LastIndex()];
    XYInt32_t astCell[5] = {stLast,
                            {stLast.nXmm + kBlockedCellStepMm, stLast.nYmm},
                            {stLast.nXmm - kBlockedCellStepMm, stLast.nYmm},
                            {stLast.nXmm, stLast.nYmm + kBlockedCellStepMm},
                            {stLast.nXmm, stLast.nYmm - kBlockedCellStepMm}};
    m_poNaviMessage->SendMapEdit(astCell, kBlockedCellValue, 5);
}

void CBehaviorPathFollowing::DrawPath(int count, const XYInt32_t* points) {
    ClearPathDrawing();
    // The robot's position, then as many way points as the drawing holds.
    XYInt32_t astPosition[MBDRAW_MAX_POINTS];
    astPosition[0] = {m_pstRobotPose->nXmm, m_pstRobotPose->nYmm};
    int nPositions = 1;
    // The robot's position takes one place; way points that no longer fit are not drawn but are
    // still driven to.
    for (int i = 0; i < count && nPositions < MBDRAW_MAX_POINTS; ++i)
        astPosition[nPositions++] = points[i];
    if (count > 0)
        CMbDrawTrajectory(astPosition, nPositions, kPathDrawingId, MBDRAW_DEFAULT_LINE_TYPE, kPathLineWidth,
                          kPathPointSize, 0, 255, 0, 0, 0, 0)
            .Draw();
    m_nPathDrawn = 1;
}

void CBehaviorPathFollowing::ClearPathDrawing() {
    // The flag lets a timeout clear the drawing early without End sending a second clear.
    if (m_nPathDrawn == 0)
        return;
    CMbDraw::ClearObject(kPathDrawingId);
    m_nPathDrawn = 0;
}

int CBehaviorPathFollowing::End(int status) {
    ClearPathDrawing();
    return status;
}
