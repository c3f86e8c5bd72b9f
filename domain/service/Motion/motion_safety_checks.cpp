#include "Motion/motion_safety_checks.h"

#include <cstring>

#include "Motion/motion_sensor.h"
#include "catalog/motion_service_message.h"

namespace {

constexpr uint32_t kHeldAt = 1000;
constexpr uint32_t kSillInhibitSteps = 50;
constexpr uint32_t kMopStopSteps = 50;  // a mop may climb a sill this long after a Stop
constexpr uint32_t kSillAfterStopSteps = 26;
constexpr int kSillUltrasonicClearance = 230;
constexpr uint16_t kDockingSignalBits = 0x5555;
constexpr int32_t kDockingHoldSteps = 100;

void CountHeld(uint32_t* counter) {
    if (*counter < kHeldAt)
        ++*counter;
}

}  // namespace

void CMotionSafetyChecks::Run(const SensorData_t& data) {
    CheckDoorsill(data);
    CheckCliff(data);
    CheckDockingStation(data);
    ExchangeCliffMap();
    CheckDoorFrame(data);
    m_oTraction.Step(data, &m_roContext.m_nTractionBumpBits);
}

void CMotionSafetyChecks::Reset() {
    memset(m_anCliffX, 0, sizeof(m_anCliffX));
    memset(m_anCliffY, 0, sizeof(m_anCliffY));
    m_nCliffMapCount = 0;
    m_nCliffMapAnswer = -1;
    m_bCliffMapResetRequest = true;
    m_oTraction.Reset();
}

void CMotionSafetyChecks::CheckDoorsill(const SensorData_t& data) {
    CMotionContext& c = m_roContext;
    CountHeld(&c.m_nStepsSinceDoorsillStart);
    ++c.m_nStepsSinceStop;
    const int nCurrent = c.CurrentNumber();
    if (nCurrent == eMOTION_WHEEL_DROP) {
        m_nSillCounter = 0;
        m_bSillInhibit = true;
        return;
    }
    CountHeld(&m_nSillCounter);
    if (m_bSillInhibit && m_nSillCounter > kSillInhibitSteps)
        m_bSillInhibit = false;
    if (nCurrent == eMOTION_STOP && !(c.m_nMopAttached && c.m_nStepsSinceStop <= kMopStopSteps))
        return;
    if (nCurrent == eMOTION_MOVE_BY_VELOCITY && MOTION_UltrasonicBelow(data, kSillUltrasonicClearance))
        return;
    if (c.m_bCarpet)
        return;
    const int nSillBits = nCurrent == eMOTION_MOVE_BY_VELOCITY
                              ? data.m_anFloor[eFLOOR_CENTRE]
                              : (data.m_anFloor[0] | data.m_anFloor[1] | data.m_anFloor[2]);
    if (m_bSillInhibit || (nSillBits & eFLOOR_BIT_DOORSILL) == 0 ||
        (!c.m_nMopAttached && c.m_nStepsSinceStop < kSillAfterStopSteps)) {
        c.m_bDoorsillDetected = false;
        return;
    }
    if (!c.m_bDoorsillDetected) {
        if (c.m_nSpotMode == 0) {
            const int nNoClimb = c.m_nMopAttached ? 1 : 1 - c.m_nDoorsillClimbingEnabled;
            c.m_pcMotionServiceMessage->DoDoorsillMotion(nNoClimb, c.DecisionAvoidanceMode(),
                                                         c.m_nLastOrdinaryState, data.m_anFloor, true);
        } else if (c.m_nMopAttached) {
            c.m_pcMotionServiceMessage->DoDoorsillMotion(1, c.DecisionAvoidanceMode(), c.m_nLastOrdinaryState,
                                                         data.m_anFloor, true);
        }
        c.m_nStepsSinceDoorsillStart = 0;
        c.m_stDoorsillStart = c.Position();
    }
    c.m_bDoorsillDetected = true;
}

