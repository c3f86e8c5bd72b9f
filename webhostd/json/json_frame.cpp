/*
 * Puts a header of kJsonFrameHeaderSize bytes before a JSON text and reads the body length back
 * from such a header.
 */
#include "json/json_frame.h"

namespace {

void PutU16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

}  // namespace

std::string json_frame_encode(const std::string& text, uint8_t sequence) {
    std::string frame;
    frame.reserve(kJsonFrameHeaderSize + text.size());
    frame.push_back(static_cast<char>(kJsonFrameStart));
    frame.push_back(static_cast<char>(kJsonPacketJson));
    frame.push_back(static_cast<char>(sequence));
    frame.push_back('\0');
    PutU16(frame, 0);
    PutU16(frame, 1);
    // Four single bytes and two 16-bit fields precede it, so the length lands in bytes 8 and 9.
    PutU16(frame, static_cast<uint16_t>(text.size()));
    PutU16(frame, 0);
    return frame + text;
}

int json_frame_body_length(const char* header) {
    // Without the casts a byte from 0x80 up could turn negative; 2C 01 gives 44 + 256 = 300.
    return static_cast<unsigned char>(header[8]) | (static_cast<unsigned char>(header[9]) << 8);
}
