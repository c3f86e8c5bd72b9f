/*
 * Backs the robot off or turns it on command, driven by incoming messages. A command fills the
 * step fields but sends no motion, and a motion report just stores its state. The sensor records
 * then run StepMove or StepRotate, which send the motion command, wait for the stored state and
 * give the final status. The end of a motion therefore shows in the status of the next sensor
 * record, not in that of the report. Initialize has to come first, because the steps use the
 * motion sender and the result record.
 */
#include "Navi/behaviors/behavior_back_moving.h"

#include "catalog/motion_numbers.h"
#include "Navi/behaviors/behavior_table.h"
#include "library/navi_print.h"
#include "catalog/das_records.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

REGISTER_BEHAVIOR(CBehaviorBackMoving, eNAVIGATION_BEHAVIOR_BACKMOVING);

const char* const CBehaviorBackMoving::m_pcNameBehavior = "BACKMOVING";

namespace {

constexpr int kLineVelocity = 150;
constexpr int kAngularVelocity = 30;
// An ultrasonic range with nothing in front.
constexpr short kUltrasonicFree = 250;
// With the check on, the robot first waits this many records without turning...
constexpr int kCheckWindowRecords = 6;
// ...and finishes when more than this many of them in a row were free;
constexpr int kWindowFreeRecords = 5;
// during the turn it finishes after more than this many free records in a row.
constexpr int kRotationFreeRecords = 50;
// The move is a timed run in the direction of the distance's sign; it may not be interrupted
// by the cliff and door-sill motions, the turn not by the door-sill motion.
constexpr int kMoveDisabledEmergency = eDISABLE_CLIFF | eDISABLE_DOORSILL;
constexpr int kRotateDisabledEmergency = eDISABLE_DOORSILL;
constexpr int kTimedRun = 1;

}  // namespace

int CBehaviorBackMoving::OnMessageHandler(AServiceMessage* message) {
    if (message == nullptr)
        return eBEHAVIOR_STATUS_NONE;
    switch (message->GetMessageType()) {
        case eNAVIGATIONSERVICE_REQUEST_BEHAVIOR: {
            // The payload is four words in the order distance, angle, kind and check; a word that
            // a short frame lacks arrives as 0.
            const NavigationBackMovingData_t stCommand = {
                ReadPayloadWord(message, 0), ReadPayloadWord(message, 4), ReadPayloadWord(message, 8),
                ReadPayloadWord(message, 12)};
            return InitBackMovingBehavior(stCommand.nDistance, stCommand.nAngle, stCommand.nKind,
                                          stCommand.nCheck);
        }
        case eMOTIONSERVICE_PUBLISH_MOTIONSTATE:
            return NotifyMotionStateChange(message);
        case eDASSERVICE_PUBLISH_SENSORDATA: {
            SensorData_t* pstSensor = CopyRobotPose(message);
            // Without a packet there are no ultrasonic ranges to judge, so the step does not
            // advance on this message.
            if (pstSensor == nullptr)
                return eBEHAVIOR_STATUS_NONE;
            return ExcuteBackMovingBehavior(pstSensor->m_anUltrasonic);
        }
        default:
            return eBEHAVIOR_STATUS_NONE;
    }
}

// Arms one step, whose motion starts with a later sensor record. Resetting the flag and both
// counters lets a command replace one still under way: neither its started motion nor its free
// records carry over.
int CBehaviorBackMoving::InitBackMovingBehavior(int distance, int angle, int kind, int check) {
    m_nUltrasonicCheck = check;
    if (kind != eNAVIGATION_BACKMOVING_MOVE && kind != eNAVIGATION_BACKMOVING_ROTATE) {
        // Running on would replay the step of the previous command.
        NAVI_Print("[CBehaviorBackMoving] Unknown back moving kind (%d) refused\n", kind);
        m_nStep = eSTEP_NONE;
        m_bStepStarted = false;
        return eBEHAVIOR_STATUS_EXCEPTION;
    }
    m_nKind = kind;
    m_nStep = kind == eNAVIGATION_BACKMOVING_MOVE ? eSTEP_MOVE : eSTEP_ROTATE;
    m_nLineVelocity = kLineVelocity;
    m_nAngularVelocity = kAngularVelocity;
    m_nAngle = angle;
    m_nDistance = distance;
    m_bStepStarted = false;
    m_nMotionState = eMOTION_STATE_RUNNING;
    m_nFreeSpaceCount = 0;
    m_nCheckWindowCount = 0;
    return eBEHAVIOR_STATUS_NONE;
}

