/*
 * Turns typed calls into messages for the sensor/actuator service and reads received ones back.
 * Requests meet in SendRequest, which passes a pointer and length to SendMessage. Publications
 * that carry a record go through PublishRecord, which first stores the record in the message's own
 * payload and then publishes it by length. The getters work the other way, viewing the payload of
 * a received message as a record. Null input is refused with -1 before anything leaves, except the
 * pose of a sensor initialisation, which has a default.
 */
#include "catalog/das_service_message.h"

#include <cstdint>

#include "catalog/payload_access.h"
#include "port/port.h"

namespace {

// Subscribers find these publications by string, so a changed name still compiles but moves the
// records to another topic.
constexpr const char* kTopicSensor = "Sensor";
constexpr const char* kTopicRawSensor = "RawSensor";
constexpr const char* kTopicTimetick = "Timetick";
constexpr const char* kTopicDasEvent = "DasEvent";
constexpr const char* kTopicAccBumper = "SensorAccBump";
constexpr const char* kTopicExtSensor = "ExtSensor";

// The pose that a pose initialisation names when the caller gives none.
constexpr PoseData_t kDefaultInitPose = {550.0f, 50.0f, 0.0f};

}  // namespace

// The pointer goes on unchecked, so callers whose payload may be null must test it first. The ids
// passed here, 0x308 to 0x315, fit the narrowing to unsigned short.
int CDataAccessServiceMessage::SendRequest(int id, int param, const void* payload, int length) {
    // With no payload (length 0) the payload area is left alone: nothing of it is sent.
    return SendMessage(static_cast<unsigned short>(id), param, payload, length,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

// The largest record sent this way is the raw sensor record, 158 bytes against the capacity of
// 160; a record above that needs PAYLOAD_CAPACITY raised.
int CDataAccessServiceMessage::PublishRecord(const char* topic, int id, const void* record, int length) {
    if (record == nullptr || SetPayload(record, length) < 0)
        return -1;
    // This call takes only a length and no pointer, so the payload must already be in place.
    return PublishMessage(topic, static_cast<unsigned short>(id), 0, length);
}

// The floats travel as one PoseData_t, at offsets 0, 4 and 8. The record is a local, so its
// address is good only during the call.
int CDataAccessServiceMessage::SendFloats(int id, float x, float y, float theta) {
    const PoseData_t stPose = {x, y, theta};
    return SendRequest(id, 0, &stPose, sizeof(stPose));
}

int CDataAccessServiceMessage::DasPublishSensorData(const SensorData_t* data) {
    return PublishRecord(kTopicSensor, eDASSERVICE_PUBLISH_SENSORDATA, data, sizeof(SensorData_t));
}

int CDataAccessServiceMessage::DasPublishSensorRawData(const SensorRawData_t* data) {
    return PublishRecord(kTopicRawSensor, eDASSERVICE_PUBLISH_SENSORRAWDATA, data, sizeof(SensorRawData_t));
}

// A tick has no record, and PublishRecord would refuse a null one, so this publishes directly with
// length 0.
int CDataAccessServiceMessage::DasPublishTimetick() {
    return PublishMessage(kTopicTimetick, eDASSERVICE_PUBLISH_TIMETICK, 0, 0);
}

int CDataAccessServiceMessage::DasPublishEvent(const DasEvent_t* event) {
    return PublishRecord(kTopicDasEvent, eDASSERVICE_PUBLISH_EVENT, event, sizeof(DasEvent_t));
}

int CDataAccessServiceMessage::DasPublishAccBumperSensorData(const AccBumperSensorData_t* data) {
    return PublishRecord(kTopicAccBumper, eDASSERVICE_PUBLISH_ACCBUMPERSENSORDATA, data,
                         sizeof(AccBumperSensorData_t));
}

int CDataAccessServiceMessage::DasPublishExtraSensorData(const SensorRawDataForDiagnosis_t* data) {
    return PublishRecord(kTopicExtSensor, eDASSERVICE_PUBLISH_EXTRASENSORDATA, data,
                         sizeof(SensorRawDataForDiagnosis_t));
}

int CDataAccessServiceMessage::DasSendBumpEvent(int value) {
    return SendRequest(eDASSERVICE_BUMP_EVENT, value, nullptr, 0);
}

int CDataAccessServiceMessage::DasSendDoAcquisition() {
    return SendRequest(eDASSERVICE_DO_ACQUISITION, 0, nullptr, 0);
}

int CDataAccessServiceMessage::DasSendWheelVelocity(int v, int w) {
    // Fixed-width integers settle the layout: v = 250 and w = -30 give 8 bytes, v at offset 0 and
    // w at offset 4.
    const int32_t anVelocity[2] = {v, w};
    return SendRequest(eDASSERVICE_WHEEL_VELOCITY, 0, anVelocity, sizeof(anVelocity));
}

int CDataAccessServiceMessage::DasSendPose(float x, float y, float theta) {
    return SendFloats(eDASSERVICE_POSE, x, y, theta);
}

int CDataAccessServiceMessage::DasSendPoseCorrection(float x, float y, float theta) {
    return SendFloats(eDASSERVICE_POSE_CORRECTION, x, y, theta);
}

int CDataAccessServiceMessage::DasSendAgitatorAndSuctionCommand(short agitatorOn, short agitatorSpeed,
                                                                short suctionOn, short suctionSpeed) {
    const int16_t anCommand[4] = {agitatorOn, agitatorSpeed, suctionOn, suctionSpeed};
    return SendRequest(eDASSERVICE_AGITATOR_AND_SUCTION, 0, anCommand, sizeof(anCommand));
}

int CDataAccessServiceMessage::DasSendPacketToDashboard(const signed char* packet, int value) {
    if (packet == nullptr)
        return -1;
    // The length is fixed, so the caller's buffer must hold at least 13 bytes. The value travels
    // in the message parameter, outside the packet.
    return SendRequest(eDASSERVICE_DASHBOARD_PACKET, value, packet, DAS_DASHBOARD_PACKET_LENGTH);
}

int CDataAccessServiceMessage::DasSendRequestCurrentState() {
    return SendRequest(eDASSERVICE_REQUEST_CURRENT_STATE, 0, nullptr, 0);
}

int CDataAccessServiceMessage::DasSendSetRTCDate(const RtcTimeDate_t* date) {
    if (date == nullptr)
        return -1;
    return SendRequest(eDASSERVICE_SET_RTC_DATE, 0, date, sizeof(RtcTimeDate_t));
}

int CDataAccessServiceMessage::DasRequestSensorInit(int mode, const PoseData_t* pose) {
    // Whole values are compared, not bits: 0x60000 has its own case, while 0x30000, which joins
    // the gyro-only and pose bits, is refused.
    switch (mode) {
        case eDASEVENTPARAM_SENSORINIT_POSE:
        case eDASEVENTPARAM_SENSORINIT_POSE_MAPREUSE:
            // A null pose is replaced, not refused, so both pose modes carry 12 bytes.
            return SendRequest(eDASSERVICE_SENSOR_INIT, mode, pose != nullptr ? pose : &kDefaultInitPose,
                               sizeof(PoseData_t));
        case eDASEVENTPARAM_SENSORINIT_GYROONLY:
        case eDASEVENTPARAM_SENSORINIT_MAPREUSE:
        case eDASEVENTPARAM_SENSORINIT_MOP:
            return SendRequest(eDASSERVICE_SENSOR_INIT, mode, nullptr, 0);
        default:
            return -1;
    }
}

int CDataAccessServiceMessage::DasSendSetFusionMode(int mode) {
    return SendRequest(eDASSERVICE_SET_FUSION_MODE, mode, nullptr, 0);
}

int CDataAccessServiceMessage::DasTriggerInternalUsing() {
    return SendRequest(eDASSERVICE_TRIGGER_INTERNAL_USING, 0, nullptr, 0);
}

// This code does not compare the message id, so the caller chooses the getter that matches it.
SensorData_t* CDataAccessServiceMessage::DasGetSensorData() {
    return PayloadAs<SensorData_t>(*this);
}

DasEvent_t* CDataAccessServiceMessage::DasGetEvent() {
    return PayloadAs<DasEvent_t>(*this);
}

PoseData_t* CDataAccessServiceMessage::DasGetPoseData() {
    return PayloadAs<PoseData_t>(*this);
}

signed char* CDataAccessServiceMessage::DasGetPacketForSendingDashboard() {
    // The packet is a plain byte array without a record type, so its length is checked here: 12
    // bytes give null, 13 give the pointer.
    return GetPayloadCapacity() < DAS_DASHBOARD_PACKET_LENGTH ? nullptr : GetPayload();
}

RtcTimeDate_t* CDataAccessServiceMessage::DasGetRTCData() {
    return PayloadAs<RtcTimeDate_t>(*this);
}
