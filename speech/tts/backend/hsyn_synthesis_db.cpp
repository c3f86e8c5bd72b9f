/*
 * Loads the unit database from the data folder and finds the candidate units for a pair of phones.
 * Load_tts_table reads each file into a private vector, checks it against the unit count from
 * dip_tbl.dat, and publishes plain pointers only once everything has passed. LookupDiphone turns
 * two letters into phone indices through ptbl and reads the pair's run from cls_tbl and ch_tbl,
 * trying a replacement pair if there is none. Until a load succeeds, and again after
 * Unload_tts_table, the pointers are null and lookups find nothing.
 */
#include "hsyn_synthesis_db.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "hsyn_synthesis_engine.h"

const uint8_t ptbl[128] = {
    127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,  //
    127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,  //
    127, 127, 127, 37,  127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,  // '#'
    127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127,  //
    127, 21,  17,  44,  16,  31,  45,  15,  127, 36,  19,  38,  41,  42,  43,  25,   // @A..O
    40,  8,   46,  18,  39,  27,  23,  34,  47,  35,  127, 127, 127, 127, 127, 127,  // P..Z
    127, 20,  6,   10,  2,   30,  28,  0,   14,  29,  9,   11,  4,   5,   1,   24,   // `a..o
    13,  48,  3,   7,   12,  26,  22,  32,  127, 33,  127, 127, 127, 127, 127, 127,  // p..z
};

// These strings hold one digit per phone, in the order of the indices in ptbl; PhoneDigit reads
// them.
const char DP_GR[TTS_NUM_PHONES + 1] = "0101110272000020002244444444444444444855566633334";
const char qv_CT[TTS_NUM_PHONES + 1] = "2021102071000021110134343434333455553877767700003";
const char qv_UV[TTS_NUM_PHONES + 1] = "2121112012000020000011111111111111111000011111111";
const char qv_CH[TTS_NUM_PHONES + 1] = "0000000020000000000011111111111111111322222200001";
const char CON_CH[TTS_NUM_PHONES + 1] = "1213221121000010001133333333333333333000022233330";

// The pointers below look into the vectors further down, which own the memory, so they are valid
// only until the next load or unload.
int32_t TOT_DIP_NUM = 0;
uint16_t* dip_tbl = nullptr;
int32_t* cls_tbl = nullptr;
int32_t* ch_tbl = nullptr;
uint8_t* cep_tbl = nullptr;
uint8_t* pit_tbl = nullptr;
Unit_Data* pUData = nullptr;
Mul_Cand* MC = nullptr;
int32_t* dbs_amdic = nullptr;
uint16_t* penalised_units = nullptr;
int32_t penalised_count = 0;

namespace {

// Longest unit: its samples plus the lead-in frame must decode within 25 frames.
constexpr int kMaxUnitSamples = 25 * 320 - 320;
// Largest pitch value whose voiced-join search window stays inside the decoded unit.
constexpr int kMaxUnitPitch = 147;

int32_t ReadI32(const uint8_t* p) {
    // The files are little-endian. Widening each byte to unsigned first keeps the top byte from
    // being shifted into the sign bit of an int.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int16_t ReadI16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

// Carries the caller's message buffer through the load, so that a failing check can describe
// itself and return false in one expression.
struct Loader {
    char* error;
    int errorSize;

    // The numbers arrive as long, so each placeholder in `format` must be %ld; those without a
    // placeholder are ignored. A message too long for either buffer is cut.
    bool Fail(const char* file, const char* format, long a = 0, long b = 0, long c = 0) {
        char what[200];
        std::snprintf(what, sizeof what, format, a, b, c);
        std::snprintf(error, errorSize, "%s: %s", file, what);
        return false;
    }

    // Reads a whole file of the data folder; `optional` files may be missing.
    bool Read(const char* file, std::vector<uint8_t>* bytes, bool optional = false) {
        char path[sizeof ttspath + 32];
        // Nothing is put between folder and name, so ttspath must end with its separator.
        std::snprintf(path, sizeof path, "%s%s", ttspath, file);
        FILE* f = std::fopen(path, "rb");
        // Cleared before the open, so a missing optional file leaves an empty vector, not the
        // content of the previous file.
        bytes->clear();
        if (f == nullptr)
            return optional || Fail(file, "cannot be opened");
        uint8_t block[65536];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, f)) > 0)
            bytes->insert(bytes->end(), block, block + got);
        // fread returns 0 both at the end of the file and on an error; only ferror tells them
        // apart, and it must be asked before the file is closed.
        bool bad = std::ferror(f) != 0;
        std::fclose(f);
        return !bad || Fail(file, "read error");
    }

    bool Size(const char* file, const std::vector<uint8_t>& bytes, long expected) {
        if (static_cast<long>(bytes.size()) == expected)
            return true;
        return Fail(file, "%ld bytes, the format needs %ld", static_cast<long>(bytes.size()), expected);
    }
};

