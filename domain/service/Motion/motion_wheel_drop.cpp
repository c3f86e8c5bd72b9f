/*
 * Turns wheel-drop commands and sensor packets into wheel speeds by way of one phase variable. A
 * command only stores the wheel states, the avoidance mode and the flags and sets where the
 * sequence restarts; the sensor steps after it count the drops, write v and w and move the phase
 * on. Rocking and both parts of the back-off share m_nStepCount, so each hand-over must leave it
 * at the value the next phase expects.
 */
#include "Motion/motion_wheel_drop.h"

#include <cstdlib>

#include "Motion/avoidance_side.h"
#include "Motion/motion_angle.h"
#include "Motion/motion_dispatch.h"
#include "Motion/motion_distance.h"
#include "Motion/motion_payload.h"
#include "Motion/motion_print.h"
#include "Motion/motion_sensor.h"
#include "Motion/motion_table.h"

REGISTER_MOTION(CMotionWheelDrop, eMOTION_WHEEL_DROP);

const char* const CMotionWheelDrop::m_pcNameMotion = "WheelDropMotion";

namespace {

constexpr int kLongPhaseMs = 4000;
constexpr int kUnitMs = 200;
constexpr int kMovedHeading = 1000;  // hundredths of a degree
// The square of 100 mm, compared with a squared distance so that no root is needed.
constexpr int kMovedSquared = 10000;
constexpr int kBackOffSpeed = -150;
constexpr int kBackOffSteps = 30;
constexpr int kTurnSteps = 50;
constexpr int kDriveOffSteps = 50;
constexpr int kDriveOffTurnSteps = 200;
constexpr int kFreeRangemm = 100;

}  // namespace

// Phase lengths are whole control steps: at 20 ms a step, 4000 ms gives 200. The previous pose is
// not reset, so the next command is still measured against the last pose stored.
int CMotionWheelDrop::Initialize() {
    m_nLongPhaseSteps = kLongPhaseMs / MOTION_STEP_MS;
    m_nUnitSteps = kUnitMs / MOTION_STEP_MS;
    m_nStepCount = 0;
    m_nTurnCount = 0;
    m_nDriveCount = 0;
    m_nCntForWheeldropWithoutMovement = 0;
    m_nEscapeCount = 0;
    m_nPhase = ePHASE_IDLE;
    m_nLeft = 0;
    m_nRight = 0;
    m_nNewCommand = 0;
    m_nAwayFromWheelDropPosition = 0;
    m_bWheelDropMotionPossible = 1;
    m_nDirectionThreshold = 5;
    m_nFailureThreshold = 10;
    return 0;
}

int CMotionWheelDrop::OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                                       int* w) {
    return MOTION_Dispatch(
        message, [&](AServiceMessage* m) { OnCommand(m, robotState); },
        [&](const SensorData_t& s) { return Step(s, v, w); });
}

void CMotionWheelDrop::OnCommand(AServiceMessage* message, const RobotStateData_t* robotState) {
    m_bWheelDropMotionPossible = MOTION_PayloadI32(message, 8);
    m_nAvoidanceMode = MOTION_PayloadI32(message, 0);
    m_nLeft = MOTION_PayloadU8(message, 4);
    m_nRight = MOTION_PayloadU8(message, 5);
    // A hanging wheel restarts the rocking from its first phase, even out of the turn or the
    // drive-off. With both wheels back and the phase already at ePHASE_BACK_OFF_END or later, the
    // sequence under way carries on.
    if (WheelDropped()) {
        m_nStepCount = 0;
        m_nPhase = ePHASE_ROCK_FIRST;
    } else if (m_nPhase < ePHASE_BACK_OFF_END) {
        // The wheels are back: the back-off counts its steps from now, so that it ends.
        m_nStepCount = 0;
    }
    m_nAwayFromWheelDropPosition = robotState != nullptr ? robotState->m_nAwayFromWheelDropPosition : 0;
    m_nNewCommand = 1;
    MOTION_Print("[CMotionWheelDrop::SetParameter] (%d, %d)\n", m_nLeft, m_nRight);
    MOTION_Print("[CMotionWheelDrop::OnMessageHandler] m_bWheelDropMotionPossible: %d\n",
                 m_bWheelDropMotionPossible);
}

