#pragma once
// Reading a motion command's payload in place: every motion reads only its own layout.
#include <cstdint>

class AServiceMessage;

// The little-endian i32 / i16 / u8 at `offset` of the payload; 0 when the message's payload
// does not hold it.
int32_t MOTION_PayloadI32(AServiceMessage* message, int offset);
int16_t MOTION_PayloadI16(AServiceMessage* message, int offset);
uint8_t MOTION_PayloadU8(AServiceMessage* message, int offset);
