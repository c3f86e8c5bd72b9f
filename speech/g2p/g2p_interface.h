#pragma once
// The converter's flat interface: one state per process; the language is chosen at open and
// every call is forwarded to its module. Calling order: Open, any number of Run and Reset, Close.
// Once a code above 7 has been returned, every later Open returns the collected codes at once.
// Not re-entrant: one caller thread at a time.
#include "g2p/g2p_param.h"

unsigned ZPH_G2P_Open(const _ZPH_G2P_Param* param);
unsigned ZPH_G2P_Reset();
unsigned ZPH_G2P_Close();
// On entry *count is the number of records offered; on success the number written.
unsigned ZPH_G2P_Run(const char* text, _Word* words, int* count);
const char* ZPH_G2P_GetVersion();
unsigned ZPH_G2P_GetStatus();
unsigned ZPH_G2P_GetErrorCode();
