/*
 * Turns incoming messages into wheel velocities. OnMessage hands commands to the arbiter, events
 * to the event handler and settings to the shared context, while each sensor packet drives one
 * control step. In that step the pose is stored, the checks run, the current motion sets its
 * speeds, and the profile shapes them before they are sent. The arbiter, the event handler and the
 * checks work on the one context owned here, so what one stage writes the next one reads.
 * OnInitialize has to come before OnStart, which needs the senders it creates.
 */
#include "Motion/motion_service.h"

#include "Motion/motion_parameter.h"
#include "Motion/motion_print.h"
#include "Motion/motion_ramp.h"
#include "Motion/motion_sensor.h"
#include "catalog/black_box_service_message.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"
#include "osal/debug.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CMotionService);

namespace {

constexpr const char* kDasService = "/DAS";
constexpr const char* kBlackBoxService = "/BlackBox";
constexpr const char* kTopicSensor = "Sensor";
constexpr const char* kTopicDasEvent = "DasEvent";

constexpr float kDefaultLinearAcceleration = 900.0f;
constexpr float kDefaultAngularAcceleration = 180.0f;
constexpr int kDefaultCarpetLevel = 1;

constexpr int kTestModeV = 300;
constexpr int kTractionLimit = 90;
// Compared with >= on squared whole millimetres: 180 * 180 is 32400, so 32401 means strictly more
// than 180 mm, and no square root is needed. The 340 mm limit below is built the same way.
constexpr int kMovedSquared = 32401;  // 180 mm
// Compared with >, so a counter of exactly 1000 does not report yet.
constexpr int kStuckLimit = 1000;
constexpr int kAwayFromWheelDropSquared = 115601;  // 340 mm
constexpr int kPoseLogSquared = 250000;            // 500 mm
constexpr uint32_t kDiagnosticPeriod = 50;         // packets: one second

}  // namespace

// The parts keep a reference to the context, so m_oContext must stay declared before them in the
// class: members are built in the order of declaration.
CMotionService::CMotionService()
    : m_oArbiter(m_oContext), m_oEvents(m_oContext, m_oArbiter), m_oChecks(m_oContext) {}

// Covers a service destroyed without OnFinalize. After OnFinalize the sender pointers are null and
// deleting them does nothing.
CMotionService::~CMotionService() {
    m_oContext.m_oTable.Destroy();
    DeleteSenders();
}

// Old senders are deleted first, so a repeated initialisation does not leak them. The motion
// sender has the service as both source and target: its commands come back through OnMessage like
// those of other senders.
void CMotionService::CreateSenders() {
    CMotionContext& c = m_oContext;
    DeleteSenders();
    c.m_pcBlackboxServiceMessage = new CBlackBoxServiceMessage("/Motion", kBlackBoxService);
    c.m_pcDataAccessServiceMessage = new CDataAccessServiceMessage(GetName(), kDasService);
    c.m_pcMotionServiceMessage = new CMotionServiceMessage(GetName(), GetName());
    if (c.m_pcDataAccessServiceMessage == nullptr)
        DEBG_AssertFailed("m_pcDataAccessServiceMessage", __func__, __LINE__);
    if (c.m_pcMotionServiceMessage == nullptr)
        DEBG_AssertFailed("m_pcMotionServiceMessage", __func__, __LINE__);
    if (c.m_pcBlackboxServiceMessage == nullptr)
        DEBG_AssertFailed("m_pcBlackboxServiceMessage", __func__, __LINE__);
}

// The null pointers make a second call harmless and let OnStart and OnStop detect that there is no
// sender.
void CMotionService::DeleteSenders() {
    CMotionContext& c = m_oContext;
    delete c.m_pcDataAccessServiceMessage;
    delete c.m_pcMotionServiceMessage;
    delete c.m_pcBlackboxServiceMessage;
    c.m_pcDataAccessServiceMessage = nullptr;
    c.m_pcMotionServiceMessage = nullptr;
    c.m_pcBlackboxServiceMessage = nullptr;
}

