/*
 * Drives a robot along a straight segment one control step at a time, as a state machine that each
 * FollowLine call advances from m_nState. SetLineFollowingParameter stores the line and arms the
 * machine. FollowLine then derives the pose relative to the line, handles start and approach turn,
 * lets CheckLimits end the run, and passes the rest to Approach, Follow and the wall steps.
 * Turning and driving are delegated to the CBasicMove kernel, and a wall across the line to the
 * wall follower, so Initialize has to come first. Wait counters and the turn target live in the
 * file-wide s_stModule, not in the object.
 */
#include "Motion/line_follow_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Motion/basic_move_kernel.h"
#include "Motion/imotion.h"
#include "Motion/motion_angle.h"
#include "Motion/motion_print.h"
#include "Motion/motion_sensor.h"
#include "Motion/wall_follow_kernel.h"

namespace {

// Wait compares with "greater than", so a wait of 5 ends on the sixth call and one of 10 on the
// eleventh.
constexpr int kWaitBeforeTurnSteps = 5;
constexpr int kWaitBeforeLineTurnSteps = 10;
constexpr int kLineTurnCreepV = 20;  // mm/s while turning along the line
// Measured between the line's own direction and the bearing from the robot to the end. It stays
// small along the segment and jumps towards 180 once the robot is beyond the end.
constexpr int kEndBehindDegrees = 100;
// Measured against the robot's heading, unlike kEndBehindDegrees, which uses the line's direction.
constexpr int kEndPassedDegrees = 120;
constexpr int kBackOnCourseDegrees = 10;
constexpr int kCarrotmm = 300;
constexpr int kWallClearSidemm = 100;
// Largest difference between the two front ranges that still counts as a wall standing square to
// the robot; 105 and 115 mm pass, 95 and 116 mm do not.
constexpr int kWallRangeDifferencemm = 19;
constexpr int kWallDetectionSteps = 2;
// Upper bound on the creep towards a wall, so that ranges which never reach the approaching
// distance cannot keep the robot in that state.
constexpr int kWallApproachSteps = 75;
constexpr int kWallApproachFarmm = 150;
constexpr int kWallApproachV = 40;
constexpr int kWallTurnDegrees = 80;
constexpr int kWallTurnWMax = 120;
constexpr int kMarginSlowdownmm = 100;

// Shared by every line-following kernel of the service; only one motion runs at a time.
struct LineFollowModule_t {
    int16_t nWaitSteps;
    int16_t nWallDetectionSteps;
    int16_t nWallApproachSteps;
    int32_t nTargetHeading;  // degrees: the line heading, or the turn target at a wall
};
// Since this outlives each line, every transition into a waiting state has to set nWaitSteps to 0
// first; a leftover count would cut the next wait short.
LineFollowModule_t s_stModule = {};

// The states in which the basic-move kernel's turn or drive is still going.
bool IsStillGoing(int state) {
    // Anything outside these four values, an exception as much as a completion, counts as the end
    // of the turn or drive.
    return state == eMOTION_STATE_RUNNING || state == eMOTION_STATE_WALL_RIGHT ||
           state == eMOTION_STATE_WALL_LEFT || state == eMOTION_STATE_UNUSED_4;
}

}  // namespace

CLineFollowing::~CLineFollowing() {
    Finalize();
}

int CLineFollowing::Initialize(int turnDistanceWall, int turnDistanceObstacle, int turnDistanceOneDirection,
                               int wallDistance, int wallApproachingDistance, int cornerApproachingDistance,
                               int speedReductionDistance) {
    // The wall approaching distance goes to neither sub-kernel; it is kept here for ApproachWall
    // alone, while the wall turn distance is also kept for IsWallAcross.
    ResetKernel(wallDistance, speedReductionDistance);
    m_fDegToRad = MOTION_DEG_TO_RAD;
    m_nStartX = 0;
    m_nStartY = 0;
    m_nEndX = 0;
    m_nEndY = 0;
    m_nState = eLINE_IDLE;
    m_nLeftMargin = 200;
    m_nRightMargin = 200;
    m_nHeadingThreshold = 0;
    m_nLineTolerance = 30;
    m_nApproach = 1;
    m_nWallApproachingDistance = wallApproachingDistance;
    m_fA = 0.0f;
    m_fB = 0.0f;
    m_fC = 0.0f;
    m_nWallStopDistance = turnDistanceWall;
    // Releases the kernels of an earlier Initialize before new ones are made, so calling this
    // again does not leak the old CBasicMove.
    Finalize();
    m_oWallFollowing.Create(turnDistanceWall, turnDistanceObstacle, turnDistanceOneDirection, wallDistance,
                            cornerApproachingDistance, speedReductionDistance);
    m_poBasicMove = new CBasicMove();
    m_poBasicMove->Initialize(turnDistanceWall, turnDistanceObstacle, turnDistanceOneDirection, wallDistance,
                              cornerApproachingDistance, speedReductionDistance);
    return 0;
}

