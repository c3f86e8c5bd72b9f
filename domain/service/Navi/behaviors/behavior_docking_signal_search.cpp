// The docking behaviour's search for the dock's beams from afar (state 2) and its escape from a
// wall beside the dock (state 3); both hand over to the centre search (state 4).
#include <algorithm>
#include <cmath>
#include <iterator>

#include "Navi/behaviors/behavior_docking.h"
#include "library/navi_print.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"

namespace {

constexpr int kStopMs = 100;
constexpr int kNavigationOrigin = 1;
// The search's turns may not be interrupted by the door-sill motion.
constexpr int kSearchDisabledEmergency = eDISABLE_DOORSILL;
constexpr int kNoTimeOut = 0;
// Pi is taken in single precision, so angles come out a hair too large. At heading 9000 the cosine
// is just below zero and the sine just below one.
constexpr double kCentiDegreeToRadian = 5.555555555555556e-05 * 3.1415927410125732;

// Windows of the area check before the robot looks around.
constexpr int kAreaCheckLimit = 10;

// Looking around: a full turn, then a line towards where a receiver saw the dock.
constexpr int kFullTurn = 360;
constexpr int kLookSpeed = 30;
// Heading of receivers 0 to 3 relative to the robot, hundredths of a degree.
constexpr int kReceiverHeading[4] = {4500, -4500, 9000, -9000};
constexpr int kBearingLinemm = 300;
constexpr int kLineMarginmm = 500;
constexpr int kReverseLineMarginmm = 700;
constexpr int kLineSpeed = 330;
constexpr int kLineSpare = 1;
constexpr int kLineTimeOutMs = 10000;
constexpr int kLineHeadingThreshold = 190;
constexpr int kLineApproach = 1;

// Ranges (mm) of a wall beside the dock.
constexpr int kWallSidemm = 100;
constexpr int kWallFrontmm = 200;
constexpr int kFreeSidemm = 130;
constexpr int kFreeFrontmm = 230;
// Ranges (mm) of a clear way for the creep.
constexpr int kClearFrontmm = 240;
constexpr int kClearSidemm = 140;

// The creep towards the dock by velocity.
constexpr int kCreepStepV = 15;
constexpr int kCreepMaxV = 250;
constexpr int kCreepStepW = 10;
constexpr int kCreepMaxW = 30;
// The creep gives up in the sixth window in a row without a front receiver, since the count is
// raised before it is compared.
constexpr int kCreepIdleWindows = 6;
constexpr int kStopAtObstacles = 0;

// The wall escape.
constexpr int kEscapeTurnSpeed = 45;
constexpr int kEscapeSmallTurn = 45;
constexpr int kEscapeMovemm = 500;
constexpr int kEscapeMoveSpeed = 300;
constexpr int kEscapeMoveTimeOutMs = 5000;
constexpr int kEscapeBackTurn = 150;
constexpr int kEscapeBackTurnSpeed = 60;

// Shared by every docking object and every run: the end of the last line towards a near beam
// and its avoidance mode, for the reversed retry.
int s_nLineTargetX = 0;
int s_nLineTargetY = 0;
int s_nLineAvoidance = 0;

// Zero, meaning that no search side is known, falls to KEEP_RIGHT together with the negative
// directions.
int AvoidanceForSearch(int direction) {
    return direction > 0 ? eAVOIDANCEMODE_KEEP_LEFT : eAVOIDANCEMODE_KEEP_RIGHT;
}

}  // namespace

// Positive angles turn counter-clockwise. The motion state is set to running here, without waiting
// for a report, because the steps poll it for the end of their motion. The finished state of the
// previous motion would otherwise end the new turn at once.
void CBehaviorDocking::Rotate(int angle, int speed, int avoidanceMode) {
    m_poMotionMessage->RotateToRelativeAngle(angle, speed, kNoTimeOut, avoidanceMode,
                                             kSearchDisabledEmergency);
    m_nMotionState = eMOTION_STATE_RUNNING;
}

