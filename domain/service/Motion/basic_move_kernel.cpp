/*
 * Computes, step by step, the forward and turning speeds that rotate the robot or drive it to a
 * goal. A move runs through phases: the start fixes goal and start point, then come a turn towards
 * the goal, a short standstill and the drive, and one call may pass through several of them. While
 * driving, the speeds come from the goal steering or, once an obstacle has engaged it, from the
 * wall follower. Parameters are set before the first step; step counters and relative-turn
 * progress live in one static record that the kernels share, so two motions must not be
 * interleaved.
 */
#include "Motion/basic_move_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Motion/imotion.h"
#include "Motion/motion_angle.h"
#include "Motion/motion_print.h"
#include "Motion/motion_sensor.h"
#include "Motion/wall_follow_kernel.h"

namespace {

// The distance sensors look out at 52 degrees; r x sin 52 - 25 is the lateral clearance.
const double kSensorSine = std::sin(static_cast<double>(0.9075711f));
constexpr int kClearanceOffsetmm = 25;
// The ultrasonic value that is compared for equality as "nothing seen"; a smaller value is an
// echo.
constexpr int kNothingInRangemm = 250;
constexpr int kSafeLevel3UltrasonicStopmm = 230;
constexpr int kMinimumTurnRate = 5;       // degrees/s: a slower turn would stall
constexpr int kAbsoluteTurnDonecd = 200;  // 2 degrees
// Below this error a forced turning direction no longer applies and the turn ends the short way.
constexpr int kForcedTurnFromcd = 3000;   // 30 degrees
constexpr int kRelativeTurnDonecd = 100;  // 1 degree
constexpr int kTooNearmm = 50;
constexpr int kSettleSteps = 5;
constexpr int kObstacleStopSteps = 2;  // the third obstacle reading stops the move
constexpr int kAvoidanceDebounceSteps = 2;
constexpr int kWallFollowingWMax = 60;
constexpr int kSlowApproachmm = 110;
constexpr int kSlowApproachStraightmm = 80;
constexpr int kSlowApproachLeastV = 100;
constexpr int kSpeedHoldSteps = 25;
constexpr int kGoalReachedmm = 12;
constexpr int kPassedGoalDegrees = 90;
constexpr int kFollowingNearmm = 50;
constexpr int kFollowingCloseToGoalmm = 100;
constexpr int kFollowingNearCount = 25;
constexpr int kFollowingReachedmm = 10;

// Values shared by every basic-move kernel of the service; only one motion runs at a time.
struct BasicMoveModule_t {
    int32_t nRelativePreviousHeading;  // hundredths of a degree
    int32_t nRelativeTarget;
    int32_t nRelativeAccumulated;
    int32_t nForcedDirection;  // -1, 0, +1
    int16_t nSettleSteps;      // also the near count while the wall follower drives
    int16_t nObstacleSteps;
    int16_t nSpeedHoldSteps;
    int16_t nAvoidanceDebounce;
    int32_t nStartX;
    int32_t nStartY;
};
BasicMoveModule_t s_stModule = {};

// Limits the value to -limit to limit; the limit must not be negative.
int Clamp(int value, int limit) {
    if (value > limit)
        return limit;
    if (value < -limit)
        return -limit;
    return value;
}

// A turn slower than the least rate gets that rate, keeping its direction.
int AtLeastMinimumTurn(int w) {
    if (w != 0 && std::abs(w) < kMinimumTurnRate)
        return w > 0 ? kMinimumTurnRate : -kMinimumTurnRate;
    return w;
}

// Works in double because the squares overflow 32 bits from about 46 m on. The result is cut to
// whole millimetres, so 49.9 mm counts as 49 and is below a threshold of 50.
int DistanceTo(const SensorData_t& s, int x, int y) {
    const double dDx = static_cast<double>(x) - s.m_nPoseXmm;
    const double dDy = static_cast<double>(y) - s.m_nPoseYmm;
    return static_cast<int>(std::sqrt(dDx * dDx + dDy * dDy));
}

// Lateral clearance that a distance-sensor range gives.
int Clearance(int range) {
    // A range of 100 mm gives 78.8 - 25 = 53.8, cut to 53.
    return static_cast<int>(range * kSensorSine - kClearanceOffsetmm);
}

}  // namespace