std::vector<uint16_t> g_dipStore;
std::vector<int32_t> g_clsStore;
std::vector<int32_t> g_chStore;
std::vector<uint8_t> g_cepStore;
std::vector<uint8_t> g_pitStore;
std::vector<Unit_Data> g_unitStore;
std::vector<Mul_Cand> g_mcStore;
std::vector<int32_t> g_amdicStore;
std::vector<uint16_t> g_penaltyStore;

void ReadI32Table(const std::vector<uint8_t>& bytes, std::vector<int32_t>* table) {
    table->resize(bytes.size() / 4);
    for (size_t k = 0; k < table->size(); ++k)
        (*table)[k] = ReadI32(&bytes[4 * k]);
}

Unit_Data DecodeUnit(const uint8_t* p) {
    Unit_Data u;
    u.cdur[0] = ReadI16(p);
    u.cdur[1] = ReadI16(p + 2);
    // Copies the 16 single-byte fields from cpit to stype in one go, so their order in Unit_Data
    // must match the file. The two lengths are decoded separately because of their byte order.
    std::memcpy(u.cpit, p + 4, 16);
    return u;
}

bool CheckUnit(Loader& ld, int32_t n, const Unit_Data& u) {
    const char* file = "pudata3.dat";
    // Each length is tested by itself because a negative one could hide in the sum: -100 + 200
    // would pass as 100.
    if (u.cdur[0] < 0 || u.cdur[1] < 0 || u.cdur[0] + u.cdur[1] > kMaxUnitSamples)
        return ld.Fail(file, "unit %ld lengths %ld + %ld samples are outside 0 to 7680", n, u.cdur[0],
                       u.cdur[1]);
    if (u.cpit[0] > kMaxUnitPitch || u.cpit[1] > kMaxUnitPitch)
        return ld.Fail(file, "unit %ld pitch values %ld, %ld exceed 147", n, u.cpit[0], u.cpit[1]);
    if (u.ccep[0] > 127 || u.ccep[1] > 127)
        return ld.Fail(file, "unit %ld spectral codes %ld, %ld exceed 127", n, u.ccep[0], u.ccep[1]);
    for (int k = 0; k < 3; ++k)
        if (u.lcrbnd[k] > 4)
            return ld.Fail(file, "unit %ld boundary value %ld exceeds 4", n, u.lcrbnd[k]);
    return true;
}