// Turns the distance into an absolute target from the pose at the time of the call, so a later
// change of heading does not move the target. Like Rotate, it marks the motion as running.
void CBehaviorDocking::MoveAhead(int distance, int speed, int avoidanceMode, int spare, int timeOutMs) {
    int nX = 0;
    int nY = 0;
    PointAhead(distance, &nX, &nY);
    m_poMotionMessage->MoveToAbsolutePose(nX, nY, speed, avoidanceMode, spare, 0, timeOutMs, false, 1, false);
    m_nMotionState = eMOTION_STATE_RUNNING;
}

// The line starts at the robot's present pose and has the same margin on both sides. A retry from
// another place therefore gets a new start even when the end point is unchanged.
void CBehaviorDocking::FollowLineTo(int endX, int endY, int margin, int avoidanceMode, bool sideChoice) {
    m_poMotionMessage->FollowLine(m_stSensor.m_nPoseXmm, m_stSensor.m_nPoseYmm, endX, endY, margin, margin,
                                  kLineSpeed, avoidanceMode, kLineSpare, kLineTimeOutMs,
                                  kLineHeadingThreshold, sideChoice, kLineApproach, false);
    m_nMotionState = eMOTION_STATE_RUNNING;
}

void CBehaviorDocking::PointAhead(int distance, int* x, int* y) const {
    // The casts cut towards zero. From (1000, 0) with heading 9000 and distance 500 the result is
    // (999, 499), not (1000, 500), because of the rounded pi.
    const double dRadian = m_stSensor.m_nPoseTheta * kCentiDegreeToRadian;
    *x = static_cast<int>(m_stSensor.m_nPoseXmm + distance * std::cos(dRadian));
    *y = static_cast<int>(m_stSensor.m_nPoseYmm + distance * std::sin(dRadian));
}

// Called once per window with the bits gathered in m_nPositionField. The far search and the centre
// search clear the fields themselves after their steps have read them; the escape leaves them in
// place.
int CBehaviorDocking::RunSignalSearch(SensorData_t* sensor) {
    switch (m_nState) {
        case eDOCKINGSTATE_FAR_SEARCH:
            return RunFarSearch(sensor);
        case eDOCKINGSTATE_WALL_ESCAPE:
            // The window's bits add up over the whole escape.
            if (EscapefromWall(m_nEscapeDirection, sensor) == 1) {
                // The reset puts the state back to the far search, so the centre search has to be
                // set after it.
                InitBehaviorDocking(0);
                m_nState = eDOCKINGSTATE_CENTER_SEARCH;
            }
            return eBEHAVIOR_STATUS_RUNNING;
        default:
            return RunCenterSearch(sensor);
    }
}

// Tells whether the two front receivers see the dock from its middle: the near centre beam on one
// with any near beam on the other, or beams A and B split between them. The same side beam on
// both, such as A and A, does not count.
bool CBehaviorDocking::CenterPattern() const {
    const auto has = [this](uint32_t observation, int receiver) {
        return (m_nPositionField & DOCKFIELD_Bit(observation, receiver)) != 0;
    };
    const bool bCenter0 = has(eDOCKOBS_CENTER_NEAR, 0);
    const bool bB0 = has(eDOCKOBS_B_NEAR, 0);
    const bool bA0 = has(eDOCKOBS_A_NEAR, 0);
    const bool bCenter1 = has(eDOCKOBS_CENTER_NEAR, 1);
    const bool bB1 = has(eDOCKOBS_B_NEAR, 1);
    const bool bA1 = has(eDOCKOBS_A_NEAR, 1);
    // The filtered field drops receiver 0's beam B with receiver 1's beam A; the packet keeps it.
    constexpr uint8_t kByteANear = 0x01;
    constexpr uint8_t kByteBNear = 0x10;
    const bool bCrossedInPacket = (m_stSensor.m_anDockingSignal[0] & kByteBNear) != 0 &&
                                  (m_stSensor.m_anDockingSignal[1] & kByteANear) != 0;
    return (bCenter0 && (bCenter1 || bA1 || bB1)) || (bB0 && (bCenter1 || bA1)) ||
           (bA0 && (bB1 || bCenter1)) || bCrossedInPacket;
}

