#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value all ones, result
// complemented): the checksum of zlib's crc32, which guards every packet on the serial line.
#include <cstdint>

// Over one buffer; 0 for a length below 1.
uint32_t CRC_GenerateCrcPacket(const void* data, int length);
// Over a header followed by a second buffer; a null or empty second buffer adds nothing.
uint32_t CRC_GenerateCrcPacket2(const void* header, int headerLength, const void* data, int dataLength);
