#pragma once
// 32-bit wrapping arithmetic of the fixed-point code (the front end and the recogniser's Gaussian
// kernel): every product and sum is taken modulo 2^32 and read as a signed value. Written
// without signed overflow, so that it means the same on every compiler and under the
// undefined-behaviour checks.
#include <cstdint>

inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
