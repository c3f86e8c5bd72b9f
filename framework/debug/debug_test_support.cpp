/*
 * Takes debug-control frames out of a service's mailbox and builds user frames by hand.
 * ReceiveControlFrame unpacks whatever arrives, damaged or not, so that a test can look at its
 * fields; ReceiveControl puts the soundness checks on top of it.
 */
#include "debug/debug_test_support.h"

#include <algorithm>

#include "message/service_message.h"
#include "support/port_map_fixture.h"

bool ReceiveControlFrame(const char* service, ControlFrame_t* frame, int timeoutMs) {
    std::vector<unsigned char> vecBytes = test_support::ReceiveFrame(service, timeoutMs);
    const int received = static_cast<int>(vecBytes.size());
    if (received < CDebugMessage::GetHeaderSize()) {
        return false;
    }
    AServiceMessage message(reinterpret_cast<signed char*>(vecBytes.data()), received);
    CDebugMessage control(&message);
    frame->bValid = message.IsFrameValid();
    frame->nType = message.GetMessageFrameworkType();
    frame->nSender = message.GetMessageSender();
    frame->nReceiver = message.GetMessageReceiver();
    frame->nTimeout = message.GetMessageTimeout();
    frame->stControl = *control.GetDebugMsgHeader();
    frame->nDataLength = message.GetMessageFrameworkSize() - CDebugMessage::GetHeaderSize();
    // The size in the frame may be wrong, so the copy is also bounded by the bytes received: a
    // size that promises 50 data bytes when 8 came leaves nDataLength at 50 and vecData with 8.
    const int length = std::max(0, std::min(frame->nDataLength, received - CDebugMessage::GetHeaderSize()));
    frame->vecData.assign(control.GetDebugMsgBodyPtr(), control.GetDebugMsgBodyPtr() + length);
    return true;
}

bool ReceiveControl(const char* service, ControlFrame_t* frame, int timeoutMs) {
    // The order matters: the fields are filled only by a successful receive, and a negative length
    // must be caught before the cast makes it a huge unsigned one.
    return ReceiveControlFrame(service, frame, timeoutMs) && frame->bValid &&
           frame->nType == eMSGTYPE_FRAME_DEBUG && frame->nDataLength >= 0 &&
           static_cast<uint32_t>(frame->nDataLength) == frame->stControl.nLength;
}

std::vector<signed char> MakeUserFrame(int size) {
    std::vector<signed char> frame(size);
    AServiceMessage message(frame.data(), size);
    FrameworkMessageHeader_t* header = message.GetHeader();
    ServiceMessageBody_t* body = message.GetBody();
    header->m_nVersion = 1;
    header->m_SenderId = 13;
    header->m_RecieverId = 12;
    header->m_nFrameworkType = eMSGTYPE_FRAME_USER;
    header->m_nTotalSize = static_cast<uint32_t>(size);
    body->m_nFrameMessageType = 0x123;
    body->m_nLength = static_cast<uint32_t>(size - FRAME_PAYLOAD_OFFSET);
    for (int i = FRAME_PAYLOAD_OFFSET; i < size; ++i) {
        frame[i] = static_cast<signed char>(i);
    }
    // Computed last, as it covers the body fields and the payload: a later change to either would
    // break it.
    header->m_nChecksum = AServiceMessage::GetChecksum(body, static_cast<unsigned>(size - FRAME_HEADER_SIZE));
    return frame;
}
