// The docking approach: velocity commands steered by the area of each signal window, and what
// follows a contact with the dock or an obstacle (rubbing on the dock, backing off, retrying).
#include <algorithm>
#include <cstdlib>

#include "Navi/behaviors/behavior_docking.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "library/navi_print.h"

namespace {

constexpr int kStopMs = 100;
constexpr int kLongStopMs = 300;
constexpr int kNavigationOrigin = 1;
constexpr int kIgnoreObstacles = 1;

// Front ultrasonic ranges: close and even, open, the dock in front, the dock's foot.
constexpr int kCloseRangemm = 100;
constexpr int kEvenDifferencemm = 20;
constexpr int kOpenRangemm = 240;
constexpr int kDockInFrontmm = 200;

// Angular velocity steps and limits of the approach, degrees per second.
constexpr int kDecayW = 5;
constexpr int kOpenStepW = 5;
constexpr int kOpenLimitW = 15;
constexpr int kStepW = 3;
constexpr int kLimitW = 10;
// Linear velocity of the approach, mm/s.
constexpr int kStepUpV = 5;
constexpr int kMaxV = 150;
constexpr int kStepDownV = 20;
constexpr int kOpenMinV = 80;
constexpr int kMinV = 50;
// Turn on the spot while no signal has been seen yet.
constexpr int kSearchTurnW = 10;
// Approach windows turning on the spot after which the robot is pushed on at this speed.
constexpr int kStallWindowLimit = 300;
constexpr int kStallV = 250;
constexpr int kLostWindowLimit = 25;

// Windows with an obstacle closer than 100 mm before that counts as a contact.
constexpr int kUltrasonicBumpLimit = 40;

// Rubbing on the dock: packets of each phase end and the velocities.
constexpr int kRubBackEnd = 20;
// The phase ends are exclusive and the count starts at 1: 19 packets back, then turns of 100, 200
// and 100 packets. The turns cancel out (-100 + 200 - 100), so moving one end alone leaves the
// robot askew after the rub.
constexpr int kRubFirstTurnEnd = 120;
constexpr int kRubSecondTurnEnd = 320;
constexpr int kRubEnd = 420;
constexpr int kRubBackV = -90;
constexpr int kRubBumpV = -50;
constexpr int kRubW = 10;
constexpr int kRubBumpPackets = 10;

// Back move after a contact: packets at -200 mm/s; near a wall or after a contact in the far
// search it starts half-way.
constexpr int kBackMoveV = -200;
constexpr int kBackMovePackets = 100;
constexpr int kShortBackMoveStart = 50;

// Shared by every docking object and every run: packets driven back after a bump while rubbing.
int s_nRubBumpCount = 0;

}  // namespace

// Never crosses zero: 3 with step 5 gives 0, not -2, and -12 gives -7. Zero takes the second
// branch and stays zero.
int CBehaviorDocking::MoveTowardsZero(int value, int step) {
    if (value > 0)
        return std::max(value - step, 0);
    return std::min(value + step, 0);
}

int CBehaviorDocking::RunApproach(SensorData_t* sensor) {
    // States 0 and 5 to 8 all let the back move drive.
    if (CheckDockingFail() != 0)
        return eBEHAVIOR_STATUS_RUNNING;
    // A close window adds 1, a clear one takes off 2. From zero, 41 close windows in a row pass
    // the limit, and the next window takes the else branch whatever its ranges are.
    if (m_nUltrasonicBumpCount <= kUltrasonicBumpLimit) {
        if (FrontLeft() < kCloseRangemm || FrontRight() < kCloseRangemm)
            ++m_nUltrasonicBumpCount;
        else
            m_nUltrasonicBumpCount = std::max(m_nUltrasonicBumpCount - 2, 0);
    } else {
        NAVI_Print("[CBehaviorDocking]:USS BUMPING\n");
        Contacted();
        m_nUltrasonicBumpCount = 0;
    }
    const int nStatus = m_nArea == 0 ? AreaNoneMove() : CenterSignalMove(sensor);
    ClearFields();
    return nStatus;
}

bool CBehaviorDocking::ApproachInterrupted() {
    if (m_nMotionId == eMOTION_DOORSILL)
        return true;
    if (m_nMotionState != eMOTION_STATE_EMERGENCYMOTION_COMPLETE)
        return false;
    m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
    InitBehaviorDocking(0);
    return true;
}

