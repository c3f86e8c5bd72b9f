/*
 * Turns the four receiver bytes into one bit field, thins out contradictory beams and looks up the
 * area from what the front receivers see. Bytes enter through the raw or the filtered conversion;
 * the stronger filter and the window closing then work on a field already built. Nothing is kept
 * between calls, so the caller holds the field and decides which filters it passes before the area
 * lookup.
 */
#include "Navi/behaviors/behavior_docking_field.h"

namespace {

// Receiver byte bits in their order: beam A near/far, centre near/far, beam B near/far.
constexpr uint32_t kByteToObservation[6] = {eDOCKOBS_A_NEAR,     eDOCKOBS_A_FAR,  eDOCKOBS_CENTER_NEAR,
                                            eDOCKOBS_CENTER_FAR, eDOCKOBS_B_NEAR, eDOCKOBS_B_FAR};
constexpr uint32_t kCenterAny = eDOCKOBS_CENTER_NEAR | eDOCKOBS_CENTER_FAR;
constexpr uint32_t kSideAny = eDOCKOBS_A_NEAR | eDOCKOBS_A_FAR | eDOCKOBS_B_NEAR | eDOCKOBS_B_FAR;
// Near observations and their far twins.
constexpr uint32_t kNearFar[3][2] = {{eDOCKOBS_CENTER_NEAR, eDOCKOBS_CENTER_FAR},
                                     {eDOCKOBS_B_NEAR, eDOCKOBS_B_FAR},
                                     {eDOCKOBS_A_NEAR, eDOCKOBS_A_FAR}};

// Byte 0x05 of receiver 3 gives 0x11 (beam A near, centre near), shifted by 13 to 0x22000. Bits 6
// and 7 are ignored.
PositionField_t ReceiverField(uint8_t byte, int receiver) {
    PositionField_t nField = 0;
    for (int nBit = 0; nBit < 6; ++nBit)
        if ((byte & (1u << nBit)) != 0)
            nField |= DOCKFIELD_Bit(kByteToObservation[nBit], receiver);
    return nField;
}

void NearHidesFar(PositionField_t* field, int receiver) {
    for (const uint32_t* pnPair : kNearFar)
        if ((*field & DOCKFIELD_Bit(pnPair[0], receiver)) != 0)
            *field &= ~DOCKFIELD_Bit(pnPair[1], receiver);
}

void CenterHidesSides(PositionField_t* field, int receiver) {
    if ((*field & DOCKFIELD_Bit(kCenterAny, receiver)) != 0)
        *field &= ~DOCKFIELD_Bit(kSideAny, receiver);
}

// A front receiver between both side beams stands in the centre.
void SidesMakeCenter(PositionField_t* field, int receiver) {
    const auto has = [&](uint32_t observation) {
        return (*field & DOCKFIELD_Bit(observation, receiver)) != 0;
    };
    // At least one side must be near; two far sides make no centre.
    if ((has(eDOCKOBS_B_NEAR) && (has(eDOCKOBS_A_NEAR) || has(eDOCKOBS_A_FAR))) ||
        (has(eDOCKOBS_A_NEAR) && (has(eDOCKOBS_B_NEAR) || has(eDOCKOBS_B_FAR))))
        *field |= DOCKFIELD_Bit(eDOCKOBS_CENTER_NEAR, receiver);
}

}  // namespace

PositionField_t DOCKFIELD_Raw(const uint8_t receivers[4]) {
    PositionField_t nField = 0;
    for (int r = 0; r < 4; ++r)
        nField |= ReceiverField(receivers[r], r);
    return nField;
}

PositionField_t DOCKFIELD_Filtered(const uint8_t receivers[4]) {
    PositionField_t nField = 0;
    for (int r = 0; r < 4; ++r) {
        PositionField_t nReceiver = ReceiverField(receivers[r], r);
        // Byte 0x0f of receiver 0 is 0x451; this step leaves 0x11 and the centre rule 0x1.
        NearHidesFar(&nReceiver, r);
        CenterHidesSides(&nReceiver, r);
        nField |= nReceiver;
    }
    return nField;
}

void DOCKFIELD_Strengthen(PositionField_t* field) {
    // Must come first, as the centre rule deletes the side bits it reads. Receiver 0 with B near
    // and A far: 0x404, then 0x405, finally 0x1.
    for (int r = 0; r < 2; ++r)
        SidesMakeCenter(field, r);
    for (int r = 0; r < 4; ++r)
        NearHidesFar(field, r);
    for (int r = 0; r < 4; ++r)
        CenterHidesSides(field, r);
}

PositionField_t DOCKFIELD_CloseWindow(PositionField_t field) {
    // Any near bit of receiver 0 (or 1), in either pair's position, drops its far bits.
    constexpr PositionField_t kNearOfEven = 0x15015;
    constexpr PositionField_t kNearOfOdd = 0x2a02a;
    // The masks also cover receivers 2 and 3, so 0x1040 becomes 0x1000.
    if ((field & kNearOfEven) != 0)
        field &= ~DOCKFIELD_FAR_RECEIVER0;
    if ((field & kNearOfOdd) != 0)
        field &= ~DOCKFIELD_FAR_RECEIVER1;
    return field;
}

int DOCKFIELD_Area(PositionField_t field) {
    struct Row_t {
        uint32_t nBits;  // the six bits of receivers 0 and 1
        int nNearArea;
        int nFarArea;
    };
    static const Row_t kRows[] = {
        {0x03, 1, 4}, {0x18, 1, 4},  {0x02, 2, 5},  {0x06, 2, 5},  {0x12, 2, 5},
        {0x01, 3, 6}, {0x09, 3, 6},  {0x21, 3, 6},  {0x04, 7, 8},  {0x08, 7, 8},
        {0x0c, 7, 8}, {0x10, 9, 10}, {0x20, 9, 10}, {0x30, 9, 10}, {0x24, 11, 0},
    };
    const bool bNear = (field & DOCKFIELD_NEAR_FRONT) != 0;
    // The shift gives far bits the layout of the near ones, so one table serves both. 0x80 becomes
    // 0x02, area 5; 0x81 has a near bit and gives area 3. Only exact patterns match.
    const uint32_t nSix = bNear ? (field & DOCKFIELD_NEAR_FRONT) : (field & DOCKFIELD_FAR_FRONT) >> 6;
    for (const Row_t& stRow : kRows)
        if (stRow.nBits == nSix)
            return bNear ? stRow.nNearArea : stRow.nFarArea;
    return 0;
}

bool DOCKFIELD_Sees(PositionField_t field, int receiver) {
    // The range test must precede the table access; any other receiver number yields false.
    return receiver >= 0 && receiver < 4 && (field & DOCKFIELD_RECEIVER[receiver]) != 0;
}