// The table has to exist before SetCurrent can pick the stop motion from it. The acceleration
// limits are checked before the variables are reset, so a failure returns -1 without finishing the
// setup.
int CMotionService::OnInitialize() {
    CMotionContext& c = m_oContext;
    CreateSenders();
    c.m_oSafeMode.SetCarpetLevel(MOTION_GetParameterInt("CARPET_TURN_DISTANCE_LEVEL", kDefaultCarpetLevel));
    c.m_oSafeMode.Reset();
    const int nStandIns = c.m_oTable.Create();
    if (nStandIns > 0)
        MOTION_Print("[CMotionService] %d motions are not available in this build\n", nStandIns);
    c.SetCurrent(eMOTION_STOP);
    c.m_poPrevious = c.m_poCurrent;
    const float fLinear = MOTION_GetParameterFloat("MAX_TACC_VALUE", kDefaultLinearAcceleration);
    const float fAngular = MOTION_GetParameterFloat("MAX_RACC_VALUE", kDefaultAngularAcceleration);
    // Without acceleration every command stays at 0: a robot "working" that never moves.
    if (!(fLinear > 0.0f) || !(fAngular > 0.0f)) {
        // The condition is written as !(x > 0) so that NaN is refused along with 0 and negative
        // values; x <= 0 would let NaN through.
        DEBG_Print(eDEBG_ERROR,
                   "[CMotionService] MAX_TACC_VALUE %g and MAX_RACC_VALUE %g: the robot cannot move with an "
                   "acceleration that is not above 0\n",
                   static_cast<double>(fLinear), static_cast<double>(fAngular));
        return -1;
    }
    m_oProfile.SetLimits(fLinear, fAngular);
    ResetVariables();
    return 0;
}

void CMotionService::ResetVariables() {
    CMotionContext& c = m_oContext;
    m_oProfile.Reset();
    c.m_nMotionV = 0;
    c.m_nMotionW = 0;
    // Clears the whole record, so the map restart request must be set after it or it would be
    // wiped.
    c.m_stRobotState = RobotStateData_t{};
    c.m_stRobotState.m_nMapRestartRequest = 1;
    c.m_bWheelDropLeft = c.m_bWheelDropRight = false;
    c.m_bRobotStateReceived = false;
    c.m_bWheelsOnFloor = c.m_bLeftWheelFree = c.m_bRightWheelFree = c.m_bOffChargerContacts = false;
    c.m_bCarpet = 0;
    c.m_nMopAttached = 0;
    c.m_nSpotMode = 0;
    // Unlike the mop and spot settings, climbing starts switched on and stays so until a message
    // with a parameter of 0 or less.
    c.m_nDoorsillClimbingEnabled = 1;
    c.m_bPaused = false;
    c.m_nTestMode = 0;
    c.m_bDoorsillDetected = false;
    c.m_stDoorsillStart = {0, 0};
    c.m_nStepsSinceDoorsillStart = 0;
    c.m_nStepsSinceStop = 0;
    c.m_nCliffSteps = 0;
    c.m_nBumpingSteps = 0;
    c.m_nLastState = 0;
    c.m_nLastOrdinaryState = 0;
    c.m_bNewMotionIsEmergency = false;
    c.m_bMotionChanged = false;
    c.m_nStuckCounter = 0;
    c.m_bMoved = false;
    c.m_stCommandPosition = {0, 0};
    c.m_nLastBumpBits = 0;
    c.m_nTractionBumpBits = 0;
    c.m_oSafeMode.SetCleaningMode(0);
    m_bLastReverseState = false;
    m_oChecks.Reset();
}

int CMotionService::OnStart() {
    CMotionContext& c = m_oContext;
    if (c.m_pcDataAccessServiceMessage == nullptr)
        return -1;
    c.m_pcDataAccessServiceMessage->Subscribe(GetName(), kTopicSensor, 0, 0, 0);
    c.m_pcDataAccessServiceMessage->Subscribe(GetName(), kTopicDasEvent, 0, 0, 0);
    // With the flag below false, PrintAndLog repeats this request every 50 packets until the flag
    // is set.
    c.m_pcDataAccessServiceMessage->DasSendRequestCurrentState();
    c.m_bRobotStateReceived = false;
    return 0;
}

