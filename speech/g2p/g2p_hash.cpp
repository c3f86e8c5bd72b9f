/*
 * Opens pronunciation lexicons, hashes a key to an entry number and reads that entry from the open
 * file. Opening loads the offset, scramble and tab tables into memory; a lookup then goes from
 * string hash to entry number to file offset, compares the stored key, and spells the phones out
 * as names. The file and memory functions and the result buffer are shared by all lexicons, so
 * lookups must run one at a time and a result must be copied before the next one.
 */
#include "g2p/g2p_hash.h"

#include <cstring>
#include <initializer_list>

namespace {

_ZPH_G2P_Param g_param = ZPH_G2P_DefaultParam();
char g_g2p_hash_buf[ZPH_G2P_HASH_RESULT + 1];

bool ReadBytes(FILE* file, unsigned char* bytes, size_t count) {
    return g_param.read(bytes, 1, count, file) == count;
}

bool Read32(FILE* file, uint32_t* value) {
    unsigned char b[4];
    if (!ReadBytes(file, b, 4))
        return false;
    *value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
             static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

// `count` values of `width` bytes each, little-endian, into a new table.
uint32_t* ReadTable(FILE* file, uint32_t count, int width) {
    if (count > ZPH_G2P_HASH_MAX_TABLE)
        return nullptr;
    // A count of 0 still allocates one element, so that null can mean failure alone.
    auto* table = static_cast<uint32_t*>(g_param.allocate(sizeof(uint32_t) * (count > 0 ? count : 1)));
    if (table == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        // Cleared for each value, so the bytes that a 1- or 2-byte value does not fill read as 0.
        unsigned char b[4] = {};
        if (!ReadBytes(file, b, static_cast<size_t>(width))) {
            g_param.free(table);
            return nullptr;
        }
        table[i] = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                   static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    }
    return table;
}

// The exact order of these steps defines the hash. Lexicon files hold tables computed with it, so
// any change here makes the words of existing files unfindable.
void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b;
    a -= c;
    a ^= (c >> 13);
    b -= c;
    b -= a;
    b ^= (a << 8);
    c -= a;
    c -= b;
    c ^= (b >> 13);
    a -= b;
    a -= c;
    a ^= (c >> 12);
    b -= c;
    b -= a;
    b ^= (a << 16);
    c -= a;
    c -= b;
    c ^= (b >> 5);
    a -= b;
    a -= c;
    a ^= (c >> 3);
    b -= c;
    b -= a;
    b ^= (a << 10);
    c -= a;
    c -= b;
    c ^= (b >> 15);
}

uint32_t Word(const unsigned char* k) {
    return k[0] + (static_cast<uint32_t>(k[1]) << 8) + (static_cast<uint32_t>(k[2]) << 16) +
           (static_cast<uint32_t>(k[3]) << 24);
}

const char* Empty() {
    g_g2p_hash_buf[0] = '\0';
    return g_g2p_hash_buf;
}

}  // namespace

ZPH_G2P_HashLexicon* ZPH_G2P_Hash_Open(const char* path, const _ZPH_G2P_Param* param) {
    if (param != nullptr)
        ZPH_G2P_CopyParam(&g_param, param);
    FILE* file = path != nullptr ? g_param.open(path, "rb") : nullptr;
    if (file == nullptr) {
        std::fprintf(stderr, "Cannot open file [%s]\n", path != nullptr ? path : "");
        return nullptr;
    }
    auto* lexicon = static_cast<ZPH_G2P_HashLexicon*>(g_param.allocate(sizeof(ZPH_G2P_HashLexicon)));
    if (lexicon == nullptr) {
        g_param.close(file);
        return nullptr;
    }
    // With the pointers null from the start, ZPH_G2P_Hash_Close can release a lexicon whose
    // reading stopped halfway.
    std::memset(lexicon, 0, sizeof *lexicon);
    lexicon->file = file;
    uint32_t header = 0;
    // The first four bytes of the file give the header's position, which must fit a signed 32-bit
    // `long`. The reads follow the file's field order and stop at the first failure; the two width
    // flags have to come before the tables whose value size they select.
    const bool read =
        Read32(file, &header) && header <= 0x7FFFFFFFu &&
        g_param.seek(file, static_cast<long>(header), SEEK_SET) == 0 && Read32(file, &lexicon->keys) &&
        Read32(file, &lexicon->scrambleCount) && Read32(file, &lexicon->tabCount) &&
        (lexicon->offsets = ReadTable(file, lexicon->keys, 4)) != nullptr &&
        Read32(file, &lexicon->initial) && Read32(file, &lexicon->shift) && Read32(file, &lexicon->mask) &&
        Read32(file, &lexicon->wideScramble) && Read32(file, &lexicon->wideTab) &&
        (lexicon->scramble = ReadTable(file, lexicon->scrambleCount, lexicon->wideScramble ? 4 : 2)) !=
            nullptr &&
        (lexicon->tab = ReadTable(file, lexicon->tabCount, lexicon->wideTab ? 2 : 1)) != nullptr;
    if (!read) {
        std::fprintf(stderr, "Damaged lexicon header [%s]\n", path);
        ZPH_G2P_Hash_Close(lexicon);
        return nullptr;
    }
    return lexicon;
}