// Can be called repeatedly, and the destructor relies on that: the pointer is nulled after the
// delete, so a second call skips it. Afterwards FollowLine returns eMOTION_STATE_RUNNING without
// touching v or w.
int CLineFollowing::Finalize() {
    m_oWallFollowing.Release();
    if (m_poBasicMove != nullptr) {
        m_poBasicMove->Finalize();
        delete m_poBasicMove;
        m_poBasicMove = nullptr;
    }
    return 0;
}

void CLineFollowing::SetLineFollowingParameter(int startX, int startY, int endX, int endY, int leftMargin,
                                               int rightMargin, int headingThreshold, int vMax, int wMax,
                                               int avoidanceMode, int approach, bool sideChoice) {
    m_nStartX = startX;
    m_nStartY = startY;
    m_nEndX = endX;
    m_nEndY = endY;
    MOTION_Print("SetLineFollowingParameter: (%d, %d) -> (%d, %d)\n", startX, startY, endX, endY);
    // Margins, threshold and approach mode persist from one line to the next when the caller
    // passes the keep value. The side choice has no such value and is overwritten each time.
    SetUnlessKept(&m_nLeftMargin, leftMargin);
    SetUnlessKept(&m_nRightMargin, rightMargin);
    SetUnlessKept(&m_nHeadingThreshold, headingThreshold);
    SetLimits(vMax, wMax, avoidanceMode);
    SetUnlessKept(&m_nApproach, approach);
    m_bSideChoice = sideChoice;
    // Only arms the machine; the distance check and the first kernel setup happen in the next
    // FollowLine call, with the pose of that step.
    m_nState = eLINE_COMMANDED;
    // a x + b y + c = 0.
    if (endX == startX) {
        // A vertical line has no slope and would divide by zero below, so it is stored as x -
        // startX = 0. Other lines use y = a x + c with b = -1: from (0, 0) to (1000, 500) gives a
        // = 0.5, b = -1, c = 0.
        m_fA = 1.0f;
        m_fB = 0.0f;
        m_fC = static_cast<float>(-startX);
    } else {
        m_fA = static_cast<float>(endY - startY) / static_cast<float>(endX - startX);
        m_fB = -1.0f;
        m_fC = static_cast<float>(startY) - m_fA * static_cast<float>(startX);
    }
}

int CLineFollowing::CalculateDistanceToLine(int x, int y) const {
    const double dA = m_fA;
    const double dB = m_fB;
    // No line has been given yet.
    if (dA == 0.0 && dB == 0.0)
        return 0;
    // Unsigned and cut to whole millimetres. For the line a = 0.5, b = -1, c = 0 and the point
    // (400, 0) it is 200 / sqrt(1.25) = 178.9, returned as 178. The side has to come from
    // DetermineRobotPositionOnLeftRight.
    return static_cast<int>(std::fabs(dA * x + dB * y + m_fC) / std::sqrt(dA * dA + dB * dB));
}

void CLineFollowing::CalculateIntersectionToLine(int x, int y, int* fx, int* fy) const {
    const float fX = static_cast<float>(x);
    const float fY = static_cast<float>(y);
    // The general formula divides by both a and b, so lines with either near zero are handled
    // apart. A vertical line has b = 0, which makes this quotient infinite, and falls through to
    // the second branch.
    if (fabsf(m_fA / m_fB) < 0.005f) {  // almost horizontal
        *fx = x;
        *fy = static_cast<int>(m_fC / fabsf(m_fB));
    } else if (fabsf(m_fB / m_fA) < 0.005f) {  // almost vertical
        *fx = static_cast<int>(-m_fC / m_fA);
        *fy = y;
    } else {
        const float fBA = m_fB / m_fA;
        const float fAB = m_fA / m_fB;
        // Intersects the line with its perpendicular through (x, y). With a = 0.5, b = -1, c = 0
        // and the point (400, 0), fBA is -2 and fAB is -0.5, so x = -800 / -2.5 = 320 and y = 0.5
        // * 320 = 160.
        const float fFootX = ((-m_fC / m_fB - fY) + fBA * fX) / (fBA + fAB);
        *fx = static_cast<int>(fFootX);
        *fy = static_cast<int>((-m_fA / m_fB) * static_cast<float>(*fx) - m_fC / m_fB);
    }
}

