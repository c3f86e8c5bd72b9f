#pragma once
// Little-endian words in the model files' byte strings.
#include "base/nstring.h"

// The n-byte (1 to 4) little-endian value at the offset.
inline unsigned int LittleEndianAt(NString const& bytes, unsigned int const& offset,
                                   unsigned int const& n = 4) {
    unsigned int u = 0;
    for (unsigned int i = 0; i < n; ++i)
        u |= static_cast<unsigned int>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return u;
}

// Appends the low n bytes (1 to 4) of the value, least significant first.
inline void AppendLittleEndian(NString& bytes, unsigned int const& value, unsigned int const& n = 4) {
    char word[4];
    for (unsigned int i = 0; i < n; ++i)
        word[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    bytes += NString(word, n);
}
