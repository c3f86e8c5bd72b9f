/*
 * Builds the camera's requests, settings and publications, and reads their values back on the
 * receiving side. Requests and settings funnel through SendRequest, which passes id and bytes to
 * the base class in one call; a publication first stores its record as the payload and then
 * publishes it. None of the readers here looks at the message id, so the caller has to pick the
 * getter that matches the id it received.
 */
#include "catalog/camera_service_message.h"

#include "catalog/payload_access.h"
#include "port/port.h"

namespace {

constexpr int kSettingPayloadSize = 4;

}  // namespace

int CCameraServiceMessage::SendRequest(unsigned short id, const void* payload, int length) {
    return SendMessage(id, 0, payload, length, IPort::IPORT_INFINITE_TIMEOUT);
}

int CCameraServiceMessage::SendSetting(unsigned short id, short value) {
    // Two 16-bit elements make up the four bytes: value fills bytes 0-1 and the explicit 0 fills
    // bytes 2-3, so a gain of -7 travels as F9 FF 00 00 on a little-endian machine.
    const int16_t anSetting[kSettingPayloadSize / 2] = {value, 0};
    return SendRequest(id, anSetting, kSettingPayloadSize);
}

int CCameraServiceMessage::SendRequestGrab() {
    return SendRequest(eCAMERASERVICE_REQUEST_GRAB, nullptr, 0);
}

int CCameraServiceMessage::SendRequestCamState() {
    return SendRequest(eCAMERASERVICE_REQUEST_CAMSTATE, nullptr, 0);
}

int CCameraServiceMessage::SendRequestGrabContinuous(int interval) {
    // The fixed-width copy keeps the payload at four bytes, the type GetGrabIntevalFromMessage
    // reads back.
    const int32_t nInterval = interval;
    return SendRequest(eCAMERASERVICE_REQUEST_GRAB_CONTINUOUS, &nInterval,
                       static_cast<int>(sizeof(nInterval)));
}

int CCameraServiceMessage::SendSetGain(short value) {
    return SendSetting(eCAMERASERVICE_SET_GAIN, value);
}

int CCameraServiceMessage::SendSetCamPower(short value) {
    return SendSetting(eCAMERASERVICE_SET_CAMPOWER, value);
}

int CCameraServiceMessage::SendSetExposureTime(short value) {
    return SendSetting(eCAMERASERVICE_SET_EXPOSURETIME, value);
}

int CCameraServiceMessage::SendSetFrameRate(short value) {
    return SendSetting(eCAMERASERVICE_SET_FRAMERATE, value);
}

int CCameraServiceMessage::SendAvgIntensity(short value) {
    return SendSetting(eCAMERASERVICE_SET_AVGINTENSITY, value);
}

int CCameraServiceMessage::PublishGrabImage(const char* topic, CameraServiceGrabImage_t* image) {
    const int nLength = static_cast<int>(sizeof(CameraServiceGrabImage_t));
    // The payload has to be stored before PublishMessage, which is given only a length and no
    // data. A failed store ends here with -1, before anything is published.
    if (image == nullptr || SetPayload(image, nLength) < 0)
        return -1;
    return PublishMessage(topic, eCAMERASERVICE_PUBLISH_GRABIMAGE, 0, nLength);
}

int CCameraServiceMessage::PublishCameraState(const char* topic, CamearaServiceState_t* state) {
    const int nLength = static_cast<int>(sizeof(CamearaServiceState_t));
    if (state == nullptr || SetPayload(state, nLength) < 0)
        return -1;
    return PublishMessage(topic, eCAMERASERVICE_PUBLISH_CAMSTATE, 0, nLength);
}

int CCameraServiceMessage::GetGrabIntevalFromMessage() {
    const int32_t* pnInterval = PayloadAs<int32_t>(*this);
    // A transmitted interval of 0 and a payload too short to hold one give the same result.
    return pnInterval == nullptr ? 0 : *pnInterval;
}

short CCameraServiceMessage::GetSettingFromMessage() {
    // Reads only the leading 16 bits; the two padding bytes SendSetting adds are ignored.
    const int16_t* pnValue = PayloadAs<int16_t>(*this);
    return pnValue == nullptr ? 0 : *pnValue;
}

short CCameraServiceMessage::GetCamPowerFromMessage() {
    return GetSettingFromMessage();
}

short CCameraServiceMessage::GetAvgIntensityFromMessage() {
    return GetSettingFromMessage();
}

short CCameraServiceMessage::GetGainFromMessage() {
    return GetSettingFromMessage();
}

short CCameraServiceMessage::GetExposureTimeFromMessage() {
    return GetSettingFromMessage();
}

short CCameraServiceMessage::GetFrameRateFromMessage() {
    return GetSettingFromMessage();
}

CameraServiceGrabImage_t* CCameraServiceMessage::GetCameraServiceGrabImageMessage() {
    return PayloadAs<CameraServiceGrabImage_t>(*this);
}