int CMotionService::OnStop() {
    CMotionContext& c = m_oContext;
    if (c.m_pcDataAccessServiceMessage == nullptr)
        return -1;
    c.m_pcDataAccessServiceMessage->Unsubscribe(GetName(), kTopicSensor, 0, 0, 0);
    c.m_pcDataAccessServiceMessage->Unsubscribe(GetName(), kTopicDasEvent, 0, 0, 0);
    return 0;
}

// Lighter than ResetVariables: pause, test mode, mop, spot and climbing settings are not assigned
// here, and the senders and subscriptions stay.
int CMotionService::OnReset() {
    CMotionContext& c = m_oContext;
    c.m_oSafeMode.Reset();
    for (int n = 0; n < eMOTION_COUNT; ++n) {
        if (c.Motion(n) != nullptr)
            c.Motion(n)->SetSafeMode(0);
    }
    c.SetCurrent(eMOTION_STOP);
    m_oChecks.Reset();
    c.m_stRobotState.m_nMapRestartRequest = 1;
    c.m_nStuckCounter = 0;
    c.m_bMoved = false;
    c.m_stCommandPosition = {0, 0};
    c.m_stRobotState.m_nWheelDropXmm = 0;
    c.m_stRobotState.m_nWheelDropYmm = 0;
    c.m_stRobotState.m_nAwayFromWheelDropPosition = 0;
    return 0;
}

// The motions are gone with the table, so the pointers to them are cleared; OnMessage tests
// m_poCurrent and drops whatever still arrives.
int CMotionService::OnFinalize() {
    m_oContext.m_oTable.Destroy();
    m_oContext.m_poCurrent = m_oContext.m_poPrevious = nullptr;
    DeleteSenders();
    return 0;
}

// Messages are ignored while there is no current motion, that is before OnInitialize and after
// OnFinalize. Types not named here go to OnSettings, which ignores those it does not know.
int CMotionService::OnMessage(AServiceMessage* message) {
    if (message == nullptr || m_oContext.m_poCurrent == nullptr)
        return 0;
    const int nId = message->GetMessageType();
    switch (nId) {
        case eMOTIONSERVICE_MOTION_COMMAND:
            m_oArbiter.OnCommand(message);
            break;
        case eDASSERVICE_PUBLISH_SENSORDATA:
            OnSensor(message);
            break;
        case eDASSERVICE_PUBLISH_EVENT:
            m_oEvents.OnEvent(message);
            break;
        default:
            OnSettings(nId, message->GetMessageParam());
            break;
    }
    return 0;
}

void CMotionService::OnSettings(int id, int param) {
    CMotionContext& c = m_oContext;
    switch (id) {
        case eMOTIONSERVICE_PAUSE:
            c.m_bPaused = true;
            break;
        case eMOTIONSERVICE_RESUME:
            c.m_bPaused = false;
            break;
        case eMOTIONSERVICE_SET_SAFEMODE:
            // The request is kept apart from the effective level, and the log line prints the
            // effective one.
            c.UpdateSafeMode(param);
            c.m_oSafeMode.SetLastRequested(param);
            MOTION_Print("[Motion::eMOTIONSERVICE_SET_SAFEMODE] m_nSafeMode: %d\n",
                         c.m_oSafeMode.GetEffective());
            break;
        case eMOTIONSERVICE_SET_CLEANINGMODE:
            c.m_oSafeMode.SetCleaningMode(param);
            break;
        case eMOTIONSERVICE_SET_MOPCONDITION:
            // Reduced to a flag: 2 becomes 1, while 0 and -1 become 0.
            c.m_nMopAttached = param > 0 ? 1 : 0;
            MOTION_Print("[CMotionService] Get eMOTIONSERVICE_SET_MOPCONDITION message: %d\n", param);
            break;
        case eMOTIONSERVICE_SET_SPOTMODE:
            c.m_nSpotMode = param > 0 ? 1 : 0;
            break;
        case eMOTIONSERVICE_SET_DOORSILLCLIMBINGMOTION:
            c.m_nDoorsillClimbingEnabled = param > 0 ? 1 : 0;
            MOTION_Print("[CMotionService] Get eMOTIONSERVICE_SET_DOORSILLCLIMBINGMOTION message: %d\n",
                         param);
            break;
        default:
            break;
    }
}