int CMotionWheelDrop::Step(const SensorData_t& s, int* v, int* w) {
    if (m_bWheelDropMotionPossible == 0) {
        MOTION_Print("[CMotionWheelDrop] Wheel drop motion ends....(1)\n");
        *v = 0;
        *w = 0;
        m_nStepCount = 0;
        m_nPhase = ePHASE_IDLE;
        return eMOTION_STATE_COMPLETE;
    }
    // The count needs the pose in the sensor packet, so it waits for the first step after the
    // command. On failure v and w stay unwritten.
    if (m_nNewCommand) {
        m_nNewCommand = 0;
        if (CountDropsWithoutMovement(s))
            return eMOTION_STATE_EMERGENCYMOTION_FAIL;
    }
    // Idle and the rocking phases lie below ePHASE_BACK_OFF_END; this order of the enum values
    // sends them to the back-off.
    if (!WheelDropped() && m_nPhase < ePHASE_BACK_OFF_END)
        return BackOff(v, w);
    switch (m_nPhase) {
        case ePHASE_BACK_OFF_END:
            *v = kBackOffSpeed;
            *w = 0;
            // BackOff hands over with the count at 31, so the first step here already passes the
            // limit and rests before the turn.
            if (++m_nStepCount <= kBackOffSteps)
                return eMOTION_STATE_RUNNING;
            m_nTurnCount = 0;
            *v = 0;
            if (MOTION_AwaySign(m_nAvoidanceMode) == 0) {
                m_nStepCount = 0;
                m_nPhase = ePHASE_IDLE;
                MOTION_Print("[CMotionWheelDrop] Wheel drop motion ends.....(6)\n");
                return eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
            }
            m_nPhase = ePHASE_TURN_AWAY;
            return eMOTION_STATE_RUNNING;
        case ePHASE_ROCK_FIRST:
        case ePHASE_ROCK_SECOND:
        case ePHASE_ROCK_THIRD:
            return Rock(v, w);
        case ePHASE_TURN_AWAY:
            return TurnAway(v, w);
        case ePHASE_DRIVE_OFF:
            return DriveOff(s, v, w);
        default:
            m_nPhase = ePHASE_IDLE;
            return eMOTION_STATE_RUNNING;
    }
}

// Movement is measured from the previous command of either kind, because the pose is stored for
// wheels-back commands too, while only drops raise the count without movement. Twelve drops at one
// spot, the first after a move, give counts 0 to 11, and 11 exceeds the limit of 10.
bool CMotionWheelDrop::CountDropsWithoutMovement(const SensorData_t& s) {
    const int nTurned = MOTION_WrapCentiDegrees(s.m_nPoseTheta - m_nPreviousTheta);
    const bool bMoved =
        std::abs(nTurned) >= kMovedHeading ||
        MOTION_SquaredDistance64(m_nPreviousX, m_nPreviousY, s.m_nPoseXmm, s.m_nPoseYmm) >= kMovedSquared;
    if (WheelDropped()) {
        if (bMoved) {
            m_nCntForWheeldropWithoutMovement = 0;
            MOTION_Print("[WheelDrop] AnotherWheelDrop CntInit !! \n");
        } else {
            ++m_nCntForWheeldropWithoutMovement;
            MOTION_Print("[CMotionWheelDrop] m_nCntForWheeldropWithoutMovement: %d\n",
                         m_nCntForWheeldropWithoutMovement);
        }
    }
    if (m_nAwayFromWheelDropPosition) {
        m_nCntForWheeldropWithoutMovement = 0;
        m_nEscapeCount = 0;
        MOTION_Print("[WheelDrop] WheelDropEscape CntInit !! \n");
    } else if (++m_nEscapeCount > m_nFailureThreshold) {
        // Starting again after ten brings the rocking back from straight drives to turns.
        m_nEscapeCount = 0;
    }
    m_nPreviousX = s.m_nPoseXmm;
    m_nPreviousY = s.m_nPoseYmm;
    m_nPreviousTheta = s.m_nPoseTheta;
    return m_nCntForWheeldropWithoutMovement > m_nFailureThreshold;
}

