/*
 * Computes a CRC-32 byte by byte from a table of 256 entries. The public functions start the
 * register at all ones, pass it through Update, and complement it once at the end, so two buffers
 * can be chained as if they were one.
 */
#include "link/crc.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t value = n;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ kPolynomial : value >> 1;
        table[n] = value;
    }
    return table;
}

// Runs the register (already inverted) over `length` bytes.
uint32_t Update(uint32_t crc, const void* data, int length) {
    static const std::array<uint32_t, 256> s_anTable = MakeTable();
    const auto* pbData = static_cast<const uint8_t*>(data);
    for (int i = 0; i < length; ++i)
        crc = s_anTable[(crc ^ pbData[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

}  // namespace

uint32_t CRC_GenerateCrcPacket(const void* data, int length) {
    if (data == nullptr || length < 1)
        return 0;
    return ~Update(0xFFFFFFFFu, data, length);
}

uint32_t CRC_GenerateCrcPacket2(const void* header, int headerLength, const void* data, int dataLength) {
    // When both buffers are skipped the register stays all ones and its complement is 0, the same
    // answer CRC_GenerateCrcPacket gives for no data.
    uint32_t crc = 0xFFFFFFFFu;
    if (header != nullptr && headerLength > 0)
        crc = Update(crc, header, headerLength);
    if (data != nullptr && dataLength > 0)
        crc = Update(crc, data, dataLength);
    return ~crc;
}
