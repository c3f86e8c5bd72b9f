#pragma once
// The 12-byte frame header of the robot program's JSON link, little-endian on the wire.
#include <cstdint>
#include <string>

struct CommunicationPacketHeader {
    uint8_t startMark;     // always 13
    uint8_t packetType;    // 4: one JSON text
    uint8_t sequence;      // the web server counts 0..254
    uint8_t nameLength;    // 0 for JSON
    uint16_t packetIndex;  // 0
    uint16_t packetCount;  // 1
    uint16_t bodyLength;
    uint16_t reserved;
};
static_assert(sizeof(CommunicationPacketHeader) == 12, "the link's frame header is 12 bytes");

constexpr int kJsonFrameHeaderSize = 12;
constexpr int kJsonMaxBody = 4096;
constexpr uint8_t kJsonFrameStart = 13;
constexpr uint8_t kJsonPacketJson = 4;

// Header and text of one JSON frame, ready to write.
std::string json_frame_encode(const std::string& text, uint8_t sequence);
// Body length of the frame whose header starts at `header` (12 bytes).
int json_frame_body_length(const char* header);
