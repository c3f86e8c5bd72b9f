/*
 * Gives the decoder's process-wide state and work buffers their storage, zero-initialised.
 */
#include "hsyn_amr_state.h"

#include "hsyn_amr.h"

mTenAW_Dec_Stat AW_dst;
int16_t mTenAW_dec_old_exc[kAmrPastExc + kAmrFrame12k8 + 1];
int16_t mTenAW_Aq[4][kAmrOrder + 1];
int16_t mTenAW_BitStream[kAmrFrameBits];