// Order matters: the unit count n comes first, since the later size and range checks depend on it,
// and the unit lengths must be known before the frame ranges can be checked.
bool LoadAll(Loader& ld) {
    std::vector<uint8_t> bytes;
    if (!ld.Read("dip_tbl.dat", &bytes))
        return false;
    // Too short to hold even the count; Size fails here and reports the 4 bytes needed.
    if (bytes.size() < 4)
        return ld.Size("dip_tbl.dat", bytes, 4);
    const int32_t n = ReadI32(bytes.data());
    // Entries are 16-bit unit numbers, which fits the upper limit of 65535.
    if (n < 1 || n > 65535)
        return ld.Fail("dip_tbl.dat", "unit count %ld is outside 1 to 65535", n);
    if (!ld.Size("dip_tbl.dat", bytes, 4 + 2L * n))
        return false;
    g_dipStore.resize(n);
    for (int32_t k = 0; k < n; ++k) {
        g_dipStore[k] = static_cast<uint16_t>(bytes[4 + 2 * k] | bytes[5 + 2 * k] << 8);
        if (g_dipStore[k] >= n)
            return ld.Fail("dip_tbl.dat", "entry %ld names unit %ld of %ld", k, g_dipStore[k], n);
    }

    if (!ld.Read("cls_tbl.dat", &bytes) || !ld.Size("cls_tbl.dat", bytes, 4 * TTS_NUM_DIPHONES))
        return false;
    ReadI32Table(bytes, &g_clsStore);
    if (!ld.Read("ch_tbl.dat", &bytes) || !ld.Size("ch_tbl.dat", bytes, 4 * TTS_NUM_DIPHONES))
        return false;
    ReadI32Table(bytes, &g_chStore);
    for (int d = 0; d < TTS_NUM_DIPHONES; ++d) {
        const int32_t first = g_clsStore[d], count = g_chStore[d];
        // -1 marks a pair without candidates, and its count is not looked at. Other runs must end
        // within n: with n = 100, a run of 2 from 98 passes and one of 3 fails.
        if (first == -1)
            continue;
        if (first < 0 || count < 1 || static_cast<long>(first) + count > n)
            return ld.Fail("cls_tbl.dat and ch_tbl.dat",
                           "diphone %ld run %ld + %ld lies outside the unit list", d, first, count);
    }

    if (!ld.Read("cep.tbl", &g_cepStore) || !ld.Size("cep.tbl", g_cepStore, TTS_TRI_TABLE_BYTES))
        return false;
    if (!ld.Read("pit.tbl", &g_pitStore) || !ld.Size("pit.tbl", g_pitStore, TTS_TRI_TABLE_BYTES))
        return false;

    if (!ld.Read("pudata3.dat", &bytes) || !ld.Size("pudata3.dat", bytes, 20L * (n + 2)))
        return false;
    g_unitStore.resize(n + 2);
    for (int32_t k = 0; k < n + 2; ++k) {
        g_unitStore[k] = DecodeUnit(&bytes[20 * k]);
        // The file holds two records more than there are units; they are decoded but not
        // range-checked.
        if (k < n && !CheckUnit(ld, k, g_unitStore[k]))
            return false;
    }

    if (!ld.Read("dbs.am", &bytes))
        return false;
    // dbs.am is read here only for its size, at 17 bytes a frame.
    const long amFrames = static_cast<long>(bytes.size()) / 17;
    if (!ld.Read("dbs.amdic", &bytes) || !ld.Size("dbs.amdic", bytes, 4L * n))
        return false;
    ReadI32Table(bytes, &g_amdicStore);
    for (int32_t k = 0; k < n; ++k) {
        const Unit_Data& u = g_unitStore[k];
        // A unit of 1000 samples needs 1000 / 320 + 2 = 5 frames from its first frame onward.
        const long frames = (u.cdur[0] + u.cdur[1]) / 320 + 2;
        if (g_amdicStore[k] < 0 || g_amdicStore[k] + frames > amFrames)
            return ld.Fail("dbs.amdic", "unit %ld frames %ld + %ld lie outside dbs.am", k, g_amdicStore[k],
                           frames);
    }

    // A missing file leaves `bytes` empty, which results in no penalised units.
    if (!ld.Read("penalty.dat", &bytes, true))
        return false;
    if (bytes.size() % 2 != 0)
        return ld.Fail("penalty.dat", "odd size %ld", static_cast<long>(bytes.size()));
    g_penaltyStore.resize(bytes.size() / 2);
    for (size_t k = 0; k < g_penaltyStore.size(); ++k) {
        g_penaltyStore[k] = static_cast<uint16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
        if (g_penaltyStore[k] >= n)
            return ld.Fail("penalty.dat", "names unit %ld of %ld", g_penaltyStore[k], n);
    }
    g_mcStore.assign(TTS_MAX_TARGETS, Mul_Cand{});

    // Published last, so a failure above leaves the public pointers null as Unload_tts_table set
    // them.
    TOT_DIP_NUM = n;
    dip_tbl = g_dipStore.data();
    cls_tbl = g_clsStore.data();
    ch_tbl = g_chStore.data();
    cep_tbl = g_cepStore.data();
    pit_tbl = g_pitStore.data();
    pUData = g_unitStore.data();
    MC = g_mcStore.data();
    dbs_amdic = g_amdicStore.data();
    penalised_units = g_penaltyStore.data();
    penalised_count = static_cast<int32_t>(g_penaltyStore.size());
    return true;
}

bool InRun(uint8_t x, const char* letters) {
    // strchr also matches the terminating zero, so a zero byte has to be ruled out separately.
    return std::strchr(letters, x) != nullptr && x != 0;
}

}  // namespace

int PhoneDigit(const char* classes, uint8_t letter, int none) {
    // The test must come first: a byte of 128 or more would read past ptbl, and an index of 127
    // past `classes`.
    if (!IsPhone(letter))
        return none;
    return classes[ptbl[letter]] - '0';
}

int Load_tts_table(char* error, int errorSize) {
    Unload_tts_table();
    Loader ld{error, errorSize};
    if (LoadAll(ld))
        return 0;
    // Releases the tables that were filled before the check that failed.
    Unload_tts_table();
    return -1;
}