// Any near bit, on a side receiver too, ends the far search in this window. The centre pattern is
// tested first, so a wall matters only when the robot is not in front of the dock. Without a near
// bit the look-around steps of FindNearSignal go on.
int CBehaviorDocking::RunFarSearch(SensorData_t* sensor) {
    if ((m_nPositionField & DOCKFIELD_NEAR_ALL) != 0) {
        constexpr PositionField_t kBeamANear = 0x30030;
        constexpr PositionField_t kBeamBNear = 0xc00c;
        // With the step set to found, the centre search skips its area check and hands over to the
        // approach in the next window.
        if (CenterPattern()) {
            NAVI_Print("[CBehaviorDocking]:NEAR SIGNAL center area RETURNED\n");
            InitBehaviorDocking(0);
            m_nFindCenterStep = eFINDCENTER_FOUND;
            m_nState = eDOCKINGSTATE_CENTER_SEARCH;
            m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
        } else if (SideRight() < kWallSidemm && FrontRight() < kWallFrontmm && SideLeft() > kFreeSidemm &&
                   FrontLeft() > kFreeFrontmm && (m_nPositionField & kBeamANear) != 0) {
            // Taken for example with 90 mm at the right side, 150 at the front right, 200 at the
            // left side and 250 at the front left. A side between 100 and 130 mm is neither wall
            // nor free and falls to the last branch. No command is sent here; the escape starts
            // its turn in the next window and still finds the bits that led to it.
            m_nState = eDOCKINGSTATE_WALL_ESCAPE;
            m_nEscapeDirection = 1;
        } else if (SideLeft() < kWallSidemm && FrontLeft() < kWallFrontmm && SideRight() > kFreeSidemm &&
                   FrontRight() > kFreeFrontmm && (m_nPositionField & kBeamBNear) != 0) {
            m_nState = eDOCKINGSTATE_WALL_ESCAPE;
            m_nEscapeDirection = 2;
        } else {
            NAVI_Print("[CBehaviorDocking]:NEAR SIGNAL side area RETURNED\n");
            InitBehaviorDocking(0);
            // A side beam alone does not prove the middle, so the centre search begins with its
            // area check and may confirm a centre pair before it starts to turn.
            m_nFindCenterStep = eFINDCENTER_CHECK;
            m_nState = eDOCKINGSTATE_CENTER_SEARCH;
            m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
        }
        return eBEHAVIOR_STATUS_RUNNING;
    }
    // The steps read the position field, so it is cleared after them. Clearing it first would
    // leave them blind.
    const int nResult = FindNearSignal(sensor);
    ClearFields();
    if (nResult == 1) {
        m_bContacted = false;
        return RunCenterSearch(sensor);
    }
    return nResult == -1 ? eBEHAVIOR_STATUS_EXCEPTION : eBEHAVIOR_STATUS_RUNNING;
}

// Runs one step per call. A step function returns the step for the next window, so a change of
// step takes effect one window later. Returns 1 when found, -1 when failed and 0 while searching.
// The failed step stays set, so further calls fail as well until the step is reset.
int CBehaviorDocking::FindNearSignal(SensorData_t* sensor) {
    switch (m_nNearSearchStep) {
        case eNEARSEARCH_CHECK:
            m_nNearSearchStep = CheckSignal(sensor);
            break;
        case eNEARSEARCH_DIRECTION:
            m_nNearSearchStep = GetDockingDirection(sensor);
            break;
        case eNEARSEARCH_NEAR_SIGNAL:
            m_nNearSearchStep = GetNearSignal(sensor);
            break;
        case eNEARSEARCH_SMOOTH:
            m_nNearSearchStep = GetNearSignalSmooth(sensor);
            break;
        case eNEARSEARCH_FOUND:
            m_nSearchDirection = 0;
            m_nNearSearchStep = eNEARSEARCH_CHECK;
            m_nState = eDOCKINGSTATE_CENTER_SEARCH;
            return 1;
        case eNEARSEARCH_FAILED:
            return -1;
        default:  // idle
            break;
    }
    return 0;
}