int CLineFollowing::DetermineRobotPositionOnLeftRight(int x, int y) const {
    const float fRobot = atan2f(static_cast<float>(y - m_nEndY), static_cast<float>(x - m_nEndX));
    const float fStart =
        atan2f(static_cast<float>(m_nStartY - m_nEndY), static_cast<float>(m_nStartX - m_nEndX));
    // Compares directions as seen from the end, not the start, so a positive angle means right of
    // travel. For a line from (0, 0) to (1000, 0) and a robot at (500, -100), -168.7 - 180 =
    // -348.7 degrees wraps to 11.3, giving 1.
    return MOTION_WrapRadiansOnce(fRobot - fStart) > 0.0f ? 1 : 0;
}

void CLineFollowing::GetTemporaryGoalPosition(const SensorData_t* s, int* gx, int* gy) const {
    int nFootX = 0;
    int nFootY = 0;
    CalculateIntersectionToLine(s->m_nPoseXmm, s->m_nPoseYmm, &nFootX, &nFootY);
    const double dDx = static_cast<double>(m_nEndX) - s->m_nPoseXmm;
    const double dDy = static_cast<double>(m_nEndY) - s->m_nPoseYmm;
    // Uses the robot's own distance to the end, in double so that the squares cannot overflow an
    // int. On a line from (0, 0) to (1000, 0), a robot at (400, 50) steers at (700, 0), and one at
    // (750, 40) at the end itself.
    if (dDx * dDx + dDy * dDy > static_cast<double>(kCarrotmm) * kCarrotmm) {
        const double dAlpha =
            atan2f(static_cast<float>(m_nEndY - m_nStartY), static_cast<float>(m_nEndX - m_nStartX));
        *gx = nFootX + static_cast<int>(std::cos(dAlpha) * kCarrotmm);
        *gy = nFootY + static_cast<int>(std::sin(dAlpha) * kCarrotmm);
    } else {
        *gx = m_nEndX;
        *gy = m_nEndY;
    }
}

int CLineFollowing::SetSafeMode(int mode) {
    AMotionKernel::SetSafeMode(mode);
    if (m_poBasicMove != nullptr)
        m_poBasicMove->SetSafeMode(mode);
    return 0;
}

int CLineFollowing::SetRobotStateData(const RobotStateData_t* robotState) {
    AMotionKernel::SetRobotStateData(robotState);
    if (m_poBasicMove != nullptr)
        m_poBasicMove->SetRobotStateData(robotState);
    return 0;
}

int CLineFollowing::ResetMotion() {
    m_oWallFollowing.ResetMotion();
    if (m_poBasicMove != nullptr) {
        // The lane resumes off the line, where the basic-move kernel goes round obstacles on the
        // lane's side. An emergency met before the lane was followed (while turning onto it, at a
        // wall across it) finds the kernel set up for that step, a turn that ignores obstacles:
        // resumed so, the robot would drive straight back into what stopped it.
        if (m_nState != eLINE_ON_LINE && m_nState != eLINE_OFF_LINE)
            SetUpFollowing();
        m_poBasicMove->ResetMotion();
    }
    // Has to follow the test above, which needs the state the emergency interrupted. Follow moves
    // the robot back to eLINE_ON_LINE once it is within tolerance.
    m_nState = eLINE_OFF_LINE;
    return 0;
}

void CLineFollowing::SetUpFollowing() {
    // Needs m_poBasicMove to exist; the callers check that. The end given here is only the initial
    // goal, as Follow replaces it with a nearer point at each driving step.
    m_poBasicMove->SetBasicMoveParameter(m_nEndX, m_nEndY, -1, m_nVMax, m_nWMax, m_nAvoidanceMode, 0,
                                         m_bSideChoice, 1, true, 0);
}

int CLineFollowing::ClearLineFollowingVelocity() {
    // Drops the line without touching the basic-move kernel; the next FollowLine call writes zero
    // velocities and reports completion.
    m_nState = eLINE_IDLE;
    return eMOTION_STATE_COMPLETE;
}

