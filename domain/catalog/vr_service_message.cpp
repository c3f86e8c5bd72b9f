/*
 * Builds the recognition requests and publications on the base class's send calls. Requests go out
 * at once with the non-blocking time-out, either empty or with a small array as payload. A result
 * is instead written in place into the message's payload and then published, while the statistics
 * are copied there with SetPayload first.
 */
#include "catalog/vr_service_message.h"

#include <cstring>

#include "catalog/catalog_text.h"
#include "catalog/payload_access.h"
#include "osal/debug.h"
#include "port/port.h"

namespace {

constexpr const char* kVRResultTopic = "VRResult";
constexpr int kPerformanceLength = 16;

}  // namespace

int CVRServiceMessage::VRReset() {
    DEBG_Print(eDEBG_INFO, "\nCVRServiceMessage::VRReset\n");
    return SendMessage(eVRSERVICE_REQUEST_RESET, 0, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CVRServiceMessage::VRActivate(int featureStart, int featureEnd, int pcmStart, int pcmEnd,
                                  int keywordIndex) {
    DEBG_Print(eDEBG_INFO, "\nCVRServiceMessage::VRActivate\n");
    // The array order is the payload layout: five int32_t values at offsets 0, 4, 8, 12 and 16, 20
    // bytes in all.
    const int32_t anValues[] = {featureStart, featureEnd, pcmStart, pcmEnd, keywordIndex};
    return SendMessage(eVRSERVICE_REQUEST_ACTIVATE, 0, anValues, sizeof(anValues),
                       IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CVRServiceMessage::CachingActivate() {
    DEBG_Print(eDEBG_INFO, "\nCVRServiceMessage::CachingActivate\n");
    return SendMessage(eVRSERVICE_REQUEST_CACHING_ON, 0, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CVRServiceMessage::CachingDeActivate() {
    DEBG_Print(eDEBG_INFO, "\nCVRServiceMessage::CachingDeActivate\n");
    return SendMessage(eVRSERVICE_REQUEST_CACHING_OFF, 0, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CVRServiceMessage::RequestToVRServiceByMSG(int id) {
    DEBG_Print(eDEBG_INFO, "\nCVRServiceMessage::RequestToVRServiceByMSG(%d)\n", id);
    // Compared before the cast to 16 bits, so that 0x11500 is refused and not sent as 0x1500.
    if (id < eVRSERVICE_REQUEST_INITIALIZE_MSG || id > eVRSERVICE_REQUEST_START_MSG)
        return -1;
    return SendMessage(static_cast<unsigned short>(id), 0, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CVRServiceMessage::VRPublishResult(int index, const char* text, unsigned int confidence) {
    if (text == nullptr)
        return -1;
    VRResult_t* pstResult = ClearedPayloadAs<VRResult_t>(*this);
    if (pstResult == nullptr)
        return -1;
    // m_nReserved is not assigned here; it depends on the payload having been cleared when the
    // pointer was obtained.
    pstResult->m_nIndex = index;
    pstResult->m_nConfidence = confidence;
    CATALOG_CopyText(pstResult->m_acText, VR_RESULT_TEXT_SIZE, text, eCATALOG_TEXT_CUT);
    DEBG_Print(eDEBG_INFO, "%s(%d)\n%s(%d)\n", pstResult->m_acText,
               static_cast<int>(strlen(pstResult->m_acText)), text, static_cast<int>(strlen(text)));
    DEBG_Print(eDEBG_INFO, "confidence(%d:%d)\n", static_cast<int>(pstResult->m_nConfidence),
               static_cast<int>(confidence));
    DEBG_Print(eDEBG_INFO, "\nCVRServiceMessage::VRPublishResult(%s)\n", kVRResultTopic);
    // The whole structure is published whatever the text's length: "go" travels in 11,056 bytes
    // too.
    return PublishMessage(kVRResultTopic, eVRSERVICE_PUBLISH_RESULT, 0, PAYLOAD_CAPACITY);
}

int CVRServiceMessage::VRPublishPerformance(int first, int second, int third, int fourth) {
    const int32_t anValues[] = {first, second, third, fourth};
    if (SetPayload(anValues, sizeof(anValues)) < 0)
        return -1;
    // Only the 16 bytes stored above are published, not the full capacity that a result uses.
    return PublishMessage(kVRResultTopic, eVRSERVICE_PUBLISH_PERFORMANCE, 0, kPerformanceLength);
}