int CBehaviorDocking::AreaNoneMove() {
    if (ApproachInterrupted())
        return eBEHAVIOR_STATUS_RUNNING;
    // Tested before the increment: 25 windows without an area are ridden out, the next one stops
    // the robot and restarts the docking.
    if (m_nLostCount >= kLostWindowLimit) {
        m_poMotionMessage->Stop(kLongStopMs, kNavigationOrigin);
        NAVI_Print("[CBehaviorDocking]:CDockingBehavior::NO DOCKING SIGNAL for 3s !!!!!!!!!!!!!!\n");
        m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
        InitBehaviorDocking(0);
        return eBEHAVIOR_STATUS_RUNNING;
    }
    ++m_nLostCount;
    // Only a robot with no stored velocity is turned; one under way gets no new command. The turn
    // is not stored in m_nW, so it is sent again at each such window. A direction of 0 turns like
    // a positive one.
    if (m_nV == 0 && m_nW == 0)
        m_poMotionMessage->MoveByVelocity(0, m_nSearchDirection < 0 ? kSearchTurnW : -kSearchTurnW,
                                          kIgnoreObstacles);
    return eBEHAVIOR_STATUS_RUNNING;
}

bool CBehaviorDocking::CheckStall(const SensorData_t* sensor) {
    const XYThetaInt32_t stPose = {sensor->m_nPoseXmm, sensor->m_nPoseYmm, sensor->m_nPoseTheta};
    const bool bTurnedOnTheSpot = stPose.nXmm == m_stStoredPose.nXmm && stPose.nYmm == m_stStoredPose.nYmm &&
                                  stPose.nTheta != m_stStoredPose.nTheta;
    // Moving by a millimetre resets the count, and so does standing without turning.
    m_nStallCount = bTurnedOnTheSpot ? m_nStallCount + 1 : 0;
    m_stStoredPose = stPose;
    if (m_nStallCount <= kStallWindowLimit)
        return false;
    NAVI_Print("[CBehaviorDocking]:STALLED FOR %d WINDOWS, SPEED UP\n", m_nStallCount);
    m_nStallCount = 0;
    // Only the stored speed changes here. If it is still 250 at the next steering window, that
    // window sends 150 in a far area with open ranges, otherwise 250 - 20 = 230.
    m_nV = kStallV;
    return true;
}

// Steps the last velocities instead of computing them afresh: the area gives the direction of the
// turn, the front ranges its step and limit, and m_nV and m_nW carry over to the next window.
int CBehaviorDocking::CenterSignalMove(SensorData_t* sensor) {
    if (ApproachInterrupted())
        return eBEHAVIOR_STATUS_RUNNING;
    if (CheckStall(sensor))
        return eBEHAVIOR_STATUS_RUNNING;
    const int nS1 = sensor->m_anUltrasonic[0];
    const int nS2 = sensor->m_anUltrasonic[1];
    const bool bCloseEven =
        nS1 <= kCloseRangemm && nS2 <= kCloseRangemm && std::abs(nS1 - nS2) <= kEvenDifferencemm;
    const bool bOpen = nS1 > kOpenRangemm && nS2 > kOpenRangemm;
    switch (m_nArea) {
        case 2:  // turn right
        case 5:
        case 7:
        case 8:
            // Negative turns right. From 0 with open ranges the steps are -5, -10, -15. The limit
            // also binds the old value: once a range is no longer open, -15 becomes max(-18, -10)
            // = -10.
            if (bCloseEven)
                m_nW = MoveTowardsZero(m_nW, kDecayW);
            else if (bOpen)
                m_nW = std::max(m_nW - kOpenStepW, -kOpenLimitW);
            else
                m_nW = std::max(m_nW - kStepW, -kLimitW);
            break;
        case 3:  // turn left
        case 6:
        case 9:
        case 10:
            // Mirrors the right turn in another order: a left range over 100 mm rules out close
            // and even, one of 100 or less rules out open.
            if (nS1 > kCloseRangemm)
                m_nW = bOpen ? std::min(m_nW + kOpenStepW, kOpenLimitW) : std::min(m_nW + kStepW, kLimitW);
            else if (!bCloseEven)
                m_nW = std::min(m_nW + kStepW, kLimitW);
            else
                m_nW = MoveTowardsZero(m_nW, kDecayW);
            break;
        default:  // areas 1, 4 and 11: straight on
            m_nW = MoveTowardsZero(m_nW, kDecayW);
            break;
    }
    // The areas that DOCKFIELD_Area derives from far bits. Only there, with open ranges, does
    // speed build up, from 0 to 150 in 30 windows. Otherwise it drops by 20 to a floor, which also
    // lifts a slower robot at once: 150 goes 130, 110, 90, 80 with open ranges, but 0 becomes 80
    // directly.
    const bool bFarArea = m_nArea == 4 || m_nArea == 5 || m_nArea == 6 || m_nArea == 8 || m_nArea == 10;
    if (bFarArea && bOpen)
        m_nV = std::min(m_nV + kStepUpV, kMaxV);
    else
        m_nV = std::max(m_nV - kStepDownV, bOpen ? kOpenMinV : kMinV);
    m_poMotionMessage->MoveByVelocity(m_nV, m_nW, kIgnoreObstacles);
    return eBEHAVIOR_STATUS_RUNNING;
}