CBasicMove::~CBasicMove() {
    Finalize();
}

int CBasicMove::Initialize(int turnDistanceWall, int turnDistanceObstacle, int turnDistanceOneDirection,
                           int wallDistance, int cornerApproachingDistance, int speedReductionDistance) {
    ResetKernel(wallDistance, speedReductionDistance);
    m_nCommandX = 0;
    m_nCommandY = 0;
    m_nGoalX = 0;
    m_nGoalY = 0;
    m_nCommandAngle = 0;
    m_nTargetHeading = 0;
    m_nV = 0;
    m_nW = 0;
    m_nPhase = ePHASE_START;
    // The stop distances are the wall follower's turn distances plus a margin, so this kernel
    // reacts slightly before the distance at which the follower is set to turn.
    m_nUSStopWall = turnDistanceWall + 20;
    m_nUSStopObstacle = turnDistanceObstacle + 10;
    m_nUSStopOneSided = turnDistanceOneDirection + 10;
    m_nPSDStopDistance = 60;
    m_nSideMargin = 20;
    m_nSkipInitialTurn = 0;
    m_nSlowApproach = 1;
    m_bIslandEscaping = false;
    m_nWallFollowingStart = 0;
    m_bWallFollowingEngaged = false;
    m_bRelativeTurnStarted = false;
    m_nInitialHeadingError = 0;
    m_nInitialErrorPending = 1;
    // Releases the follower of an earlier Initialize before a new one is created below.
    Finalize();
    m_oWallFollowing.Create(turnDistanceWall, turnDistanceObstacle, turnDistanceOneDirection, wallDistance,
                            cornerApproachingDistance, speedReductionDistance);
    return 0;
}

int CBasicMove::Finalize() {
    m_oWallFollowing.Release();
    return 0;
}

// Stores the command and puts the phase back to the start; nothing moves until the next step call,
// which takes goal and start point from here. Call it once per command: repeating it at every step
// would restart the move each time.
void CBasicMove::SetBasicMoveParameter(int x, int y, int angle, int vMax, int wMax, int avoidanceMode,
                                       int skipInitialTurn, bool sideChoice, int slowApproach,
                                       bool islandEscaping, int wallFollowingStart) {
    m_nCommandX = x;
    m_nCommandY = y;
    m_nCommandAngle = angle;
    SetLimits(vMax, wMax, avoidanceMode);
    SetUnlessKept(&m_nSkipInitialTurn, skipInitialTurn);
    m_bSideChoice = sideChoice;
    m_nSlowApproach = slowApproach;
    m_bIslandEscaping = islandEscaping;
    m_nWallFollowingStart = wallFollowingStart;
    // A new command ends the wall follower's part in the last one.
    m_bWallFollowingEngaged = false;
    m_nPhase = ePHASE_START;
    m_nInitialHeadingError = 0;
    m_nInitialErrorPending = 1;
    m_bRelativeTurnStarted = false;
}

void CBasicMove::SetBasicMoveParameter(int x, int y, int angle, int vMax, int wMax, int avoidanceMode,
                                       bool sideChoice, int slowApproach, bool islandEscaping) {
    SetBasicMoveParameter(x, y, angle, vMax, wMax, avoidanceMode, 0, sideChoice, slowApproach, islandEscaping,
                          0);
}

// Redirects a move that is already under way. Before the first step it has no effect, since the
// start of a move overwrites the goal from the command. The start point stays, and the passed-goal
// test then measures from it to the new goal.
void CBasicMove::SetGoalPosition(int x, int y) {
    m_nGoalX = x;
    m_nGoalY = y;
}