int CBehaviorBackMoving::NotifyMotionStateChange(AServiceMessage* message) {
    CMotionServiceMessage oReport(message);
    m_nMotionState = oReport.GetMotionState();
    return eBEHAVIOR_STATUS_NONE;
}

int CBehaviorBackMoving::ExcuteBackMovingBehavior(const short* ultrasonic) {
    switch (m_nStep) {
        case eSTEP_MOVE:
            return StepMove();
        case eSTEP_ROTATE:
            return StepRotate(ultrasonic);
        default:
            return eBEHAVIOR_STATUS_RUNNING;
    }
}

// Sends the run on the first record and waits on the later ones. For a distance of -200 the first
// call sends -200 at velocity 150 and gives running; once a report has stored
// eMOTION_STATE_COMPLETE, the next call gives complete.
int CBehaviorBackMoving::StepMove() {
    if (!m_bStepStarted) {
        m_poMotionMessage->MoveToRelativePose(m_nDistance, m_nLineVelocity, 0, kMoveDisabledEmergency,
                                              kTimedRun);
        // A state stored between the command and this record belongs to an earlier motion; left in
        // place, it could end the new run on the next record.
        m_nMotionState = eMOTION_STATE_RUNNING;
        m_bStepStarted = true;
        return eBEHAVIOR_STATUS_RUNNING;
    }
    // The states are compared by order: those below eMOTION_STATE_COMPLETE, a finished emergency
    // motion among them, keep waiting, and those above it end the run as an exception.
    if (m_nMotionState < eMOTION_STATE_COMPLETE)
        return eBEHAVIOR_STATUS_RUNNING;
    m_bStepStarted = false;
    m_pstBehaviorData->anData[0] = 0;
    return m_nMotionState == eMOTION_STATE_COMPLETE ? eBEHAVIOR_STATUS_COMPLETE : eBEHAVIOR_STATUS_EXCEPTION;
}

// Both ranges must equal 250 exactly. The count is of records in a row, so free, free, blocked,
// free counts 1, 2, 0, 1.
bool CBehaviorBackMoving::CountFreeSpace(const short* ultrasonic) {
    if (ultrasonic[0] == kUltrasonicFree && ultrasonic[1] == kUltrasonicFree) {
        ++m_nFreeSpaceCount;
        return true;
    }
    m_nFreeSpaceCount = 0;
    return false;
}

int CBehaviorBackMoving::StepRotate(const short* ultrasonic) {
    if (m_nUltrasonicCheck != 0 && m_nCheckWindowCount < kCheckWindowRecords) {
        ++m_nCheckWindowCount;
        // CountFreeSpace stands first because it changes the count that the second test reads. A
        // count above 5 within six records means that all six were free.
        if (CountFreeSpace(ultrasonic) && m_nFreeSpaceCount > kWindowFreeRecords) {
            m_nCheckWindowCount = 0;
            return FinishRotation(eBEHAVIOR_STATUS_COMPLETE);
        }
        return eBEHAVIOR_STATUS_RUNNING;
    }
    if (!m_bStepStarted) {
        // The free records of the window must not count towards the 51 that end the turn.
        m_nFreeSpaceCount = 0;
        m_poMotionMessage->RotateToRelativeAngle(m_nAngle, m_nAngularVelocity, 0, eAVOIDANCEMODE_STOP,
                                                 kRotateDisabledEmergency);
        m_bStepStarted = true;
        m_nMotionState = eMOTION_STATE_RUNNING;
        return eBEHAVIOR_STATUS_RUNNING;
    }
    // Free space is tested before the motion state, so the 51st free record gives complete even
    // when the stored state is an exception.
    if (m_nUltrasonicCheck != 0 && CountFreeSpace(ultrasonic) && m_nFreeSpaceCount > kRotationFreeRecords)
        return FinishRotation(eBEHAVIOR_STATUS_COMPLETE);
    if (m_nMotionState == eMOTION_STATE_COMPLETE)
        return FinishRotation(eBEHAVIOR_STATUS_COMPLETE);
    if (m_nMotionState >= eMOTION_STATE_EXCEPTION_OBSTACLE)
        return FinishRotation(eBEHAVIOR_STATUS_EXCEPTION);
    return eBEHAVIOR_STATUS_RUNNING;
}

// Clearing the step makes later records return running without sending another turn, until a new
// command arms one. Data word 0 becomes 1 for a failed turn too.
int CBehaviorBackMoving::FinishRotation(int status) {
    m_nFreeSpaceCount = 0;
    m_bStepStarted = false;
    m_nStep = eSTEP_NONE;
    m_pstBehaviorData->anData[0] = 1;
    return status;
}