// In mode eAVOIDANCEMODE_STOP out of the first rocking phase, counts 1 to 30 drive, then the count
// falls to 1 and counts 2 to 30 drive again: 59 steps. Going idle keeps this from repeating; in
// other cases 30 steps drive.
int CMotionWheelDrop::BackOff(int* v, int* w) {
    *v = kBackOffSpeed;
    *w = 0;
    ++m_nStepCount;
    if (m_nPhase == ePHASE_ROCK_FIRST && m_nAvoidanceMode == eAVOIDANCEMODE_STOP &&
        m_nStepCount == kBackOffSteps) {
        // Without a side to turn to, the robot backs off twice as far.
        m_nStepCount = 1;
        m_nPhase = ePHASE_IDLE;
        return eMOTION_STATE_RUNNING;
    }
    if (m_nStepCount > kBackOffSteps) {
        *v = 0;
        m_nPhase = ePHASE_BACK_OFF_END;
    }
    return eMOTION_STATE_RUNNING;
}

// The phase indexes the table, so this may run only in phases 0 to 2. When both counts exceed the
// direction threshold, the straight drive overrides the reversed turn.
int CMotionWheelDrop::Rock(int* v, int* w) {
    static const struct {
        int nTurn;      // w while the drops at one place are few; the opposite after more
        int nStraight;  // v of the straight drive after repeated escapes
    } kRocking[] = {{-90, -350}, {90, 350}, {-100, -400}};
    const auto& stPhase = kRocking[m_nPhase];
    *v = 0;
    *w = m_nCntForWheeldropWithoutMovement > m_nDirectionThreshold ? -stPhase.nTurn : stPhase.nTurn;
    if (m_nEscapeCount > m_nDirectionThreshold) {
        *v = stPhase.nStraight;
        *w = 0;
    }
    // Raised before the test, the count lets a phase with a limit of 200 last 201 steps.
    if (++m_nStepCount <= m_nLongPhaseSteps)
        return eMOTION_STATE_RUNNING;
    m_nStepCount = 0;
    if (m_nPhase < ePHASE_ROCK_THIRD) {
        ++m_nPhase;
        return eMOTION_STATE_RUNNING;
    }
    MOTION_Print("[CMotionWheelDrop] failure of wheel drop recovery!!\n");
    m_nPhase = ePHASE_IDLE;
    return eMOTION_STATE_EMERGENCYMOTION_FAIL;
}

// The 51st step still turns; it also clears the turn count, which DriveOff uses for its own
// turning.
int CMotionWheelDrop::TurnAway(int* v, int* w) {
    *v = 0;
    *w = MOTION_AwaySign(m_nAvoidanceMode) * 90;
    if (++m_nTurnCount > kTurnSteps) {
        m_nPhase = ePHASE_DRIVE_OFF;
        m_nDriveCount = 0;
        m_nTurnCount = 0;
    }
    return eMOTION_STATE_RUNNING;
}

// Clear and blocked steps have separate counts and neither resets the other, so an obstacle pauses
// the drive-off without restarting it. The motion completes on the 51st clear step or the 201st
// blocked one, whichever comes first.
int CMotionWheelDrop::DriveOff(const SensorData_t& s, int* v, int* w) {
    const bool bFree = !MOTION_UltrasonicBelow(s, kFreeRangemm) && !MOTION_PSDBelow(s, kFreeRangemm);
    if (bFree) {
        *v = 200;
        *w = 0;
        if (++m_nDriveCount > kDriveOffSteps) {
            MOTION_Print("[CMotionWheelDrop] Wheel drop motion ends.....(4)\n");
            *v = 0;
            *w = 0;
            m_nStepCount = 0;
            m_nPhase = ePHASE_IDLE;
            return eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
        }
        return eMOTION_STATE_RUNNING;
    }
    *v = 0;
    *w = MOTION_AwaySign(m_nAvoidanceMode) * 45;
    if (++m_nTurnCount > kDriveOffTurnSteps) {
        *w = 0;
        m_nStepCount = 0;
        m_nPhase = ePHASE_IDLE;
        MOTION_Print("[CMotionWheelDrop] Wheel drop motion ends.....(5)\n");
        return eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
    }
    return eMOTION_STATE_RUNNING;
}
