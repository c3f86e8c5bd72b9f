/*
 * Drives the robot along the four-cornered outline of a sector while keeping a wall at its side,
 * one corner after the other. A command fills the shared corner record and sends a turn towards
 * the first corner; after that, sensor records drive everything, and motion reports are only
 * stored for the next record to act on. Each leg is a rotation towards a corner followed by a line
 * motion to it, and the commanded motion mode together with the last report tells which of the two
 * is under way. A corner index equal to the corner count marks the run as failed. Initialize must
 * come first, because it allocates the records that the handlers use.
 */
#include "Navi/behaviors/behavior_sector_wall_following.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/docking_signal_check.h"
#include "library/navi_print.h"
#include "catalog/das_records.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "library/map_viewer_shapes.h"

REGISTER_BEHAVIOR(CBehaviorSectorWallFollowing, eNAVIGATION_BEHAVIOR_SWF);

const char* const CBehaviorSectorWallFollowing::m_pcNameBehavior = "SWF";

namespace {

constexpr int kLineVelocity = 330;
constexpr int kHeadingThreshold = 180;
constexpr int kRotationVelocity = 60;
// Rotations are sent without a time-out of their own, so kMaxRotationTicks is what keeps a turn
// that never reports its end from holding up the behaviour.
constexpr int kNoTimeOut = 0;
constexpr int kNoDisabledEmergency = 0;
constexpr int kLineSpare = 1;
constexpr int kLineApproach = 1;
// The line motion keeps this close to the line on the wall side.
constexpr int kWallSideLimit = 100;
constexpr int kInitialMargin = 100;
constexpr int kStopOrigin = 1;
constexpr int kCornerStopMs = 40;
constexpr int kGiveUpStopMs = 300;
// A rotation that has not reported its end after this many sensor records is taken as done.
constexpr int kMaxRotationTicks = 600;
// Hundredths of a degree turned back against the following direction: circling an island.
constexpr int64_t kIslandTurn = 72000;
// Rounded slightly up from 180/pi, so exact angles survive the truncation to int: 45 degrees gives
// 4500 and not 4499.
constexpr double kRadiansToDegrees = 57.29578;

}  // namespace

// The qualified call runs this class's Finalize without virtual dispatch. A Finalize that already
// ran does no harm here, since the pointers are null by then.
CBehaviorSectorWallFollowing::~CBehaviorSectorWallFollowing() {
    CBehaviorSectorWallFollowing::Finalize();
}

// Allocates only what is still null, so a repeated call neither leaks nor replaces the records,
// but it does reset the motion state and m_bStarted.
int CBehaviorSectorWallFollowing::Initialize() {
    if (m_pstSensorData == nullptr)
        m_pstSensorData = new SensorData_t{};
    if (m_pstCorner == nullptr)
        m_pstCorner = new CornerRecord_t{};
    if (m_poDockingSignalCheck == nullptr)
        m_poDockingSignalCheck = new CDockingSignalCheck();
    m_nCurMotionState = 0;
    m_nCurMotionId = 0;
    m_nMotionMode = 0;
    m_nLineVelocity = kLineVelocity;
    m_nHeadingThreshold = kHeadingThreshold;
    m_bStarted = false;
    return ABehavior::Initialize();
}

int CBehaviorSectorWallFollowing::Finalize() {
    delete m_pstSensorData;
    m_pstSensorData = nullptr;
    delete m_pstCorner;
    m_pstCorner = nullptr;
    delete m_poDockingSignalCheck;
    m_poDockingSignalCheck = nullptr;
    return ABehavior::Finalize();
}

