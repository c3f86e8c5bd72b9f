// The 1996 public-domain hash lookup2 (golden-ratio start, 12-byte blocks, final mix), which the
// dictionary builder and the analyser share.
#include "hsyn_nlp_dict.h"

namespace {

inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b;
    a -= c;
    a ^= c >> 13;
    b -= c;
    b -= a;
    b ^= a << 8;
    c -= a;
    c -= b;
    c ^= b >> 13;
    a -= b;
    a -= c;
    a ^= c >> 12;
    b -= c;
    b -= a;
    b ^= a << 16;
    c -= a;
    c -= b;
    c ^= b >> 5;
    a -= b;
    a -= c;
    a ^= c >> 3;
    b -= c;
    b -= a;
    b ^= a << 10;
    c -= a;
    c -= b;
    c ^= b >> 15;
}

inline uint32_t Word(const unsigned char* k) {
    return k[0] + (uint32_t(k[1]) << 8) + (uint32_t(k[2]) << 16) + (uint32_t(k[3]) << 24);
}

}  // namespace

uint32_t lookup(const unsigned char* k, uint32_t length, uint32_t level) {
    uint32_t a = 0x9e3779b9, b = 0x9e3779b9, c = level;
    uint32_t len = length;
    while (len >= 12) {
        a += Word(k);
        b += Word(k + 4);
        c += Word(k + 8);
        Mix(a, b, c);
        k += 12;
        len -= 12;
    }
    c += length;
    // The last bytes: c's lowest byte holds the length, so its bytes start at the second.
    for (uint32_t i = 0; i < len; ++i) {
        uint32_t byte = k[i];
        if (i < 4)
            a += byte << (8 * i);
        else if (i < 8)
            b += byte << (8 * (i - 4));
        else
            c += byte << (8 * (i - 7));
    }
    Mix(a, b, c);
    return c;
}