bool CLineFollowing::Wait(int steps) {
    // Counts one call per step and leaves v and w alone, so the values written before the wait
    // stay in force.
    ++s_stModule.nWaitSteps;
    return s_stModule.nWaitSteps > steps;
}

int CLineFollowing::Exception(int state, int* v, int* w) {
    // Back to idle, so the given state is returned for one step only; the next call reports
    // eMOTION_STATE_COMPLETE. A new line must be set to move again.
    m_nState = eLINE_IDLE;
    *v = 0;
    *w = 0;
    return state;
}

int CLineFollowing::Finish(int state, int* v, int* w) {
    *v = 0;
    *w = 0;
    // Unlike Exception this leaves the machine in eLINE_FINISHED, where later calls still pass
    // CheckLimits before they report completion. The state is handed back unchanged, even
    // eMOTION_STATE_RUNNING.
    m_nState = eLINE_FINISHED;
    m_poBasicMove->ClearBasicMoveVelocity();
    return state;
}

int CLineFollowing::FollowLine(const SensorData_t* s, int* v, int* w) {
    if (m_poBasicMove == nullptr || !m_oWallFollowing.IsCreated())
        return eMOTION_STATE_RUNNING;
    LineFollowModule_t& m = s_stModule;
    Geometry_t g;
    g.nX = s->m_nPoseXmm;
    g.nY = s->m_nPoseYmm;
    g.nDistance = CalculateDistanceToLine(g.nX, g.nY);
    g.nLineHeading = MOTION_BearingDegrees(m_nStartX, m_nStartY, m_nEndX, m_nEndY);
    g.nEndBearing = MOTION_BearingDegrees(g.nX, g.nY, m_nEndX, m_nEndY);
    // The packet's angle is in hundredths of a degree, so 9000 becomes 90.
    g.nHeading = MOTION_WrapDegrees(s->m_nPoseTheta / 100);

    if (m_nState == eLINE_IDLE) {
        *v = 0;
        *w = 0;
        return eMOTION_STATE_COMPLETE;
    }
    if (m_nState == eLINE_COMMANDED) {
        // Both margins must be exceeded, so the larger one decides. With 200 mm on each side a
        // start at 300 mm is accepted and one at 301 mm refused.
        if (g.nDistance > (3 * m_nLeftMargin) / 2 && g.nDistance > (3 * m_nRightMargin) / 2) {
            MOTION_Print(
                "CLineFollowing : Not started because of too long distance to following line.......(%d)\n",
                g.nDistance);
            return Exception(eMOTION_STATE_EXCEPTION_MARGIN, v, w);
        }
        m.nTargetHeading = g.nLineHeading;
        // With another approach mode, or already within 30 mm, the robot skips the drive to the
        // foot point and goes straight to turning along the line.
        if (m_nApproach == 1 && g.nDistance > m_nLineTolerance) {
            m_nState = eLINE_WAIT_BEFORE_APPROACH_TURN;
        } else {
            m_poBasicMove->SetBasicMoveParameter(m_nEndX, m_nEndY, m.nTargetHeading, m_nVMax, m_nWMax,
                                                 m_nAvoidanceMode, m_bSideChoice, 1, false);
            m_nState = eLINE_WAIT_BEFORE_LINE_TURN;
        }
        m_poBasicMove->ClearBasicMoveVelocity();
        m.nWaitSteps = 0;
        return eMOTION_STATE_RUNNING;
    }
    if (m_nState == eLINE_WAIT_BEFORE_APPROACH_TURN) {
        if (Wait(kWaitBeforeTurnSteps)) {
            int nFootX = 0;
            int nFootY = 0;
            // Worked out after the wait, from the current pose, so any movement during the wait is
            // taken into account.
            CalculateIntersectionToLine(g.nX, g.nY, &nFootX, &nFootY);
            const double dBearing =
                std::atan2(static_cast<double>(nFootY) - g.nY, static_cast<double>(nFootX) - g.nX);
            m_poBasicMove->SetBasicMoveParameter(nFootX, nFootY,
                                                 static_cast<int>(dBearing * MOTION_RAD_TO_DEG), m_nVMax,
                                                 m_nWMax, eAVOIDANCEMODE_NONE, m_bSideChoice, 1, false);
            m_nState = eLINE_APPROACH_TURN;
        }
        return eMOTION_STATE_RUNNING;
    }
    if (m_nState == eLINE_APPROACH_TURN) {
        if (m_poBasicMove->RotateAbsoluteAngle(s, v, w, false) < eMOTION_STATE_COMPLETE)
            return eMOTION_STATE_RUNNING;
        m_nState = eLINE_APPROACH;
        m_poBasicMove->ClearBasicMoveVelocity();
        // The foot point is taken again because the turn may have shifted the robot, then set as
        // the goal of the drive.
        int nFootX = 0;
        int nFootY = 0;
        CalculateIntersectionToLine(g.nX, g.nY, &nFootX, &nFootY);
        const float fToEnd = atan2f(static_cast<float>(m_nEndY - g.nY), static_cast<float>(m_nEndX - g.nX));
        const float fToFoot = atan2f(static_cast<float>(nFootY - g.nY), static_cast<float>(nFootX - g.nX));
        // Go round what stands in the way on the side that faces the end.
        const int nSide = MOTION_WrapRadiansOnce(fToEnd - fToFoot) >= 0.0f ? eAVOIDANCEMODE_KEEP_RIGHT
                                                                           : eAVOIDANCEMODE_KEEP_LEFT;
        m_poBasicMove->SetBasicMoveParameter(nFootX, nFootY, -1, m_nVMax, m_nWMax, nSide, true, 1, false);
        return eMOTION_STATE_RUNNING;
    }

    bool bEnded = false;
    // The states handled above return before this point, so no limit applies while the robot waits
    // for or makes its first turn towards the line.
    const int nLimitState = CheckLimits(g, v, w, &bEnded);
    if (bEnded)
        return nLimitState;

    switch (m_nState) {
        case eLINE_APPROACH:
            return Approach(*s, g, v, w);
        case eLINE_WAIT_BEFORE_LINE_TURN:
            if (Wait(kWaitBeforeLineTurnSteps)) {
                m_poBasicMove->SetBasicMoveParameter(m_nEndX, m_nEndY, m.nTargetHeading, m_nVMax, m_nWMax,
                                                     eAVOIDANCEMODE_NONE, m_bSideChoice, 1, false);
                m_nState = eLINE_LINE_TURN;
            }
            return eMOTION_STATE_RUNNING;
        case eLINE_LINE_TURN: {
            const int nState = m_poBasicMove->RotateAbsoluteAngle(s, v, w, false);
            *v = kLineTurnCreepV;  // creep forward while turning
            if (IsStillGoing(nState))
                return eMOTION_STATE_RUNNING;
            m_nState = eLINE_WAIT_BEFORE_FOLLOWING;
            m.nWaitSteps = 0;
            m_poBasicMove->ClearBasicMoveVelocity();
            *v = 0;
            *w = 0;
            SetUpFollowing();
            return eMOTION_STATE_RUNNING;
        }
        case eLINE_WAIT_BEFORE_FOLLOWING:
            if (Wait(kWaitBeforeTurnSteps))
                m_nState = eLINE_ON_LINE;
            return eMOTION_STATE_RUNNING;
        case eLINE_ON_LINE:
        case eLINE_OFF_LINE:
        case eLINE_WALL_APPROACH:
        case eLINE_WAIT_BEFORE_WALL_TURN:
        case eLINE_WAIT_BEFORE_WALL_FOLLOWING:
        case eLINE_WALL_TURN:
        case eLINE_WALL_FOLLOWING:
            return Follow(*s, g, v, w);
        // Reached in eLINE_FINISHED, since the earlier states have returned above; Finish has
        // already set the wheels to zero.
        default:
            return eMOTION_STATE_COMPLETE;
    }
}

