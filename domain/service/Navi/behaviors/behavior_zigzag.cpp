/*
 * Runs the zigzag cleaning as a state machine driven by messages. A command stores the direction,
 * lane length and first sense and marks the start as pending; the next sensor packet fixes the
 * start position from the robot's pose. Motion reports only record the latest motion and its
 * state. The work happens on sensor packets: the pose is taken over, the corridor and the coverage
 * of the lane are tested, and a new lane goes out once the current one is finished, covered or
 * lost. The coverage tests talk to the lane-laying step through m_nMotionState, so they must run
 * before it.
 */
#include "Navi/behaviors/behavior_zigzag.h"

#include <cstdlib>
#include <initializer_list>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/behaviors/lane_drawing.h"
#include "library/navi_parameter.h"
#include "library/navi_print.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

REGISTER_BEHAVIOR(CBehaviorZigzag, eNAVIGATION_BEHAVIOR_ZIGZAG);

const char* const CBehaviorZigzag::m_pcNameBehavior = "ZIGZAG";

namespace {

constexpr int kLaneSpacingMM = 200;
constexpr int kGridOffsetMM = 50;
constexpr int kNearMarginMM = 100;
constexpr int kFarMarginMM = 170;
constexpr int kDefaultLaneLengthMM = 10000;
constexpr int kDefaultVelocity = 300;
constexpr int kHeadingThreshold = 140;
// No motion reports this state: it marks a lane laid again in the opposite sense.
constexpr int kTurnAroundState = 16 + eMOTION_STATE_COMPLETE;
constexpr int kMaxTurnArounds = 3;
// Two spacings, because a newly counted lane starts one spacing (200 mm) away from the robot and
// must not end the run by itself.
constexpr int kCorridorHalfWidthMM = 2 * kLaneSpacingMM;
constexpr int kCorridorEndMarginMM = 100;
constexpr int kOnLaneMM = 50;
constexpr int kCoveredLaneFreeMM = 400;
constexpr int kTurnAroundFreeMM = 300;
// A cliff met head-on pushes the robot back along the lane, not off it.
constexpr int kCliffAlongLaneMM = 3 * kFarMarginMM;
// Lanes along x start when the delay count reaches this: ten packets after the stop.
constexpr int kLaneDelayPackets = 11;
constexpr int kStopTimeMs = 40;
constexpr int kStopOrigin = 1;
// A lane along x runs at the robot's own y when the robot is this close to it.
constexpr int kNearLaneAheadMM = 30;
constexpr int kNearLaneBehindMM = -170;
// The next-lane test looks at the lines 100, 200 and 300 mm further on.
constexpr int kLaneProbeStepMM = 100;

// The robot's heading (whole degrees) as the direction code of the axis it faces.
int HeadingClass(int degrees) {
    if (degrees >= -45 && degrees <= 45)
        return eZZ_DIRECTION_PLUS_X;
    if (degrees >= 46 && degrees <= 135)
        return eZZ_DIRECTION_PLUS_Y;
    if (degrees >= -134 && degrees <= -46)
        return eZZ_DIRECTION_MINUS_Y;
    // Takes 136 to 180 as well as -135 and below. The codes run from 1 to 4, which leaves 0 free
    // to mean that no cliff heading is recorded.
    return eZZ_DIRECTION_MINUS_X;
}

// Adding the sense to the count makes successive lanes alternate. With sense 0, lane 1 runs
// positive and lane 2 negative; with sense 1 it is the other way round.
bool IsLaneParity(int laneCount, int sense) {
    return ((laneCount + sense) & 1) != 0;
}

}  // namespace

int CBehaviorZigzag::Initialize() {
    m_stSensorData = {};
    m_bStartPending = false;
    m_nZZDirection = eZZ_DIRECTION_PLUS_X;
    m_nSense = 1;
    m_nStartX = 0;
    m_nStartY = 0;
    m_nLaneCoordinate = 0;
    m_nLaneCount = 0;
    m_nLaneDelay = 0;
    m_nDirectionChanges = 0;
    m_nMotionState = eMOTION_STATE_RUNNING;
    m_nMotionID = eMOTION_STOP;
    m_nCliffHeading = 0;
    m_nLaneLength = kDefaultLaneLengthMM;
    // The velocity is read here and not on a start command, so a changed parameter takes effect at
    // the next Initialize.
    m_nLaneVelocity = NAVI_GetParameterInt("NAVI_ZZ_VELOCITY", kDefaultVelocity);
    m_nLaneDirection = 0;
    m_oLaneDrawing = CLaneDrawing();
    return ABehavior::Initialize();
}

