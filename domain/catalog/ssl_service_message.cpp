/*
 * Builds the localisation requests and publications on the base class's send calls. Requests hand
 * their payload, if they have one, straight to SendMessage with the non-blocking time-out;
 * publications store the body with SetPayload first and then give PublishMessage its length,
 * stopping with -1 if the store fails.
 */
#include "catalog/ssl_service_message.h"

#include "osal/debug.h"
#include "port/port.h"

namespace {

constexpr const char* kSSLResultTopic = "SSLResult";
constexpr int kPerformanceLength = 16;

}  // namespace

int CSSLServiceMessage::SSLActivate(int position) {
    DEBG_Print(eDEBG_INFO, "\nCSSLServiceMessage::SSLActivate(%d)\n", position);
    const int32_t nPosition = position;
    return SendMessage(eSSLSERVICE_REQUEST_ACTIVATE, 0, &nPosition, sizeof(nPosition),
                       IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CSSLServiceMessage::RequestToSSLServiceByMSG(int id) {
    DEBG_Print(eDEBG_INFO, "\nCSSLServiceMessage::RequestToSSLServiceByMSG(%d)\n", id);
    // The check runs on the full int, before the cast to 16 bits: 0x11400 would otherwise be cut
    // to 0x1400 and go out as a valid request.
    if (id < eSSLSERVICE_REQUEST_INITIALIZE_MSG || id > eSSLSERVICE_REQUEST_START_MSG)
        return -1;
    return SendMessage(static_cast<unsigned short>(id), 0, 0, IPort::IPORT_NONBLOCK_TIMEOUT);
}

int CSSLServiceMessage::SSLPublishResult(int angle, short azimuth, short valid) {
    SSLResult_t stResult;
    stResult.m_nAngle = angle;
    stResult.m_nAzimuth = azimuth;
    stResult.m_nValid = valid;
    if (SetPayload(&stResult, sizeof(stResult)) < 0)
        return -1;
    return PublishMessage(kSSLResultTopic, eSSLSERVICE_PUBLISH_RESULT, 0, sizeof(stResult));
}

int CSSLServiceMessage::SSLPublishPerformance(int first, int second, int third, int fourth) {
    const int32_t anValues[] = {first, second, third, fourth};
    if (SetPayload(anValues, sizeof(anValues)) < 0)
        return -1;
    return PublishMessage(kSSLResultTopic, eSSLSERVICE_PUBLISH_PERFORMANCE, 0, kPerformanceLength);
}
