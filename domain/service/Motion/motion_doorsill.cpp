/*
 * Takes the robot over or around a door sill as a state machine driven by messages. A command is
 * decoded into a side code for climbing and a turning time for avoiding; each sensor packet then
 * advances the chosen course by one step and sets v and w. Phase and counters persist between
 * messages, so a repeated command can continue a course under way, and without an active command a
 * packet just ends the motion at zero speed. Both courses finish by going idle and answering
 * eMOTION_STATE_EMERGENCYMOTION_COMPLETE.
 */
#include "Motion/motion_doorsill.h"

#include <algorithm>

#include "Motion/avoidance_side.h"
#include "Motion/motion_dispatch.h"
#include "Motion/motion_parameter.h"
#include "Motion/motion_payload.h"
#include "Motion/motion_sensor.h"
#include "Motion/motion_table.h"

REGISTER_MOTION(CMotionDoorsill, eMOTION_DOORSILL);

const char* const CMotionDoorsill::m_pcNameMotion = "DoorsillMotion";

namespace {

constexpr int kUnitMs = 200;
constexpr int kClimbSteps = 80;
constexpr int kBackOffSpeed = -200;
constexpr int kBackOffFirstSpeed = -50;
constexpr int kBackOffSteps = 50;
constexpr int kBackOffLongestSteps = 80;
constexpr int kCliffBehindSpeed = 100;
constexpr int kFirstStepsHeld = 5;
constexpr int kTurnSpeed = 90;
constexpr int kAsideSpeed = 200;
constexpr int kSidestepSteps = 76;
constexpr int kSidestepTurnSteps = 400;
constexpr int kDriveOnSteps = 100;
constexpr int kDriveOnTurnSteps = 5;
constexpr int kRestartTurnSteps = 25;
// Motion states of the interrupted wall follower: following the wall on the right, on the left.
constexpr int kFollowingRight = 1;
constexpr int kFollowingLeft = 2;

}  // namespace

int CMotionDoorsill::Initialize() {
    // Turn lengths are given in units of 200 ms, so they keep their duration if the control step
    // changes.
    m_nUnitSteps = kUnitMs / MOTION_STEP_MS;
    m_nStepCount = 0;
    m_nTurnCount = 0;
    m_nDriveCount = 0;
    m_nActive = 0;
    m_nNoClimb = 0;
    m_nObstacleThreshold = 100;
    m_nClimbingSpeed = MOTION_GetParameterInt("WHEELSPEED_DOORSILLMOTION", 200);
    m_nPhase = ePHASE_IDLE;
    return 0;
}

int CMotionDoorsill::ResetMotion(int) {
    m_nStepCount = 0;
    m_nPhase = ePHASE_IDLE;
    return 0;
}

int CMotionDoorsill::SetCliffMapState(int* xs, int* ys, int capacity, int count) {
    return m_oCliffMap.SetCliffMapState(xs, ys, capacity, count);
}

int CMotionDoorsill::OnMessageHandler(AServiceMessage* message, const RobotStateData_t*, int* v, int* w) {
    return MOTION_Dispatch(
        message, [this](AServiceMessage* m) { OnCommand(m); },
        [&](const SensorData_t& s) {
            if (!m_nActive) {
                *v = 0;
                *w = 0;
                return static_cast<int>(eMOTION_STATE_EMERGENCYMOTION_COMPLETE);
            }
            return m_nNoClimb == 0 ? Climb(s, v, w) : Avoid(s, v, w);
        });
}

