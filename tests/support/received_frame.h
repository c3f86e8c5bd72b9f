#pragma once
// A frame taken from a service's mailbox with the fields of its header and body, as the
// message accessors read them, kept so that a message class can read it as its receiver would.
#include <vector>

#include "message/service_message.h"

namespace test_support {

using Bytes = std::vector<unsigned char>;

struct ReceivedFrame_t {
    Bytes vecFrame;  // every byte as it came; empty when none came
    // The fields are 0 when the frame is shorter than a header; the body's when it holds no
    // body head.
    int nType = 0;        // the framework type
    int nFrameParam = 0;  // the header's parameter (the topic id of a publication)
    int nTimeout = 0;
    int nSender = 0;
    int nReceiver = 0;
    int nTotalSize = 0;  // as the header gives it
    int nId = 0;         // the message id
    int nParam = 0;
    int nLength = 0;   // the payload length the body gives
    Bytes vecPayload;  // every byte after the body head, as it came

    bool HasBody() const { return vecFrame.size() >= static_cast<size_t>(FRAME_PAYLOAD_OFFSET); }
    // The frame for the accessors of a message class; valid while this object lives.
    AServiceMessage Wrap() {
        return AServiceMessage(reinterpret_cast<signed char*>(vecFrame.data()),
                               static_cast<int>(vecFrame.size()));
    }
};

ReceivedFrame_t ParseFrame(Bytes frame);
// The next frame of the service's mailbox within `timeoutMs`; vecFrame empty when none came.
ReceivedFrame_t ReceiveMessage(const char* service, int timeoutMs = 1000);

}  // namespace test_support
