/*
 * Runs a self-test drive: a back move, turns of -90 and 270 degrees, a straight run and a turn of
 * 180, while counters collect faults. Commands set the mode, motion reports store their state, and
 * sensor packets and events are taken in between; the step machine itself advances on the
 * "ExtSensor" messages. The caller paces the first part: mode 0 starts the back move, 1 releases
 * the first turn, and 2 releases the rest. A run ends with a published result word, or with an
 * exception status when a motion fails or the run takes too long. Initialize must come before the
 * first message, since the handlers use the records and senders it creates.
 */
#include "Navi/behaviors/behavior_diagnosis.h"

#include "Navi/behaviors/behavior_table.h"
#include "library/navi_parameter.h"
#include "library/navi_print.h"
#include "catalog/das_records.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/payload_access.h"

REGISTER_BEHAVIOR(CBehaviorDiagnosis, eNAVIGATION_BEHAVIOR_DIAGNOSIS);

const char* const CBehaviorDiagnosis::m_pcNameBehavior = "DIAGNOSIS";

namespace {

struct Criterion_t {
    const char* pcKey;
    int nDefault;
};

// The rows are found by criterion number, so their order has to match the enumeration. A criterion
// added there without a row here would have a null key.
const Criterion_t kCriteria[CBehaviorDiagnosis::eCRITERION_TOTAL] = {
    {"NAVI_DIAGNOSIS_USS_CRITERIA", 200},
    {"NAVI_DIAGNOSIS_USS_COUNT", 15},
    {"NAVI_DIAGNOSIS_CLIFF_CRITERIA", 35},
    {"NAVI_DIAGNOSIS_CLIFF_OFFSET", 30},
    {"NAVI_DIAGNOSIS_CLIFF_COUNT", 15},
    {"NAVI_DIAGNOSIS_OFS_CRITERIA", 0},
    {"NAVI_DIAGNOSIS_XACC_CRITERIA", 0},
    {"NAVI_DIAGNOSIS_YACC_CRITERIA", 8500},
    {"NAVI_DIAGNOSIS_ZACC_CRITERIA", 9800},
    {"NAVI_DIAGNOSIS_XACC_OFFSET", 1500},
    {"NAVI_DIAGNOSIS_YACC_OFFSET", 1500},
    {"NAVI_DIAGNOSIS_ZACC_OFFSET", 1500},
    {"NAVI_DIAGNOSIS_PSD_CRITERIA", 100},
    {"NAVI_DIAGNOSIS_PSD_COUNT", 15},
    {"NAVI_DIAGNOSIS_AGITATOR_CRITERIA", 1000},
    {"NAVI_DIAGNOSIS_AGITATOR_OFFSET", 500},
    {"NAVI_DIAGNOSIS_SUCTION_CRITERIA", 400},
    {"NAVI_DIAGNOSIS_SUCTION_OFFSET", 200},
    {"NAVI_DIAGNOSIS_WHEELCURRENT_CRITERIA", 1000},
    {"NAVI_DIAGNOSIS_GYRO_OFFSET", 0},
};

// A run that takes longer than this many "ExtSensor" messages has hung.
constexpr int kMessageLimit = 1200;
// The stop at the end of the run.
constexpr int kFinalStopTimeMs = 100;
// The back move: a timed run backwards at 100 mm/s that the cliff and door-sill motions may
// not interrupt (the robot leaves the dock over its edge).
constexpr int kBackMoveDistance = 120;
// The minus sign sits on the speed here, while the distance stays positive.
constexpr int kBackMoveSpeed = -100;
constexpr int kBackMoveDisabled = eDISABLE_CLIFF | eDISABLE_DOORSILL;
constexpr int kTimedRun = 1;
constexpr int kTurnVelocity = 45;
constexpr int kTurnDisabled = eDISABLE_DOORSILL;
// The straight run drives on whatever the obstacle sensors report.
constexpr int kStraightVelocity = 100;
constexpr int kIgnoreObstacles = 1;

// Abort limits.
constexpr int kWheelCurrentBumpLimit = 3;

// The "ExtSensor" record of a message; null when the frame is too short for one.
SensorRawDataForDiagnosis_t* ExtSensorOf(AServiceMessage* message) {
    if (message->GetMessagePayloadLength() < static_cast<int>(sizeof(SensorRawDataForDiagnosis_t)))
        return nullptr;
    return PayloadAs<SensorRawDataForDiagnosis_t>(*message);
}

}  // namespace