// The order matters: the checks need the new pose, and the motion needs the robot-state record
// that the checks have just updated. A packet without data ends here and sends no wheel command.
void CMotionService::OnSensor(AServiceMessage* message) {
    CMotionContext& c = m_oContext;
    CDataAccessServiceMessage oSensor(message);
    const SensorData_t* pstData = oSensor.DasGetSensorData();
    if (pstData == nullptr)
        return;
    const SensorData_t& stData = *pstData;
    // True means the test drive has already sent this packet's wheel command. When a hazard has
    // just ended the test drive the answer is false and the normal step follows with the stop
    // motion.
    if (RunTestModeStep(stData))
        return;
    c.m_nPoseXmm = stData.m_nPoseXmm;
    c.m_nPoseYmm = stData.m_nPoseYmm;
    c.m_nPoseTheta = stData.m_nPoseTheta;
    PrintAndLog(stData);
    m_oChecks.Run(stData);
    CheckStuck();
    const int nAwaySquared = MOTION_SquaredDistance(
        c.m_stRobotState.m_nWheelDropXmm, c.m_stRobotState.m_nWheelDropYmm, c.m_nPoseXmm, c.m_nPoseYmm);
    // With the wheel drop at (0, 0), a pose of (300, 160) gives 90000 + 25600 = 115600 and the
    // flag stays 0; (300, 161) gives 115921 and sets it to 1.
    c.m_stRobotState.m_nAwayFromWheelDropPosition = nAwaySquared >= kAwayFromWheelDropSquared ? 1 : 0;
    // Counted before the motion's step, so the first packet of a motion has the value 1, which
    // RunProfile relies on for bumping. Any other current motion puts the count back to 0.
    c.m_nCliffSteps = c.CurrentNumber() == eMOTION_CLIFF ? c.m_nCliffSteps + 1 : 0;
    c.m_nBumpingSteps = c.CurrentNumber() == eMOTION_BUMPING ? c.m_nBumpingSteps + 1 : 0;

    // The motion writes its speeds through the pointers and returns its state, which the arbiter
    // judges. The current motion may be another one afterwards, so the code below asks for it
    // afresh.
    m_oArbiter.CheckMotionState(
        c.m_poCurrent->OnMessageHandler(message, &c.m_stRobotState, &c.m_nMotionV, &c.m_nMotionW));
    // Applied after the motion has set its speeds, so it holds for whichever motion runs: 300
    // becomes 90 and -300 becomes -90. The turning speed is left alone.
    if (m_oChecks.IsSlipping()) {
        if (c.m_nMotionV > kTractionLimit)
            c.m_nMotionV = kTractionLimit;
        if (c.m_nMotionV < -kTractionLimit)
            c.m_nMotionV = -kTractionLimit;
    }
    RunProfile(c.m_nMotionV, c.m_nMotionW);
    const bool bReverse = c.m_poCurrent->GetReverseState();
    // Only a change is published, not the state of each packet.
    if (bReverse != m_bLastReverseState) {
        c.m_pcMotionServiceMessage->PublishMotionReverseState(c.CurrentNumber(), bReverse);
        m_bLastReverseState = bReverse;
    }
}

// While this returns true, neither the pose in the context nor the checks advance, which is why
// the cliff and wheel-drop test has to be made here.
bool CMotionService::RunTestModeStep(const SensorData_t& data) {
    CMotionContext& c = m_oContext;
    if (c.m_nTestMode == 0)
        return false;
    // The test drive ignores the motions, not the floor: a cliff or a dropped wheel ends it
    // and the robot stops.
    if (MOTION_AnyCliff(data) || c.WheelDropped()) {
        c.m_nTestMode = 0;
        MOTION_Print("[CMotionService] TestMode ends at a cliff or wheel drop\n");
        c.SetCurrent(eMOTION_STOP);
        c.m_nMotionV = 0;
        c.m_nMotionW = 0;
        return false;
    }
    RunProfile(kTestModeV, 0);
    return true;
}