int CBehaviorSectorWallFollowing::OnMessageHandler(AServiceMessage* message) {
    // The corner record exists only between Initialize and Finalize. Outside that span messages
    // are answered with RUNNING and not dispatched, as the handlers dereference the record without
    // a test of their own.
    if (m_pstCorner == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    return DispatchMessage(message, eBEHAVIOR_STATUS_RUNNING);
}

// Only stores the report. GetSwfState and CheckLFMotionDone evaluate it on the next sensor record,
// so of several reports between two records just the last one counts.
int CBehaviorSectorWallFollowing::NotifyMotionStateChange(AServiceMessage* message) {
    CMotionServiceMessage oReport(message);
    m_nCurMotionState = oReport.GetMotionState();
    m_nCurMotionId = oReport.GetMotionID();
    NAVI_Print("[CBehaviorSectorWallFollowing::NotifyMotionStateChange] m_nCurMotionState_%d (ID_%d)\n",
               m_nCurMotionState, m_nCurMotionId);
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSectorWallFollowing::StartSWF(AServiceMessage* message) {
    // A short command reads as zeros beyond its end.
    NavigationSectorWallFollowingData_t stCommand = {};
    // The smallest of the three lengths keeps the copy inside both the message and the struct. A
    // length of zero or less copies nothing and leaves the command all zeros.
    const int nCopy = std::min({message->GetMessagePayloadLength(), message->GetPayloadCapacity(),
                                static_cast<int>(sizeof(stCommand))});
    if (nCopy > 0)
        memcpy(&stCommand, message->GetPayload(), static_cast<size_t>(nCopy));

    CornerRecord_t& c = *m_pstCorner;
    m_bStarted = false;
    c.stSector = stCommand.stSector;
    memcpy(c.astCorner, stCommand.astCorner, sizeof(c.astCorner));
    c.nCCWDirecion = stCommand.nDirection;
    c.nSectorSize = stCommand.nSectorSize;
    m_bDockWatch = stCommand.bDockWatch != 0;
    // A skipped command completes at once without sending a motion. The sector, corners, direction
    // and dock watch have already been taken over by then, while the limits, heading extremes and
    // corner index keep their old values.
    if (stCommand.nSkip == 1) {
        NAVI_Print("[CBehaviorSectorWallFollowing::StartSWF] nIgnoreSWF is Set!!, complete\n");
        return eBEHAVIOR_STATUS_COMPLETE;
    }

    const bool bCounterClockwise = c.nCCWDirecion == 0;
    c.nWFMode = bCounterClockwise ? eAVOIDANCEMODE_KEEP_RIGHT : eAVOIDANCEMODE_KEEP_LEFT;
    m_nHighestHeading = NO_HIGHEST_HEADING;
    m_nLowestHeading = NO_LOWEST_HEADING;
    c.stLastPose = stCommand.stPose;
    // The side away from the wall gets the sector size, the wall side the small limit. With size
    // 3000, direction 0 (wall on the right) gives right 100 and left 3000; direction 1 gives right
    // 3000 and left 100.
    c.nRightLimit = c.nCCWDirecion == 1 ? c.nSectorSize : kWallSideLimit;
    c.nLeftLimit = bCounterClockwise ? c.nSectorSize : kWallSideLimit;
    c.nAccumulatedDistance = 0;
    for (int32_t& nMargin : c.anDeviationMargin)
        nMargin = kInitialMargin;
    // No corner index equals -1, so the first record found inside the sector always counts as a
    // change of corner in MonitorLF.
    c.nLastInsideIndex = -1;
    c.nCornerCount = CORNER_COUNT;
    c.nCornerIndex = 0;
    m_bCornerAngleInitialized = false;
    // Ticks left from an earlier command would cut this first turn short.
    m_nRotationTicks = 0;

    // The first turn is computed from the pose in the command, because no sensor record of this
    // run has been handled yet.
    SendRotation(c.astCorner[0], XYInt32_t{stCommand.stPose.nXmm, stCommand.stPose.nYmm});
    ChangeMotionMode(eMOTION_ABS_ROTATE);
    ClearObject();
    NAVI_Print("[CBehaviorSectorWallFollowing::StartSWF] (nCCWDirecion,nWFMode) (%d,%d) !!!!\n",
               c.nCCWDirecion, c.nWFMode);
    return eBEHAVIOR_STATUS_RUNNING;
}

// One step per sensor record. The dock signal is tested before anything else, then the distance
// and heading totals are updated, and only then may a new motion be sent.
int CBehaviorSectorWallFollowing::ManageSWF(AServiceMessage* message) {
    const SensorData_t* pstSensor = CopyRobotPose(message);
    if (pstSensor == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    *m_pstSensorData = *pstSensor;
    CornerRecord_t& c = *m_pstCorner;

    if (m_bDockWatch &&
        m_poDockingSignalCheck->CheckDockingSignalSearch(m_pstSensorData->m_anDockingSignal, false) == 1) {
        NAVI_Print("\n [CBehaviorSectorWallFollowing::ManageSWF] DockSignal Detected !!!! \n\n");
        return eBEHAVIOR_STATUS_DOCKDETECTED;
    }
    if (!m_bStarted) {
        // Taken from the first record after the command, not from the command itself. StartSWF
        // clears m_bStarted so that each run gets its own start heading and start pose.
        c.nStartHeading = m_pstSensorData->m_nAccumulatedTheta;
        m_stWFFirstStartPose = *m_pstRobotPose;
        m_bStarted = true;
        NAVI_Print("[CBehaviorSectorWallFollowing::ManageSWF] m_stWFFirstStartPose(%d,%d)\n",
                   m_stWFFirstStartPose.nXmm, m_stWFFirstStartPose.nYmm);
    }
    // The sum is formed in 64 bits and capped at INT32_MAX, so a long run cannot wrap to a
    // negative distance. The first step is measured from the pose in the command.
    const int64_t nDistance =
        static_cast<int64_t>(c.nAccumulatedDistance) + GetAccumulatedDistance(c.stLastPose, *m_pstRobotPose);
    c.nAccumulatedDistance = static_cast<int32_t>(std::min<int64_t>(nDistance, INT32_MAX));
    c.stLastPose = *m_pstRobotPose;

    // The manager's ending stops the motion.
    if (c.nWFMode == eAVOIDANCEMODE_KEEP_RIGHT && CheckIslandRoundingForRWF()) {
        NAVI_Print("\n[CBehaviorSectorWallFollowing::ManageSWF] Island Rounding during RWF !\n");
        return eBEHAVIOR_STATUS_EXCEPTION;
    }
    if (c.nWFMode == eAVOIDANCEMODE_KEEP_LEFT && CheckIslandRoundingForLWF()) {
        NAVI_Print("\n[CBehaviorSectorWallFollowing::ManageSWF] Island Rounding during LWF !\n");
        return eBEHAVIOR_STATUS_EXCEPTION;
    }

    const int nPhase = GetSwfState();
    // Done once per command, when the first line is about to start, and before StartLF makes its
    // same-corner test.
    if (nPhase == eSWF_PHASE_START_LINE && !m_bCornerAngleInitialized) {
        InitCornerAngle();
        m_bCornerAngleInitialized = true;
    }
    int nStatus = eBEHAVIOR_STATUS_NONE;
    if (nPhase == eSWF_PHASE_START_LINE)
        nStatus = StartLF();
    else if (nPhase == eSWF_PHASE_WATCH_LINE)
        nStatus = MonitorLF();
    // StartLF and MonitorLF report failure without stopping the robot themselves, so the stop is
    // sent here for both. Completion needs none, as MonitorLF has already sent its own.
    if (nStatus == eBEHAVIOR_STATUS_EXCEPTION) {
        m_poMotionMessage->Stop(kGiveUpStopMs, kStopOrigin);
        ChangeMotionMode(eMOTION_STOP);
        NAVI_Print("[BHVR_SWF::ManageSWF] SWF eBEHAVIOR_STATUS_EXCEPTION \n");
    }
    return nStatus;
}

int CBehaviorSectorWallFollowing::GetSwfState() {
    // The count rises only while a rotation is the commanded motion. Records 1 to 600 pass; the
    // 601st gives up waiting and starts the line from whatever heading the robot has.
    if (m_nMotionMode == eMOTION_ABS_ROTATE && ++m_nRotationTicks > kMaxRotationTicks) {
        m_nRotationTicks = 0;
        NAVI_Print("[CBehaviorSectorWallFollowing::GetSwfState] abnormal -> start line following\n");
        return eSWF_PHASE_START_LINE;
    }
    // Both the commanded and the last reported motion must be the rotation. Until the first report
    // of a new turn arrives, the phase is therefore already the watching one and MonitorLF runs;
    // CheckLFMotionDone stays out of it by testing the mode as well.
    if (m_nCurMotionId != eMOTION_ABS_ROTATE || m_nMotionMode != eMOTION_ABS_ROTATE)
        return eSWF_PHASE_WATCH_LINE;
    if (m_nCurMotionState < eMOTION_STATE_COMPLETE)
        return eSWF_PHASE_ROTATING;
    m_nRotationTicks = 0;
    return eSWF_PHASE_START_LINE;
}

// Sends the line to the current corner, starting at the robot's present position and not at the
// previous corner. An index out of range, or a corner that CheckSameCornerAngle reports, ends the
// run instead. Switching the mode to line following makes the next record watch the line rather
// than start it again.
int CBehaviorSectorWallFollowing::StartLF() {
    CornerRecord_t& c = *m_pstCorner;
    if (c.nCornerIndex < 0 || c.nCornerIndex >= c.nCornerCount || CheckSameCornerAngle(c.nCornerIndex)) {
        NAVI_Print("[CBehaviorSectorWallFollowing::StartLF] try to same corner index, close\n");
        return eBEHAVIOR_STATUS_EXCEPTION;
    }
    RealignCorner();
    const XYInt32_t stFrom = GetRobotPosition();
    const XYInt32_t stTo = c.astCorner[c.nCornerIndex];
    m_poMotionMessage->FollowLine(stFrom.nXmm, stFrom.nYmm, stTo.nXmm, stTo.nYmm, c.nRightLimit, c.nLeftLimit,
                                  m_nLineVelocity, c.nWFMode, kLineSpare, kNoTimeOut, m_nHeadingThreshold,
                                  false, kLineApproach, false);
    ChangeMotionMode(eMOTION_LINE_FOLLOWING);
    DrawSectorPoints(stTo);
    NAVI_Print("[CBehaviorSectorWallFollowing::StartLF] nIdxOfCorner_%d,stCorner(%d,%d)\n", c.nCornerIndex,
               stTo.nXmm, stTo.nYmm);
    NAVI_Print("[BHVR_SWF::StartLF] (%d,%d) -> (%d,%d)\n", stFrom.nXmm, stFrom.nYmm, stTo.nXmm, stTo.nYmm);
    return eBEHAVIOR_STATUS_RUNNING;
}

// Checks in order: final point, end of the line motion, leaving the sector, then the turning and
// distance limits. The later checks signal failure by setting the corner index to the corner
// count, which the last line turns into EXCEPTION.
int CBehaviorSectorWallFollowing::MonitorLF() {
    CornerRecord_t& c = *m_pstCorner;
    if (CheckReachFinalPoint()) {
        m_poMotionMessage->Stop(kCornerStopMs, kStopOrigin);
        ChangeMotionMode(eMOTION_STOP);
        NAVI_Print("[BHVR_SWF::MonitorLF] SWF End ~~~~\n");
        return eBEHAVIOR_STATUS_COMPLETE;
    }
    // True means that a turn to the next corner has just been sent, so the sector checks are left
    // out for this record and cannot send a second one.
    if (CheckLFMotionDone())
        return eBEHAVIOR_STATUS_RUNNING;

    const int nDeviation = CheckDeviateSector();
    // A negative result means no deviation. The index test keeps a failure already set by
    // CheckLFMotionDone from being overwritten with a valid corner.
    if (nDeviation >= 0 && c.nCornerIndex < c.nCornerCount) {
        c.nCornerIndex = nDeviation;
        c.nLastInsideIndex = nDeviation;
        // Too far out: nothing to turn to, the index ends the behaviour below.
        if (nDeviation < c.nCornerCount) {
            RotateAbsoluteAngle(nDeviation);
            NAVI_Print("[BHVR_SWF::MonitorLF] nIdxOfCorner_%d\n", c.nCornerIndex);
        }
    }
    // The margins return to their initial value only when the robot is inside and the corner
    // differs from the last one noted. A deviation notes its own corner above, so coming back in
    // while heading for that corner leaves the margins as they are.
    if (CheckPointOfInsideSector() && c.nCornerIndex != c.nLastInsideIndex) {
        c.nLastInsideIndex = c.nCornerIndex;
        for (int32_t& nMargin : c.anDeviationMargin)
            nMargin = kInitialMargin;
    }
    if (CheckRounding()) {
        NAVI_Print("[BHVR_SWF::MonitorLF] nAccumlatedDegree over 360*100*3 deg \n");
        c.nCornerIndex = c.nCornerCount;
    }
    if (CheckAccumulatedDistance()) {
        NAVI_Print("[BHVR_SWF::MonitorLF] nAccumlatedDist over 3000*8 mm \n");
        c.nCornerIndex = c.nCornerCount;
    }
    return c.nCornerIndex >= c.nCornerCount ? eBEHAVIOR_STATUS_EXCEPTION : eBEHAVIOR_STATUS_RUNNING;
}

// Returns true only if it has sent the next rotation. False covers both a line still running and a
// failed one; the caller tells them apart by the corner index.
bool CBehaviorSectorWallFollowing::CheckLFMotionDone() {
    CornerRecord_t& c = *m_pstCorner;
    if (m_nCurMotionId != eMOTION_LINE_FOLLOWING || m_nMotionMode != eMOTION_LINE_FOLLOWING)
        return false;
    // Must precede the comparison below, which would otherwise treat this state like any other and
    // not as a failure.
    if (m_nCurMotionState == eMOTION_STATE_LINE_END_PASSED) {
        c.nCornerIndex = c.nCornerCount;
        NAVI_Print("[BHVR_SWF::CheckLFMotionDone] Exception LineAngle_%d \n", m_nCurMotionState);
        return false;
    }
    if (m_nCurMotionState < eMOTION_STATE_COMPLETE)
        return false;
    c.nCornerIndex = GetIndexCorner();
    const XYThetaInt32_t stCorner = {c.astCorner[c.nCornerIndex].nXmm, c.astCorner[c.nCornerIndex].nYmm, 0};
    // A corner this close is skipped, since there would be hardly any line left to follow. A robot
    // 30 mm off in x and 40 mm off in y is 50 mm away and goes on to the next corner; skipping the
    // last corner makes the index equal the count and fails the run.
    if (GetAccumulatedDistance(*m_pstRobotPose, stCorner) <= 50) {
        NAVI_Print(
            "[BHVR_SWF::MonitorLF] too short distance to goal from start position, nCornerIndex Increased "
            "!!\n");
        ++c.nCornerIndex;
    }
    if (c.nCornerIndex >= c.nCornerCount)
        return false;
    RotateAbsoluteAngle(c.nCornerIndex);
    NAVI_Print("[BHVR_SWF::MonitorLF] LFMotion Done, nIdxOfCorner_%d !!!!\n", c.nCornerIndex);
    return true;
}

void CBehaviorSectorWallFollowing::RotateAbsoluteAngle(int cornerIndex) {
    m_poMotionMessage->Stop(kCornerStopMs, kStopOrigin);
    SendRotation(m_pstCorner->astCorner[cornerIndex], GetRobotPosition());
    ChangeMotionMode(eMOTION_ABS_ROTATE);
    m_nRotationTicks = 0;
}

void CBehaviorSectorWallFollowing::SendRotation(const XYInt32_t& to, const XYInt32_t& from) {
    // Hundredths of a degree become whole degrees, truncated towards zero: a corner 100 mm ahead
    // in x and 50 mm in y gives 2656 and is sent as 26.
    const int nDegrees = GetRotationAbsoluteAngle(&to, &from) / 100;
    m_poMotionMessage->RotateToAbsoluteAngle(nDegrees, kRotationVelocity, kNoTimeOut, eAVOIDANCEMODE_STOP,
                                             kNoDisabledEmergency, false);
}

void CBehaviorSectorWallFollowing::ChangeMotionMode(int mode) {
    m_nMotionMode = mode;
    // The stored state belongs to the previous motion. Were a finished state kept, a new rotation
    // could be taken as complete before it had reported anything. A stop leaves the state alone.
    if (mode != eMOTION_STOP)
        m_nCurMotionState = eMOTION_STATE_RUNNING;
}

// With the wall on the right the run turns counter-clockwise, so the heading should rise overall.
// Falling more than two full turns below its peak means circling: from a peak of 9000, a heading
// of -63000 still passes and -63001 ends the run.
bool CBehaviorSectorWallFollowing::CheckIslandRoundingForRWF() {
    const int32_t nHeading = m_pstSensorData->m_nAccumulatedTheta;
    m_nHighestHeading = std::max(m_nHighestHeading, nHeading);
    return static_cast<int64_t>(m_nHighestHeading) - nHeading > kIslandTurn;
}

// Mirror image for the wall on the left: measures the rise above the lowest heading seen since the
// command.
bool CBehaviorSectorWallFollowing::CheckIslandRoundingForLWF() {
    const int32_t nHeading = m_pstSensorData->m_nAccumulatedTheta;
    m_nLowestHeading = std::min(m_nLowestHeading, nHeading);
    return static_cast<int64_t>(nHeading) - m_nLowestHeading > kIslandTurn;
}

// Tests a square, not a circle, with its edge included: for r = 50 a point 50 mm off in both x and
// y is near, one 51 mm off in x is not.
bool CBehaviorSectorWallFollowing::CheckVicinity(const XYThetaInt32_t* p, const XYThetaInt32_t* q, int r) {
    return std::llabs(static_cast<int64_t>(p->nXmm) - q->nXmm) <= r &&
           std::llabs(static_cast<int64_t>(p->nYmm) - q->nYmm) <= r;
}

// Straight distance in whole millimetres with the fraction dropped, so a step of (1, 1) counts as
// 1. The differences are taken in 64 bits because coordinates of opposite sign could overflow an
// int.
int CBehaviorSectorWallFollowing::GetAccumulatedDistance(XYThetaInt32_t from, XYThetaInt32_t to) {
    const float fDx = static_cast<float>(static_cast<int64_t>(to.nXmm) - from.nXmm);
    const float fDy = static_cast<float>(static_cast<int64_t>(to.nYmm) - from.nYmm);
    const float fDistance = std::sqrt(fDx * fDx + fDy * fDy);
    // Poses far apart would not fit an int.
    return fDistance >= static_cast<float>(INT32_MAX) ? INT32_MAX : static_cast<int>(fDistance);
}

// Direction from one point to the other in hundredths of a degree, counter-clockwise from the x
// axis, between -18000 and 18000. Identical points give 0.
int CBehaviorSectorWallFollowing::GetRotationAbsoluteAngle(const XYInt32_t* to, const XYInt32_t* from) {
    const double dDx = static_cast<double>(static_cast<int64_t>(to->nXmm) - from->nXmm);
    const double dDy = static_cast<double>(static_cast<int64_t>(to->nYmm) - from->nYmm);
    return static_cast<int>(std::atan2(dDy, dDx) * kRadiansToDegrees * 100.0);
}

void CBehaviorSectorWallFollowing::DrawSectorRect(Rectangular_t rect) {
    CMbDrawRect(rect, DRAWING_ID, MBDRAW_DEFAULT_LINE_TYPE, 1, 255, 55, 0).Draw();
}

void CBehaviorSectorWallFollowing::DrawSectorPoints(XYInt32_t point) {
    CMbDrawPoint(&point, 1, DRAWING_ID, 50, 255, 20, 147).Draw();
}

// Rectangle and corner points are drawn under the same id, so this one call covers both when
// StartSWF begins a new run.
void CBehaviorSectorWallFollowing::ClearObject() {
    CMbDraw::ClearObject(DRAWING_ID);
}
