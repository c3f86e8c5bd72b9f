#pragma once
// Constant tables of the FFTs, computed once from their defining formulas.
#include <cstdint>

struct FftTables_t {
    int16_t s_Swapindexs[512];     // 2 bitrev9(i + 1) + 1, the last entry 2
    int32_t SIN_THETA[9];          // sin(-2 pi / m) x 2^24, m = 2 .. 512 (the first stored as 1)
    int32_t SIN_THETA_BY2_MUL[9];  // -2 sin^2(pi / m) x 2^24
    int16_t br_256[128];           // 2 bitrev7(j)
    int32_t Wb_New_NEW[321][2];    // per stage, per group, j = 1 .. span - 1: (cos, -sin)(2 pi j / 2span)
    int32_t Wb_New_FFT2[63][2];    // (cos, -sin)(2 pi k / 256), k = 1 .. 63
};

const FftTables_t& FE_FftTables();