void CMotionService::PrintAndLog(const SensorData_t& data) {
    CMotionContext& c = m_oContext;
    // Incremented before the test, so the first line is printed at packet 50, not at the first
    // one.
    if (++m_nPacketCount % kDiagnosticPeriod == 0) {
        MOTION_Print("(%4d,%4d,%5d) P(%3d,%3d) S(%3d,%3d, %d, %d) C(%d,%d,%d) D(0x%x, 0x%x)\n",
                     data.m_nPoseXmm, data.m_nPoseYmm, data.m_nPoseTheta, data.m_anPSDRangemm[0],
                     data.m_anPSDRangemm[1], data.m_anUltrasonic[ULTRASONIC_LEFT],
                     data.m_anUltrasonic[ULTRASONIC_RIGHT], data.m_anUltrasonic[ULTRASONIC_STATE_LEFT],
                     data.m_anUltrasonic[ULTRASONIC_STATE_RIGHT], data.m_anFloor[0], data.m_anFloor[1],
                     data.m_anFloor[2], data.m_anDockingSignal[0], data.m_anDockingSignal[1]);
        // The answer to the state request may have been lost; without it no cliff or bumping
        // motion can start, so keep asking.
        if (!c.m_bRobotStateReceived)
            c.m_pcDataAccessServiceMessage->DasSendRequestCurrentState();
    }
    // Measured in a straight line from the last logged pose, which starts at (0, 0). From there
    // (300, 400) gives exactly 250000 and is not logged; (301, 400) is.
    if (MOTION_SquaredDistance(m_nLoggedXmm, m_nLoggedYmm, data.m_nPoseXmm, data.m_nPoseYmm) >
        kPoseLogSquared) {
        const XYThetaInt32_t stPose = {data.m_nPoseXmm, data.m_nPoseYmm, data.m_nPoseTheta};
        c.m_pcBlackboxServiceMessage->LogPose("RobotPose", stPose, "%s", "");
        m_nLoggedXmm = data.m_nPoseXmm;
        m_nLoggedYmm = data.m_nPoseYmm;
    }
}

// Distance is taken from the position stored for the command. A dropped wheel, the wheel-drop
// motion or more than 180 mm of travel clears the counter; this method only tests and clears it.
void CMotionService::CheckStuck() {
    CMotionContext& c = m_oContext;
    c.m_bMoved = MOTION_SquaredDistance(c.m_stCommandPosition.nXmm, c.m_stCommandPosition.nYmm, c.m_nPoseXmm,
                                        c.m_nPoseYmm) >= kMovedSquared;
    if (c.WheelDropped() || c.CurrentNumber() == eMOTION_WHEEL_DROP || c.m_bMoved) {
        c.m_nStuckCounter = 0;
        c.m_bMoved = false;
    } else if (c.m_nStuckCounter > kStuckLimit) {
        // Cleared before reporting, so the failure is not repeated with each packet but only after
        // the counter has passed the limit again.
        c.m_nStuckCounter = 0;
        c.m_pcMotionServiceMessage->PublishMotionFailure(eMOTIONFAIL_CLIFF_OR_STUCK);
    }
}

// The one way to the wheels, for the test drive as well as the motions. A pause is passed to the
// profile as a condition, so a wheel command is sent even then.
void CMotionService::RunProfile(int v, int w) {
    CMotionContext& c = m_oContext;
    const int nCurrent = c.CurrentNumber();
    ProfileConditions_t stConditions;
    stConditions.bPaused = c.m_bPaused;
    // The current motion is read after the arbiter has had its say, so the conditions belong to
    // the motion that is current now.
    stConditions.bImmediateReversal = nCurrent == eMOTION_CLIFF || nCurrent == eMOTION_DOORSILL;
    stConditions.bFirstBumpingStep = nCurrent == eMOTION_BUMPING && c.m_nBumpingSteps == 1;
    stConditions.nForwardCap = c.m_oSafeMode.ForwardCap();
    int nV = 0;
    int nW = 0;
    m_oProfile.Step(v, w, stConditions, &nV, &nW);
    c.m_pcDataAccessServiceMessage->DasSendWheelVelocity(nV, nW);
}