// Turns by the commanded angle, counted from the heading at the first call. It adds up the heading
// changes between calls instead of comparing with a target heading, so turns of more than 360
// degrees work too.
int CBasicMove::RotateRelativeAngle(const SensorData_t* s, int* v, int* w) {
    BasicMoveModule_t& m = s_stModule;
    const int nHeading = MOTION_WrapCentiDegrees(s->m_nPoseTheta);
    m_nV = 0;
    *v = 0;
    if (!m_bRelativeTurnStarted) {
        m.nRelativePreviousHeading = nHeading;
        m.nRelativeTarget = m_nCommandAngle * 100;
        m.nRelativeAccumulated = 0;
        m_bRelativeTurnStarted = true;
        m_nW = m.nRelativeTarget > 0 ? m_nWMax : -m_nWMax;
        *w = m_nW;
        return eMOTION_STATE_RUNNING;
    }
    // Wrapping each difference keeps the sum right across the jump at 180 degrees: from 17900 to
    // -17900 is -35800 raw, but +200 wrapped. The robot must therefore turn less than half a turn
    // between two calls.
    m.nRelativeAccumulated += MOTION_WrapCentiDegrees(nHeading - m.nRelativePreviousHeading);
    m.nRelativePreviousHeading = nHeading;
    // Less than a degree left, or turned too far.
    if (std::abs(m.nRelativeTarget) - std::abs(m.nRelativeAccumulated) < kRelativeTurnDonecd) {
        m_nW = 0;
        *w = 0;
        return eMOTION_STATE_COMPLETE;
    }
    // The size of the rest gets the sign of the command. With a target of 9000 and 8000 turned,
    // 1000 is left, which asks for 50 degrees/s. The least rate is applied after the limit here,
    // so a limit below 5 still gives 5.
    int nError = std::abs(m.nRelativeTarget - m.nRelativeAccumulated);
    if (m.nRelativeTarget <= 0)
        nError = -nError;
    // 5 degrees/s for every degree still to turn.
    m_nW = AtLeastMinimumTurn(Clamp(static_cast<int>(static_cast<float>(nError) * 0.01f * 5.0f), m_nWMax));
    *w = m_nW;
    return eMOTION_STATE_RUNNING;
}

// Turns to an absolute heading, the short way unless unwinding forces a direction. The target is
// taken from the command in the start phase; MoveToAbsolutePosition enters in the turning phase
// instead and supplies the target itself.
int CBasicMove::RotateAbsoluteAngle(const SensorData_t* s, int* v, int* w, bool unwind) {
    BasicMoveModule_t& m = s_stModule;
    if (m_nPhase == ePHASE_START) {
        m_nPhase = ePHASE_TURNING;
        m_nTargetHeading = m_nCommandAngle;
        m.nForcedDirection = 0;
        // Turn the way that brings the accumulated heading back towards 0, so that a cable or
        // brush wound up by many turns unwinds.
        if (unwind && s->m_nAccumulatedTheta > 36000)
            m.nForcedDirection = -1;
        else if (unwind && s->m_nAccumulatedTheta < -36000)
            m.nForcedDirection = 1;
    } else if (!unwind) {
        // The record is shared, so a direction left by an earlier unwinding turn must not steer
        // this one.
        m.nForcedDirection = 0;
    }
    const int nError =
        MOTION_WrapCentiDegrees(m_nTargetHeading * 100 - MOTION_WrapCentiDegrees(s->m_nPoseTheta));
    const int nAbsError = std::abs(nError);
    // The first error after a new command is kept as the scale for the gain below; later steps
    // compare with it.
    if (m_nInitialErrorPending != 0) {
        m_nInitialHeadingError = nAbsError;
        m_nInitialErrorPending = 0;
    }
    // Soft at the start, firmer on the way, softer again at the end.
    const float fError = static_cast<float>(nAbsError);
    const float fInitial = static_cast<float>(m_nInitialHeadingError);
    // For a turn of 9000 the gain is 0.03 at the start (270 degrees/s), 0.05 at 5000 left (250)
    // and 0.04 at 2000 left (80), all before the limit. An error grown beyond the initial one also
    // gets 0.04.
    float fGain = 0.04f;
    if (fError > 0.95f * fInitial)
        fGain = fError <= fInitial ? 0.03f : 0.04f;
    else if (fError > 0.25f * fInitial)
        fGain = 0.05f;
    int nW = static_cast<int>(static_cast<float>(nError) * fGain);
    if (nAbsError < kAbsoluteTurnDonecd) {
        m_nV = 0;
        m_nW = 0;
        *v = 0;
        *w = 0;
        // Back to the start phase, so the next call would begin a new turn. A move that uses this
        // turn sets its own next phase straight afterwards.
        m_nPhase = ePHASE_START;
        return eMOTION_STATE_COMPLETE;
    }
    // With +90 degrees to go and a forced direction of -1 the error first grows to 180, changes
    // sign and then shrinks: the robot turns 270 degrees clockwise. From 30 degrees on the sign of
    // the error decides again.
    if (m.nForcedDirection != 0 && nAbsError > kForcedTurnFromcd)
        nW = std::abs(nW) * m.nForcedDirection;
    // The limit is applied last here, so it wins over the least turn rate.
    m_nW = Clamp(AtLeastMinimumTurn(nW), m_nWMax);
    m_nV = 0;
    *v = 0;
    *w = m_nW;
    return eMOTION_STATE_RUNNING;
}

