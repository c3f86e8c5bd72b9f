/*
 * Turns the robot by a commanded angle and then drives a commanded distance, led by motion reports
 * rather than sensor records. The command starts the turn, or the drive at once when the angle is
 * 0, and keeps distance and speed for later. Each report first passes CheckMotionIsCorrect, which
 * may end the behaviour or drop the phase to idle, and then goes to the step of the phase that is
 * left. Sensor packets do no more than refresh the robot pose.
 */
#include "Navi/behaviors/behavior_come_here.h"

#include "Navi/behaviors/behavior_table.h"
#include "library/navi_print.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

REGISTER_BEHAVIOR(CBehaviorComeHere, eNAVIGATION_BEHAVIOR_COMEHERE);

const char* const CBehaviorComeHere::m_pcNameBehavior = "COMEHERE";

namespace {
// Reports of the move from this state on end the move phase.
constexpr int kFirstMoveEndState = 5;
}  // namespace

// The phase is set to idle before anything else, so a turn or move from an earlier use does not
// claim the first reports.
int CBehaviorComeHere::Initialize() {
    m_nPhase = ePHASE_IDLE;
    return ABehavior::Initialize();
}

// The flag matters in StepComeHereMove alone, where it decides whether a door sill crossed during
// the move ends the behaviour.
int CBehaviorComeHere::SetMopAttachment(bool attached) {
    m_bMopAttached = attached;
    return 0;
}

int CBehaviorComeHere::HandleCommandBehavior(AServiceMessage* message) {
    const int nAngle = ReadPayloadWord(message, 0);
    const int nMove = ReadPayloadWord(message, 4);
    const int nVeloAngle = ReadPayloadWord(message, 8);
    const int nVeloLine = ReadPayloadWord(message, 12);
    NAVI_Print(
        "\n***CBehaviorComeHere::HandleCommandBehavior (nAngle, nMove, nVeloAngle, nVeloLine) = (%d, %d, "
        "%d, %d)***\n",
        nAngle, nMove, nVeloAngle, nVeloLine);
    // Distance and speed are stored before the turn because StartMove needs them once the turn has
    // completed. For -45, 600, 40, 200 the turn of -45 at 40 goes out now, and the 600 at 200
    // follows later.
    m_nMoveDistance = nMove;
    m_nLineVelocity = nVeloLine;
    if (nAngle != 0) {
        m_nPhase = ePHASE_ROTATING;
        m_poMotionMessage->RotateToRelativeAngle(nAngle, nVeloAngle, 0, eAVOIDANCEMODE_STOP,
                                                 eDISABLE_DOORSILL);
    } else {
        StartMove();
    }
    return eBEHAVIOR_STATUS_RUNNING;
}

void CBehaviorComeHere::StartMove() {
    // The phase changes together with the command, so that reports of the drive are matched
    // against the moving phase.
    m_nPhase = ePHASE_MOVING;
    m_poMotionMessage->MoveToRelativePose(m_nMoveDistance, m_nLineVelocity, 0, 0, 0);
}

int CBehaviorComeHere::HandlePublishMotionState(AServiceMessage* message) {
    CMotionServiceMessage oReport(message);
    const int nMotion = oReport.GetMotionID();
    const int nState = oReport.GetMotionState();
    const int nResult = CheckMotionIsCorrect(nMotion, nState);
    // Running here means that the report may go on to its step; any other status ends the
    // behaviour at once.
    if (nResult != eBEHAVIOR_STATUS_RUNNING)
        return nResult;
    // The phase is read after the check, which may just have set it to idle; such a report then
    // reaches no step.
    switch (m_nPhase) {
        case ePHASE_ROTATING:
            return StepComeHereRotation(nMotion, nState);
        case ePHASE_MOVING:
            return StepComeHereMove(nMotion, nState);
        default:
            return eBEHAVIOR_STATUS_RUNNING;
    }
}

int CBehaviorComeHere::HandlePublishDASSensorData(AServiceMessage* message) {
    CopyRobotPose(message);
    return eBEHAVIOR_STATUS_NONE;
}

