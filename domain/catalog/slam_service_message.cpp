/*
 * Builds the SLAM requests and event publications and gives typed views of received ones. An event
 * request clears the buffer, adds a path for the two ids that take one, and sends all 256 bytes. A
 * publication looks up its topic by id first, so an id without a topic ends there and returns 0.
 * Both readers return pointers into the message's own buffer, not copies.
 */
#include "catalog/slam_service_message.h"

#include "catalog/catalog_text.h"
#include "catalog/payload_access.h"
#include "port/port.h"

namespace {

constexpr const char* kTopicKidnapRecovery = "SLAM_KREvent";
constexpr const char* kTopicMapRotation = "SLAM_VCMapRotationEvent";
constexpr const char* kTopicMapReuse = "SLAM_MapReuseEvent";

using SLAMPayload_t = char[SLAM_PAYLOAD_SIZE];

bool CarriesPath(int id) {
    return id == eSLAMSERVICE_REQUEST_MAP_REUSE_MSG || id == eSLAMSERVICE_REQUEST_MAP_STORAGE_MSG;
}

// The topic of an event id; null for ids that are not events.
const char* EventTopic(int id) {
    // 0x80F has no case although it lies between two event ids, so it gives null just as a request
    // id does.
    switch (id) {
        case eSLAMSERVICE_PUBLISH_KR_READY_MSG:
        case eSLAMSERVICE_PUBLISH_KR_SUCEESS_MSG:
            return kTopicKidnapRecovery;
        case eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_READY_MSG:
        case eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_ACK_MSG:
            return kTopicMapRotation;
        case eSLAMSERVICE_PUBLISH_MAP_REUSE_SUCEESS_MSG:
        case eSLAMSERVICE_PUBLISH_MAP_REUSE_READY_MSG:
            return kTopicMapReuse;
        default:
            return nullptr;
    }
}

}  // namespace

int CSLAMServiceMessage::RequestSLAMEvent(int id, const char* path) {
    SLAMPayload_t* pacPayload = ClearedPayloadAs<SLAMPayload_t>(*this);
    if (pacPayload == nullptr)
        return -1;
    if (CarriesPath(id)) {
        // A folder path cut short would name another folder.
        if (CATALOG_CopyText(*pacPayload, SLAM_PAYLOAD_SIZE, path, eCATALOG_TEXT_REFUSE) < 0)
            return -1;
    }
    // The full 256 bytes go out whatever the path length; "/x" is followed by 254 zeros.
    return SendMessage(static_cast<unsigned short>(id), 0, SLAM_PAYLOAD_SIZE, IPort::IPORT_INFINITE_TIMEOUT);
}

int CSLAMServiceMessage::RequestSLAMCaptureDistance(float distance) {
    // Only the upper end is limited: 300,000 becomes 250,000, while 1,200 and negative values pass
    // unchanged.
    const float fDistance = distance > SLAM_MAX_CAPTURE_DISTANCE ? SLAM_MAX_CAPTURE_DISTANCE : distance;
    return SendMessage(eSLAMSERVICE_REQUEST_SETCAPTURE_DISTANCE_MSG, 0, &fDistance,
                       static_cast<int>(sizeof(fDistance)), IPort::IPORT_INFINITE_TIMEOUT);
}

int CSLAMServiceMessage::PublishSLAMEvent(int id, SLAMServiceUserData_t* data) {
    const char* pcTopic = EventTopic(id);
    if (pcTopic == nullptr)
        return 0;
    int nLength = 0;
    // The other events keep length 0, so `data` is ignored and old buffer contents are not
    // published.
    if (id == eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_READY_MSG) {
        nLength = static_cast<int>(sizeof(SLAMServiceUserData_t));
        if (data == nullptr || SetPayload(data, nLength) < 0)
            return -1;
    }
    return PublishMessage(pcTopic, static_cast<unsigned short>(id), 0, nLength);
}

SLAMServiceUserData_t* CSLAMServiceMessage::GetVCMapRotationReadyMessage() {
    return PayloadAs<SLAMServiceUserData_t>(*this);
}

const char* CSLAMServiceMessage::GetFilePathName() {
    // A `char` needs one byte of capacity, so null means an empty buffer; the message id is not
    // checked.
    return PayloadAs<char>(*this);
}