int CBehaviorZigzag::OnMessageHandler(AServiceMessage* message) {
    const int nStatus = ABehavior::OnMessageHandler(message);
    // A handler result of "none" is turned into "running", while other results, completion among
    // them, pass through unchanged.
    return nStatus == eBEHAVIOR_STATUS_NONE ? eBEHAVIOR_STATUS_RUNNING : nStatus;
}

int CBehaviorZigzag::HandleCommandBehavior(AServiceMessage* message) {
    return StartZigzagBehavior(message);
}

int CBehaviorZigzag::HandlePublishMotionState(AServiceMessage* message) {
    return NotifyMotionStateChange(message);
}

int CBehaviorZigzag::HandlePublishDASSensorData(AServiceMessage* message) {
    return ExecuteZZBehavior(message);
}

int CBehaviorZigzag::StartZigzagBehavior(AServiceMessage* message) {
    const int nStartDirection = ReadPayloadWord(message, 4);
    m_nZZDirection = ReadPayloadWord(message, 0);
    m_nLaneCount = 0;
    m_nDirectionChanges = 0;
    m_nMotionState = eMOTION_STATE_RUNNING;
    m_nLaneLength = ReadPayloadWord(message, 8);
    // A start direction outside 1 to 4 leaves m_nSense as it was, which is 1 after Initialize.
    if (nStartDirection == eZZ_DIRECTION_PLUS_X || nStartDirection == eZZ_DIRECTION_PLUS_Y)
        m_nSense = 0;
    else if (nStartDirection == eZZ_DIRECTION_MINUS_X || nStartDirection == eZZ_DIRECTION_MINUS_Y)
        m_nSense = 1;
    // A lane delay or a cliff of an earlier run must not shape the first lane of this one.
    m_nLaneDelay = 0;
    m_nCliffHeading = 0;
    // The start position is not taken here: SetZigzagBehaviorParam reads it from the first sensor
    // packet that follows.
    m_bStartPending = true;
    NAVI_Print("[CZZBehavior::StartZigzagBehavior] nZZStartDirection: %d(%d)\n", nStartDirection, m_nSense);
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorZigzag::NotifyMotionStateChange(AServiceMessage* message) {
    CMotionServiceMessage oReport(message);
    m_nMotionState = oReport.GetMotionState();
    m_nMotionID = oReport.GetMotionID();
    // Only the first cliff report since the heading was cleared is kept, because the robot may
    // turn during the cliff motion. The pose angle is in hundredths of a degree and the division
    // truncates, so 4599 becomes 45 and still counts as +x.
    if (m_nMotionID == eMOTION_CLIFF && m_nCliffHeading == 0)
        m_nCliffHeading = HeadingClass(m_pstRobotPose->nTheta / 100);
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorZigzag::ExecuteZZBehavior(AServiceMessage* message) {
    if (GetSensorData(message) == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    // Must come first: the tests below use the pose and, on the first packet, the start position
    // and lane coordinate set here.
    SetZigzagBehaviorParam(message);
    // While a cliff or door-sill motion drives the robot, where it stands says nothing about the lane.
    if (m_nMotionID != eMOTION_CLIFF && m_nMotionID != eMOTION_DOORSILL) {
        if (IsZZBehaviorEnded())
            return eBEHAVIOR_STATUS_COMPLETE;
        CheckReferenceLineIsCleaned();
        // During the lane delay m_nLaneCoordinate already names the next lane, so a turn-around
        // then would pull it back by one spacing. The limit stops the robot from reversing on one
        // lane without end.
        if (m_nLaneDelay == 0 && m_nDirectionChanges < kMaxTurnArounds)
            CheckChangeDirection();
    }
    int nResult = eBEHAVIOR_STATUS_RUNNING;
    switch (m_nZZDirection) {
        case eZZ_DIRECTION_PLUS_X:
            nResult = ExecuteZigzagToPlusX();
            break;
        case eZZ_DIRECTION_MINUS_X:
            nResult = ExecuteZigzagToMinusX();
            break;
        case eZZ_DIRECTION_PLUS_Y:
            nResult = ExecuteZigzagToPlusY();
            break;
        case eZZ_DIRECTION_MINUS_Y:
            nResult = ExecuteZigzagToMinusY();
            break;
        default:
            break;
    }
    return nResult == eBEHAVIOR_STATUS_COMPLETE ? eBEHAVIOR_STATUS_COMPLETE : eBEHAVIOR_STATUS_RUNNING;
}

void CBehaviorZigzag::SetZigzagBehaviorParam(AServiceMessage* message) {
    m_stSensorData = *CopyRobotPose(message);
    if (!m_bStartPending)
        return;
    // With a start at x = 1000 and lanes advancing towards +x, the coordinate becomes 800, and the
    // first AdvanceLane brings it to 1000.
    m_nStartX = m_pstRobotPose->nXmm;
    m_nStartY = m_pstRobotPose->nYmm;
    // One spacing back, so that the first lane laid lies through the start.
    if (IsAcrossX())
        m_nLaneCoordinate = m_nStartX - GetZigzagSign() * kLaneSpacingMM;
    else if (IsAcrossY())
        m_nLaneCoordinate = m_nStartY - GetZigzagSign() * kLaneSpacingMM;
    m_bStartPending = false;
}

bool CBehaviorZigzag::IsZZBehaviorEnded() {
    int nAlong = 0;
    int nStart = 0;
    if (IsAcrossX()) {
        nAlong = m_pstRobotPose->nYmm;
        nStart = m_nStartY;
    } else if (IsAcrossY()) {
        nAlong = m_pstRobotPose->nXmm;
        nStart = m_nStartX;
    } else {
        return false;
    }
    // With a lane length of 2000 and a start at 500, the robot may be anywhere from -1600 to 2600
    // along the lane.
    const int nReach = m_nLaneLength + kCorridorEndMarginMM;
    return GetDistanceToRefLine() > kCorridorHalfWidthMM || nAlong < nStart - nReach ||
           nAlong > nStart + nReach;
}

// Acts only within 50 mm of a lane already laid. Marking the motion complete makes the lane step
// of the same packet move on to the next lane. A distance of -1 (unexplored or invalid cell first)
// fails the 400 mm test, so the lane goes on.
void CBehaviorZigzag::CheckReferenceLineIsCleaned() {
    if (m_nLaneCount == 0 || GetDistanceToRefLine() >= kOnLaneMM)
        return;
    const XYThetaInt32_t stPose = GetLaneTestPose();
    if (m_oLaneTests.IsLineCleaned(GetGridMap(), stPose, m_nZZDirection) &&
        m_oLaneTests.CalculateDistanceToObstacle(GetGridMap(), stPose, m_nLaneDirection) > kCoveredLaneFreeMM)
        m_nMotionState = eMOTION_STATE_COMPLETE;
}

void CBehaviorZigzag::CheckChangeDirection() {
    if (m_nLaneCount == 0 || GetDistanceToRefLine() >= kOnLaneMM)
        return;
    if (!m_oLaneTests.IsLineCleanedInFrontOfRobot(GetGridMap(), GetLaneTestPose(), m_nZZDirection,
                                                  m_nLaneDirection))
        return;
    // Measured from the robot's real pose, not the snapped lane pose. A result of -1 also ends the
    // test here.
    if (m_oLaneTests.CalculateDistanceToObstacle(GetGridMap(), *m_pstRobotPose, m_nLaneDirection) <=
        kTurnAroundFreeMM)
        return;
    NAVI_Print("[CBehaviorZigzag] Current line is cleaned...... Direction is changed......\n");
    // This value lies above eMOTION_STATE_COMPLETE, so the lane step treats the lane as finished,
    // while AdvanceLane can still tell a turn-around from a normal advance.
    m_nMotionState = kTurnAroundState;
    ++m_nDirectionChanges;
    // AdvanceLane adds the spacing again, so the same line is laid once more. The lane count still
    // grows by one, which flips the sense.
    m_nLaneCoordinate -= GetZigzagSign() * kLaneSpacingMM;
}

int CBehaviorZigzag::ExecuteZigzagAcrossX(int sign) {
    // A detour during normal line following does not count as pushed off; only these three motions
    // do, once the robot is more than 170 mm from the lane.
    const bool bPushedOff =
        (m_nMotionID == eMOTION_BUMPING || m_nMotionID == eMOTION_CLIFF || m_nMotionID == eMOTION_DOORSILL) &&
        GetDistanceToRefLine() > kFarMarginMM;
    if (m_nLaneCount > 0 && m_nMotionState < eMOTION_STATE_COMPLETE && !bPushedOff)
        return eBEHAVIOR_STATUS_RUNNING;
    m_poMotionMessage->Stop(kStopTimeMs, kStopOrigin);
    // Must be computed before AdvanceLane: while the count is 0 the drawing starts at the robot's
    // exact y, afterwards at the snapped one.
    const int nDrawStartY = GetOnZZLineUnit(m_pstRobotPose->nYmm);
    if (!CanNewLineBeGeneratedParallelToYAxis(sign)) {
        ClearZZLineDrawing();
        return eBEHAVIOR_STATUS_COMPLETE;
    }
    AdvanceLane(sign);
    const bool bPositive = IsLaneParity(m_nLaneCount, m_nSense);
    const int nEndY = m_nStartY + (bPositive ? m_nLaneLength : -m_nLaneLength);
    // Driving towards +y has +x on the right, so the next lane is on the right when the advance
    // and the lane have the same sign. Lanes along x need the opposite test.
    SendLane(m_nLaneCoordinate, m_nStartY, m_nLaneCoordinate, nEndY, (sign > 0) == bPositive);
    DrawZZLine(m_nLaneCoordinate, nDrawStartY, m_nLaneCoordinate, nEndY);
    m_nLaneDirection = bPositive ? eZZ_DIRECTION_PLUS_Y : eZZ_DIRECTION_MINUS_Y;
    return eBEHAVIOR_STATUS_RUNNING;
}

// Lanes along x are laid in two stages. One packet stops the robot and advances the lane; a later
// one, after the delay, sends it. A nonzero m_nLaneDelay means that the second stage is pending,
// and motion reports do not cancel it.
int CBehaviorZigzag::ExecuteZigzagAcrossY(int sign) {
    if (m_nLaneDelay == 0) {
        if (!IsLaneDueAcrossY())
            return eBEHAVIOR_STATUS_RUNNING;
        m_nLaneDelay = 1;
        m_poMotionMessage->Stop(kStopTimeMs, kStopOrigin);
        ClearZZLineDrawing();
        if (!CanNewLineBeGeneratedParallelToXAxis(sign))
            return eBEHAVIOR_STATUS_COMPLETE;
        AdvanceLane(sign);
        return eBEHAVIOR_STATUS_RUNNING;
    }
    // The stopping packet leaves the count at 1, so the tenth packet after it reaches 11 and sends
    // the lane.
    if (++m_nLaneDelay < kLaneDelayPackets)
        return eBEHAVIOR_STATUS_RUNNING;
    m_nLaneDelay = 0;
    StartLaneAlongX(sign);
    return eBEHAVIOR_STATUS_RUNNING;
}

bool CBehaviorZigzag::IsLaneDueAcrossY() {
    if (m_nLaneCount == 0 || m_nMotionState >= eMOTION_STATE_COMPLETE)
        return true;
    const int nDistance = GetDistanceToRefLine();
    switch (m_nMotionID) {
        case eMOTION_BUMPING:
        case eMOTION_DOORSILL:
            return nDistance > kFarMarginMM;
        case eMOTION_CLIFF:
            // The robot faced along the lane when it met the cliff: the ordinary 170 mm limit
            // applies.
            if (m_nCliffHeading == eZZ_DIRECTION_PLUS_X || m_nCliffHeading == eZZ_DIRECTION_MINUS_X)
                return nDistance > kFarMarginMM;
            // The robot faced across the lane: it may be pushed up to 510 mm away. That exceeds
            // the 400 mm corridor, whose test ExecuteZZBehavior skips while the cliff motion is
            // the last one reported.
            if (m_nCliffHeading == eZZ_DIRECTION_PLUS_Y || m_nCliffHeading == eZZ_DIRECTION_MINUS_Y)
                return nDistance > kCliffAlongLaneMM;
            return false;
        default:
            return false;
    }
}

void CBehaviorZigzag::StartLaneAlongX(int sign) {
    const int nRobotX = m_pstRobotPose->nXmm;
    const int nRobotY = m_pstRobotPose->nYmm;
    const int nAhead = sign * (nRobotY - m_nLaneCoordinate);
    // For a lane at 1000 advancing towards +y, a robot at 900 gets its lane at 900, but one at
    // 1040 gets it at 1000. m_nLaneCoordinate keeps the planned value, so the shift does not carry
    // over to later lanes.
    const int nLaneY = nAhead < kNearLaneAheadMM && nAhead > kNearLaneBehindMM ? nRobotY : m_nLaneCoordinate;
    const bool bPositive = IsLaneParity(m_nLaneCount, m_nSense);
    const int nEndX = m_nStartX + (bPositive ? m_nLaneLength : -m_nLaneLength);
    SendLane(m_nStartX, nLaneY, nEndX, nLaneY, (sign > 0) != bPositive);
    DrawZZLine(nRobotX, nLaneY, nEndX, nLaneY);
    m_nLaneDirection = bPositive ? eZZ_DIRECTION_PLUS_X : eZZ_DIRECTION_MINUS_X;
    // Lets the next cliff report record its own heading. Until then an old cliff motion ID cannot
    // make another lane due by distance.
    m_nCliffHeading = 0;
}

// The far margin lies towards the next lane, and obstacles are passed on that side.
void CBehaviorZigzag::SendLane(int x1, int y1, int x2, int y2, bool nextLaneOnRight) {
    const int nRightMargin = nextLaneOnRight ? kFarMarginMM : kNearMarginMM;
    const int nLeftMargin = nextLaneOnRight ? kNearMarginMM : kFarMarginMM;
    const int nMode = nextLaneOnRight ? eAVOIDANCEMODE_KEEP_LEFT : eAVOIDANCEMODE_KEEP_RIGHT;
    m_poMotionMessage->FollowLine(x1, y1, x2, y2, nRightMargin, nLeftMargin, m_nLaneVelocity, nMode, 1, 0,
                                  kHeadingThreshold, true, 1, false);
    // Without this a state left at complete or turn-around would make the next packet lay yet
    // another lane.
    m_nMotionState = eMOTION_STATE_RUNNING;
}

bool CBehaviorZigzag::CanNewLineBeGeneratedParallelToYAxis(int sign) {
    return CanNewLineBeGenerated(sign, true);
}

bool CBehaviorZigzag::CanNewLineBeGeneratedParallelToXAxis(int sign) {
    return CanNewLineBeGenerated(sign, false);
}

// The first lane is laid without a look at the map. Later the zigzag goes on as soon as one probed
// line is not filled, and ends only when all three are.
bool CBehaviorZigzag::CanNewLineBeGenerated(int sign, bool alongY) {
    if (m_nLaneCount == 0)
        return true;
    const XYThetaInt32_t stPose = GetLaneTestPose();
    // Lanes behind the robot in a negative zigzag are looked at a little further out.
    const int nBias = sign > 0 ? 0 : 10;
    // The line one full spacing on is tried first. In a negative zigzag the offsets become -210,
    // -310 and -110. After a turn-around the coordinate is one spacing back, so the first probe
    // falls on or near the lane to be repeated.
    for (const int nOffset : {2 * kLaneProbeStepMM, 3 * kLaneProbeStepMM, kLaneProbeStepMM}) {
        const int nAcross = (nOffset + nBias) * sign;
        const bool bFilled = alongY ? m_oLaneTests.IsLineFilledParallelToYAxis(GetGridMap(), stPose, nAcross)
                                    : m_oLaneTests.IsLineFilledParallelToXAxis(GetGridMap(), stPose, nAcross);
        if (!bFilled)
            return true;
    }
    NAVI_Print("[CZZBehavior::%s] Reference line was cleaned... (%d, %d)\n",
               alongY ? "CanNewLineBeGeneratedParallelToYAxis" : "CanNewLineBeGeneratedParallelToXAxis",
               stPose.nXmm, stPose.nYmm);
    return false;
}

void CBehaviorZigzag::AdvanceLane(int sign) {
    m_nLaneCoordinate += sign * kLaneSpacingMM;
    ++m_nLaneCount;
    // The count of turn-arounds survives only while they follow each other directly; a normal
    // advance allows three new ones.
    if (m_nMotionState != kTurnAroundState)
        m_nDirectionChanges = 0;
}

int CBehaviorZigzag::GetDistanceToRefLine() {
    if (IsAcrossX())
        return abs(m_nLaneCoordinate - m_pstRobotPose->nXmm);
    if (IsAcrossY())
        return abs(m_nLaneCoordinate - m_pstRobotPose->nYmm);
    return 0;
}

void CBehaviorZigzag::DrawZZLine(int x1, int y1, int x2, int y2) {
    m_oLaneDrawing.Draw(x1, y1, x2, y2);
}

void CBehaviorZigzag::ClearZZLineDrawing() {
    m_oLaneDrawing.Clear();
}

int CBehaviorZigzag::GetOnZZLineUnit(int value) {
    if (m_nLaneCount == 0)
        return value;
    // 1234 becomes 1250. Integer division truncates towards zero, so 130 and -130 both become 50.
    return value / kLaneSpacingMM * kLaneSpacingMM + kGridOffsetMM;
}

XYInt32_t CBehaviorZigzag::GetXYOnZZLineUnit(XYInt32_t point) {
    return GetXYOnZZLineUnit(point.nXmm, point.nYmm);
}

XYInt32_t CBehaviorZigzag::GetXYOnZZLineUnit(int x, int y) {
    return XYInt32_t{GetOnZZLineUnit(x), GetOnZZLineUnit(y)};
}

XYThetaInt32_t CBehaviorZigzag::GetXYThetaOnZZLineUnit(XYThetaInt32_t pose) {
    return GetXYThetaOnZZLineUnit(pose.nXmm, pose.nYmm, pose.nTheta);
}

XYThetaInt32_t CBehaviorZigzag::GetXYThetaOnZZLineUnit(int x, int y, int theta) {
    const XYInt32_t stPoint = GetXYOnZZLineUnit(x, y);
    return XYThetaInt32_t{stPoint.nXmm, stPoint.nYmm, theta};
}

XYThetaInt32_t CBehaviorZigzag::GetLaneTestPose() {
    // The coordinate across the lanes comes from the lane, not the robot, so a robot beside its
    // lane still tests the lane itself. For a lane along y at x = 1000, a robot at (1030, 1234)
    // gives (1000, 1250).
    XYThetaInt32_t stPose = GetXYThetaOnZZLineUnit(*m_pstRobotPose);
    if (IsAcrossX())
        stPose.nXmm = m_nLaneCoordinate;
    else if (IsAcrossY())
        stPose.nYmm = m_nLaneCoordinate;
    return stPose;
}

int CBehaviorZigzag::GetZigzagSign() const {
    return m_nZZDirection == eZZ_DIRECTION_MINUS_X || m_nZZDirection == eZZ_DIRECTION_MINUS_Y ? -1 : 1;
}

bool CBehaviorZigzag::IsAcrossX() const {
    return m_nZZDirection == eZZ_DIRECTION_PLUS_X || m_nZZDirection == eZZ_DIRECTION_MINUS_X;
}

bool CBehaviorZigzag::IsAcrossY() const {
    return m_nZZDirection == eZZ_DIRECTION_PLUS_Y || m_nZZDirection == eZZ_DIRECTION_MINUS_Y;
}