// Picks the next state from the one the contact interrupts. A contact while rubbing finds state 6
// and so gives state 7, which makes RubDock break off.
int CBehaviorDocking::Contacted() {
    const bool bApproach = m_nState == eSTARTSTATE_DOCKINGSTART || m_nState == eDOCKINGSTATE_APPROACH_AGAIN;
    const bool bDockInFront = FrontLeft() < kDockInFrontmm || FrontRight() < kDockInFrontmm;
    if (bApproach && bDockInFront)
        NAVI_Print("RUBBING CALLED!!!\n");
    m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
    if (bApproach && bDockInFront)
        m_nState = eDOCKINGSTATE_RUBBING;
    else if (m_nState == eDOCKINGSTATE_FAR_SEARCH)
        m_nState = eDOCKINGSTATE_SEARCH_CONTACT;
    else
        m_nState = eDOCKINGSTATE_CONTACT;
    m_bContacted = true;
    return 0;
}

// Advances the rub by one packet: 1 while it goes on, 0 once it has ended or been broken off. Both
// endings leave state 7 and a back move request.
int CBehaviorDocking::RubDock() {
    ++m_nRubCount;
    if (m_nRubCount == 1) {
        m_bBusy = true;
        m_nState = eDOCKINGSTATE_RUBBING;
    }
    if (m_bBusy && m_nState != eDOCKINGSTATE_RUBBING) {
        m_nBackMoveCount = 0;
        m_bBackMoveRequest = true;
        m_nState = eDOCKINGSTATE_CONTACT;
        return 0;
    }
    int nV = 0;
    if (m_bRubBump) {
        nV = kRubBumpV;
        // Tested after the increment, so a count starting at zero gives 11 packets backwards, the
        // last one clearing the flag.
        if (++s_nRubBumpCount > kRubBumpPackets) {
            m_bRubBump = false;
            s_nRubBumpCount = 0;
        }
    }
    if (m_nRubCount < kRubEnd) {
        if (m_nRubCount < kRubBackEnd)
            m_poMotionMessage->MoveByVelocity(kRubBackV, 0, kIgnoreObstacles);
        else if (m_nRubCount < kRubFirstTurnEnd)
            m_poMotionMessage->MoveByVelocity(nV, -kRubW, kIgnoreObstacles);
        else if (m_nRubCount < kRubSecondTurnEnd)
            m_poMotionMessage->MoveByVelocity(nV, kRubW, kIgnoreObstacles);
        else
            m_poMotionMessage->MoveByVelocity(nV, -kRubW, kIgnoreObstacles);
        return 1;
    }
    m_nRubCount = 0;
    m_bBackMoveRequest = true;
    m_bRubBump = false;
    m_nState = eDOCKINGSTATE_CONTACT;
    return 0;
}