// Returns 1 for a centre, 0 while undecided and -1 when time is up. Ten calls look at the field;
// the eleventh returns -1 without looking. The far search and the centre search share the counter,
// which is why both ways out set it to zero.
int CBehaviorDocking::CheckArea() {
    if (++m_nAreaCheckCount > kAreaCheckLimit) {
        m_nAreaCheckCount = 0;
        return -1;
    }
    const auto has = [this](uint32_t observation, int receiver) {
        return (m_nPositionField & DOCKFIELD_Bit(observation, receiver)) != 0;
    };
    // Far beams count here just as the centre beam on both front receivers. A far side beam is no
    // proof, nor is the same side beam on both.
    const bool bPair =
        (has(eDOCKOBS_B_NEAR, 0) && has(eDOCKOBS_A_NEAR, 1)) ||
        (has(eDOCKOBS_A_NEAR, 0) && has(eDOCKOBS_B_NEAR, 1)) ||
        (has(eDOCKOBS_CENTER_NEAR, 0) && (has(eDOCKOBS_B_NEAR, 1) || has(eDOCKOBS_A_NEAR, 1))) ||
        (has(eDOCKOBS_B_NEAR, 0) && has(eDOCKOBS_CENTER_NEAR, 1)) ||
        (has(eDOCKOBS_A_NEAR, 0) && has(eDOCKOBS_CENTER_NEAR, 1)) ||
        (has(eDOCKOBS_CENTER_FAR, 0) && has(eDOCKOBS_CENTER_FAR, 1)) ||
        (has(eDOCKOBS_CENTER_NEAR, 0) && has(eDOCKOBS_CENTER_NEAR, 1));
    if (bPair || m_nArea == 1 || m_nArea == 2 || m_nArea == 3 || m_nArea == 11) {
        m_nAreaCheckCount = 0;
        return 1;
    }
    return 0;
}

// A centre pair leads to a line straight ahead, since the robot already faces the dock. Running
// out of windows leads to the look-around.
int CBehaviorDocking::CheckSignal(SensorData_t*) {
    switch (CheckArea()) {
        case 1:
            return eNEARSEARCH_NEAR_SIGNAL;
        case -1:
            m_nAreaCheckCount = 0;
            return eNEARSEARCH_DIRECTION;
        default:
            return eNEARSEARCH_CHECK;
    }
}

// Also clears m_bBusy, which GetNearSignal uses as its mark that the line is on its way. If it
// stayed set from the look-around turn, GetNearSignal would wait for a line that was not sent.
void CBehaviorDocking::ClearSightings() {
    m_bDriving = false;
    std::fill(std::begin(m_abSeen), std::end(m_abSeen), false);
    std::fill(std::begin(m_anBearing), std::end(m_anBearing), 0);
    m_bBusy = false;
}