// Numbers outside 0 to eCRITERION_TOTAL - 1 give null instead of reading past the table.
const char* CBehaviorDiagnosis::CriterionKey(int criterion) {
    return criterion >= 0 && criterion < eCRITERION_TOTAL ? kCriteria[criterion].pcKey : nullptr;
}

// The 0 for an unknown number is also the real default of some criteria, so CriterionKey is the
// one that tells the two apart.
int CBehaviorDiagnosis::CriterionDefault(int criterion) {
    return criterion >= 0 && criterion < eCRITERION_TOTAL ? kCriteria[criterion].nDefault : 0;
}

// In a destructor a call does not reach the override of a further derived class; the qualified
// name says so openly. After an earlier Finalize the pointers are null, and deleting null does
// nothing.
CBehaviorDiagnosis::~CBehaviorDiagnosis() {
    CBehaviorDiagnosis::Finalize();
}

int CBehaviorDiagnosis::Initialize() {
    if (m_poNaviMessage == nullptr)
        m_poNaviMessage = new CNavigationServiceMessage("/Navi", "/Navi");
    if (m_pstSensorData == nullptr)
        m_pstSensorData = new SensorData_t{};
    if (m_pstExtSensorData == nullptr)
        m_pstExtSensorData = new SensorRawDataForDiagnosis_t{};
    // The criteria are read again at each Initialize, so a changed parameter takes effect there
    // and not during a run.
    for (int i = 0; i < eCRITERION_TOTAL; ++i)
        m_anCriteria[i] = NAVI_GetParameterInt(kCriteria[i].pcKey, kCriteria[i].nDefault);
    return ABehavior::Initialize();
}

// The pointers are set to null so that a second Finalize is harmless and Initialize knows what to
// create again. The handlers use them unchecked, so no messages may be handled between the two.
int CBehaviorDiagnosis::Finalize() {
    delete m_poNaviMessage;
    m_poNaviMessage = nullptr;
    delete m_pstSensorData;
    m_pstSensorData = nullptr;
    delete m_pstExtSensorData;
    m_pstExtSensorData = nullptr;
    return ABehavior::Finalize();
}

