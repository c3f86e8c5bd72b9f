// The docking behaviour's centre search (state 4): a full turn to find the side the beams come
// from, a drive across the centre beam watched by the side receivers, and a turn back that
// stops once the front receivers see the dock; the approach (state 5) follows.
#include "Navi/behaviors/behavior_docking.h"
#include "library/navi_print.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"

namespace {

constexpr int kStopMs = 100;
constexpr int kLongStopMs = 300;
constexpr int kNavigationOrigin = 1;

constexpr int kFullTurn = 360;
constexpr int kTurnSpeed = 30;
constexpr int kHeadingTurn = 30;
constexpr int kSideTurn = 45;
// Windows in which only the leading front receiver sees before the robot turns to it.
constexpr int kHeadingWindows = 1;

// The drive across the centre beam.
constexpr int kCenterMovemm = 1000;
constexpr int kCenterMoveSpeed = 200;
constexpr int kCenterMoveSpare = 1;
constexpr int kCenterMoveTimeOutMs = 5000;
// Counts the windows spent in GetCenter, which includes the wait for the heading turn as well as
// the drive.
constexpr int kCenterSearchWindows = 150;
// Windows after the side receivers saw the far centre before turning back.
constexpr int kFarCenterWindowsClockwise = 5;
// Compared after counting up with "greater than", so the turn back comes in the eleventh window
// here and in the sixth for the clockwise search.
constexpr int kFarCenterWindowsCounterClockwise = 10;

// Turns that cut the turn back towards the dock, degrees.
constexpr int kNearCutTurn = 20;
constexpr int kFarCutTurn = 10;

// The short move away from a reflection.
constexpr int kEscapeMovemm = 150;
constexpr int kEscapeMoveSpeed = 150;
constexpr int kEscapeMoveTimeOutMs = 3000;

// Follows the sign of the turn: KEEP_LEFT for clockwise, KEEP_RIGHT for counter-clockwise and
// zero.
constexpr int AvoidanceFor(int angle) {
    return angle < 0 ? eAVOIDANCEMODE_KEEP_LEFT : eAVOIDANCEMODE_KEEP_RIGHT;
}

}  // namespace

// The outer steps of the centre search, one per window. The area check may settle the matter
// without a turn; otherwise FindCenterSignal runs until it reports a result. The fields are
// cleared at the end, after the steps have read them.
int CBehaviorDocking::RunCenterSearch(SensorData_t* sensor) {
    switch (m_nFindCenterStep) {
        case eFINDCENTER_CHECK: {
            const int nResult = CheckArea();
            if (nResult == -1)
                m_nFindCenterStep = eFINDCENTER_SEARCH;
            else if (nResult == 1)
                m_nFindCenterStep = eFINDCENTER_FOUND;
            break;
        }
        case eFINDCENTER_SEARCH: {
            const int nResult = FindCenterSignal(sensor);
            if (nResult == -1)
                m_nFindCenterStep = eFINDCENTER_FAILED;
            else if (nResult == 1)
                m_nFindCenterStep = eFINDCENTER_FOUND;
            break;
        }
        case eFINDCENTER_FOUND:
            NAVI_Print("[CBehaviorDocking]:CENTER FIND ROUTINE END eSTARTSTATE_DOCKINGSTART\n");
            // Set back so that a later centre search starts with the area check again.
            m_nFindCenterStep = eFINDCENTER_CHECK;
            m_nState = eSTARTSTATE_DOCKINGSTART;
            break;
        case eFINDCENTER_FAILED:
            ClearFields();
            NAVI_Print("[CBehaviorDocking]:DOCKING BEHAVIOR RETURN EXCEPTION\n");
            return eBEHAVIOR_STATUS_EXCEPTION;
        default:
            break;
    }
    ClearFields();
    return eBEHAVIOR_STATUS_RUNNING;
}

