/*
 * Copies fixed-width values out of a message's payload after a bounds check that the three readers
 * share, so a caller cannot tell a missing field from one holding 0.
 */
#include "Motion/motion_payload.h"

#include <cstring>

#include "message/service_message.h"

namespace {

// Copies `size` bytes at `offset` when the received payload holds them.
bool ReadBytes(AServiceMessage* message, int offset, void* out, int size) {
    if (message == nullptr || offset < 0)
        return false;
    // The reported length is capped by the buffer's capacity, so an overlong length cannot lead
    // the copy past the buffer.
    int nLength = message->GetMessagePayloadLength();
    if (nLength > message->GetPayloadCapacity())
        nLength = message->GetPayloadCapacity();
    // With 20 bytes held, an i32 at 16 fits (16 + 4 = 20), but a u8 at 20 does not.
    if (offset + size > nLength)
        return false;
    memcpy(out, message->GetPayload() + offset, static_cast<size_t>(size));
    return true;
}

}  // namespace

int32_t MOTION_PayloadI32(AServiceMessage* message, int offset) {
    int32_t nValue = 0;
    return ReadBytes(message, offset, &nValue, sizeof(nValue)) ? nValue : 0;
}

int16_t MOTION_PayloadI16(AServiceMessage* message, int offset) {
    int16_t nValue = 0;
    return ReadBytes(message, offset, &nValue, sizeof(nValue)) ? nValue : 0;
}

uint8_t MOTION_PayloadU8(AServiceMessage* message, int offset) {
    uint8_t nValue = 0;
    return ReadBytes(message, offset, &nValue, sizeof(nValue)) ? nValue : 0;
}
