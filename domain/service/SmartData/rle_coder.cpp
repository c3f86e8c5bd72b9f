/*
 * Packs bytes into value and count pairs and unpacks them again; neither direction checks the room
 * in the output, which the caller must provide.
 */
#include "SmartData/rle_coder.h"

#include <cstdio>

int CRLECoder::EncodeRLE(char* out, const char* in, unsigned int n) {
    if (out == nullptr || in == nullptr || n == 0)
        return 0;
    int nLength = 0;
    char cValue = in[0];
    unsigned int nCount = 1;
    for (unsigned int i = 1; i < n; ++i) {
        // A full run is closed like an ended one: 300 zeros give the pairs (0, 255) and (0, 45).
        if (in[i] != cValue || nCount == 255) {
            out[nLength++] = cValue;
            out[nLength++] = static_cast<char>(nCount);
            cValue = in[i];
            nCount = 0;
        }
        ++nCount;
    }
    out[nLength++] = cValue;
    out[nLength++] = static_cast<char>(nCount);
    return nLength;
}

int CRLECoder::DecodeRLE(char* out, const char* in, unsigned int n) {
    if (out == nullptr || in == nullptr)
        return 0;
    int nLength = 0;
    // An odd last byte has no count and is ignored.
    for (unsigned int i = 0; i + 1 < n; i += 2) {
        const unsigned int nCount = static_cast<unsigned char>(in[i + 1]);
        if (static_cast<unsigned char>(in[i]) == 0x11)
            printf("%d'th value : %x cnt : %d\n", static_cast<int>(i), 0x11, static_cast<int>(nCount));
        for (unsigned int k = 0; k < nCount; ++k)
            out[nLength++] = in[i];
    }
    return nLength;
}
