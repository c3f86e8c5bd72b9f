/*
 * Sends messages under a service name the test picks, either one way with a payload or as a
 * synchronous call that yields a result. Both build an AServiceMessage from the two names, so the
 * port map must know them.
 */
#include "support/send_message.h"

#include <cstdint>

#include "message/service_message.h"
#include "port/port.h"

namespace test_support {

int SendUserMessage(const char* from, const char* to, int id, int param, const void* payload, int length) {
    AServiceMessage oMessage(from, to, 128);
    return oMessage.SendMessage(static_cast<unsigned short>(id), param, payload, length,
                                IPort::IPORT_INFINITE_TIMEOUT);
}

int CallService(const char* from, const char* to, int id, int param) {
    // No payload room is asked for; the body head is filled in place and is all that is sent.
    AServiceMessage oMessage(from, to, 0);
    ServiceMessageBody_t* pstBody = oMessage.GetBody();
    pstBody->m_nFrameMessageType = static_cast<uint16_t>(id);
    pstBody->m_nParam = param;
    pstBody->m_nLength = 0;
    return oMessage.SendSyncMessage(FRAME_BODY_HEAD_SIZE);
}

}  // namespace test_support
