/*
 * Turns the raw bytes of a mailbox frame into a record whose fields a test can compare directly.
 * ReceiveMessage fetches the frame through the port map fixture and ParseFrame fills the record by
 * way of the message class's own accessors. A timeout passes through as an empty frame and yields
 * a record with its defaults.
 */
#include "support/received_frame.h"

#include <utility>

#include "support/port_map_fixture.h"

namespace test_support {

ReceivedFrame_t ParseFrame(Bytes frame) {
    ReceivedFrame_t stFrame;
    // Has to precede Wrap, which hands the message a pointer into this vector.
    stFrame.vecFrame = std::move(frame);
    // A message over less than a header reports a failed assertion: such a frame is read as
    // nothing.
    if (stFrame.vecFrame.size() < static_cast<size_t>(FRAME_HEADER_SIZE))
        return stFrame;
    const AServiceMessage oMessage = stFrame.Wrap();
    stFrame.nType = oMessage.GetMessageFrameworkType();
    stFrame.nFrameParam = oMessage.GetMessageFrameworkParam();
    stFrame.nTimeout = oMessage.GetMessageTimeout();
    stFrame.nSender = oMessage.GetMessageSender();
    stFrame.nReceiver = oMessage.GetMessageReceiver();
    stFrame.nTotalSize = oMessage.GetMessageFrameworkSize();
    stFrame.nId = oMessage.GetMessageType();
    stFrame.nParam = oMessage.GetMessageParam();
    stFrame.nLength = oMessage.GetMessagePayloadLength();
    // The payload runs to the end of the frame and not to nLength, so a test can notice when the
    // two disagree.
    if (stFrame.HasBody())
        stFrame.vecPayload.assign(stFrame.vecFrame.begin() + FRAME_PAYLOAD_OFFSET, stFrame.vecFrame.end());
    return stFrame;
}

ReceivedFrame_t ReceiveMessage(const char* service, int timeoutMs) {
    return ParseFrame(ReceiveFrame(service, timeoutMs));
}

}  // namespace test_support
