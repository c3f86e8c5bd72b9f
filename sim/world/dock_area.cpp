/*
 * Packs four receiver bytes into one 24-bit position field and classifies that field as an area
 * number. Field filters each byte first, packs it through RawField, then filters across receivers;
 * Area reads only the low 12 bits, so receivers 2 and 3 don't choose an area.
 */
#include "world/dock_area.h"

namespace {

// Receiver byte bit -> position-field bit of receiver 0: A near, A far, centre near, centre
// far, B near, B far.
constexpr uint32_t FIELD_BIT[6] = {0x10, 0x400, 0x1, 0x40, 0x4, 0x100};

uint32_t Shift(int receiver) {
    // Receivers 0 to 3 shift by 0, 1, 12 and 13, so centre near on receiver 3 lands on 0x2000.
    return static_cast<uint32_t>((receiver / 2) * 12 + (receiver % 2));
}

}  // namespace

uint32_t CDockArea::RawField(const uint8_t receivers[4]) {
    uint32_t field = 0;
    for (int r = 0; r < 4; ++r) {
        for (int bit = 0; bit < 6; ++bit) {
            if (receivers[r] & (1u << bit)) {
                field |= FIELD_BIT[bit] << Shift(r);
            }
        }
    }
    return field;
}

uint32_t CDockArea::Field(const uint8_t receivers[4]) {
    uint32_t field = 0;
    for (int r = 0; r < 4; ++r) {
        uint8_t byte = receivers[r];
        for (int beam = 0; beam < 3; ++beam) {
            // Must run before the centre filter: 0x3F becomes 0x15 here, then 0x04 below, which
            // packs to 0x1 for receiver 0.
            if (byte & (1u << (2 * beam))) {
                byte &= static_cast<uint8_t>(~(1u << (2 * beam + 1)));
            }
        }
        if (byte & 0x0C) {
            byte &= 0x0C;
        }
        uint8_t one[4] = {0, 0, 0, 0};
        one[r] = byte;
        field |= RawField(one);
    }
    if (field & 0x15015) {
        field &= ~0x540u;
    }
    if (field & 0x2a02a) {
        field &= ~0xa80u;
    }
    return field;
}

int CDockArea::Area(uint32_t field) {
    struct Row {
        uint32_t nBits;
        int nNearArea;
        int nFarArea;
    };
    static const Row rows[] = {
        {0x03, 1, 4}, {0x18, 1, 4},  {0x02, 2, 5},  {0x06, 2, 5},  {0x12, 2, 5},
        {0x01, 3, 6}, {0x09, 3, 6},  {0x21, 3, 6},  {0x04, 7, 8},  {0x08, 7, 8},
        {0x0c, 7, 8}, {0x10, 9, 10}, {0x20, 9, 10}, {0x30, 9, 10}, {0x24, 11, 0},
    };
    const bool nearBits = (field & 0x3f) != 0;
    // Far bits count only when all six near bits are clear. Field 0x600 gives 0x18 and area 4,
    // while 0x210 keeps just 0x10 and gives area 9.
    const uint32_t six = nearBits ? (field & 0x3f) : ((field & 0xfc0) >> 6);
    for (const Row& row : rows) {
        if (row.nBits == six) {
            return nearBits ? row.nNearArea : row.nFarArea;
        }
    }
    return 0;
}