int CLineFollowing::CheckLimits(const Geometry_t& g, int* v, int* w, bool* ended) {
    *ended = true;
    // For a line heading 0 with its end at (1000, 0), a robot at (1010, 0) has an end bearing of
    // 180 and is stopped here.
    const int nEndOffLine = MOTION_WrapDegrees(g.nEndBearing - g.nLineHeading);
    if (std::abs(nEndOffLine) > kEndBehindDegrees) {
        MOTION_Print("CLineFollowing : Goal is behind a robot...... R(%d, %d), S(%d, %d)->G(%d, %d)\n", g.nX,
                     g.nY, m_nStartX, m_nStartY, m_nEndX, m_nEndY);
        return Exception(eMOTION_STATE_EXCEPTION_OBSTACLE, v, w);
    }
    // Relies on the enum order: everything from eLINE_WAIT_BEFORE_FOLLOWING up is included. The
    // line turn and its wait are left out because the robot may rightly point elsewhere then. A
    // threshold of 0 turns the check off.
    const bool bHeadingChecked = m_nState == eLINE_APPROACH || m_nState >= eLINE_WAIT_BEFORE_FOLLOWING;
    if (bHeadingChecked && m_nHeadingThreshold > 0) {
        const int nOffCourse = MOTION_WrapDegrees(g.nEndBearing - g.nHeading);
        if (std::abs(nOffCourse) > m_nHeadingThreshold) {
            MOTION_Print("CLineFollowing : Angle difference is larger than threshold (%d).......\n",
                         nOffCourse);
            return Exception(eMOTION_STATE_EXCEPTION_HEADING, v, w);
        }
    }
    bool bTooFar = false;
    if (m_nState == eLINE_APPROACH || m_nState == eLINE_WAIT_BEFORE_LINE_TURN) {
        // More generous than the start check, since the robot is still on its way in: with margins
        // of 200 the drive ends at 400 mm, while a start is refused above 300.
        bTooFar = g.nDistance >= 2 * std::max(m_nLeftMargin, m_nRightMargin);
    } else {
        const bool bRight = DetermineRobotPositionOnLeftRight(g.nX, g.nY) == 1;
        // On the side where the wall follower keeps its obstacle the margin may widen.
        int nFactor = 1;
        // The doubling applies only when the approach mode is not 1; otherwise the factor stays 1
        // and the plain margin holds on both sides.
        if ((!bRight && m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_LEFT) ||
            (bRight && m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_RIGHT))
            nFactor = m_nApproach == 1 ? 1 : 2;
        bTooFar = bRight ? g.nDistance >= m_nRightMargin * nFactor : g.nDistance >= m_nLeftMargin * nFactor;
    }
    if (bTooFar) {
        MOTION_Print(
            "CLineFollowing : Ended because of too long distance to following line "
            "(eMOTION_STATE_EXCEPTION_MARGIN)...nDistToLine : %d\n",
            g.nDistance);
        return Exception(eMOTION_STATE_EXCEPTION_MARGIN, v, w);
    }
    *ended = false;
    return eMOTION_STATE_RUNNING;
}