void CMotionDoorsill::OnCommand(AServiceMessage* message) {
    m_nActive = MOTION_PayloadU8(message, 8);
    m_nAvoidanceMode = MOTION_PayloadI32(message, 0);
    m_nNoClimb = MOTION_PayloadI32(message, 4);
    for (int i = 0; i < 3; ++i)
        m_anSillWord[i] = MOTION_PayloadI16(message, 16 + 2 * i);
    const int nMotionState = MOTION_PayloadI32(message, 12);

    // A sill seen again while backing off, or early in the turn away, continues the sidestep.
    const bool bContinue = m_nPhase == ePHASE_BACK_OFF || (m_nNoClimb == 1 && m_nPhase == ePHASE_TURN_AWAY &&
                                                           m_nTurnCount < kRestartTurnSteps);
    // A climb also stays in ePHASE_BACK_OFF, so a repeated command does not lengthen it: the step
    // count goes on. The side code and the turning steps below are renewed either way.
    if (!bContinue) {
        m_nStepCount = 0;
        m_nPhase = ePHASE_BACK_OFF;
        m_nFirstSteps = 0;
        m_nCliffBehindCount = 0;
        m_nEndCount = 0;
    }

    const bool L = (m_anSillWord[eFLOOR_LEFT] & eFLOOR_BIT_DOORSILL) != 0;
    const bool M = (m_anSillWord[eFLOOR_CENTRE] & eFLOOR_BIT_DOORSILL) != 0;
    const bool R = (m_anSillWord[eFLOOR_RIGHT] & eFLOOR_BIT_DOORSILL) != 0;
    // Code 1 climbs straight on. With the wall on the left, a sill under the left sensor alone
    // gives 2 (w = 50), one under the centre or right without the left gives 4 (w = -30); left and
    // right together stay at 1.
    m_nSideCode = 1;
    if (nMotionState == kFollowingLeft) {
        if (L && !R)
            m_nSideCode = 2;
        else if (!L && (M || R))
            m_nSideCode = 4;
    } else if (nMotionState == kFollowingRight) {
        if (R && !L)
            m_nSideCode = 3;
        else if ((L && !R) || (!L && !R && M))
            m_nSideCode = 5;
    }
    // The turn is short when the robot turns away from the side that sees the sill and long when
    // it has to turn across it. A sill on the left gives 2 units with eAVOIDANCEMODE_KEEP_LEFT and
    // 7 with eAVOIDANCEMODE_KEEP_RIGHT; a sill seen on both sides or only in the centre gives 5.
    int nUnits = 5;
    if (L && !R)
        nUnits = m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_LEFT
                     ? 2
                     : (m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_RIGHT ? 7 : 5);
    else if (R && !L)
        nUnits = m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_LEFT
                     ? 7
                     : (m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_RIGHT ? 2 : 5);
    m_nTurningSteps = nUnits * m_nUnitSteps;
}

int CMotionDoorsill::Climb(const SensorData_t& s, int* v, int* w) {
    static const int kSteer[] = {0, 0, 50, -50, -30, 30};  // by side code 1 to 5
    *v = m_nClimbingSpeed;
    *w = m_nSideCode >= 1 && m_nSideCode <= 5 ? kSteer[m_nSideCode] : 0;
    // A clear climb takes 81 steps, the last still with the climbing speed. The additions below
    // use up the count faster: at 85 mm it reads 41, then 82, and the third step ends the climb.
    if (++m_nStepCount > kClimbSteps) {
        m_nStepCount = 0;
        m_nPhase = ePHASE_IDLE;
        return eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
    }
    // Something close ahead: the climb ends sooner.
    if (MOTION_UltrasonicBelow(s, 80))
        m_nStepCount += 100;
    else if (MOTION_UltrasonicBelow(s, 90))
        m_nStepCount += 40;
    else if (MOTION_UltrasonicBelow(s, 100))
        m_nStepCount += 20;
    return eMOTION_STATE_RUNNING;
}

int CMotionDoorsill::Avoid(const SensorData_t& s, int* v, int* w) {
    // Equals 1 just on the first step after a fresh start, which BackOff relies on; holding it at
    // 5 keeps it from growing.
    m_nFirstSteps = std::min(m_nFirstSteps + 1, kFirstStepsHeld);
    const int nAway = MOTION_AwaySign(m_nAvoidanceMode);
    switch (m_nPhase) {
        case ePHASE_BACK_OFF:
            return BackOff(s, v, w);
        case ePHASE_TURN_AWAY:
            return Turn(nAway, ePHASE_SIDESTEP, v, w);
        case ePHASE_SIDESTEP:
            return Sidestep(s, v, w);
        case ePHASE_TURN_BACK:
            return Turn(-nAway, ePHASE_DRIVE_ON, v, w);
        case ePHASE_DRIVE_ON:
            return DriveOn(s, v, w);
        // Reached when idle, for instance when a packet follows the end without a new command.
        default:
            return End();
    }
}