// Sets the speeds that steer towards a point and returns the distance to it in millimetres. It
// leaves slowing for obstacles and the end of the move to SteerToGoal.
int CBasicMove::MoveToGoal(const SensorData_t* s, int x, int y) {
    const float fDx = static_cast<float>(x - s->m_nPoseXmm) * 0.001f;
    const float fDy = static_cast<float>(y - s->m_nPoseYmm) * 0.001f;
    const float fBearing = atan2f(fDy, fDx);
    const float fTheta = static_cast<float>(s->m_nPoseTheta / 100) * MOTION_DEG_TO_RAD;
    // The offset to the goal is rotated into the robot's frame, x ahead and y to the left, in
    // metres.
    const float fXr = cosf(fTheta) * fDx + sinf(fTheta) * fDy;
    const float fYr = cosf(fTheta) * fDy - sinf(fTheta) * fDx;
    const float fRho = sqrtf(fXr * fXr + fYr * fYr);
    // Standing on the goal gives no direction to steer by.
    if (!(fRho > 0.0f)) {
        m_nV = 0;
        m_nW = 0;
        return 0;
    }
    // Heading minus bearing: positive when the goal lies to the right, which needs a negative
    // (clockwise) turn.
    const float fPsi = MOTION_WrapRadiansOnce(
        MOTION_DEG_TO_RAD * (static_cast<float>(MOTION_WrapCentiDegrees(s->m_nPoseTheta)) * 0.01f) -
        fBearing);
    // Only for goals farther than 100 m: turn in place first.
    if (fabsf(fPsi) > 1.0471973f && fRho > 100.0f) {
        m_nV = 0;
        m_nW = fPsi > 0.0f ? -90 : 90;
        return static_cast<int>(fRho * 1000.0f);
    }
    const float fVm = static_cast<float>(m_nVMax) * 0.001f;
    const float fK = 4.5f * sqrtf(fPsi * fPsi + fVm * fVm);
    // Facing the goal this is far above the maximum: with 300 it gives 13500, cut to 300. In
    // practice the speed drops mainly through the turn term below. A goal behind gives a negative
    // value, raised to 0.
    int nV = static_cast<int>(fK * 10.0f * (fXr / fRho) * 1000.0f);
    if (nV > m_nVMax)
        nV = m_nVMax;
    if (nV <= 0)
        nV = 0;
    // sin(x)/x tends to 1, so small angles take 1 and avoid a division by 0.
    const double dS = fabsf(fPsi) > 0.0017f ? std::sin(static_cast<double>(fPsi)) / fPsi : 1.0;
    const double dW =
        (0.15 * fVm * (fYr / fRho) * dS - 0.005 * fK * fPsi) * 45.0 / static_cast<double>(MOTION_DEG_TO_RAD);
    // With a maximum speed of 300 and the goal 30 degrees to the right this gives -73, if the turn
    // limit allows it.
    const int nW = Clamp(static_cast<int>(dW), m_nWMax);
    // Sharper turns drive slower: 300 with a turn of 73 becomes 300 - 109 = 191. Where the turn
    // would use up the whole speed, 50 keeps the robot moving along an arc.
    nV -= (3 * std::abs(nW)) / 2;
    if (nV < 0)
        nV = 50;
    m_nV = nV;
    m_nW = nW;
    return static_cast<int>(fRho * 1000.0f);
}