void Unload_tts_table() {
    TOT_DIP_NUM = 0;
    penalised_count = 0;
    for (auto* p : {&g_dipStore, &g_penaltyStore})
        std::vector<uint16_t>().swap(*p);
    for (auto* p : {&g_clsStore, &g_chStore, &g_amdicStore})
        std::vector<int32_t>().swap(*p);
    for (auto* p : {&g_cepStore, &g_pitStore})
        std::vector<uint8_t>().swap(*p);
    std::vector<Unit_Data>().swap(g_unitStore);
    std::vector<Mul_Cand>().swap(g_mcStore);
    dip_tbl = nullptr;
    cls_tbl = nullptr;
    ch_tbl = nullptr;
    pit_tbl = nullptr;
    cep_tbl = nullptr;
    pUData = nullptr;
    MC = nullptr;
    dbs_amdic = nullptr;
    penalised_units = nullptr;
}

// Changes at most one phone of the pair, by the first rule that fits; without a fitting rule the
// pair comes back as it was. Left-phone rules in the table win over all others, so (C, E) becomes
// (n, E) and the rule for a right E is not reached.
void ProcessMissingPhone(unsigned char p1, unsigned char p2, unsigned char* s1, unsigned char* s2) {
    struct LeftRule {
        char from, to;
    };
    static const LeftRule left[] = {{'C', 'n'}, {'F', 'm'}, {'R', 'r'}, {'X', 'Q'}, {'I', 'f'},
                                    {'E', 'e'}, {'w', 'a'}, {'y', 'e'}, {'W', 'v'}, {'Y', 'i'}};
    *s1 = p1;
    *s2 = p2;
    for (const LeftRule& r : left)
        if (p1 == r.from) {
            *s1 = r.to;
            return;
        }
    // The order decides when both phones have a rule: (r, r) becomes (r, l), because the right
    // phone is tested first.
    if (p2 == 'E')
        *s2 = 'i';
    else if (p2 == 'w')
        *s2 = 'o';
    else if (InRun(p2, "yWY"))
        *s2 = 'u';
    else if (p2 == 'r')
        *s2 = 'l';
    else if (p1 == 'r')
        *s1 = 'l';
    else if (p1 == 'T' || p1 == 'P')
        *s1 = 'K';
    else if (p1 == 'U' || p1 == 'V')
        *s1 = 'u';
    else if (p1 == 'A')
        *s1 = 'a';
    else if (p1 == 'O')
        *s1 = 'o';
    else if (InRun(p2, "VAU"))
        *s2 = 'i';
    else if (p2 == 'O')
        *s2 = 'o';
}

namespace {

bool FindRun(uint8_t x, uint8_t y, int32_t* first, int32_t* count) {
    if (!IsPhone(x) || !IsPhone(y) || cls_tbl == nullptr)
        return false;
    // One row of 49 per left phone: for ('a', '#') this is 20 * 49 + 37 = 1017.
    const int d = ptbl[x] * TTS_NUM_PHONES + ptbl[y];
    if (cls_tbl[d] == -1)
        return false;
    *first = cls_tbl[d];
    *count = ch_tbl[d];
    return true;
}

}  // namespace

// Some pairs are exchanged before the first search, and a hit on such a pair still counts as
// Direct. The boundary value matters for two of them: (W, O) changes only when b is not 0, and (U,
// u) only when it is 0.
DiphoneFound LookupDiphone(uint8_t x, uint8_t y, uint8_t b, int32_t* first, int32_t* count) {
    uint8_t lx = x, ly = y;
    if ((x == 'T' || x == 'P') && y == 'r')
        lx = 'K';
    else if (x == 'Y' && y == 'k')
        ly = 't';
    else if (x == 'W' && y == 'O' && b != 0)
        lx = 'v';
    else if (x == 'W' && y == 'p')
        ly = 'k';
    else if (x == 'R' && y == 'u')
        lx = 'r';
    else if (x == 'U' && y == 'u' && b == 0)
        lx = 'u';
    else if (x == 'F' && (y == 'w' || y == 'f'))
        lx = 'm';
    else if (x == 'v' && y == 'I')
        ly = 'f';
    if (FindRun(lx, ly, first, count))
        return DiphoneFound::Direct;
    uint8_t rx, ry;
    // Starts again from the original letters, not from the exchanged ones: (T, r) is searched as
    // (K, r) first and then as (T, l).
    ProcessMissingPhone(x, y, &rx, &ry);
    if (FindRun(rx, ry, first, count))
        return DiphoneFound::Replacement;
    *first = -1;
    *count = 0;
    return DiphoneFound::Missing;
}
