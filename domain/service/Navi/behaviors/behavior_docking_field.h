#pragma once
// What the docking behaviour makes of the dock's infrared beams: the four receiver bytes of a
// sensor packet rearranged into one position field, the filters applied to it and the area of
// the beam pattern the robot stands in. Receivers 0 and 1 share the low 12 bits of the field
// (receiver 0 on the even, receiver 1 on the odd bit of each pair), receivers 2 and 3 the next 12.
#include <cstdint>

using PositionField_t = uint32_t;

// The six observations of receiver 0; DOCKFIELD_Bit places them for any receiver.
enum eDockObservation_t : uint32_t {
    eDOCKOBS_CENTER_NEAR = 0x1,
    eDOCKOBS_B_NEAR = 0x4,
    eDOCKOBS_A_NEAR = 0x10,
    eDOCKOBS_CENTER_FAR = 0x40,
    eDOCKOBS_B_FAR = 0x100,
    eDOCKOBS_A_FAR = 0x400,
};

constexpr PositionField_t DOCKFIELD_Bit(uint32_t observation, int receiver) {
    return observation << ((receiver / 2) * 12 + receiver % 2);
}

constexpr PositionField_t DOCKFIELD_ALL = 0xffffff;
constexpr PositionField_t DOCKFIELD_NEAR_ALL = 0x3f03f;
constexpr PositionField_t DOCKFIELD_NEAR_FRONT = 0x3f;  // receivers 0 and 1
constexpr PositionField_t DOCKFIELD_FAR_FRONT = 0xfc0;
// Anything seen by receiver 0, 1, 2 or 3.
constexpr PositionField_t DOCKFIELD_RECEIVER[4] = {0x555, 0xaaa, 0x555000, 0xaaa000};
constexpr PositionField_t DOCKFIELD_NEAR_RECEIVER0 = 0x15;
constexpr PositionField_t DOCKFIELD_NEAR_RECEIVER1 = 0x2a;
constexpr PositionField_t DOCKFIELD_FAR_RECEIVER0 = 0x540;
constexpr PositionField_t DOCKFIELD_FAR_RECEIVER1 = 0xa80;
constexpr PositionField_t DOCKFIELD_BEAM_A_ANY = 0xc30c30;
constexpr PositionField_t DOCKFIELD_BEAM_B_ANY = 0x30c30c;

// The receiver bytes hold, per receiver: bit 0/1 beam A near/far, 2/3 centre near/far, 4/5 beam
// B near/far.
// Every bit as seen.
PositionField_t DOCKFIELD_Raw(const uint8_t receivers[4]);
// Per receiver the near bit of a beam hides its far bit, and the centre (near or far) hides both
// side beams.
PositionField_t DOCKFIELD_Filtered(const uint8_t receivers[4]);
// The stronger filter: a front receiver that sees one side beam near and the other at all sees
// the centre; every near bit hides its far twin; then the centre rule of DOCKFIELD_Filtered.
void DOCKFIELD_Strengthen(PositionField_t* field);
// The end of a signal window: near bits of a front receiver hide its far bits.
PositionField_t DOCKFIELD_CloseWindow(PositionField_t field);
// The area 0-11 of a window: from the near bits of receivers 0 and 1 when there are any, else
// from their far bits; 0 for no signal or a pattern without an area.
int DOCKFIELD_Area(PositionField_t field);
bool DOCKFIELD_Sees(PositionField_t field, int receiver);