void ZPH_G2P_Hash_Close(ZPH_G2P_HashLexicon* lexicon) {
    if (lexicon == nullptr)
        return;
    // A lexicon from a failed open may lack some of its tables, so each pointer is tested; the
    // struct goes last because it holds them.
    if (lexicon->file != nullptr)
        g_param.close(lexicon->file);
    for (uint32_t* table : {lexicon->offsets, lexicon->scramble, lexicon->tab})
        if (table != nullptr)
            g_param.free(table);
    g_param.free(lexicon);
}

// Takes 12 bytes a round into a, b and c, then adds the remaining 0 to 11 bytes and mixes once
// more. A 14-byte key takes one round, adds 14 to c and leaves 2 bytes for a. Bytes are read as
// unsigned, so the result does not depend on the sign of `char`.
uint32_t ZPH_G2P_Hash_Lookup(const char* key, unsigned length, uint32_t initial) {
    const auto* k = reinterpret_cast<const unsigned char*>(key);
    uint32_t a = 0x9e3779b9u;
    uint32_t b = 0x9e3779b9u;
    uint32_t c = initial;
    unsigned left = length;
    while (left >= 12) {
        a += Word(k);
        b += Word(k + 4);
        c += Word(k + 8);
        Mix(a, b, c);
        k += 12;
        left -= 12;
    }
    // The length takes the low byte of c, which is why the tail bytes 8 to 10 below start at bit
    // 8.
    c += length;
    switch (left) {
        case 11:
            c += static_cast<uint32_t>(k[10]) << 24;
            [[fallthrough]];
        case 10:
            c += static_cast<uint32_t>(k[9]) << 16;
            [[fallthrough]];
        case 9:
            c += static_cast<uint32_t>(k[8]) << 8;
            [[fallthrough]];
        case 8:
            b += static_cast<uint32_t>(k[7]) << 24;
            [[fallthrough]];
        case 7:
            b += static_cast<uint32_t>(k[6]) << 16;
            [[fallthrough]];
        case 6:
            b += static_cast<uint32_t>(k[5]) << 8;
            [[fallthrough]];
        case 5:
            b += k[4];
            [[fallthrough]];
        case 4:
            a += static_cast<uint32_t>(k[3]) << 24;
            [[fallthrough]];
        case 3:
            a += static_cast<uint32_t>(k[2]) << 16;
            [[fallthrough]];
        case 2:
            a += static_cast<uint32_t>(k[1]) << 8;
            [[fallthrough]];
        case 1:
            a += k[0];
            break;
        default:
            break;
    }
    Mix(a, b, c);
    return c;
}