int CBasicMove::ClearBasicMoveVelocity() {
    m_nV = 0;
    m_nW = 0;
    m_nPhase = ePHASE_START;
    return eMOTION_STATE_COMPLETE;
}

int CBasicMove::ResetMotion() {
    // A wall follower that never got a side would stand still for good: a move that goes round
    // obstacles hands over with its own side first, any other drives on to its goal. The
    // follower then resumes as after any emergency motion, running on and searching for the
    // obstacle in an arc on its side; started afresh it would drive straight ahead instead, away
    // from its goal, until something came in range.
    if (!m_bWallFollowingEngaged && IsGoingRound())
        HandOverToWallFollower();
    m_oWallFollowing.ResetMotion();
    // Driving on skips the start and its turn, so goal and start point of the interrupted move
    // stay as they were.
    m_nPhase = ePHASE_DRIVING;
    return 0;
}

bool CBasicMove::IsGoingRound() const {
    return m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_RIGHT || m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_LEFT;
}

// Engages the follower with the move's own side and speed but with its own turn limit. Nothing
// hands back to the goal steering within the move: the flag is cleared only when a command or move
// begins.
void CBasicMove::HandOverToWallFollower() {
    m_oWallFollowing->SetWallFollowingParameter(m_nAvoidanceMode, m_nWallDistance, m_nVMax,
                                                kWallFollowingWMax, m_bSideChoice, 0, m_bIslandEscaping,
                                                m_nWallFollowingStart);
    m_bWallFollowingEngaged = true;
}

// Picks the distance below which an ultrasonic reading counts as an obstacle. Safe modes 1 to 3
// fix it; otherwise the surroundings decide, and the wall test comes before the one-sided test.
int CBasicMove::UltrasonicStopDistance(const SensorData_t& s) const {
    switch (m_nSafeMode) {
        case 1:
            return m_nUSStopOneSided;
        case 2:
            return m_nUSStopOneSided + 50;
        case 3:
            return kSafeLevel3UltrasonicStopmm;
        default:
            break;
    }
    const int16_t* anUS = s.m_anUltrasonic;
    // A wall distance of 30 gives 100 mm: a distance sensor reading less than that on either side
    // counts as a wall.
    const int nWallNear = 2 * m_nWallDistance + 40;
    if ((anUS[ULTRASONIC_STATE_LEFT] == 1 && anUS[ULTRASONIC_STATE_RIGHT] == 1) ||
        s.m_anPSDRangemm[0] < nWallNear || s.m_anPSDRangemm[1] < nWallNear)
        return m_nUSStopWall;
    const bool bLeftOnly =
        anUS[ULTRASONIC_LEFT] < kNothingInRangemm && anUS[ULTRASONIC_RIGHT] == kNothingInRangemm;
    const bool bRightOnly =
        anUS[ULTRASONIC_RIGHT] < kNothingInRangemm && anUS[ULTRASONIC_LEFT] == kNothingInRangemm;
    return bLeftOnly || bRightOnly ? m_nUSStopOneSided : m_nUSStopObstacle;
}

