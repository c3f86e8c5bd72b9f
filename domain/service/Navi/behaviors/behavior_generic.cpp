/*
 * Turns a generic request into at most one motion command and then reports how that motion went.
 * The message type picks the path: a request sends the command, a motion report only stores its
 * state in m_nMotionState, and a sensor packet turns the stored state into the returned status.
 * The end of a motion therefore shows on the sensor packet after its report, not on the report
 * itself.
 */
#include "Navi/behaviors/behavior_generic.h"

#include <cstring>

#include "Navi/behaviors/behavior_table.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

REGISTER_BEHAVIOR(CBehaviorGeneric, eNAVIGATION_BEHAVIOR_GENERIC);

const char* const CBehaviorGeneric::m_pcNameBehavior = "GENERIC";

namespace {
// Must be neither eMOTION_STATE_COMPLETE nor a value from eMOTION_STATE_EXCEPTION_OBSTACLE up, or
// the first sensor packet would end the behaviour before a command came.
constexpr int kInitialMotionState = 2;
}

int CBehaviorGeneric::Initialize() {
    // Before its first command the behaviour reads as running.
    m_nMotionState = kInitialMotionState;
    return ABehavior::Initialize();
}

int CBehaviorGeneric::OnMessageHandler(AServiceMessage* message) {
    if (message == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    switch (message->GetMessageType()) {
        case eNAVIGATIONSERVICE_REQUEST_BEHAVIOR:
        // Shares the handler with the ordinary request: the record's nGenericMotion selects the
        // motion, not the message type.
        case eNAVIGATIONSERVICE_REQUEST_JOYDRIVE:
            return HandleCommandBehavior(message);
        case eMOTIONSERVICE_PUBLISH_MOTIONSTATE:
            return HandlePublishMotionState(message);
        case eDASSERVICE_PUBLISH_SENSORDATA:
            return HandlePublishSensorData(message);
        default:
            return eBEHAVIOR_STATUS_RUNNING;
    }
}

int CBehaviorGeneric::HandleCommandBehavior(AServiceMessage* message) {
    // Replaces the end state of an earlier command, which would otherwise finish the new one at
    // the next sensor packet.
    m_nMotionState = eMOTION_STATE_RUNNING;
    // A short command reads as zeros beyond its end, which starts no motion.
    NavigationGenericBehaviorParam_t stParam = {};
    const int nLength = message->GetMessagePayloadLength();
    const int nCopy =
        nLength < static_cast<int>(sizeof(stParam)) ? nLength : static_cast<int>(sizeof(stParam));
    // A payload longer than the record is cut to its size. With no length, or a capacity below
    // nCopy, the record stays zero and the switch falls to its default.
    if (nCopy > 0 && message->GetPayloadCapacity() >= nCopy)
        memcpy(&stParam, message->GetPayload(), static_cast<size_t>(nCopy));
    switch (stParam.nGenericMotion) {
        case eGENERIC_MOTION_JOYDRIVE:
            HandleGenericJoydrive(&stParam);
            break;
        case eGENERIC_MOTION_MOVE_TO_ABS_POSE:
            HandleGenericMoveToAbsPose(&stParam);
            break;
        case eGENERIC_MOTION_ROTATE_TO_ABS_ANGLE:
            HandleGenericRotateToAbsAngle(&stParam);
            break;
        case eGENERIC_MOTION_ROTATE_TO_REL_ANGLE:
            HandleGenericRotateToRelAngle(&stParam);
            break;
        case eGENERIC_MOTION_MOVE_TO_REL_POSE:
            HandleGenericMoveToRelPose(&stParam);
            break;
        case eGENERIC_MOTION_WALL_FOLLOWING:
            HandleGenericWallFollowing(&stParam);
            break;
        case eGENERIC_MOTION_TEST_MODE_1:
            m_poMotionMessage->StartTestMode1();
            break;
        case eGENERIC_MOTION_TEST_MODE_2:
            m_poMotionMessage->StartTestMode2();
            break;
        // Nothing is sent, yet the state is already running, so sensor packets keep answering
        // RUNNING until a report changes it.
        default:
            break;
    }
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorGeneric::HandlePublishMotionState(AServiceMessage* message) {
    CMotionServiceMessage oReport(message);
    m_nMotionState = oReport.GetMotionState();
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorGeneric::HandlePublishSensorData(AServiceMessage* message) {
    // Comes before the status checks so that the pose is fresh on the closing packet too.
    CopyRobotPose(message);
    if (m_nMotionState == eMOTION_STATE_COMPLETE)
        return eBEHAVIOR_STATUS_COMPLETE;
    // Relies on the enum's order: every state from this one up counts as a failure, so a new
    // state's number decides how it is reported.
    if (m_nMotionState >= eMOTION_STATE_EXCEPTION_OBSTACLE)
        return eBEHAVIOR_STATUS_EXCEPTION;
    return eBEHAVIOR_STATUS_RUNNING;
}

// The words of the record: anParam[0] is the word at byte 4, anParam[6] the one at byte 28.
void CBehaviorGeneric::HandleGenericJoydrive(const NavigationGenericBehaviorParam_t* param) {
    // Word 0 is skipped: {0, 200, -30} drives with 200 and -30.
    m_poMotionMessage->MoveByJoydrive(param->anParam[1], param->anParam[2]);
}

void CBehaviorGeneric::HandleGenericMoveToAbsPose(const NavigationGenericBehaviorParam_t* param) {
    const int32_t* p = param->anParam;
    m_poMotionMessage->MoveToAbsolutePose(p[0], p[1], p[2], p[3], p[4], p[5], p[6], false, 1, false);
}

void CBehaviorGeneric::HandleGenericRotateToAbsAngle(const NavigationGenericBehaviorParam_t* param) {
    const int32_t* p = param->anParam;
    m_poMotionMessage->RotateToAbsoluteAngle(p[0], p[1], p[2], 0, 0, false);
}

void CBehaviorGeneric::HandleGenericRotateToRelAngle(const NavigationGenericBehaviorParam_t* param) {
    const int32_t* p = param->anParam;
    m_poMotionMessage->RotateToRelativeAngle(p[0], p[1], p[2], 0, 0);
}

void CBehaviorGeneric::HandleGenericMoveToRelPose(const NavigationGenericBehaviorParam_t* param) {
    const int32_t* p = param->anParam;
    m_poMotionMessage->MoveToRelativePose(p[0], p[1], p[2], 0, 0);
}

// The message class stores the mode at byte 16 and the time-out at byte 12; reading them back
// crossed gives FollowWall the builder's arguments in their own order.
void CBehaviorGeneric::HandleGenericWallFollowing(const NavigationGenericBehaviorParam_t* param) {
    const int32_t* p = param->anParam;
    // Only the low byte is the flag: a word of 256 reads as false, 1 as true.
    const bool bIslandEscaping = (p[4] & 0xFF) != 0;
    m_poMotionMessage->FollowWall(p[0], p[1], p[3], p[2], 0, bIslandEscaping, p[5]);
}