int CLineFollowing::Approach(const SensorData_t& s, const Geometry_t& g, int* v, int* w) {
    const int nState = m_poBasicMove->MoveToAbsolutePosition(&s, v, w, 1);
    // A failed drive leads on to the line turn just as an arrival does, and coming within
    // tolerance ends the drive before the foot point is reached.
    if (!IsStillGoing(nState) || g.nDistance < m_nLineTolerance) {
        m_nState = eLINE_WAIT_BEFORE_LINE_TURN;
        m_poBasicMove->ClearBasicMoveVelocity();
        *v = 0;
        *w = 0;
        s_stModule.nWaitSteps = 0;
    }
    // A completion or exception of this partial drive is reported as running, because to the
    // caller it would mean the end of the whole line.
    return nState < eMOTION_STATE_COMPLETE ? nState : eMOTION_STATE_RUNNING;
}

bool CLineFollowing::IsWallAcross(const SensorData_t& s) const {
    const int16_t* anUS = s.m_anUltrasonic;
    const int nNear = m_nWallStopDistance + 20;
    // Open space on both sides, valid state words and two near, similar front ranges must all hold
    // together. With a stop distance of 100, both front ranges must be below 120 mm.
    return s.m_anPSDRangemm[0] > kWallClearSidemm && s.m_anPSDRangemm[1] > kWallClearSidemm &&
           anUS[ULTRASONIC_STATE_LEFT] == 1 && anUS[ULTRASONIC_STATE_RIGHT] == 1 &&
           anUS[ULTRASONIC_LEFT] < nNear && anUS[ULTRASONIC_RIGHT] < nNear &&
           std::abs(anUS[ULTRASONIC_LEFT] - anUS[ULTRASONIC_RIGHT]) <= kWallRangeDifferencemm;
}

