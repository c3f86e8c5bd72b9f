/*
 * Spreads a packed frame into one int16_t per bit in the shared mTenAW_BitStream, then lets a
 * cursor walk those bits, cutting them into parameters by the widths in mTenAW_Bits_size, lowest
 * bit first.
 */
#include "hsyn_amr.h"

#include "hsyn_amr_state.h"

const int16_t mTenAW_Bits_size[kAmrPrmCount] = {8, 8, 7, 7, 6, 8, 12, 6, 5, 12, 6, 5, 12, 6, 5, 12, 6};

int16_t mTenAW_Ser2Par(const int16_t** Pnt, int16_t Count) {
    int16_t value = 0;
    for (int16_t i = 0; i < Count; i++) {
        value = static_cast<int16_t>(value | (((*Pnt)[0] & 1) << i));
        (*Pnt)++;
    }
    return value;
}

void mTenAW_Bits2prm(const uint8_t stream[kAmrFrameBytes], int16_t prm[kAmrPrmCount]) {
    for (int k = 0; k < kAmrFrameBits; k++) {
        mTenAW_BitStream[k] = static_cast<int16_t>((stream[k >> 3] >> (k & 7)) & 1);
    }
    const int16_t* cursor = mTenAW_BitStream;
    for (int i = 0; i < kAmrPrmCount; i++) {
        prm[i] = mTenAW_Ser2Par(&cursor, mTenAW_Bits_size[i]);
    }
}