CBasicMove::Obstacles_t CBasicMove::SenseObstacles(const SensorData_t& s) const {
    const int nStop = UltrasonicStopDistance(s);
    Obstacles_t st;
    st.bUltrasonicLeft = s.m_anUltrasonic[ULTRASONIC_LEFT] < nStop;
    st.bUltrasonicRight = s.m_anUltrasonic[ULTRASONIC_RIGHT] < nStop;
    st.bPSDLeft = s.m_anPSDRangemm[0] < m_nPSDStopDistance;
    st.bPSDRight = s.m_anPSDRangemm[1] < m_nPSDStopDistance;
    // The side flags use the lateral clearance and lead to wall following; the flags above use the
    // raw range and serve the stop mode. With a wall distance of 30 the threshold is 50: a range
    // of 95 gives 49 and sets the flag, 96 gives 50 and does not.
    st.bSideLeft = m_nWallDistance + m_nSideMargin > Clearance(s.m_anPSDRangemm[0]);
    st.bSideRight = m_nWallDistance + m_nSideMargin > Clearance(s.m_anPSDRangemm[1]);
    return st;
}

int CBasicMove::MoveToAbsolutePosition(const SensorData_t* s, int* v, int* w) {
    return MoveToAbsolutePosition(s, v, w, m_nSkipInitialTurn);
}

// Advances the move by one step. The phase tests stand in the order of the phases, so a finished
// phase falls through to the next within the same call. The skip argument matters only in the
// start phase.
int CBasicMove::MoveToAbsolutePosition(const SensorData_t* s, int* v, int* w, int skipInitialTurn) {
    BasicMoveModule_t& m = s_stModule;
    const Obstacles_t stObstacles = SenseObstacles(*s);
    // Counting down below 0 changes nothing (a negative hold is taken as 0) but would wrap
    // during a long turn.
    if (m.nSpeedHoldSteps > 0)
        --m.nSpeedHoldSteps;
    // A goal too near at the start reports running once and complete from the next call on, until
    // the phase is reset.
    if (m_nPhase == ePHASE_TOO_NEAR)
        return eMOTION_STATE_COMPLETE;
    if (m_nPhase == ePHASE_START && StartMove(*s, skipInitialTurn) == ePHASE_TOO_NEAR)
        return eMOTION_STATE_RUNNING;
    if (m_nPhase == ePHASE_TURNING) {
        // The bearing is taken anew at every step, so the turn follows a changed goal or a pose
        // that shifts while turning.
        m_nTargetHeading = MOTION_BearingDegrees(s->m_nPoseXmm, s->m_nPoseYmm, m_nGoalX, m_nGoalY);
        const int nState = RotateAbsoluteAngle(s, v, w, false);
        if (nState != eMOTION_STATE_COMPLETE)
            return nState;
        // The finished turn has put the phase back to the start; without this line the move would
        // begin again.
        m_nPhase = ePHASE_SETTLING;
        m.nSettleSteps = 0;
    }
    if (m_nPhase == ePHASE_SETTLING) {
        ++m.nSettleSteps;
        m_nV = 0;
        m_nW = 0;
        *v = 0;
        *w = 0;
        // The step that ends the turn already counts as the first, so four calls stand still and
        // the fifth drives on.
        if (m.nSettleSteps < kSettleSteps)
            return eMOTION_STATE_RUNNING;
        m_nPhase = ePHASE_DRIVING;
    }
    if (m_nPhase != ePHASE_DRIVING)
        return eMOTION_STATE_RUNNING;

    if (m_nAvoidanceMode == eAVOIDANCEMODE_STOP) {
        if (stObstacles.bUltrasonicLeft || stObstacles.bUltrasonicRight || stObstacles.bPSDLeft ||
            stObstacles.bPSDRight) {
            // The count runs over the whole move: a clear reading in between does not reset it. A
            // cliff, by contrast, stops at once.
            ++m.nObstacleSteps;
            if (m.nObstacleSteps > kObstacleStopSteps)
                return StopAt("obstacle", v, w);
        }
        if (MOTION_AnyCliff(*s))
            return StopAt("cliff", v, w);
    }
    if (!m_bWallFollowingEngaged && IsGoingRound()) {
        if (stObstacles.bUltrasonicLeft || stObstacles.bUltrasonicRight || stObstacles.bSideLeft ||
            stObstacles.bSideRight) {
            // Two readings in a row are needed, since a clear one resets the count; a single stray
            // echo does not engage the follower.
            ++m.nAvoidanceDebounce;
            if (m.nAvoidanceDebounce >= kAvoidanceDebounceSteps) {
                m.nAvoidanceDebounce = 0;
                HandOverToWallFollower();
            }
        } else {
            m.nAvoidanceDebounce = 0;
        }
    }
    bool bComplete = false;
    const int nState =
        m_bWallFollowingEngaged ? FollowObstacle(*s, v, w, &bComplete) : SteerToGoal(*s, v, w, &bComplete);
    // Reaching the goal outranks the state that the steering or the follower returned.
    return bComplete ? Complete(v, w) : nState;
}

