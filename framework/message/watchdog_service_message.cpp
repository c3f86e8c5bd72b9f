/*
 * Sends the watchdog its requests and publishes its stored data block. Requests go through
 * SendMessage with an infinite timeout; the publication places its payload first and then goes
 * through PublishMessage.
 */
#include "message/watchdog_service_message.h"

#include "port/port.h"

namespace {

constexpr const char* kBackupDataTopic = "BackupData";

}  // namespace

int CWatchdogServiceMessage::SendStartWatchdogService(int param) {
    return SendMessage(eWATCHDOG_START, param, 0, IPort::IPORT_INFINITE_TIMEOUT);
}

int CWatchdogServiceMessage::SendKeepAliveToWatchdogService(void* data, int length) {
    if (length > GetMaxExtraDataLength())
        return -1;
    return SendMessage(eWATCHDOG_KEEPALIVE, 0, length == 0 ? nullptr : data, length,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

// The wanted length travels as the message parameter; the request itself has no payload.
int CWatchdogServiceMessage::SendRequestExtraData(int length) {
    if (length > GetMaxExtraDataLength())
        return -1;
    return SendMessage(eWATCHDOG_REQUEST_EXTRADATA, length, 0, IPort::IPORT_INFINITE_TIMEOUT);
}

int CWatchdogServiceMessage::SendRequestResetSystem(int param, unsigned int delayMs) {
    const uint32_t nDelay = delayMs;
    // A delay of 1000 ms goes out as the 4 bytes E8 03 00 00; a delay of 0 sends no payload.
    const int nLength = delayMs == 0 ? 0 : static_cast<int>(sizeof(nDelay));
    return SendMessage(eWATCHDOG_RESET_SYSTEM, param, &nDelay, nLength, IPort::IPORT_INFINITE_TIMEOUT);
}

int CWatchdogServiceMessage::PublishResponseExtraData(void* data, int length) {
    if (length > GetMaxExtraDataLength())
        return -1;
    // The length is tested first, so null data with a length of 37 gives -1, not -2.
    if (data == nullptr)
        return -2;
    // The payload must be in place before PublishMessage, which writes only the head in front of
    // it.
    if (SetPayload(data, length) < 0)
        return -1;
    return PublishMessage(kBackupDataTopic, eWATCHDOG_RESPONSE_EXTRADATA, 0, length);
}