// The inner steps. Each step function returns the step for the next window, and m_nSearchDirection
// carries the side between them: -360 for clockwise, 360 for counter-clockwise, 0 while no side is
// known.
int CBehaviorDocking::FindCenterSignal(SensorData_t* sensor) {
    switch (m_nCenterSearchStep) {
        case eFINDCENTERSTATE_ROTATION:
            m_nSearchDirection = SetRotateDirection(sensor);
            m_nCenterSearchStep = eFINDCENTERSTATE_HEADING;
            break;
        case eFINDCENTERSTATE_HEADING:
            m_nCenterSearchStep = GetHeading(m_nSearchDirection);
            break;
        case eFINDCENTERSTATE_CENTER:
            m_nCenterSearchStep = GetCenter(m_nSearchDirection, sensor);
            break;
        case eFINDCENTERSTATE_START_DOCKING:
            m_nCenterSearchStep = StartDocking(m_nSearchDirection);
            break;
        case eFINDCENTERSTATE_START_FAR_SIGNAL_DOCKING:
            m_nCenterSearchStep = StartFarSignalDocking(m_nSearchDirection);
            break;
        case eFINDCENTERSTATE_ESCAPE:
            m_nCenterSearchStep = EscapefromRefrect(m_nSearchDirection, sensor);
            break;
        case eFINDCENTERSTATE_FOUND:
        case eFINDCENTERSTATE_FAILED: {
            // Read before the step is overwritten in the next statement. Success takes three
            // windows to reach the approach: one in which the step becomes found, one here, and
            // one in the found step of RunCenterSearch.
            const int nResult = m_nCenterSearchStep == eFINDCENTERSTATE_FOUND ? 1 : -1;
            m_nCenterSearchStep = eFINDCENTERSTATE_ROTATION;
            m_nLostCount = 0;
            m_bBusy = false;
            // The packet limit counts from the end of the centre search.
            m_nPacketCount = 0;
            return nResult;
        }
        case eFINDCENTERSTATE_REVERSE:
            m_nCenterSearchStep = eFINDCENTERSTATE_CENTER;
            m_nSearchDirection = -kFullTurn;
            break;
        default:
            break;
    }
    return 0;
}

// Starts the full turn and returns its side. Beam B is tested first and wins when both beams are
// there.
int CBehaviorDocking::SetRotateDirection(SensorData_t*) {
    constexpr PositionField_t kBeamBOnLeftReceivers = 0x104104;  // receivers 0 and 2
    constexpr PositionField_t kBeamAOnLeftReceivers = 0x410410;
    if (m_nArea == 7 || m_nArea == 8 || (m_nPositionField & kBeamBOnLeftReceivers) != 0) {
        Rotate(-kFullTurn, kTurnSpeed, eAVOIDANCEMODE_KEEP_LEFT);
        return -kFullTurn;
    }
    if (m_nArea == 9 || m_nArea == 10 || (m_nPositionField & kBeamAOnLeftReceivers) != 0) {
        Rotate(kFullTurn, kTurnSpeed, eAVOIDANCEMODE_KEEP_RIGHT);
        return kFullTurn;
    }
    // No side is known yet, so the robot turns anyway, but 0 is returned to let GetHeading choose
    // the side from the beams it meets on the way.
    Rotate(kFullTurn, kTurnSpeed, eAVOIDANCEMODE_KEEP_RIGHT);
    return 0;
}

// Watches the full turn for the moment to break it off. With a known side the leading front
// receiver must see alone in two windows running, and any other window resets the count. With no
// side yet, one fitting window is enough.
int CBehaviorDocking::GetHeading(int direction) {
    const bool bSees0 = Sees(0);
    const bool bSees1 = Sees(1);
    if (direction != 0) {
        const bool bLeading = direction < 0 ? bSees0 && !bSees1 : bSees1 && !bSees0;
        if (!bLeading) {
            m_nHeadingCount = 0;
        } else if (++m_nHeadingCount > kHeadingWindows) {
            m_nHeadingCount = 0;
            const int nTurn = direction < 0 ? -kHeadingTurn : kHeadingTurn;
            Rotate(nTurn, kTurnSpeed, AvoidanceFor(nTurn));
            return eFINDCENTERSTATE_CENTER;
        }
    } else if ((m_nPositionField & DOCKFIELD_BEAM_B_ANY) != 0) {
        constexpr PositionField_t kCenterOrBOnReceiver0 = 0x145;
        if ((m_nPositionField & kCenterOrBOnReceiver0) != 0 && !bSees1) {
            Rotate(-kSideTurn, kTurnSpeed, eAVOIDANCEMODE_KEEP_LEFT);
            // Settles the side that was open until now. GetCenter gets it in the next window and
            // needs it for the drive and for the turn back.
            m_nSearchDirection = -kFullTurn;
            return eFINDCENTERSTATE_CENTER;
        }
    } else if ((m_nPositionField & DOCKFIELD_BEAM_A_ANY) != 0) {
        constexpr PositionField_t kCenterOrAOnReceiver1 = 0x8a2;
        if ((m_nPositionField & kCenterOrAOnReceiver1) != 0 && !bSees0) {
            Rotate(kSideTurn, kTurnSpeed, eAVOIDANCEMODE_KEEP_RIGHT);
            m_nSearchDirection = kFullTurn;
            return eFINDCENTERSTATE_CENTER;
        }
    }
    if (m_nMotionState >= eMOTION_STATE_COMPLETE) {
        // EscapefromRefrect sends its move when this mark is clear; left set, it would take the
        // finished turn for its own move.
        m_bBusy = false;
        return eFINDCENTERSTATE_ESCAPE;
    }
    return eFINDCENTERSTATE_HEADING;
}