// Takes goal and start point from the command and the present pose and returns the phase to go on
// with. Relative moves set their phase beforehand and do not pass through here, so the too-near
// test does not apply to them.
int CBasicMove::StartMove(const SensorData_t& s, int skipInitialTurn) {
    BasicMoveModule_t& m = s_stModule;
    m.nSettleSteps = 0;
    m.nObstacleSteps = 0;
    m_nPhase = skipInitialTurn != 0 ? ePHASE_DRIVING : ePHASE_TURNING;
    m_nGoalX = m_nCommandX;
    m_nGoalY = m_nCommandY;
    const int nDistance = DistanceTo(s, m_nGoalX, m_nGoalY);
    if (nDistance < kTooNearmm) {
        m_nPhase = ePHASE_TOO_NEAR;
        MOTION_Print(
            "[CBasicMove::MoveToAbsolutePosition] motion complete because of too short distance to goal from "
            "start "
            "position....(%d)\n",
            nDistance);
    }
    m_bWallFollowingEngaged = false;
    m.nStartX = s.m_nPoseXmm;
    m.nStartY = s.m_nPoseYmm;
    return m_nPhase;
}

int CBasicMove::StopAt(const char* what, int* v, int* w) {
    m_nV = 0;
    m_nW = 0;
    *v = 0;
    *w = 0;
    // The start phase makes a further call begin the command afresh from the present pose.
    m_nPhase = ePHASE_START;
    MOTION_Print("[CBasicMove::MoveToAbsolutePosition] Motion stop by eAVOIDANCEMODE_STOP option (%s)\n",
                 what);
    return eMOTION_STATE_EXCEPTION_OBSTACLE;
}

// Lets the follower drive and watches the distance to the goal, since wall following may only pass
// close by it. Each step within 50 mm adds 4 and each within 100 mm adds 1; the move ends above
// 25, so from 0 after 7 or 26 steps. Leaving the 100 mm clears the count, and less than 10 mm ends
// the move at once.
int CBasicMove::FollowObstacle(const SensorData_t& s, int* v, int* w, bool* complete) {
    BasicMoveModule_t& m = s_stModule;
    m.nSpeedHoldSteps = 0;
    const int nState = m_oWallFollowing->FollowWall(&s, v, w);
    m_nV = *v;
    m_nW = *w;
    const int nDistance = DistanceTo(s, m_nGoalX, m_nGoalY);
    if (nDistance < kFollowingNearmm)
        m.nSettleSteps = static_cast<int16_t>(m.nSettleSteps + 4);
    else if (nDistance < kFollowingCloseToGoalmm)
        ++m.nSettleSteps;
    else
        m.nSettleSteps = 0;
    *complete = m.nSettleSteps > kFollowingNearCount || nDistance < kFollowingReachedmm;
    return nState;
}

