/*
 * Builds the messages of the keyword service in two directions. Requests go to the receiver
 * without waiting: the two listening modes carry an int32, and the other controls are sent by id
 * after a check against a fixed list. Detections and performance figures go out on the "Keyword"
 * topic through PublishResult, which gives them one common length. Microphone status uses the same
 * topic but is handed to a shared helper.
 */
#include "catalog/keyword_service_message.h"

#include <cstdint>

#include "catalog/mic_status.h"
#include "osal/debug.h"
#include "port/port.h"

namespace {

constexpr const char* kKeywordTopic = "Keyword";

// The control ids are not one continuous range, so they are listed singly. Publication ids such as
// 0x1105 and 0x1204 fall to the default, and a new control is refused until it is added here.
bool IsKeywordControl(int id) {
    switch (id) {
        case eKEYWORDSERVICE_REQUEST_INITIALIZE_MSG:
        case eKEYWORDSERVICE_REQUEST_FINALIZE_MSG:
        case eKEYWORDSERVICE_REQUEST_START_MSG:
        case eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_RUNNING:
        case eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP:
        case eKEYWORDSERVICE_REQUEST_RECORD_FINALIZE_MSG:
        case eKEYWORDSERVICE_REQUEST_CHECK_MIC:
        case eKEYWORDSERVICE_REQUEST_FRONTEND_FINALIZE_MSG:
            return true;
        default:
            return false;
    }
}

}  // namespace

int CKeywordServiceMessage::KeywordRecognitionActivateOnRunning(int mode) {
    DEBG_Print(eDEBG_INFO, "\nCKeywordServiceMessage::KeywordRecognitionActivateOnRunning(%d)\n", mode);
    // The mode is copied to an int32_t so that the payload is four bytes whatever the width of
    // int.
    const int32_t nMode = mode;
    return SendMessage(eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_RUNNING, 0, &nMode, sizeof(nMode),
                       IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CKeywordServiceMessage::KeywordRecognitionActivateOnStop(int mode) {
    DEBG_Print(eDEBG_INFO, "\nCKeywordServiceMessage::KeywordRecognitionActivateOnStop(%d)\n", mode);
    const int32_t nMode = mode;
    return SendMessage(eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP, 0, &nMode, sizeof(nMode),
                       IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CKeywordServiceMessage::RequestToKeywordServiceByMSG(int id) {
    DEBG_Print(eDEBG_INFO, "\nCKeywordServiceMessage::RequestToKeywordServiceByMSG(%d)\n", id);
    // The check must see the full int before the cast below. Cut to 16 bits, 0x11100 would become
    // 0x1100 and pass as a valid control.
    if (!IsKeywordControl(id))
        return -1;
    return SendMessage(static_cast<unsigned short>(id), 0, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CKeywordServiceMessage::KeywordPublishResult(int featureStart, int featureEnd, int pcmStart, int pcmEnd,
                                                 int keywordIndex) {
    // The array order is the payload layout, with the values at offsets 0, 4, 8, 12 and 16.
    const int32_t anValues[] = {featureStart, featureEnd, pcmStart, pcmEnd, keywordIndex};
    return PublishResult(eKEYWORDSERVICE_PUBLISH_KEYWORD_RESULT, anValues, 5);
}

int CKeywordServiceMessage::ClapPublishResult(int position) {
    const int32_t nPosition = position;
    return PublishResult(eKEYWORDSERVICE_PUBLISH_CLAP_RESULT, &nPosition, 1);
}

int CKeywordServiceMessage::KeywordPublishPerformance(int first, int second, int third, int fourth,
                                                      int fifth) {
    const int32_t anValues[] = {first, second, third, fourth, fifth};
    return PublishResult(eKEYWORDSERVICE_PUBLISH_KEYWORD_PERFORMANCE, anValues, 5);
}

int CKeywordServiceMessage::PublishMICStatus(int* energy, int* power) {
    // The eight values need 32 bytes, the message's whole capacity, so they cannot take the
    // 20-byte path of PublishResult.
    return MICSTATUS_Publish(this, kKeywordTopic, eKEYWORDSERVICE_PUBLISH_MIC_STATUS, energy, power);
}

// The values lead a zero-filled 20-byte payload.
int CKeywordServiceMessage::PublishResult(unsigned short id, const int32_t* values, int count) {
    // SetPayload gets the bytes really supplied, while PublishMessage below gets the fixed length.
    // A clap therefore stores 4 bytes but still travels as 20.
    if (SetPayload(values, count * static_cast<int>(sizeof(int32_t))) < 0)
        return -1;
    return PublishMessage(kKeywordTopic, id, 0, RESULT_LENGTH);
}
