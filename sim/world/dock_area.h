#pragma once
// What the docking behaviour makes of the receiver bytes: the position field (receivers 0 and
// 1 in the low 12 bits, 2 and 3 in the next 12; centre near, beam B near, beam A near, centre
// far, beam B far, beam A far, each pair of bits receiver even/odd) and the area 0-11 of one
// signal window. Used by the probe and the beam model's self-test.
#include <cstdint>

class CDockArea {
public:
    // Every bit as seen.
    static uint32_t RawField(const uint8_t receivers[4]);
    // Near beats far per beam; a receiver that sees the centre drops the side beams; a window
    // with near bits on receiver 0 (1) drops that receiver's far bits.
    static uint32_t Field(const uint8_t receivers[4]);
    static int Area(uint32_t field);
};