int CBasicMove::SteerToGoal(const SensorData_t& s, int* v, int* w, bool* complete) {
    BasicMoveModule_t& m = s_stModule;
    const int nDistance = MoveToGoal(&s, m_nGoalX, m_nGoalY);
    int nV = m_nV;
    int nW = m_nW;
    if (m_nSlowApproach == 1 && nDistance < kSlowApproachmm) {
        // A speed of 300 becomes 150 at 55 mm; at 30 mm it would be 81 and is raised to 100. A
        // speed of 0 stays 0.
        nV = nV * nDistance / kSlowApproachmm;
        if (nV > 0 && nV < kSlowApproachLeastV)
            nV = kSlowApproachLeastV;
        else if (nV < 0 && nV > -kSlowApproachLeastV)
            nV = -kSlowApproachLeastV;
        // Close to the goal small position errors swing the bearing widely, so the robot goes
        // straight on; a turn on the spot is kept.
        if (nDistance < kSlowApproachStraightmm && !(nV == 0 && nW != 0))
            nW = 0;
        m.nSpeedHoldSteps = 0;
    } else {
        const int nNearest = std::min(s.m_anUltrasonic[ULTRASONIC_LEFT], s.m_anUltrasonic[ULTRASONIC_RIGHT]);
        if (nNearest < m_nSpeedReductionDistance)
            m.nSpeedHoldSteps = kSpeedHoldSteps;
        // The hold keeps the limit for some steps after the obstacle has left the range. An echo
        // at 200 limits the speed to 140; once both sides read 250 again the limit is 175 until
        // the hold runs out.
        if (m.nSpeedHoldSteps > 0) {
            const int nLimit = static_cast<int>(0.7 * nNearest);
            if (nV > nLimit)
                nV = std::min(nLimit, m_nVMax);
        }
    }
    m_nV = nV;
    m_nW = nW;
    *v = nV;
    *w = nW;
    // From a start at (0, 0) to a goal at (1000, 0) the bearing is 0. At (1010, 20) the goal is
    // still 22 mm away, but its bearing is now about -117 degrees, so the move ends instead of
    // circling back.
    const int nBearingNow = MOTION_BearingDegrees(s.m_nPoseXmm, s.m_nPoseYmm, m_nGoalX, m_nGoalY);
    const int nBearingStart = MOTION_BearingDegrees(m.nStartX, m.nStartY, m_nGoalX, m_nGoalY);
    // Past the goal the bearing to it turns round.
    *complete = nDistance < kGoalReachedmm ||
                std::abs(MOTION_WrapDegrees(nBearingNow - nBearingStart)) > kPassedGoalDegrees;
    return eMOTION_STATE_RUNNING;
}

int CBasicMove::Complete(int* v, int* w) {
    m_nV = 0;
    m_nW = 0;
    *v = 0;
    *w = 0;
    m_nPhase = ePHASE_START;
    return eMOTION_STATE_COMPLETE;
}

// Turns the commanded offset, given in the robot's frame, into an absolute goal once, at the first
// step, and then runs as an absolute move. The initial turn takes place even if the command asked
// to skip it.
int CBasicMove::MoveToRelativePosition(const SensorData_t* s, int* v, int* w) {
    if (m_nPhase == ePHASE_START) {
        BasicMoveModule_t& m = s_stModule;
        m_nPhase = ePHASE_TURNING;
        const double dTheta = static_cast<double>(s->m_nPoseTheta / 100) * MOTION_DEG_TO_RAD;
        // A rotation by the present heading: at 90 degrees a forward command moves the goal along
        // world y and a command to the left along negative x. The heading is cut to whole degrees
        // and each product to whole millimetres.
        m_nGoalX = s->m_nPoseXmm + static_cast<int>(std::cos(dTheta) * m_nCommandX) +
                   static_cast<int>(std::sin(-dTheta) * m_nCommandY);
        m_nGoalY = s->m_nPoseYmm + static_cast<int>(std::sin(dTheta) * m_nCommandX) +
                   static_cast<int>(std::cos(dTheta) * m_nCommandY);
        // The passed-goal test measures from where the move starts; a wall follower engaged by
        // an earlier command must not carry over into this one.
        m.nStartX = s->m_nPoseXmm;
        m.nStartY = s->m_nPoseYmm;
        m.nObstacleSteps = 0;
        m_bWallFollowingEngaged = false;
    }
    return MoveToAbsolutePosition(s, v, w, 0);
}
