/*
 * Sends requests to the sound coordinator and publishes its results. The requests with a value log
 * the call and pass through SendRequest, which fixes the payload at one 32-bit value; the jig
 * check and the test send no payload. Results go out on the topic kSoundAckTopic and are not
 * logged here.
 */
#include "catalog/sound_service_message.h"

#include <cstdint>

#include "catalog/mic_status.h"
#include "osal/debug.h"
#include "port/port.h"

namespace {

constexpr const char* kSoundAckTopic = "SoundAck";

}  // namespace

int CSoundServiceMessage::SetActuationMode(int mode) {
    DEBG_Print(eDEBG_INFO, "\nCSoundServiceMessage::SetActuationMode(%d)\n", mode);
    return SendRequest(eSOUNDSERVICE_SET_ACTUATIONMODE, mode);
}

int CSoundServiceMessage::RequestJigCheckMic() {
    DEBG_Print(eDEBG_INFO, "\nCSoundServiceMessage::RequestJigCheckMic\n");
    return SendMessage(eSOUNDSERVICE_REQUEST_JIG_CHECK_MIC, 0, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CSoundServiceMessage::RequestControlKeyword(int value) {
    DEBG_Print(eDEBG_INFO, "\nCSoundServiceMessage::RequestControlKeyword(%d)\n", value);
    return SendRequest(eSOUNDSERVICE_CONTROL_KEYWORDSERVICE, value);
}

int CSoundServiceMessage::RequestControlVR(int value) {
    DEBG_Print(eDEBG_INFO, "\nCSoundServiceMessage::RequestControlVR(%d)\n", value);
    return SendRequest(eSOUNDSERVICE_CONTROL_VRSERVICE, value);
}

int CSoundServiceMessage::RequestControlSSL(int value) {
    DEBG_Print(eDEBG_INFO, "\nCSoundServiceMessage::RequestControlSSL(%d)\n", value);
    return SendRequest(eSOUNDSERVICE_CONTROL_SSLSERVICE, value);
}

int CSoundServiceMessage::RequestControlRecord(int value) {
    DEBG_Print(eDEBG_INFO, "\nCSoundServiceMessage::RequestControlRecord(%d)\n", value);
    return SendRequest(eSOUNDSERVICE_CONTROL_RECORDSERVICE, value);
}

int CSoundServiceMessage::RequestTest() {
    DEBG_Print(eDEBG_INFO, "\nCSoundServiceMessage::RequestTest\n");
    return SendMessage(eSOUNDSERVICE_REQUEST_TEST, 0, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

// The value travels in the payload and the second number stays 0. Copying it into an int32_t fixes
// the length at four bytes, and its address goes straight to SendMessage, with no SetPayload
// before it.
int CSoundServiceMessage::SendRequest(unsigned short id, int value) {
    const int32_t nValue = value;
    return SendMessage(id, 0, &nValue, sizeof(nValue), IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CSoundServiceMessage::PublishVRResult(int code, short angle) {
    // Zeroing the struct also sets m_nReserved, so the last two of the 8 bytes go out as 0.
    SoundVRResult_t stResult = {};
    stResult.m_nVoiceCode = code;
    stResult.m_nAngle = angle;
    if (SetPayload(&stResult, sizeof(stResult)) < 0)
        return -1;
    return PublishMessage(kSoundAckTopic, eSOUNDSERVICE_PUBLISH_VR_RESULT, 0, sizeof(stResult));
}

// The -1 for a null array comes from MICSTATUS_Publish; nothing is checked here.
int CSoundServiceMessage::PublishMICStatus(int* energy, int* power) {
    return MICSTATUS_Publish(this, kSoundAckTopic, eSOUNDSERVICE_PUBLISH_MIC_STATUS, energy, power);
}