// Turns against the sense of the search, so a clockwise search turns back counter-clockwise. The
// full angle is an upper bound that the next steps are meant to cut.
void CBehaviorDocking::TurnBackTowardsDock(int direction) {
    const int nTurn = direction < 0 ? kFullTurn : -kFullTurn;
    Rotate(nTurn, kTurnSpeed, AvoidanceFor(nTurn));
}

// Waits for the heading turn, sends the drive once and then watches the side receivers. Near beams
// turn the robot back at once, the far centre after a delay. If the drive ends with neither, the
// search starts over.
int CBehaviorDocking::GetCenter(int direction, SensorData_t*) {
    if (++m_nCenterSearchCount > kCenterSearchWindows) {
        NAVI_Print("[CBehaviorDocking]:GetCenter Exception from find center\n");
        m_nCenterSearchCount = 0;
        m_poMotionMessage->Stop(kLongStopMs, kNavigationOrigin);
        return eFINDCENTERSTATE_FAILED;
    }
    if (!m_bMoving) {
        // The drive must not replace the heading turn, which still has to bring the robot onto its
        // course across the beam.
        if (m_nMotionState < eMOTION_STATE_COMPLETE)
            return eFINDCENTERSTATE_CENTER;
        m_bMoving = true;
        m_nCenterCount = 0;
        MoveAhead(kCenterMovemm, kCenterMoveSpeed,
                  direction < 0 ? eAVOIDANCEMODE_KEEP_RIGHT : eAVOIDANCEMODE_KEEP_LEFT, kCenterMoveSpare,
                  kCenterMoveTimeOutMs);
    }
    // Reads the raw field, and wants all three near beams on one and the same receiver. The centre
    // with beam B alone is not enough.
    const auto rawSeesAllNear = [this](int receiver) {
        const PositionField_t nAll =
            DOCKFIELD_Bit(eDOCKOBS_CENTER_NEAR | eDOCKOBS_B_NEAR | eDOCKOBS_A_NEAR, receiver);
        return (m_nRawPositionField & nAll) == nAll;
    };
    if (rawSeesAllNear(2) || rawSeesAllNear(3)) {
        m_nCenterCount = 0;
        m_bMoving = false;
        TurnBackTowardsDock(direction);
        return eFINDCENTERSTATE_START_DOCKING;
    }
    const PositionField_t nSideFarCenter =
        DOCKFIELD_Bit(eDOCKOBS_CENTER_FAR, 2) | DOCKFIELD_Bit(eDOCKOBS_CENTER_FAR, 3);
    // One sighting starts the count, which then runs on without the signal. A beam crossed in a
    // single window is therefore not lost.
    if ((m_nPositionField & nSideFarCenter) != 0 || m_nCenterCount > 0) {
        if (++m_nCenterCount >
            (direction < 0 ? kFarCenterWindowsClockwise : kFarCenterWindowsCounterClockwise)) {
            m_nCenterCount = 0;
            TurnBackTowardsDock(direction);
            m_bMoving = false;
            return eFINDCENTERSTATE_START_FAR_SIGNAL_DOCKING;
        }
    }
    if (m_nMotionState >= eMOTION_STATE_COMPLETE) {
        // The whole drive crossed no centre beam: start over.
        m_nCenterCount = 0;
        // Puts the behaviour back to the far search. The step returned below is stored after the
        // reset.
        InitBehaviorDocking(0);
        m_bMoving = false;
        return eFINDCENTERSTATE_ROTATION;
    }
    return eFINDCENTERSTATE_CENTER;
}