// The look-around. It turns until both front receivers have seen the dock and then picks the creep
// or the line. If the turn ends first, it drives a short line along a recorded bearing and looks
// around again; if nothing was seen, it fails. The ended-motion cases come first, so a caller must
// not enter with the finished state of an older motion.
int CBehaviorDocking::GetDockingDirection(SensorData_t* sensor) {
    for (int r = 0; r < 4; ++r) {
        if (!Sees(r))
            continue;
        // Overwritten at every sighting, so the latest bearing counts. Receiver 0 at odometry
        // heading 9000 gives (9000 + 4500) * 0.01 = 135 degrees; from (1000, 0) the line then ends
        // at (787, 212).
        m_anBearing[r] =
            static_cast<int>(static_cast<float>(sensor->m_nOdometryTheta + kReceiverHeading[r]) * 0.01f);
        // The front receivers are not marked here, because their first sighting also has to start
        // a turn below, and that depends on the mark still being unset.
        if (r >= 2)
            m_abSeen[r] = true;
    }
    const bool bAnySeen = m_abSeen[0] || m_abSeen[1] || m_abSeen[2] || m_abSeen[3];
    const bool bMotionEnded = m_nMotionState >= eMOTION_STATE_COMPLETE;
    if (bMotionEnded && !bAnySeen) {
        NAVI_Print("[CBehaviorDocking]:NO SIGNAL DETECTED\n");
        return eNEARSEARCH_FAILED;
    }
    // The line has ended, so its bearings are out of date. The state goes back to running because
    // the next call would otherwise see an ended motion with nothing seen and fail.
    if (m_bDriving && bMotionEnded) {
        ClearSightings();
        m_nMotionState = eMOTION_STATE_RUNNING;
        return eNEARSEARCH_DIRECTION;
    }
    if (bMotionEnded) {
        // The lowest index wins, so a front receiver is preferred to a side one. The search finds
        // an entry, as the case with nothing seen has returned above.
        const int nFirst =
            static_cast<int>(std::find(std::begin(m_abSeen), std::end(m_abSeen), true) - m_abSeen);
        m_bDriving = true;
        const double dRadian = m_anBearing[nFirst] * (3.141592653589793 / 180.0);
        FollowLineTo(static_cast<int>(sensor->m_nPoseXmm + kBearingLinemm * std::cos(dRadian)),
                     static_cast<int>(sensor->m_nPoseYmm + kBearingLinemm * std::sin(dRadian)), kLineMarginmm,
                     AvoidanceForSearch(m_nSearchDirection), false);
        return eNEARSEARCH_DIRECTION;
    }
    const bool bSees0 = Sees(0);
    const bool bSees1 = Sees(1);
    // While the cliff motion runs, a sighting by one front receiver is not marked and starts no
    // turn, so it can still do so afterwards.
    const bool bCliffMotion = m_nMotionId == eMOTION_CLIFF;
    if (bSees0 && bSees1 && !m_abSeen[0] && !m_abSeen[1]) {
        m_abSeen[0] = true;
        m_abSeen[1] = true;
    } else if (bSees0 && !bSees1 && !m_abSeen[0] && !bCliffMotion) {
        m_abSeen[0] = true;
        // The new turn may replace a line under way. Its end must then be read as the end of a
        // turn, not of that line.
        m_bDriving = false;
        Rotate(kFullTurn, kLookSpeed, eAVOIDANCEMODE_KEEP_RIGHT);
    } else if (bSees1 && !bSees0 && !m_abSeen[1] && !bCliffMotion) {
        m_abSeen[1] = true;
        m_bDriving = false;
        Rotate(-kFullTurn, kLookSpeed, eAVOIDANCEMODE_KEEP_LEFT);
    } else if (!bSees0 && !bSees1 && !m_abSeen[0] && !m_abSeen[1] && !bCliffMotion && !m_bBusy) {
        Rotate(kFullTurn, kLookSpeed, eAVOIDANCEMODE_KEEP_RIGHT);
        // Keeps the first turn from being sent again in every window without a signal.
        m_bBusy = true;
    }
    // The marks add up over windows, so the two receivers need not see the dock at the same
    // moment.
    if (!m_abSeen[0] || !m_abSeen[1])
        return eNEARSEARCH_DIRECTION;

    // The limits themselves still count as clear: 240 mm in front passes and 239 does not; 140 mm
    // beside passes and 139 does not.
    const bool bClearWay = FrontLeft() >= kClearFrontmm && FrontRight() >= kClearFrontmm &&
                           SideLeft() >= kClearSidemm && SideRight() >= kClearSidemm && !AnyCliff();
    ClearSightings();
    m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
    // After a back move of the far search the line is used even on a clear way. GetNearSignal
    // drops that mark once it has sent the line.
    if (bClearWay && !m_bMopAttached && !m_bAfterFarBackMove) {
        m_nSmoothIdleCount = 0;
        return eNEARSEARCH_SMOOTH;
    }
    return eNEARSEARCH_NEAR_SIGNAL;
}

