#pragma once
// Encoding and reading the robot program's JSON link frames, little-endian on the wire.
#include <cstdint>
#include <string>

#include "library/communication_packet_header.h"

// The robot program's link frame (one definition for both sides), in the web server's terms.
constexpr int kJsonFrameHeaderSize = COMMUNICATION_HEADER_SIZE;
constexpr int kJsonMaxBody = COMMUNICATION_MAX_BODY;
constexpr uint8_t kJsonFrameStart = COMMUNICATION_START_MARK;
constexpr uint8_t kJsonPacketJson = COMMUNICATION_TYPE_JSON;

// Header and text of one JSON frame, ready to write.
std::string json_frame_encode(const std::string& text, uint8_t sequence);
// Body length of the frame whose header starts at `header` (12 bytes).
int json_frame_body_length(const char* header);