// Gives the short turn that replaces the turn back, in the same sense, or 0 to keep turning. Near
// signals outrank far ones. After a counter-clockwise search receiver 0 decides: near gives -20,
// far gives -10, but far on both front receivers gives 0.
int CBehaviorDocking::CutTurnAngle(int direction) const {
    const bool bNear0 = (m_nPositionField & DOCKFIELD_NEAR_RECEIVER0) != 0;
    const bool bNear1 = (m_nPositionField & DOCKFIELD_NEAR_RECEIVER1) != 0;
    const bool bFar0 = (m_nPositionField & DOCKFIELD_FAR_RECEIVER0) != 0;
    const bool bFar1 = (m_nPositionField & DOCKFIELD_FAR_RECEIVER1) != 0;
    if (bNear0 || bNear1) {
        if (direction > 0 && bNear0)
            return -kNearCutTurn;
        if (direction < 0 && bNear1)
            return kNearCutTurn;
        return 0;
    }
    if (direction > 0 && bFar0 && !bFar1)
        return -kFarCutTurn;
    if (direction < 0 && bFar1 && !bFar0)
        return kFarCutTurn;
    return 0;
}

// Clears the marks of the turn back, so that the next search does not take its turn for already
// cut.
int CBehaviorDocking::CenterFound() {
    m_bDone = false;
    m_bTurning = false;
    m_bContacted = false;
    m_bNearWall = false;
    return eFINDCENTERSTATE_FOUND;
}

// Near variant: the cut turn replaces the full one and has to end before the centre counts as
// found.
int CBehaviorDocking::StartDocking(int direction) {
    if (!m_bTurning) {
        const int nTurn = CutTurnAngle(direction);
        if (nTurn != 0) {
            Rotate(nTurn, kTurnSpeed, AvoidanceFor(nTurn));
            m_bTurning = true;
            m_bDone = true;
        }
        return eFINDCENTERSTATE_START_DOCKING;
    }
    if (m_nMotionState < eMOTION_STATE_COMPLETE)
        return eFINDCENTERSTATE_START_DOCKING;
    return CenterFound();
}

// Far variant: the angle serves just as a yes or no. The robot stops where it is, and the centre
// counts as found in the same window.
int CBehaviorDocking::StartFarSignalDocking(int direction) {
    if (!m_bDone && CutTurnAngle(direction) != 0) {
        m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
        m_bTurning = true;
        m_bDone = true;
    }
    if (!m_bDone)
        return eFINDCENTERSTATE_START_FAR_SIGNAL_DOCKING;
    return CenterFound();
}

int CBehaviorDocking::EscapefromRefrect(int direction, SensorData_t*) {
    if (!m_bBusy) {
        NAVI_Print("[CBehaviorDocking]: eFINDCENTERSTATE_ESCAPE\n");
        m_bBusy = true;
        // Sets the motion state to running, which keeps the finished search turn from passing the
        // test below in this same call.
        MoveAhead(kEscapeMovemm, kEscapeMoveSpeed,
                  direction < 0 ? eAVOIDANCEMODE_KEEP_LEFT : eAVOIDANCEMODE_KEEP_RIGHT, 0,
                  kEscapeMoveTimeOutMs);
    }
    if (m_nMotionState >= eMOTION_STATE_LINE_ALONG_WALL) {
        m_bBusy = false;
        NAVI_Print("[CBehaviorDocking]: ESCAPE FROM REFRECT COMPLETE & initialize\n");
        m_poMotionMessage->Stop(kLongStopMs, kNavigationOrigin);
        // Puts the behaviour back to the far search, so the dock is looked for again from the new
        // place.
        InitBehaviorDocking(0);
        return eFINDCENTERSTATE_ROTATION;
    }
    return eFINDCENTERSTATE_ESCAPE;
}