// Sends the line once, then polls it in later windows. Leaving the margins with nothing seen
// repeats it the other way round; any other end goes back to the look-around.
int CBehaviorDocking::GetNearSignal(SensorData_t*) {
    if (!m_bBusy) {
        int nMargin = kLineMarginmm;
        if (!m_bReverse) {
            s_nLineAvoidance = AvoidanceForSearch(m_nSearchDirection);
            // The end point is stored because the retry starts from another pose, where PointAhead
            // would give another point. A line from (1000, 0) to (1300, 0) that is left at (1100,
            // 50) is retried from there to (1300, 0).
            PointAhead(kBearingLinemm, &s_nLineTargetX, &s_nLineTargetY);
        } else {
            // The same target, going round the other way and with wider margins.
            s_nLineAvoidance = s_nLineAvoidance == eAVOIDANCEMODE_KEEP_RIGHT ? eAVOIDANCEMODE_KEEP_LEFT
                                                                             : eAVOIDANCEMODE_KEEP_RIGHT;
            nMargin = kReverseLineMarginmm;
            m_bReverse = false;
        }
        FollowLineTo(s_nLineTargetX, s_nLineTargetY, nMargin, s_nLineAvoidance, true);
        m_bBusy = true;
        m_bAfterFarBackMove = false;
    }
    if ((m_nPositionField & DOCKFIELD_NEAR_ALL) != 0) {
        m_bBusy = false;
        m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
        return eNEARSEARCH_FOUND;
    }
    // Has to come before the test for completion, which a margin exception would pass too. The
    // reverse mark is used up when the next line is sent, so a further margin exit sets it again
    // and flips the side once more.
    if (m_nMotionState >= eMOTION_STATE_EXCEPTION_MARGIN && m_nPositionField == 0) {
        m_bBusy = false;
        m_nMotionState = eMOTION_STATE_RUNNING;
        m_bReverse = true;
        return eNEARSEARCH_NEAR_SIGNAL;
    }
    if (m_nMotionState >= eMOTION_STATE_COMPLETE) {
        m_bBusy = false;
        // The look-around would take a finished state as the end of its own turn.
        m_nMotionState = eMOTION_STATE_RUNNING;
        return eNEARSEARCH_DIRECTION;
    }
    return eNEARSEARCH_NEAR_SIGNAL;
}

// Sends a new velocity in each window in which a front receiver sees the dock, gaining speed step
// by step and steering to the side of the receiver that sees it alone.
int CBehaviorDocking::GetNearSignalSmooth(SensorData_t*) {
    if ((m_nPositionField & DOCKFIELD_NEAR_ALL) != 0) {
        m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
        return eNEARSEARCH_FOUND;
    }
    // The door-sill motion has control for now; a velocity command would interfere with it, so the
    // step just waits.
    if (m_nMotionId == eMOTION_DOORSILL)
        return eNEARSEARCH_SMOOTH;
    if (m_nMotionState >= eMOTION_STATE_COMPLETE) {
        m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
        m_nSmoothV = 0;
        m_nSmoothW = 0;
        m_nSmoothIdleCount = 0;
        m_nMotionState = eMOTION_STATE_RUNNING;
        return eNEARSEARCH_DIRECTION;
    }
    const bool bSees0 = Sees(0);
    const bool bSees1 = Sees(1);
    if (bSees0 || bSees1) {
        // Grows by 15 a window: 240 after sixteen windows from standstill, then held at 250 from
        // the seventeenth.
        m_nSmoothV = std::min(m_nSmoothV + kCreepStepV, kCreepMaxV);
        // Receiver 0 looks left and raises the turn rate, receiver 1 looks right and lowers it,
        // within 30 either way. With both, the rate runs back to zero: 20, 10, 0.
        if (bSees1 && !bSees0)
            m_nSmoothW = std::max(m_nSmoothW - kCreepStepW, -kCreepMaxW);
        else if (bSees0 && !bSees1)
            m_nSmoothW = std::min(m_nSmoothW + kCreepStepW, kCreepMaxW);
        else
            m_nSmoothW = MoveTowardsZero(m_nSmoothW, kCreepStepW);
        m_nSmoothIdleCount = 0;
        m_nMotionState = eMOTION_STATE_RUNNING;
        m_poMotionMessage->MoveByVelocity(m_nSmoothV, m_nSmoothW, kStopAtObstacles);
        return eNEARSEARCH_SMOOTH;
    }
    // A short loss of signal is bridged: for five windows no new command goes out. A sighting in
    // between starts the count again.
    if (++m_nSmoothIdleCount < kCreepIdleWindows)
        return eNEARSEARCH_SMOOTH;
    m_nSmoothIdleCount = 0;
    m_nMotionState = eMOTION_STATE_RUNNING;
    return eNEARSEARCH_DIRECTION;
}