// Joins the high bits of the hash with a table value picked by its low bits. The result is only a
// candidate: it can be as large as or larger than `keys`, and a string that is not in the lexicon
// may get a valid number. The caller has to check both.
uint32_t ZPH_G2P_Hash_Phash(const ZPH_G2P_HashLexicon* lexicon, const char* key, unsigned length) {
    const uint32_t v = ZPH_G2P_Hash_Lookup(key, length, lexicon->initial);
    // Shifting a 32-bit value by 32 or more is undefined in C++, so that case is given the value
    // 0.
    const uint32_t high = lexicon->shift >= 32 ? 0 : v >> lexicon->shift;
    const uint32_t outside = lexicon->keys;
    // The sign of mask + 1 selects the form. Mask 0xF gives 16 and the direct tab value;
    // 0x7FFFFFFF gives a negative number and the path through `scramble`; 0xFFFFFFFF wraps to 0
    // and stays direct.
    if (static_cast<int32_t>(lexicon->mask + 1u) >= 0) {
        const uint32_t slot = v & lexicon->mask;
        return slot < lexicon->tabCount ? high ^ lexicon->tab[slot] : outside;
    }
    const uint32_t slot = v & 0xFFFu;
    if (slot >= lexicon->tabCount || lexicon->tab[slot] >= lexicon->scrambleCount)
        return outside;
    return high ^ lexicon->scramble[lexicon->tab[slot]];
}

const char* ZPH_G2P_Hash_Run(ZPH_G2P_HashLexicon* lexicon, const char* key, unsigned length,
                             const char* phoneNames) {
    // Clears the previous result first, so the early returns below hand back the empty text.
    Empty();
    if (lexicon == nullptr || length < 1 || length > ZPH_G2P_HASH_MAX_KEY)
        return g_g2p_hash_buf;
    const uint32_t index = ZPH_G2P_Hash_Phash(lexicon, key, length);
    if (index >= lexicon->keys || lexicon->offsets[index] > 0x7FFFFFFFu)
        return g_g2p_hash_buf;
    const uint32_t offset = lexicon->offsets[index];
    FILE* file = lexicon->file;
    unsigned char size = 0;
    unsigned char stored[ZPH_G2P_HASH_MAX_KEY];
    // The stored length must equal the key's, which was limited to 63 above, so the read cannot
    // overrun `stored`.
    if (g_param.seek(file, static_cast<long>(offset), SEEK_SET) != 0 || !ReadBytes(file, &size, 1) ||
        size != length || !ReadBytes(file, stored, size))
        return g_g2p_hash_buf;
    // The low byte of the entry's offset scrambles its key: offset 0x104 gives 0x04, while 0x100
    // would give 0 and takes the substitute instead. HashFileBytes applies the same rule.
    const unsigned char scramble =
        (offset & 0xFFu) != 0 ? static_cast<unsigned char>(offset) : ZPH_G2P_HASH_SUBSTITUTE_MASK;
    // Unknown words also hash to entries, so only this comparison tells whether the key is really
    // in the lexicon.
    for (unsigned i = 0; i < size; ++i)
        if (static_cast<unsigned char>(stored[i] ^ scramble) != static_cast<unsigned char>(key[i]))
            return g_g2p_hash_buf;
    unsigned char pronunciations = 0;
    if (!ReadBytes(file, &pronunciations, 1) || pronunciations < 1 ||
        pronunciations > ZPH_G2P_HASH_MAX_PRONUNCIATIONS)
        return Empty();
    int used = 0;
    for (int p = 0; p < pronunciations; ++p) {
        unsigned char count = 0;
        unsigned char phones[ZPH_G2P_HASH_MAX_PHONES];
        if (!ReadBytes(file, &count, 1) || count < 1 || count > ZPH_G2P_HASH_MAX_PHONES ||
            !ReadBytes(file, phones, count))
            return Empty();
        for (int i = 0; i < count; ++i) {
            if (phones[i] >= ZPH_G2P_HASH_PHONE_NAMES)
                return Empty();
            const char* name = phoneNames + 5 * phones[i];
            // A name that fills all 5 bytes has no closing NUL, hence the bounded length.
            const size_t nameLength = strnlen(name, 5);
            // The name and its blank, or the name alone when it ends the pronunciation.
            const int needed = static_cast<int>(nameLength) + (i + 1 < count ? 1 : 0);
            if (nameLength == 0 || used + needed > ZPH_G2P_HASH_RESULT)
                return Empty();
            std::memcpy(g_g2p_hash_buf + used, name, nameLength);
            used += static_cast<int>(nameLength);
            if (i + 1 < count)
                g_g2p_hash_buf[used++] = ' ';
        }
    }
    // `used` is at most 255 here, and the buffer has one more byte for this NUL.
    g_g2p_hash_buf[used] = '\0';
    return g_g2p_hash_buf;
}