// Sorts a report by motion and state, and the order of the tests matters. Running reports, stops,
// door sills and the phase's own motion are let through before the obstacle test, so an obstacle
// met by the drive itself is left to StepComeHereMove. A report that fits no test ends as a
// time-out: a completed turn reported while moving, for example.
int CBehaviorComeHere::CheckMotionIsCorrect(int motion, int state) {
    if (state == eMOTION_STATE_RUNNING) {
        NAVI_Print("CBehaviorComehere::CheckMotionIsCorrect - %d motion act\n", motion);
        return eBEHAVIOR_STATUS_RUNNING;
    }
    if (motion == eMOTION_STOP) {
        NAVI_Print("CBehaviorComehere::CheckMotionIsCorrect - Stop Motion\n");
        // A stop gives up the phase but not the behaviour: it stays at running, and a later report
        // has to end it.
        m_nPhase = ePHASE_IDLE;
        return eBEHAVIOR_STATUS_RUNNING;
    }
    if (motion == eMOTION_DOORSILL) {
        NAVI_Print("CBehaviorComehere::CheckMotionIsCorrect - doorsill (%d)\n", m_nPhase);
        return eBEHAVIOR_STATUS_RUNNING;
    }
    // The drive may be reported under either of two motion numbers, and both count as the moving
    // phase's own.
    const bool bPhaseMotion =
        (m_nPhase == ePHASE_ROTATING && motion == eMOTION_REL_ROTATE) ||
        (m_nPhase == ePHASE_MOVING && (motion == eMOTION_REL_MOVE || motion == eMOTION_MOVE_FORWARD));
    if (bPhaseMotion)
        return eBEHAVIOR_STATUS_RUNNING;
    if (state == eMOTION_STATE_EXCEPTION_OBSTACLE) {
        NAVI_Print("CBehaviorComehere::CheckMotionIsCorrect - Obstacle %d \n", motion);
        return eBEHAVIOR_STATUS_EXCEPTION;
    }
    if (motion == eMOTION_BUMPING || motion == eMOTION_CLIFF) {
        if (state == eMOTION_STATE_EMERGENCYMOTION_COMPLETE) {
            NAVI_Print("CBehaviorComeHere::CheckMotionIsCorrect - exception (%d)\n", motion);
            return eBEHAVIOR_STATUS_EXCEPTION;
        }
        // A bump or cliff motion that failed also comes through here as running; in the moving
        // phase StepComeHereMove then turns it into a time-out.
        NAVI_Print("CBehaviorComeHere::StepComeHereMove - exception act (%d)\n", motion);
        return eBEHAVIOR_STATUS_RUNNING;
    }
    const bool bEnded = state == eMOTION_STATE_EMERGENCYMOTION_COMPLETE || state == eMOTION_STATE_COMPLETE;
    if (motion == eMOTION_WHEEL_DROP) {
        if (bEnded) {
            NAVI_Print("CheckMotionIsCorrect - Wheeldrop complete %d\n", state);
            return eBEHAVIOR_STATUS_EXCEPTION;
        }
        NAVI_Print("CheckMotionIsCorrect - Wheeldrop fail %d\n", state);
        m_nPhase = ePHASE_IDLE;
        return eBEHAVIOR_STATUS_RUNNING;
    }
    if (motion == eMOTION_MOTOR_ERROR && !bEnded) {
        NAVI_Print("CheckMotionIsCorrect - Wheeldrop fail %d\n", state);
        m_nPhase = ePHASE_IDLE;
        return eBEHAVIOR_STATUS_RUNNING;
    }
    NAVI_Print("CheckMotionIsCorrect - timeout %d %d\n", m_nPhase, motion);
    return eBEHAVIOR_STATUS_TIMEOUT;
}

int CBehaviorComeHere::StepComeHereRotation(int motion, int state) {
    switch (state) {
        case eMOTION_STATE_EMERGENCYMOTION_COMPLETE:
            NAVI_Print("CBehaviorComeHere::StempComeHereRotation - Emergency %d\n", motion);
            return eBEHAVIOR_STATUS_RUNNING;
        // The completed turn sends the drive within the same call, so the behaviour stays at
        // running without a gap between the phases.
        case eMOTION_STATE_COMPLETE:
            StartMove();
            return eBEHAVIOR_STATUS_RUNNING;
        case eMOTION_STATE_TIMEOUT:
            NAVI_Print("CBehaviorComeHere::StempComeHereRotation - timeout %d\n", motion);
            return eBEHAVIOR_STATUS_TIMEOUT;
        default:
            return eBEHAVIOR_STATUS_RUNNING;
    }
}

int CBehaviorComeHere::StepComeHereMove(int motion, int state) {
    // States below 5 are progress of the drive and leave the phase alone; from 5 on the phase is
    // given up first, whatever status follows.
    if (state < kFirstMoveEndState) {
        NAVI_Print("CBehaviorComeHere::StepComeHereMove - not complete\n");
        return eBEHAVIOR_STATUS_RUNNING;
    }
    m_nPhase = ePHASE_IDLE;
    if (state == eMOTION_STATE_COMPLETE) {
        NAVI_Print("CBehaviorComeHere::StepComeHereMove - complete\n");
        return eBEHAVIOR_STATUS_COMPLETE;
    }
    if (state == eMOTION_STATE_EXCEPTION_OBSTACLE) {
        NAVI_Print("CBehaviorComeHere::StepComeHereMove - exception (obstacle)\n");
        return eBEHAVIOR_STATUS_EXCEPTION;
    }
    // A door-sill report gets this far because the check lets it through. Other motions with an
    // end state that is neither complete nor an obstacle are time-outs.
    if (motion != eMOTION_DOORSILL) {
        NAVI_Print("CBehaviorComeHere::StepComeHereMove - timeout (%d, %d)\n", motion, state);
        return eBEHAVIOR_STATUS_TIMEOUT;
    }
    // With a mop attached, a door sill that was handled ends the behaviour; without one it stays
    // at running in the idle phase.
    if (m_bMopAttached && state == eMOTION_STATE_EMERGENCYMOTION_COMPLETE) {
        NAVI_Print("CBehaviorComeHere::StepComeHereMove - exception (doorsil, mop)\n");
        return eBEHAVIOR_STATUS_EXCEPTION;
    }
    NAVI_Print("CBehaviorComeHere::StepComeHereMove - activated (doorsil)\n");
    return eBEHAVIOR_STATUS_RUNNING;
}