// Expects m_nEscapeStep to be 1 at the start and sets it back to 1 at the end. The steps are
// separate tests and not a switch, so a finished step starts the next one in the same call. The
// full turn and the 45 degree turn can thus both be sent in one window.
int CBehaviorDocking::EscapefromWall(int direction, SensorData_t*) {
    const bool bWallRight = direction == 1;
    if (m_nEscapeStep == 1) {
        // A full turn away from the wall.
        if (bWallRight)
            Rotate(kFullTurn, kEscapeTurnSpeed, eAVOIDANCEMODE_KEEP_RIGHT);
        else
            Rotate(-kFullTurn, kEscapeTurnSpeed, eAVOIDANCEMODE_KEEP_LEFT);
        NAVI_Print("[CBehaviorDocking]:start set EscapefromWall %d\n", direction);
        m_nEscapeStep = 2;
    }
    if (m_nEscapeStep == 2) {
        // Cuts the full turn short. As the bits add up during the escape, this no longer applies
        // once both front receivers have seen the dock; the full turn then runs to its end.
        if (bWallRight && Sees(1) && !Sees(0)) {
            NAVI_Print("[CBehaviorDocking]:right wall turn 45\n");
            Rotate(kEscapeSmallTurn, kEscapeTurnSpeed, eAVOIDANCEMODE_KEEP_RIGHT);
            m_nEscapeStep = 3;
            return 0;
        }
        if (!bWallRight && Sees(0) && !Sees(1)) {
            NAVI_Print("[CBehaviorDocking]:left wall turn 45\n");
            Rotate(-kEscapeSmallTurn, kEscapeTurnSpeed, eAVOIDANCEMODE_KEEP_RIGHT);
            m_nEscapeStep = 3;
            return 0;
        }
    }
    // Reached from step 3 after the small turn, or from step 2 when the full turn ended without
    // it. The drive ahead follows in both cases.
    if (m_nEscapeStep == 2 || m_nEscapeStep == 3) {
        if (m_nMotionState < eMOTION_STATE_EMERGENCYMOTION_COMPLETE)
            return 0;
        NAVI_Print("[CBehaviorDocking]:45 complete EscapefromWall %d\n", m_nEscapeStep);
        m_nEscapeStep = 4;
    }
    if (m_nEscapeStep == 4) {
        NAVI_Print("[CBehaviorDocking]:gogogo EscapefromWall %d\n", m_nEscapeStep);
        MoveAhead(kEscapeMovemm, kEscapeMoveSpeed,
                  bWallRight ? eAVOIDANCEMODE_KEEP_RIGHT : eAVOIDANCEMODE_KEEP_LEFT, 0, kEscapeMoveTimeOutMs);
        m_nEscapeStep = 5;
        return 0;
    }
    if (m_nEscapeStep == 5) {
        if (m_nMotionState < eMOTION_STATE_EMERGENCYMOTION_COMPLETE)
            return 0;
        NAVI_Print("[CBehaviorDocking]:go complete EscapefromWall %d\n", m_nEscapeStep);
        m_nEscapeStep = 6;
    }
    // Turns back towards the wall's side after the 500 mm: clockwise for a wall on the right,
    // counter-clockwise for one on the left.
    if (m_nEscapeStep == 6) {
        if (bWallRight) {
            NAVI_Print("[CBehaviorDocking]:turn -150 EscapefromWall %d\n", m_nEscapeStep);
            Rotate(-kEscapeBackTurn, kEscapeBackTurnSpeed, eAVOIDANCEMODE_KEEP_RIGHT);
        } else {
            NAVI_Print("[CBehaviorDocking]:turn 150 EscapefromWall %d\n", m_nEscapeStep);
            Rotate(kEscapeBackTurn, kEscapeBackTurnSpeed, eAVOIDANCEMODE_KEEP_RIGHT);
        }
        m_nEscapeStep = 7;
        return 0;
    }
    if (m_nEscapeStep == 7) {
        if (m_nMotionState < eMOTION_STATE_EMERGENCYMOTION_COMPLETE)
            return 0;
        NAVI_Print("[CBehaviorDocking]:turn 180 complete EscapefromWall %d\n", m_nEscapeStep);
        m_nEscapeStep = 1;
        return 1;
    }
    return 0;
}
