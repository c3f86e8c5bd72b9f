#pragma once
// Read-only pronunciation lexicons in ".hash" files: words found through a minimal perfect hash,
// each with its pronunciations as phone numbers. The header tables are read at open; each lookup
// reads one entry from the file, which stays open until the lexicon is closed.
#include <cstdint>

#include "g2p/g2p_param.h"

struct ZPH_G2P_HashLexicon {
    uint32_t wideScramble;  // scramble values are 32-bit, else 16-bit
    uint32_t wideTab;       // tab values are 16-bit, else 8-bit
    uint32_t keys;
    uint32_t scrambleCount;
    uint32_t tabCount;
    uint32_t shift;
    uint32_t mask;
    uint32_t initial;
    uint32_t* scramble;
    uint32_t* tab;
    uint32_t* offsets;
    FILE* file;
};

// The byte that scrambles a key stored at an offset whose low byte is 0; the file writer shares it.
constexpr unsigned char ZPH_G2P_HASH_SUBSTITUTE_MASK = 0x5A;
constexpr int ZPH_G2P_HASH_MAX_KEY = 63;
constexpr int ZPH_G2P_HASH_MAX_PRONUNCIATIONS = 8;
constexpr int ZPH_G2P_HASH_MAX_PHONES = 63;
// The shared result holds at most this many characters; a longer entry is not returned.
constexpr int ZPH_G2P_HASH_RESULT = 255;
// Phone-name tables hold this many 5-byte NUL-padded names; an empty name is no phone.
constexpr int ZPH_G2P_HASH_PHONE_NAMES = 128;
// Header tables of more values than this are refused.
constexpr uint32_t ZPH_G2P_HASH_MAX_TABLE = 1u << 24;

// The lexicon, or null (with a message on standard error) when the file cannot be opened or
// its header does not read whole.
ZPH_G2P_HashLexicon* ZPH_G2P_Hash_Open(const char* path, const _ZPH_G2P_Param* param);
void ZPH_G2P_Hash_Close(ZPH_G2P_HashLexicon* lexicon);
// lookup2 (1996), the 32-bit string hash under the perfect hash.
uint32_t ZPH_G2P_Hash_Lookup(const char* key, unsigned length, uint32_t initial);
// The candidate entry number of the key; one past the table's reach when a table index falls outside.
uint32_t ZPH_G2P_Hash_Phash(const ZPH_G2P_HashLexicon* lexicon, const char* key, unsigned length);
// The key's pronunciations as phone names, or the empty text when the lexicon does not hold the
// key or its entry is damaged. Valid until the next lookup in any lexicon.
const char* ZPH_G2P_Hash_Run(ZPH_G2P_HashLexicon* lexicon, const char* key, unsigned length,
                             const char* phoneNames);
