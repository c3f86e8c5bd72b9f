#pragma once
// Constant tables of the front end's numeric kernel, computed once from their defining formulas.
#include <cstdint>

struct FixedPointTables_t {
    uint32_t gLOG_LT[128];       // slope in bits 0..11, segment base x 16 in bits 4..31
    int16_t q10exp_table[1024];  // floor(1024 e^(i/1024))
    int16_t pow10Mantissa[258];  // round(2048 x 10^(i/256)), then 0
    int16_t pow10Scale[9];       // exponents -4 .. 4
    int16_t pow10Shift[4];       // exponents -4 .. -1
};

const FixedPointTables_t& FE_FixedPointTables();
