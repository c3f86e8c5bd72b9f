// Fixed-point natural logarithm of the lexical probabilities (Q15).
#include "hsyn_nlp_dict.h"

const int16_t tablog[33] = {0,     1455,  2866,  4236,  5568,  6863,  8124,  9352,  10549, 11716, 12855,
                            13967, 15054, 16117, 17156, 18172, 19167, 20142, 21097, 22033, 22951, 23852,
                            24735, 25603, 26455, 27291, 28113, 28922, 29716, 30497, 31266, 32023, 32767};

// Shifts x up until bit 30 is set, so x is about 2^exponent * (1 + fraction / 32768). The next
// five bits pick a step of tablog and the 15 after them interpolate towards the following entry,
// hence 33 entries for 32 steps.
void Log_2(int32_t L_x, int16_t* exponent, int16_t* fraction) {
    if (L_x <= 0) {
        *exponent = 0;
        *fraction = 0;
        return;
    }
    uint32_t x = static_cast<uint32_t>(L_x);
    int shifts = 0;
    while (x < (1u << 30)) {
        x <<= 1;
        ++shifts;
    }
    *exponent = static_cast<int16_t>(30 - shifts);
    int i = static_cast<int>(x >> 25) - 32;
    int32_t a = static_cast<int32_t>((x >> 10) & 0x7fff);
    int64_t f = ((int64_t(tablog[i]) * 32768 - a * (tablog[i] - tablog[i + 1])) * 2) >> 16;
    *fraction = static_cast<int16_t>(f);
}

int LogE_(int32_t L_x) {
    int16_t exponent = 0, fraction = 0;
    Log_2(L_x, &exponent, &fraction);
    // Taking 15 off the exponent removes the Q15 scale, and 2839 / 4096 is about ln 2. For 65536:
    // 32768 >> 4 = 2048, times 2839, >> 8 = 22712.
    return (((fraction + (exponent - 15) * 32768) >> 4) * 2839) >> 8;
}

int LexicalProb(int frequency, char tag) {
    int index = tag - '0';
    // An unusable tag or count yields 0, the same value as a certain reading.
    if (index < 0 || index >= TAG_COUNT || frequency <= 0 || tagfreq[index] <= 0)
        return 0;
    // Frequencies stay below 2^16, so the Q15 argument fits 31 bits.
    return LogE_(frequency << 15) - LogE_(tagfreq[index] << 15);
}

// The table must hold 2350 entries in ascending order.
int binsearch(const unsigned short* table, unsigned short key) {
    int low = 0, high = 2349;
    while (low <= high) {
        int mid = (low + high) / 2;
        if (table[mid] == key)
            return mid;
        if (table[mid] < key)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}