int CLineFollowing::Follow(const SensorData_t& s, const Geometry_t& g, int* v, int* w) {
    LineFollowModule_t& m = s_stModule;
    // Leaving takes more than 30 mm and returning less than 30, so at exactly 30 the state stays
    // as it is.
    if (m_nState == eLINE_ON_LINE && g.nDistance > m_nLineTolerance)
        m_nState = eLINE_OFF_LINE;
    float fAlong = atan2f(static_cast<float>(m_nEndY - m_nStartY), static_cast<float>(m_nEndX - m_nStartX)) -
                   atan2f(static_cast<float>(g.nY - m_nStartY), static_cast<float>(g.nX - m_nStartX));
    // Wrapping is needed where the two directions straddle 180 degrees: 170 - (-170) = 340 becomes
    // -20, so the robot counts as ahead of the start.
    while (fAlong > 3.1415927f)
        fAlong -= 6.2831855f;
    while (fAlong < -3.1415927f)
        fAlong += 6.2831855f;
    const int nOffCourse = MOTION_WrapDegrees(g.nEndBearing - g.nHeading);
    const bool bOnLine = g.nDistance < m_nLineTolerance;
    if (std::abs(nOffCourse) > kEndPassedDegrees && bOnLine)
        return Finish(eMOTION_STATE_LINE_END_PASSED, v, w);
    // Back on the line ahead of the start: take it up again, turning first when far off course.
    if (fabsf(fAlong) < 1.5707964f && m_nState == eLINE_OFF_LINE && bOnLine) {
        if (std::abs(nOffCourse) > kBackOnCourseDegrees) {
            // Goes back through the line turn, whose end calls SetUpFollowing again; a smaller
            // deviation skips the turn and resumes at once.
            m_nState = eLINE_WAIT_BEFORE_LINE_TURN;
            m.nWaitSteps = 0;
            m_poBasicMove->SetBasicMoveParameter(m_nEndX, m_nEndY, m.nTargetHeading, m_nVMax, m_nWMax,
                                                 eAVOIDANCEMODE_NONE, 0, m_bSideChoice, 1, true, 0);
            return eMOTION_STATE_RUNNING;
        }
        m_nState = eLINE_ON_LINE;
        SetUpFollowing();
    }
    if (m_nSafeMode == 0 && (m_nState == eLINE_ON_LINE || m_nState == eLINE_OFF_LINE)) {
        // The two detections must be consecutive, since one step without a wall resets the count.
        // The step that confirms the wall already runs ApproachWall below.
        if (IsWallAcross(s)) {
            ++m.nWallDetectionSteps;
            if (m.nWallDetectionSteps >= kWallDetectionSteps) {
                MOTION_Print("[CLineFollowing] vertical wall detection!!! (%d, %d), (%d, %d)\n",
                             s.m_anUltrasonic[ULTRASONIC_LEFT], s.m_anUltrasonic[ULTRASONIC_RIGHT],
                             s.m_anPSDRangemm[0], s.m_anPSDRangemm[1]);
                m.nWallDetectionSteps = 0;
                m_nState = eLINE_WALL_APPROACH;
                m.nWallApproachSteps = 0;
            }
        } else {
            m.nWallDetectionSteps = 0;
        }
    }
    if (m_nState == eLINE_WALL_APPROACH)
        return ApproachWall(s, g, v, w);
    // A range test on the enum values 10 to 13; eLINE_WALL_APPROACH is 14 and is handled just
    // above.
    if (m_nState >= eLINE_WAIT_BEFORE_WALL_TURN && m_nState <= eLINE_WALL_FOLLOWING)
        return FollowWallAcross(s, g, v, w);
    if (m_nState != eLINE_ON_LINE && m_nState != eLINE_OFF_LINE)
        return eMOTION_STATE_RUNNING;

    int nGoalX = 0;
    int nGoalY = 0;
    // The goal moves ahead with the robot at every step, which pulls it back onto the line; a
    // fixed goal at the end would let it cut straight across.
    GetTemporaryGoalPosition(&s, &nGoalX, &nGoalY);
    m_poBasicMove->SetGoalPosition(nGoalX, nGoalY);
    const int nState = m_poBasicMove->MoveToAbsolutePosition(&s, v, w, 0);
    if (nState >= eMOTION_STATE_COMPLETE)
        Finish(nState, v, w);
    return nState;
}