int CBehaviorDiagnosis::OnMessageHandler(AServiceMessage* message) {
    if (message == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    switch (message->GetMessageType()) {
        case eNAVIGATIONSERVICE_REQUEST_BEHAVIOR:
            InitBehaviorDiagnosis(ReadPayloadWord(message, 0));
            return eBEHAVIOR_STATUS_RUNNING;
        case eMOTIONSERVICE_PUBLISH_MOTIONSTATE:
            NotifyMotionStateChange(message);
            return eBEHAVIOR_STATUS_RUNNING;
        case eDASSERVICE_PUBLISH_SENSORDATA:
            return UpdateRobotSensorData(message);
        case eDASSERVICE_PUBLISH_EVENT: {
            DasEvent_t* pstEvent = CDataAccessServiceMessage(message).DasGetEvent();
            // A message that yields no event is passed over and the run goes on.
            if (pstEvent != nullptr)
                EventHandler(pstEvent);
            return eBEHAVIOR_STATUS_RUNNING;
        }
        case eDASSERVICE_PUBLISH_EXTRASENSORDATA:
            return ExcuteBehaviorDiagnosis(message);
        default:
            return eBEHAVIOR_STATUS_RUNNING;
    }
}

// Mode 0 begins a new run and clears the result, the counters and the step. Other modes change
// nothing but the mode, because they continue the run: the steps see the new value on their next
// message.
int CBehaviorDiagnosis::InitBehaviorDiagnosis(int mode) {
    NAVI_Print("[BehaviorDiagnosis]:DIAGNOSIS MODE IS SETTING with%d\n", mode);
    m_nMode = mode;
    if (mode == 0) {
        m_nResult = 0;
        m_nMessageCount = 0;
        m_nStep = eSTEP_IDLE;
        for (int& nCount : m_anCount)
            nCount = 0;
        m_nBackMoveCallCount = 0;
        m_nGoCallCount = 0;
    }
    return 0;
}

// The state is kept for the next "ExtSensor" message, where the current step compares it with
// eMOTION_STATE_COMPLETE.
int CBehaviorDiagnosis::NotifyMotionStateChange(AServiceMessage* message) {
    m_nMotionState = CMotionServiceMessage(message).GetMotionState();
    return 0;
}

int CBehaviorDiagnosis::UpdateRobotSensorData(AServiceMessage* message) {
    const SensorData_t* pstSensor = CopyRobotPose(message);
    if (pstSensor != nullptr) {
        *m_pstSensorData = *pstSensor;
        CountReceivers();
    }
    return eBEHAVIOR_STATUS_RUNNING;
}

// Advances the run by one record. The time limit comes first, then the abort test, then the step,
// so a fault seen by the counters is reported in the result word even when the time has just run
// out.
int CBehaviorDiagnosis::ExcuteBehaviorDiagnosis(AServiceMessage* message) {
    const SensorRawDataForDiagnosis_t* pstExt = ExtSensorOf(message);
    if (pstExt == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    *m_pstExtSensorData = *pstExt;
    // Message 1200 still runs its step; message 1201 stops the robot and, unless an abort takes
    // over, ends in the default branch below with the exception status.
    if (++m_nMessageCount > kMessageLimit) {
        m_poMotionMessage->Stop(STOP_TIME_MS, STOP_ORIGIN);
        m_nStep = eSTEP_ERROR;
    }
    if (IsAbortCondition())
        return Abort();
    switch (m_nStep) {
        case eSTEP_IDLE:
            // Only mode 0 leaves the idle step; with another mode the run waits here.
            if (m_nMode == 0) {
                m_poMotionMessage->MoveToRelativePose(kBackMoveDistance, kBackMoveSpeed, 0, kBackMoveDisabled,
                                                      kTimedRun);
                // Without this, a completed state left from an earlier motion could pass for the
                // end of the back move.
                m_nMotionState = eMOTION_STATE_RUNNING;
                m_nStep = eSTEP_BACK_MOVE;
                NAVI_Print("[BehaviorDiagnosis]:back moving set\n");
            }
            return eBEHAVIOR_STATUS_RUNNING;
        case eSTEP_BACK_MOVE:
            return StepBackMove(m_pstExtSensorData);
        case eSTEP_TURN_MINUS_90:
            return StepTurnMinus90(m_pstExtSensorData);
        case eSTEP_TURN_270:
            return StepTurn270(m_pstExtSensorData);
        case eSTEP_STRAIGHT_RUN:
            return StepStraightRun(m_pstExtSensorData);
        case eSTEP_TURN_180:
            return StepTail(m_pstExtSensorData);
        default:
            return ErrorEnd(false);
    }
}

// Setting the state after sending the command discards the end of the previous motion, which the
// next record would otherwise take for the end of this turn.
void CBehaviorDiagnosis::Turn(int angle) {
    m_poMotionMessage->RotateToRelativeAngle(angle, kTurnVelocity, 0, eAVOIDANCEMODE_STOP, kTurnDisabled);
    m_nMotionState = eMOTION_STATE_RUNNING;
}

// Waits until Diagnosis_1 gives something other than 0, then judges the motion. With mode 0 still
// set, a finished move gives complete, which tells the caller to send mode 1; that command makes a
// later record start the turn.
int CBehaviorDiagnosis::StepBackMove(SensorRawDataForDiagnosis_t* ext) {
    if (Diagnosis_1(ext) == 0)
        return eBEHAVIOR_STATUS_RUNNING;
    if (m_nMotionState > eMOTION_STATE_COMPLETE) {
        NAVI_Print("[BehaviorDiagnosis]:back moving error\n");
        return ErrorEnd(true);
    }
    if (m_nMode == 1) {
        NAVI_Print("[BehaviorDiagnosis]:back moving complete & -90 rotate\n");
        Turn(-90);
        m_nStep = eSTEP_TURN_MINUS_90;
        return eBEHAVIOR_STATUS_RUNNING;
    }
    return m_nMotionState == eMOTION_STATE_COMPLETE ? eBEHAVIOR_STATUS_COMPLETE : eBEHAVIOR_STATUS_RUNNING;
}

// Works like the back move, one mode further on: complete while mode 1 is set, then the 270 turn
// once mode 2 has come.
int CBehaviorDiagnosis::StepTurnMinus90(SensorRawDataForDiagnosis_t* ext) {
    if (Diagnosis_2(ext) == 0)
        return eBEHAVIOR_STATUS_RUNNING;
    if (m_nMotionState > eMOTION_STATE_COMPLETE) {
        // The gyro check runs before ErrorEnd, while the record of the failed turn is at hand.
        CheckGyro(ext);
        NAVI_Print("[BehaviorDiagnosis]:-90 turn error\n");
        return ErrorEnd(true);
    }
    if (m_nMode == 2) {
        NAVI_Print("[BehaviorDiagnosis]:-90 turn complete & 270 set\n");
        Turn(270);
        m_nStep = eSTEP_TURN_270;
        return eBEHAVIOR_STATUS_RUNNING;
    }
    return m_nMotionState == eMOTION_STATE_COMPLETE ? eBEHAVIOR_STATUS_COMPLETE : eBEHAVIOR_STATUS_RUNNING;
}

// From here on no further command is needed: with mode 2 set, each step starts the next one itself
// and stays at running instead of giving complete.
int CBehaviorDiagnosis::StepTurn270(SensorRawDataForDiagnosis_t* ext) {
    if (m_nMode != 2 || Diagnosis_3(ext) == 0)
        return eBEHAVIOR_STATUS_RUNNING;
    if (m_nMotionState > eMOTION_STATE_COMPLETE) {
        CheckGyro(ext);
        NAVI_Print("[BehaviorDiagnosis]:270 turn error\n");
        return ErrorEnd(true);
    }
    NAVI_Print("[BehaviorDiagnosis]:270 turn complete & go\n");
    m_poMotionMessage->MoveByVelocity(kStraightVelocity, 0, kIgnoreObstacles);
    // MoveByVelocity is sent directly and not through Turn, so the state has to be reset here as
    // well.
    m_nMotionState = eMOTION_STATE_RUNNING;
    m_nStep = eSTEP_STRAIGHT_RUN;
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorDiagnosis::StepStraightRun(SensorRawDataForDiagnosis_t* ext) {
    if (m_nMode != 2 || Diagnosis_4(ext) == 0)
        return eBEHAVIOR_STATUS_RUNNING;
    if (m_nMotionState > eMOTION_STATE_COMPLETE) {
        NAVI_Print("[BehaviorDiagnosis]:go error\n");
        return ErrorEnd(true);
    }
    NAVI_Print("[BehaviorDiagnosis]:go complete & 180 turn\n");
    Turn(180);
    m_nStep = eSTEP_TURN_180;
    // Turn has just set the state to running, so this call hands the current record to
    // CountWheelCurrents and returns running; the end comes with a later record.
    return StepTail(ext);
}

int CBehaviorDiagnosis::StepTail(SensorRawDataForDiagnosis_t* ext) {
    CountWheelCurrents(ext);
    // Each state from eMOTION_STATE_COMPLETE upwards counts as the end of the last turn.
    if (m_nMotionState < eMOTION_STATE_COMPLETE)
        return eBEHAVIOR_STATUS_RUNNING;
    NAVI_Print("[BehaviorDiagnosis]:diagnosis complete & publish result\n");
    m_poMotionMessage->Stop(kFinalStopTimeMs, STOP_ORIGIN);
    // The result has to be made before it is published, because PublishResult sends m_nResult as
    // it stands.
    MakeResultData();
    PublishResult();
    return eBEHAVIOR_STATUS_COMPLETE;
}

// Ends the run without publishing a result. With true, a motion has just failed: the robot is
// stopped and the error step set, so that later records come back here with false. The final stop
// goes out in both cases.
int CBehaviorDiagnosis::ErrorEnd(bool failedNow) {
    if (failedNow) {
        m_poMotionMessage->Stop(STOP_TIME_MS, STOP_ORIGIN);
        m_nStep = eSTEP_ERROR;
    }
    NAVI_Print("[BehaviorDiagnosis]:diagnosis motion error\n");
    m_poMotionMessage->Stop(kFinalStopTimeMs, STOP_ORIGIN);
    return eBEHAVIOR_STATUS_EXCEPTION;
}

// The limits differ: a single stuck wheel, gyro, event, wheel-drop or wheel-fault count is enough,
// wheel currents must exceed WHEEL_CURRENT_LIMIT, and bumps abort at 3. Abort tests the same
// counters, so a condition added here needs its bit there too.
bool CBehaviorDiagnosis::IsAbortCondition() const {
    const int* c = m_anCount;
    bool bAbort = c[eCOUNT_WHEEL_STUCK_LEFT] > 0 || c[eCOUNT_WHEEL_STUCK_RIGHT] > 0 ||
                  c[eCOUNT_WHEEL_CURRENT_1] > WHEEL_CURRENT_LIMIT ||
                  c[eCOUNT_WHEEL_CURRENT_2] > WHEEL_CURRENT_LIMIT || c[eCOUNT_GYRO] > 0 ||
                  c[eCOUNT_AGITATOR_EVENT] > 0 || c[eCOUNT_SUCTION_EVENT] > 0 ||
                  c[eCOUNT_WHEEL_DROP_LEFT] > 0 || c[eCOUNT_WHEEL_DROP_RIGHT] > 0 ||
                  c[eCOUNT_WHEEL_CURRENT_BUMP] >= kWheelCurrentBumpLimit;
    // The three cliff counters must have consecutive numbers. With the default criterion of 15,
    // the 16th count aborts.
    for (int i = 0; i < 3; ++i)
        bAbort = bAbort || c[eCOUNT_CLIFF_1 + i] > m_anCriteria[eCRITERION_CLIFF_COUNT];
    for (int i = 0; i < 4; ++i)
        bAbort = bAbort || c[eCOUNT_WHEEL_FAULT_1 + i] > 0;
    return bAbort;
}

// Builds the result word afresh from the counters, one bit for each fault found, and ends with
// complete rather than an exception, since a found fault is a valid outcome of the diagnosis.
int CBehaviorDiagnosis::Abort() {
    const int* c = m_anCount;
    uint32_t nResult = 0;
    // The result bits follow one another like the counters. With a limit of 15, counts of 16, 3
    // and 20 set eRESULT_CLIFF_1 and the bit two places above it.
    for (int i = 0; i < 3; ++i)
        if (c[eCOUNT_CLIFF_1 + i] > m_anCriteria[eCRITERION_CLIFF_COUNT])
            nResult |= eRESULT_CLIFF_1 << i;
    if (c[eCOUNT_GYRO] > 0)
        nResult |= eRESULT_GYRO;
    if (c[eCOUNT_AGITATOR_EVENT] > 0)
        nResult |= eRESULT_AGITATOR_EVENT;
    if (c[eCOUNT_SUCTION_EVENT] > 0)
        nResult |= eRESULT_SUCTION_EVENT;
    if (c[eCOUNT_WHEEL_DROP_LEFT] > 0)
        nResult |= eRESULT_WHEEL_DROP_LEFT;
    if (c[eCOUNT_WHEEL_DROP_RIGHT] > 0)
        nResult |= eRESULT_WHEEL_DROP_RIGHT;
    // The bump count that stopped the run shows in the word, so an abort never reads as a pass.
    const bool bBumps = c[eCOUNT_WHEEL_CURRENT_BUMP] >= kWheelCurrentBumpLimit;
    if (c[eCOUNT_WHEEL_CURRENT_1] > WHEEL_CURRENT_LIMIT || bBumps)
        nResult |= eRESULT_WHEEL_CURRENT_1;
    if (c[eCOUNT_WHEEL_CURRENT_2] > WHEEL_CURRENT_LIMIT || bBumps)
        nResult |= eRESULT_WHEEL_CURRENT_2;
    if (c[eCOUNT_WHEEL_STUCK_LEFT] > 0)
        nResult |= eRESULT_WHEEL_STUCK_LEFT;
    if (c[eCOUNT_WHEEL_STUCK_RIGHT] > 0)
        nResult |= eRESULT_WHEEL_STUCK_RIGHT;
    // The four wheel-fault bits are built the same way and so need adjacent values.
    for (int i = 0; i < 4; ++i)
        if (c[eCOUNT_WHEEL_FAULT_1 + i] > 0)
            nResult |= eRESULT_WHEEL_FAULT_1 << i;
    m_nResult = nResult;
    m_poMotionMessage->Stop(STOP_TIME_MS, STOP_ORIGIN);
    PublishResult();
    return eBEHAVIOR_STATUS_COMPLETE;
}

// A negative return is logged and not tried again; the callers give complete either way.
void CBehaviorDiagnosis::PublishResult() {
    if (m_poNaviMessage->PublishDiagnosisResult(m_nResult) < 0)
        NAVI_Print("[BehaviorDiagnosis]:publishing the result 0x%x failed\n", m_nResult);
}