void CMotionSafetyChecks::CheckCliff(const SensorData_t& data) {
    CMotionContext& c = m_roContext;
    const int nCurrent = c.CurrentNumber();
    // Stop brings the robot to rest, the velocity motion stops at a cliff by itself, and the
    // wheel-drop motion runs with a wheel over an edge.
    if (nCurrent == eMOTION_STOP || nCurrent == eMOTION_MOVE_BY_VELOCITY || nCurrent == eMOTION_WHEEL_DROP)
        return;
    bool bCliff = MOTION_AnyCliff(data);
    // The centre's deep indication alone does not restart a running cliff motion: over dark
    // floor it stands on every step, and each restart would begin the manoeuvre again without
    // ever letting it end.
    const bool bDeepCounts = nCurrent == eMOTION_BUMPING || nCurrent == eMOTION_JOY_DRIVE ||
                             (nCurrent == eMOTION_DOORSILL && c.m_nMopAttached);
    if (bDeepCounts && (data.m_anFloor[eFLOOR_CENTRE] & eFLOOR_BIT_DEEP_CLIFF) != 0)
        bCliff = true;
    if (bCliff && c.AllClear())
        CommandCliffMotion(data);
}

void CMotionSafetyChecks::CommandCliffMotion(const SensorData_t& data) {
    CMotionContext& c = m_roContext;
    c.m_nCliffSteps = 0;
    c.m_pcMotionServiceMessage->DoCliffMotion(c.DecisionAvoidanceMode(), data.m_anFloor, true,
                                              c.m_stDoorsillStart, c.CurrentNumber(), c.m_nSpotMode ? 0 : 1);
}

void CMotionSafetyChecks::CheckDockingStation(const SensorData_t& data) {
    CMotionContext& c = m_roContext;
    const uint16_t nSignal =
        static_cast<uint16_t>(data.m_anDockingSignal[0] | data.m_anDockingSignal[1] << 8);
    if ((nSignal & kDockingSignalBits) != 0) {
        m_nDockingHold = kDockingHoldSteps;
        c.UpdateSafeMode(4);
        c.m_pcMotionServiceMessage->PublishDockingStationState(1);
    }
    if (m_nDockingHold > 0)
        --m_nDockingHold;
    if (m_nDockingHold == 1) {
        c.m_pcMotionServiceMessage->PublishDockingStationState(0);
        c.UpdateSafeMode(c.m_oSafeMode.GetRequested());
    }
}

void CMotionSafetyChecks::ExchangeCliffMap() {
    CMotionContext& c = m_roContext;
    if (c.m_poCurrent == nullptr)
        return;
    // A charge ends a leg of the run. The edges kept from before it were placed by an odometry
    // that has drifted since, and one now placed behind the robot at an edge met again would hold
    // its back-off there until it fails. The ring starts afresh after the charger contacts.
    if (c.m_bRobotStateReceived && !c.m_bOffChargerContacts)
        m_bCliffMapResetRequest = true;
    m_nCliffMapAnswer =
        c.m_poCurrent->SetCliffMapState(m_anCliffX, m_anCliffY, CLIFF_MAP_CAPACITY, m_nCliffMapCount);
    if (m_nCliffMapAnswer < 0)
        return;
    m_nCliffMapCount = m_nCliffMapAnswer >= CLIFF_MAP_CAPACITY ? CLIFF_MAP_CAPACITY : m_nCliffMapAnswer;
    if (m_bCliffMapResetRequest) {
        m_nCliffMapAnswer = c.m_poCurrent->SetCliffMapState(m_anCliffX, m_anCliffY, 0, 0);
        m_bCliffMapResetRequest = false;
    }
}

void CMotionSafetyChecks::CheckDoorFrame(const SensorData_t& data) {
    CMotionContext& c = m_roContext;
    RobotStateData_t& s = c.m_stRobotState;
    if (s.m_nMapRestartRequest)
        m_oDoorFrame.Restart(c.m_nPoseXmm, c.m_nPoseYmm, c.m_nPoseTheta);
    if (c.CurrentNumber() == eMOTION_CLIFF) {
        const bool bReversing = c.m_poCurrent->GetReverseState();
        if (s.m_nLastCliffReverseState == 1 && !bReversing)
            m_oDoorFrame.ClearMarks();
        s.m_nLastCliffReverseState = bReversing ? 1 : 0;
    }
    if (c.WheelDropped() || c.CurrentNumber() == eMOTION_WHEEL_DROP)
        m_oDoorFrame.ClearMarks();
    m_oDoorFrame.AddFloorMarks(data.m_anFloor, c.m_nPoseXmm, c.m_nPoseYmm, c.m_nPoseTheta);
    // Turning on the spot at a door frame: the frame's edge is a drop the floor sensors sweep.
    if (s.m_nDoorFrameFound == 1 && c.AllClear() && c.m_nMotionV == 0 && c.m_nMotionW != 0)
        CommandCliffMotion(data);
}