int CMotionDoorsill::BackOff(const SensorData_t& s, int* v, int* w) {
    *v = m_nStepCount == 0 ? kBackOffFirstSpeed : kBackOffSpeed;
    *w = 0;
    ++m_nStepCount;
    const int nBehind = m_oCliffMap.CountPointsBehind(s);
    if (nBehind > 0) {
        *v = kCliffBehindSpeed;
        m_nCliffBehindCount += nBehind;
        if (m_nFirstSteps == 1)
            m_nEndCount = 5;
    }
    // Once a cliff has been seen behind, every further step counts, even if the cliff is no longer
    // reported. Seen on a later step, it ends the back-off on the fourth step from there; seen on
    // the first, the count goes from 5 to 6 and ends it at once.
    if (m_nCliffBehindCount > 0)
        ++m_nEndCount;
    if (m_nStepCount <= kBackOffSteps && m_nEndCount <= 3)
        return eMOTION_STATE_RUNNING;
    m_nCliffBehindCount = 0;
    m_nEndCount = 0;
    // With a side to turn to, the back-off ends on step 51. Without one the robot goes on backing
    // and gives up on step 81, having nowhere to sidestep.
    if (MOTION_AwaySign(m_nAvoidanceMode) != 0) {
        m_nTurnCount = 0;
        *v = 0;
        m_nPhase = ePHASE_TURN_AWAY;
    } else if (m_nStepCount > kBackOffLongestSteps) {
        *v = 0;
        return End();
    }
    return eMOTION_STATE_RUNNING;
}

int CMotionDoorsill::Turn(int sign, int nextPhase, int* v, int* w) {
    *v = 0;
    *w = sign * kTurnSpeed;
    // Turns one step more than m_nTurningSteps: 20 gives 21 steps. Both counters are cleared
    // because the next phase counts with them from zero.
    if (++m_nTurnCount > m_nTurningSteps) {
        m_nPhase = nextPhase;
        m_nDriveCount = 0;
        m_nTurnCount = 0;
    }
    return eMOTION_STATE_RUNNING;
}

bool CMotionDoorsill::IsFree(const SensorData_t& s) const {
    return !MOTION_UltrasonicBelow(s, m_nObstacleThreshold) && !MOTION_PSDBelow(s, m_nObstacleThreshold);
}

int CMotionDoorsill::Sidestep(const SensorData_t& s, int* v, int* w) {
    if (IsFree(s)) {
        *v = kAsideSpeed;
        *w = 0;
        // Counts free steps only. An obstacle in between interrupts the count without resetting
        // it, so the robot still covers the full distance aside.
        if (++m_nDriveCount >= kSidestepSteps) {
            m_nPhase = ePHASE_TURN_BACK;
            m_nDriveCount = 0;
            m_nTurnCount = 0;
        }
        return eMOTION_STATE_RUNNING;
    }
    *v = 0;
    *w = MOTION_AwaySign(m_nAvoidanceMode) * 45;
    // Blocked steps add up over the whole sidestep and are not forgotten when the way clears; the
    // 401st ends the motion.
    if (++m_nTurnCount > kSidestepTurnSteps) {
        *w = 0;
        return End();
    }
    return eMOTION_STATE_RUNNING;
}

int CMotionDoorsill::DriveOn(const SensorData_t& s, int* v, int* w) {
    if (IsFree(s)) {
        *v = kAsideSpeed;
        *w = 0;
        if (++m_nDriveCount > kDriveOnSteps) {
            *v = 0;
            return End();
        }
        return eMOTION_STATE_RUNNING;
    }
    *v = 0;
    *w = MOTION_AwaySign(m_nAvoidanceMode) * 45;
    // Far less patient than the sidestep: the sixth blocked step ends the motion, as the sill is
    // already passed sideways.
    if (++m_nTurnCount > kDriveOnTurnSteps) {
        *w = 0;
        return End();
    }
    return eMOTION_STATE_RUNNING;
}

int CMotionDoorsill::End() {
    m_nStepCount = 0;
    // Going idle makes the next command start afresh; a phase left at ePHASE_BACK_OFF would be
    // taken as a course to continue.
    m_nPhase = ePHASE_IDLE;
    return eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
}
