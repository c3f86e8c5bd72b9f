#pragma once
// What a received frame really carries behind its 12-byte body head (user frames and
// debug-control frames alike): the length the body claims, cut to the bytes the frame holds.
#include "message/service_message.h"

inline int ReceivedPayloadLength(AServiceMessage* message) {
    const int claimed = message->GetMessagePayloadLength();
    const int held = message->GetMessageFrameworkSize() - FRAME_PAYLOAD_OFFSET;
    if (claimed < 0 || held < 0)
        return 0;
    return claimed < held ? claimed : held;
}
