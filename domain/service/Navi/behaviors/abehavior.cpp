/*
 * Gives behaviors their shared pose, motion message and data objects, and routes each incoming
 * message by its type to the matching handler. The objects exist from Initialize until Finalize,
 * and the payload readers check type or size before touching the bytes.
 */
#include "Navi/behaviors/abehavior.h"

#include <cstring>

#include "catalog/das_records.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/payload_access.h"

ABehavior::~ABehavior() {
    Finalize();
}

int ABehavior::Initialize() {
    // Each object is made only if absent, so a repeated Initialize keeps the existing ones with
    // their contents.
    if (m_pstRobotPose == nullptr)
        m_pstRobotPose = new XYThetaInt32_t{};
    if (m_poMotionMessage == nullptr)
        m_poMotionMessage = new CMotionServiceMessage("/Navi", "/Motion");
    if (m_pstBehaviorData == nullptr)
        m_pstBehaviorData = new BehaviorData_t{};
    return 0;
}

int ABehavior::Finalize() {
    delete m_pstRobotPose;
    m_pstRobotPose = nullptr;
    delete m_poMotionMessage;
    m_poMotionMessage = nullptr;
    delete m_pstBehaviorData;
    m_pstBehaviorData = nullptr;
    return 0;
}

SensorData_t* ABehavior::GetSensorData(AServiceMessage* message) {
    if (message == nullptr || message->GetMessageType() != eDASSERVICE_PUBLISH_SENSORDATA ||
        message->GetMessagePayloadLength() < static_cast<int>(sizeof(SensorData_t)))
        return nullptr;
    return PayloadAs<SensorData_t>(*message);
}

// The stored pose keeps its last value when the message carries no usable sensor data.
SensorData_t* ABehavior::CopyRobotPose(AServiceMessage* message) {
    SensorData_t* pstSensor = GetSensorData(message);
    if (pstSensor != nullptr && m_pstRobotPose != nullptr)
        *m_pstRobotPose = {pstSensor->m_nPoseXmm, pstSensor->m_nPoseYmm, pstSensor->m_nPoseTheta};
    return pstSensor;
}

int ABehavior::ReadPayloadWord(AServiceMessage* message, int offset) {
    // Both the stated length and the capacity must cover the word: offset 4 needs 8 bytes. The 0
    // returned otherwise looks the same as a stored zero.
    if (message == nullptr || offset < 0 || message->GetMessagePayloadLength() < offset + 4 ||
        message->GetPayloadCapacity() < offset + 4)
        return 0;
    int32_t nWord = 0;
    // Copying bytes avoids an unaligned read, since any non-negative offset is accepted.
    memcpy(&nWord, message->GetPayload() + offset, sizeof(nWord));
    return nWord;
}

int ABehavior::OnMessageHandler(AServiceMessage* message) {
    return DispatchMessage(message, eBEHAVIOR_STATUS_NONE);
}

// otherStatus is the result for a null message or an unrouted type; otherwise the handler's own
// result is returned.
int ABehavior::DispatchMessage(AServiceMessage* message, int otherStatus) {
    if (message == nullptr)
        return otherStatus;
    switch (message->GetMessageType()) {
        case eNAVIGATIONSERVICE_REQUEST_BEHAVIOR:
            return HandleCommandBehavior(message);
        case eMOTIONSERVICE_PUBLISH_MOTIONSTATE:
            return HandlePublishMotionState(message);
        case eDASSERVICE_PUBLISH_SENSORDATA:
            return HandlePublishDASSensorData(message);
        default:
            return otherStatus;
    }
}
