#pragma once
// The unit database: phone classes, the unit and target records, the candidate tables and the
// diphone lookup with its replacement pairs.
#include <cstdint>

constexpr int TTS_NUM_PHONES = 49;
constexpr int TTS_NUM_DIPHONES = TTS_NUM_PHONES * TTS_NUM_PHONES;  // 2401
constexpr int TTS_TRI_TABLE_BYTES = 8128;
constexpr int TTS_MAX_CANDIDATES = 64;
constexpr int TTS_MAX_TARGETS = 200;
constexpr int TTS_NO_PHONE = 127;
constexpr int TTS_PAUSE_PHONE = 37;

// Phone index of a letter (127 for a byte that is no phone).
extern const uint8_t ptbl[128];
extern const char DP_GR[TTS_NUM_PHONES + 1];
extern const char qv_CT[TTS_NUM_PHONES + 1];
extern const char qv_UV[TTS_NUM_PHONES + 1];
extern const char qv_CH[TTS_NUM_PHONES + 1];
extern const char CON_CH[TTS_NUM_PHONES + 1];

struct Unit_Data {
    int16_t cdur[2];
    uint8_t cpit[2];
    uint8_t cpit2[4];
    uint8_t lcrbnd[3];
    uint8_t lrph[2];
    uint8_t ccep[2];
    uint8_t lrph2[2];
    uint8_t stype;
};
static_assert(sizeof(Unit_Data) == 20, "Unit_Data is a 20-byte file record");

struct Mul_Cand {
    uint8_t cph[2];
    uint8_t lrph[2];
    uint8_t lcrbnd[3];
    uint8_t cuv[2];
    uint8_t tdur[2];
    uint8_t tpit[2];
    uint8_t td_d[2];
    uint8_t tp_d[2];
    uint8_t lrph2[2];
    uint8_t bnd2[2];
    uint8_t tpit2[4];
    int32_t nCandidate;
    int32_t pnUnit[TTS_MAX_CANDIDATES];
    uint8_t pnPsi[TTS_MAX_CANDIDATES];
    uint8_t bIsBndSyllable;
};

extern int32_t TOT_DIP_NUM;
extern uint16_t* dip_tbl;
extern int32_t* cls_tbl;
extern int32_t* ch_tbl;
extern uint8_t* cep_tbl;
extern uint8_t* pit_tbl;
extern Unit_Data* pUData;
extern Mul_Cand* MC;
// Frame number of each recorded unit in "dbs.am", kept from the validated "dbs.amdic".
extern int32_t* dbs_amdic;
// Units the data set marks as poor recordings (optional "penalty.dat"); each costs 1000 more.
extern uint16_t* penalised_units;
extern int32_t penalised_count;

// A class digit of a letter (`DP_GR`, `qv_CT` ...); a byte that is no phone gets `none`.
int PhoneDigit(const char* classes, uint8_t letter, int none);
inline int PhoneGroup(uint8_t letter) {
    return PhoneDigit(DP_GR, letter, 9);
}
inline bool IsPhone(uint8_t letter) {
    return letter < 128 && ptbl[letter] != TTS_NO_PHONE;
}

// Distance of two 7-bit values in a triangular table; larger values count as 127. Inline: the
// target costs read it a few times for every candidate.
inline int TriDistance(const uint8_t* table, int a, int b) {
    a = a > 127 ? 127 : (a < 0 ? 0 : a);
    b = b > 127 ? 127 : (b < 0 ? 0 : b);
    if (a == b)
        return 0;
    const int big = a > b ? a : b, small = a > b ? b : a;
    return table[(big - 1) * big / 2 + small];
}

// Reads the unit tables of the data folder in `ttspath`; 0, or -1 with a message in `error`.
int Load_tts_table(char* error, int errorSize);
void Unload_tts_table();
void ProcessMissingPhone(unsigned char p1, unsigned char p2, unsigned char* s1, unsigned char* s2);

enum class DiphoneFound { Direct, Replacement, Missing };
// Candidate run of the diphone (x, y) whose left phone has boundary value b.
DiphoneFound LookupDiphone(uint8_t x, uint8_t y, uint8_t b, int32_t* first, int32_t* count);