int CLineFollowing::ApproachWall(const SensorData_t& s, const Geometry_t& g, int* v, int* w) {
    LineFollowModule_t& m = s_stModule;
    ++m.nWallApproachSteps;
    const int nLeft = s.m_anUltrasonic[ULTRASONIC_LEFT];
    const int nRight = s.m_anUltrasonic[ULTRASONIC_RIGHT];
    // Creeps at most 74 steps, as the count is raised before the test. Either range reaching the
    // approaching distance, or 150 mm and more, ends the creep early.
    if (m.nWallApproachSteps < kWallApproachSteps && nLeft > m_nWallApproachingDistance &&
        nRight > m_nWallApproachingDistance && nLeft < kWallApproachFarmm && nRight < kWallApproachFarmm) {
        *v = kWallApproachV;
        *w = 0;
        return eMOTION_STATE_RUNNING;
    }
    m.nWallApproachSteps = kWallApproachSteps;
    // Only modes 1 to 3 give the wall follower a side to follow; with any other mode it would
    // stand before the wall for ever, so the line ends here as stopped at an obstacle.
    if (m_nAvoidanceMode != eAVOIDANCEMODE_NONE && m_nAvoidanceMode != eAVOIDANCEMODE_KEEP_RIGHT &&
        m_nAvoidanceMode != eAVOIDANCEMODE_KEEP_LEFT)
        return Exception(eMOTION_STATE_EXCEPTION_OBSTACLE, v, w);
    if (m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_RIGHT) {
        // Positive angles turn left: from a heading of 30 degrees this aims at 110, and the other
        // branch at -50.
        m.nTargetHeading = g.nHeading + kWallTurnDegrees;
        MOTION_Print("CLineFollowing : Vertical Wall Detected & + Rotating (%d)\n", m.nTargetHeading);
    } else if (m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_LEFT) {
        m.nTargetHeading = g.nHeading - kWallTurnDegrees;
        MOTION_Print("CLineFollowing : Vertical Wall Detected & - Rotating (%d)\n", m.nTargetHeading);
    }
    m.nWaitSteps = 0;
    m_poBasicMove->ClearBasicMoveVelocity();
    *v = 0;
    *w = 0;
    // The turn gets its own limit for w; the commanded m_nWMax is used again when the wall
    // follower is set up.
    m_poBasicMove->SetBasicMoveParameter(m_nEndX, m_nEndY, m.nTargetHeading, m_nVMax, kWallTurnWMax,
                                         eAVOIDANCEMODE_NONE, m_bSideChoice ? 1 : 0, true, 1, false, 1);
    m_nState = eLINE_WAIT_BEFORE_WALL_TURN;
    return eMOTION_STATE_RUNNING;
}

int CLineFollowing::FollowWallAcross(const SensorData_t& s, const Geometry_t& g, int* v, int* w) {
    switch (m_nState) {
        case eLINE_WAIT_BEFORE_WALL_TURN:
            if (Wait(kWaitBeforeTurnSteps))
                m_nState = eLINE_WALL_TURN;
            return eMOTION_STATE_RUNNING;
        case eLINE_WALL_TURN: {
            if (IsStillGoing(m_poBasicMove->RotateAbsoluteAngle(&s, v, w, false)))
                return eMOTION_STATE_RUNNING;
            m_nState = eLINE_WAIT_BEFORE_WALL_FOLLOWING;
            s_stModule.nWaitSteps = 0;
            const int nSide =
                m_nAvoidanceMode == eAVOIDANCEMODE_NONE ? eAVOIDANCEMODE_KEEP_RIGHT : m_nAvoidanceMode;
            m_oWallFollowing->SetWallFollowingParameter(nSide, m_nWallDistance, m_nVMax, m_nWMax,
                                                        m_bSideChoice, 0, true, 1);
            // Returned for this single step to announce the wall following; the wait after it
            // reports running again.
            return eMOTION_STATE_LINE_ALONG_WALL;
        }
        case eLINE_WAIT_BEFORE_WALL_FOLLOWING:
            if (Wait(kWaitBeforeTurnSteps))
                m_nState = eLINE_WALL_FOLLOWING;
            return eMOTION_STATE_RUNNING;
        default:
            break;
    }
    const int nState = m_oWallFollowing->FollowWall(&s, v, w);
    // Slow down where the robot nears the edge of the band it may leave the line by.
    const bool bRight = DetermineRobotPositionOnLeftRight(g.nX, g.nY) == 1;
    const int nMargin = bRight ? m_nRightMargin : m_nLeftMargin;
    // With a margin of 200 this halves v between 101 and 299 mm from the line, on either side of
    // the margin's edge.
    if (std::abs(g.nDistance - nMargin) < kMarginSlowdownmm)
        *v /= 2;
    if (nState >= eMOTION_STATE_COMPLETE) {
        // Reports running for this step with the wheels stopped; the next FollowLine call finds
        // eLINE_FINISHED and reports completion, unless a limit check ends it with an exception
        // first.
        Finish(eMOTION_STATE_RUNNING, v, w);
        return eMOTION_STATE_RUNNING;
    }
    return nState;
}