int CBehaviorDocking::RetryBackMove() {
    if (!m_bBackMoveRequest)
        return 0;
    m_nV = kBackMoveV;
    m_poMotionMessage->MoveByVelocity(kBackMoveV, 0, kIgnoreObstacles);
    // The test against 50 lets this jump happen once per back move and leaves alone a count
    // DockClimb has already set.
    if ((m_bNearWall || m_nState == eDOCKINGSTATE_SEARCH_CONTACT) && m_nBackMoveCount < kShortBackMoveStart) {
        NAVI_Print("[CBehaviorDocking]:RETRY BACK MOVE STARTED FROM COUNT 50\n");
        m_nBackMoveCount = kShortBackMoveStart;
    }
    // Counts 1 to 100 drive on and 101 ends the move; a short one starting at 50 ends on its 51st
    // packet.
    if (++m_nBackMoveCount <= kBackMovePackets)
        return 1;
    NAVI_Print("[CBehaviorDocking]:DOCKING BACK MOVING STOP %d\n", m_nBackMoveCount);
    m_poMotionMessage->Stop(kLongStopMs, kNavigationOrigin);
    m_nV = 0;
    m_nBackMoveCount = 0;
    m_nUltrasonicBumpCount = 0;
    // m_bNearWall and m_bContacted must both go: CheckDockingFail rebuilds the request from them
    // and would start another back move.
    m_bNearWall = false;
    m_bContacted = false;
    m_bBackMoveRequest = false;
    m_bBusy = false;
    if (m_nState == eDOCKINGSTATE_SEARCH_CONTACT) {
        NAVI_Print("[CBehaviorDocking]:FIND FAR SIGNAL BACK MOVING COMPLETE\n");
        InitBehaviorDocking(0);
        // Set after the restart, which resets this flag with the rest of the run.
        m_bAfterFarBackMove = true;
        return 1;
    }
    if (m_nState != eDOCKINGSTATE_FAR_SEARCH)
        m_nState = eDOCKINGSTATE_APPROACH_AGAIN;
    ++m_nRetryCount;
    ++m_nContactedCount;
    NAVI_Print("[CBehaviorDocking]:m_nContactedCount : %d\n", m_nContactedCount);
    // The first back move leads to a new approach, the second to the centre search. State and step
    // are written after the restart because it resets them.
    if (m_nRetryCount >= 2 && m_nState != eDOCKINGSTATE_FAR_SEARCH) {
        InitBehaviorDocking(0);
        m_nState = eDOCKINGSTATE_CENTER_SEARCH;
        m_nFindCenterStep = eFINDCENTER_CHECK;
    }
    return 1;
}

// Rebuilds the request at each call, so one set elsewhere lasts only while m_bContacted or
// m_bNearWall backs it. Once docked, neither flag can ask for a back move.
int CBehaviorDocking::CheckDockingFail() {
    if (m_bContacted && !m_bDocked) {
        ++m_nContactedCount;
        m_bBackMoveRequest = true;
    } else {
        m_bBackMoveRequest = m_bNearWall && !m_bDocked;
    }
    return m_bBackMoveRequest ? 1 : 0;
}

int CBehaviorDocking::DockClimb(SensorData_t* sensor) {
    // State 0 is named because its number lies below the far search although it belongs to the
    // approach.
    if (m_nState != eDOCKINGSTATE_APPROACH_AGAIN && m_nState <= eDOCKINGSTATE_FAR_SEARCH)
        return 0;
    // m_bNearWall makes CheckDockingFail request the back move, and the count of 50 leaves half of
    // it to drive.
    if (AnyCliff() && sensor->m_anUltrasonic[0] > kOpenRangemm && sensor->m_anUltrasonic[1] > kOpenRangemm) {
        m_bNearWall = true;
        m_nBackMoveCount = kShortBackMoveStart;
    }
    return 0;
}

bool CBehaviorDocking::AnyCliff() const {
    constexpr int kCliffBit = 0x1;
    return ((m_stSensor.m_anFloor[0] | m_stSensor.m_anFloor[1] | m_stSensor.m_anFloor[2]) & kCliffBit) != 0;
}

int CBehaviorDocking::Docked() {
    m_bDocked = true;
    NAVI_Print("[CBehaviorDocking]:DOCKED\n");
    return m_bDocked ? 1 : 0;
}

// Acts through m_bNearWall, which leads to a short back move by way of CheckDockingFail.
int CBehaviorDocking::WheelDrop() {
    // A wheel drop counts as the dock's foot only where the front receivers see the side beams
    // crossed.
    if (m_nArea == 11)
        m_bNearWall = true;
    return 0;
}
