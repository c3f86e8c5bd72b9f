/*
 * Turns EUC-KR text into Korean phones, one letter per phone. Each syllable becomes three jamo
 * codes (initial, vowel, final), a rule table rewrites every final together with the initial after
 * it, and three small tables map the results to phones. Around this sit two sessions with
 * process-wide state: the converter, which owns the text buffers, and the normaliser, which it
 * opens, resets and closes along with itself. Both must be open before a run, because the text
 * passes through the normaliser's copy first. An error above the success limit makes the later
 * opens of its session fail with that error.
 */
#include "g2p/g2p_kr.h"

#include <cstring>

// Johab codes of the KS X 1001 syllables and of its 51 Hangul letters, written at build time.
extern const unsigned short g_g2pKrKsTbl[2350];
extern const unsigned short g_g2pKrSingleTable[51];

namespace {

// A blank equals none of the phone letters, so the converter can compare with it and leave the
// phone out.
constexpr unsigned char kNone = 0x20;  // no phone for this jamo

// Phones of the initial (codes 1 to 20), vowel (2 to 29) and final (1 to 29) jamo codes.
constexpr unsigned char kInitialPhones[32] = {kNone, kNone, 'g',   'G', 'n', 'd', 'D', 'r', 'm', 'b', 'B',
                                              's',   'S',   kNone, 'j', 'J', 'c', 'k', 't', 'p', 'h'};
// Codes without a vowel hold 'A', not kNone, because the converter writes a vowel phone for every
// syllable without testing it.
constexpr unsigned char kVowelPhones[32] = {'A', 'A', 'A', 'a', 'e', 'A', 'E', 'v', 'A', 'A', 'e',
                                            'V', 'E', 'o', 'w', 'y', 'A', 'A', 'y', 'O', 'u', 'W',
                                            'y', 'Y', 'A', 'A', 'U', 'x', 'I', 'i', 'A', 'A'};
// Many finals fall together at the end of a syllable: codes 2, 3, 4 and 26 all give 'K'.
constexpr unsigned char kFinalPhones[32] = {kNone, kNone, 'K', 'K', 'K', 'N', 'N', 'N',   'T',   'R',  'R',
                                            'M',   'P',   'T', 'T', 'P', 'R', 'M', kNone, 'P',   'P',  'T',
                                            'T',   'Q',   'T', 'T', 'K', 'T', 'P', 'T',   kNone, kNone};

constexpr unsigned char kIeung = 13;  // initial ㅇ
constexpr unsigned char kRieul = 7;   // initial ㄹ
constexpr unsigned char kDigeut = 5;
constexpr unsigned char kJieut = 14;
constexpr unsigned char kTieut = 18;
constexpr unsigned char kChieut = 16;
// This and the next value are markers, not jamo: real initials end at 20. ApplyRules must replace
// them, since the initial phone table holds 0 at 21 and 22 and a 0 would end the phone string
// early.
constexpr unsigned char kDigeutOrJieut = 21;
constexpr unsigned char kTieutOrChieut = 22;
constexpr unsigned char kVowelI = 29;   // ㅣ
constexpr unsigned char kVowelUi = 28;  // ㅢ
constexpr unsigned char kVowelYe = 12;  // ㅖ
constexpr unsigned char kVowelE = 10;   // ㅔ

// For each final code and following initial code (0 the end of the text, 1 the fill): the new
// final and the new initial; 21 is ㄷ or ㅈ, 22 ㅌ or ㅊ, by the next vowel.
constexpr unsigned char kRules[30][21][2] = {
    {},  // 0: no final consonant of the table
    {{1, 0},  {1, 1},  {1, 2},  {1, 3},  {1, 4},  {1, 5},  {1, 6},  {1, 7},  {1, 8},  {1, 9}, {1, 10},
     {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 15}, {1, 16}, {1, 17}, {1, 18}, {1, 19}, {1, 20}},  // -
    {{2, 0},  {2, 1},  {2, 3}, {2, 3},  {23, 4}, {2, 6},  {2, 6},  {23, 4}, {23, 8}, {2, 10}, {2, 10},
     {2, 12}, {2, 12}, {1, 2}, {2, 15}, {2, 15}, {2, 16}, {2, 17}, {2, 18}, {2, 19}, {1, 17}},  // ㄱ
    {{2, 0},  {2, 1},  {2, 3}, {2, 3},  {23, 4}, {2, 6},  {2, 6},  {23, 4}, {23, 8}, {2, 10}, {2, 10},
     {2, 12}, {2, 12}, {1, 3}, {2, 15}, {2, 15}, {2, 16}, {2, 17}, {2, 18}, {2, 19}, {1, 17}},  // ㄲ
    {{2, 0},  {2, 1},  {2, 3},  {2, 3},  {23, 4}, {2, 6},  {2, 6},  {23, 4}, {23, 8}, {2, 10}, {2, 10},
     {2, 12}, {2, 12}, {2, 12}, {2, 15}, {2, 15}, {2, 16}, {2, 17}, {2, 18}, {2, 19}, {1, 17}},  // ㄳ
    {{5, 0},  {5, 1},  {5, 2}, {5, 3},  {5, 4},  {5, 5},  {5, 6},  {9, 7},  {5, 8},  {5, 9}, {5, 10},
     {5, 11}, {5, 12}, {1, 4}, {5, 14}, {5, 15}, {5, 16}, {5, 17}, {5, 18}, {5, 19}, {5, 20}},  // ㄴ
    {{5, 0},  {5, 1},  {5, 3},  {5, 3},  {5, 4},  {5, 6},  {5, 6},  {5, 7},  {5, 8},  {5, 9}, {5, 10},
     {5, 12}, {5, 12}, {5, 14}, {5, 15}, {5, 15}, {5, 16}, {5, 17}, {5, 18}, {5, 19}, {5, 16}},  // ㄵ
    {{5, 0},  {5, 1},  {5, 17}, {5, 3},  {5, 4},  {5, 18}, {5, 6},  {5, 7},  {5, 8},  {5, 9}, {5, 10},
     {5, 12}, {5, 12}, {1, 4},  {5, 16}, {5, 15}, {5, 16}, {5, 17}, {5, 18}, {5, 19}, {5, 20}},  // ㄶ
    {{8, 0},  {8, 1},  {8, 3},  {8, 3},  {5, 4},  {8, 6},  {8, 6},  {5, 4},  {5, 8},  {8, 10}, {8, 10},
     {8, 12}, {8, 12}, {1, 21}, {8, 15}, {8, 15}, {8, 16}, {8, 17}, {8, 18}, {8, 19}, {1, 22}},  // ㄷ
    {{9, 0},  {9, 1},  {9, 3}, {9, 3},  {9, 7},  {9, 6},  {9, 6},  {9, 7},  {9, 8},  {9, 10}, {9, 10},
     {9, 12}, {9, 12}, {1, 7}, {9, 15}, {9, 15}, {9, 16}, {9, 17}, {9, 18}, {9, 19}, {9, 20}},  // ㄹ
    {{2, 0},  {9, 1},  {9, 3}, {2, 3},  {23, 4}, {2, 6},  {2, 6},  {23, 4}, {23, 8}, {2, 10}, {2, 10},
     {2, 12}, {2, 12}, {9, 2}, {2, 15}, {2, 15}, {2, 16}, {2, 17}, {2, 18}, {9, 19}, {9, 17}},  // ㄺ
    {{17, 0},  {9, 1},   {17, 3},  {17, 3},  {17, 4},  {17, 6},  {17, 6},
     {17, 7},  {17, 8},  {17, 9},  {17, 10}, {17, 12}, {17, 12}, {9, 8},
     {17, 15}, {17, 15}, {17, 16}, {17, 17}, {17, 18}, {17, 19}, {17, 20}},  // ㄻ
    {{9, 0},  {9, 1},  {9, 3}, {9, 3},  {17, 4}, {9, 6},  {9, 6},  {9, 7},  {17, 8}, {9, 9}, {9, 10},
     {9, 12}, {9, 12}, {9, 9}, {9, 15}, {9, 15}, {9, 16}, {9, 17}, {9, 18}, {9, 19}, {9, 19}},  // ㄼ
    {{9, 0},  {9, 1},  {9, 2},  {9, 3},  {9, 4},  {9, 5},  {9, 6},  {9, 7},  {9, 8},  {9, 9}, {9, 10},
     {9, 11}, {9, 12}, {9, 12}, {9, 14}, {9, 15}, {9, 16}, {9, 17}, {9, 18}, {9, 19}, {9, 20}},  // ㄽ
    {{8, 0},  {9, 1},  {9, 3},  {9, 3},  {9, 7},  {9, 6},  {9, 6},  {9, 7},  {9, 8},  {9, 9}, {9, 10},
     {9, 12}, {9, 12}, {9, 22}, {9, 15}, {9, 15}, {9, 16}, {9, 17}, {9, 18}, {9, 19}, {9, 20}},  // ㄾ
    {{19, 0},  {19, 1},  {19, 3},  {19, 3},  {17, 4},  {19, 6},  {19, 6},
     {19, 7},  {17, 8},  {19, 10}, {19, 10}, {19, 12}, {19, 12}, {9, 19},
     {19, 15}, {19, 15}, {19, 16}, {19, 17}, {19, 18}, {19, 19}, {19, 20}},  // ㄿ
    {{9, 0},  {9, 1},  {9, 17}, {9, 3},  {9, 7},  {9, 18}, {9, 6},  {9, 7},  {9, 8},  {9, 9}, {9, 10},
     {9, 12}, {9, 12}, {1, 7},  {9, 16}, {9, 15}, {9, 16}, {9, 17}, {9, 18}, {9, 19}, {9, 20}},  // ㅀ
    {{17, 0},  {17, 1},  {17, 2},  {17, 3},  {17, 4},  {17, 5},  {17, 6},
     {17, 4},  {17, 8},  {17, 9},  {17, 10}, {17, 11}, {17, 12}, {1, 8},
     {17, 14}, {17, 15}, {17, 16}, {17, 17}, {17, 18}, {17, 19}, {17, 20}},  // ㅁ
    {},  // 18: no final consonant of the table
    {{19, 0},  {19, 1},  {19, 3},  {19, 3},  {17, 4},  {19, 6},  {19, 6},
     {17, 4},  {17, 8},  {19, 10}, {19, 10}, {19, 12}, {19, 12}, {1, 9},
     {19, 15}, {19, 15}, {19, 16}, {19, 17}, {19, 18}, {19, 19}, {1, 19}},  // ㅂ
    {{19, 0},  {19, 1},  {19, 3},  {19, 3},  {17, 4},  {19, 6},  {19, 6},
     {17, 4},  {17, 8},  {19, 10}, {19, 10}, {19, 12}, {19, 12}, {19, 12},
     {19, 15}, {19, 15}, {19, 16}, {19, 17}, {19, 18}, {19, 19}, {19, 20}},  // ㅄ
    {{8, 0},  {8, 1},  {8, 3},  {8, 3},  {5, 4},  {8, 6},  {8, 6},  {5, 4},  {5, 8},  {8, 10}, {8, 10},
     {8, 12}, {8, 12}, {1, 11}, {8, 15}, {8, 15}, {8, 16}, {8, 17}, {8, 18}, {8, 19}, {1, 18}},  // ㅅ
    {{8, 0},  {8, 1},  {8, 3},  {8, 3},  {5, 4},  {8, 6},  {8, 6},  {5, 4},  {5, 8},  {8, 10}, {8, 10},
     {8, 12}, {8, 12}, {1, 12}, {8, 15}, {8, 15}, {8, 16}, {8, 17}, {8, 18}, {8, 19}, {8, 20}},  // ㅆ
    {{23, 0},  {23, 1},  {23, 2},  {23, 3},  {23, 4},  {23, 5},  {23, 6},
     {23, 4},  {23, 8},  {23, 9},  {23, 10}, {23, 11}, {23, 12}, {23, 13},
     {23, 14}, {23, 15}, {23, 16}, {23, 17}, {23, 18}, {23, 19}, {23, 20}},  // ㅇ
    {{8, 0},  {8, 1},  {8, 3},  {8, 3},  {5, 4},  {8, 6},  {8, 6},  {8, 7},  {5, 8},  {8, 10}, {8, 10},
     {8, 12}, {8, 12}, {1, 14}, {8, 15}, {8, 15}, {8, 16}, {8, 17}, {8, 18}, {8, 19}, {1, 16}},  // ㅈ
    {{8, 0},  {8, 1},  {8, 3},  {8, 3},  {5, 4},  {8, 6},  {8, 6},  {8, 7},  {5, 8},  {8, 10}, {8, 10},
     {8, 12}, {8, 12}, {1, 16}, {8, 15}, {8, 15}, {8, 16}, {8, 17}, {8, 18}, {8, 19}, {1, 18}},  // ㅊ
    {{2, 0},  {2, 1},  {2, 3},  {2, 3},  {23, 4}, {2, 6},  {2, 6},  {2, 7},  {23, 8}, {2, 10}, {2, 10},
     {2, 12}, {2, 12}, {1, 17}, {2, 15}, {2, 15}, {2, 16}, {2, 17}, {2, 18}, {2, 19}, {1, 17}},  // ㅋ
    {{8, 0},  {8, 1},  {8, 3},  {8, 3},  {5, 4},  {8, 6},  {8, 6},  {5, 4},  {5, 8},  {8, 10}, {8, 10},
     {8, 12}, {8, 12}, {1, 22}, {8, 15}, {8, 15}, {8, 16}, {8, 17}, {8, 18}, {8, 19}, {1, 18}},  // ㅌ
    {{19, 0},  {19, 1},  {19, 3},  {19, 3},  {17, 4},  {19, 6},  {19, 6},
     {17, 4},  {17, 8},  {19, 10}, {19, 10}, {19, 12}, {19, 12}, {1, 19},
     {19, 15}, {19, 15}, {19, 16}, {19, 17}, {19, 18}, {19, 19}, {1, 19}},  // ㅍ
    {{8, 0},  {8, 1},  {1, 17}, {8, 3},  {5, 4},  {1, 18}, {8, 6},  {8, 7},  {5, 8},  {8, 9}, {8, 10},
     {1, 12}, {8, 12}, {1, 13}, {1, 16}, {8, 15}, {8, 16}, {8, 17}, {8, 18}, {8, 19}, {1, 20}},  // ㅎ
};

// Readings in EUC-KR: the digits 0 to 9, one syllable each, and the Latin letters A to Z.
const char* const kDigitReadings[10] = {
    "\xB0\xF8", "\xC0\xCF", "\xC0\xCC", "\xBB\xEF", "\xBB\xE7",  // 공 일 이 삼 사
    "\xBF\xC0", "\xC0\xB0", "\xC4\xA5", "\xC6\xC8", "\xB1\xB8",  // 오 육 칠 팔 구
};
// Indexed by the letter's distance from 'a', for both cases. Each syllable takes two bytes; the
// longest reading, that of W, has three syllables and adds nine jamo codes.
const char* const kLetterReadings[26] = {
    "\xBF\xA1\xC0\xCC",          // A 에이
    "\xBA\xF1",                  // B 비
    "\xBE\xBE",                  // C 씨
    "\xB5\xF0",                  // D 디
    "\xC0\xCC",                  // E 이
    "\xBF\xA1\xC7\xC1",          // F 에프
    "\xC1\xF6",                  // G 지
    "\xBF\xA1\xC0\xCC\xC4\xA1",  // H 에이치
    "\xBE\xC6\xC0\xCC",          // I 아이
    "\xC1\xA6\xC0\xCC",          // J 제이
    "\xC4\xC9\xC0\xCC",          // K 케이
    "\xBF\xA4",                  // L 엘
    "\xBF\xA5",                  // M 엠
    "\xBF\xA3",                  // N 엔
    "\xBF\xC0",                  // O 오
    "\xC7\xC7",                  // P 피
    "\xC5\xA5",                  // Q 큐
    "\xBE\xCB",                  // R 알
    "\xBF\xA1\xBE\xB2",          // S 에쓰
    "\xC6\xBC",                  // T 티
    "\xC0\xAF",                  // U 유
    "\xBA\xEA\xC0\xCC",          // V 브이
    "\xB6\xB0\xBA\xED\xB7\xF9",  // W 떠블류
    "\xBF\xA2\xBD\xBA",          // X 엑스
    "\xBF\xCD\xC0\xCC",          // Y 와이
    "\xC1\xAC",                  // Z 젯
};

// A test of the single-byte characters: past this many codes the text is read no further.
constexpr int kJamoStop = 143;
// Number of buffers in each array. The normaliser fills the first one and reports one text, so the
// loops over texts run once.
constexpr int kNormTexts = 10;

// Both buffer arrays are owned here and are null whenever the status is closed. The error word
// gathers codes by OR, except where an open sets it afresh.
struct KoreanState {
    _ZPH_G2P_Param param = ZPH_G2P_DefaultParam();
    unsigned status = ZPH_G2P_STATUS_CLOSED;
    unsigned error = 0;
    char** normText = nullptr;
    char** phonemeBuf = nullptr;
};
KoreanState g_kr;

// The status is 0 when closed, 1 after an open or reset and 2 once a text has been taken.
struct NormaliserState {
    int params[2] = {10, 100};
    unsigned status = 0;
    unsigned error = 0;
};
NormaliserState g_tn;

// The Johab code's three jamo appended, when they fit beside the terminating 0.
bool AppendJohab(unsigned short johab, unsigned char* jamo, int* used) {
    // Either all three codes are added or none, so the number used stays a multiple of three; the
    // loops over syllables depend on that.
    if (*used + 3 > KR_JAMO_BUFFER - 1)
        return false;
    // Below the top bit a Johab code holds three fields of five bits. For 한, 0xD065, they are 20
    // (ㅎ), 3 (ㅏ) and 5 (ㄴ).
    jamo[(*used)++] = static_cast<unsigned char>((johab >> 10) & 0x1F);
    jamo[(*used)++] = static_cast<unsigned char>((johab >> 5) & 0x1F);
    jamo[(*used)++] = static_cast<unsigned char>(johab & 0x1F);
    return true;
}

// The Johab code of a two-byte character, or 0 for one that is no Hangul letter or syllable.
unsigned short TwoByteJohab(unsigned char lead, unsigned char trail) {
    // These trail bytes give the indexes 0 to 50, exactly the 51 entries of the letter table.
    if (lead == 0xA4 && trail >= 0xA1 && trail <= 0xD3)
        return g_g2pKrSingleTable[trail - 0xA1];
    // 25 lead bytes with 94 trail bytes each make the 2350 entries. 한 is C7 D1, so its index is 23
    // * 94 + 48 = 2210.
    if (lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 && trail <= 0xFE)
        return g_g2pKrKsTbl[(lead - 0xB0) * 94 + (trail - 0xA1)];
    return 0;
}

// The readings consist of whole two-byte characters, so steps of two always land on the
// terminator. When the buffer fills, the syllables already added stay.
bool AppendReading(const char* reading, unsigned char* jamo, int* used) {
    for (const char* p = reading; *p != '\0'; p += 2)
        if (!AppendJohab(TwoByteJohab(static_cast<unsigned char>(p[0]), static_cast<unsigned char>(p[1])),
                         jamo, used))
            return false;
    return true;
}

// The text's jamo codes, terminated by 0; their number.
int ReadJamo(const char* text, unsigned char* jamo) {
    int used = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0';) {
        if (*p >= 0x80) {
            // A lead byte right before the terminator has no partner; stepping two bytes from it
            // would jump over the end of the text.
            if (p[1] == '\0')
                break;
            const unsigned short johab = TwoByteJohab(p[0], p[1]);
            // A two-byte character that is not Hangul is skipped without ending the text; only a
            // full buffer ends it.
            if (johab != 0 && !AppendJohab(johab, jamo, &used))
                break;
            p += 2;
            continue;
        }
        bool fits = true;
        // Setting bit 0x20 folds capitals onto small letters, so 'B' and 'b' both take index 1.
        // Other single bytes, blanks included, add nothing, which is why neighbouring words meet
        // in the rules as if written together.
        if (*p >= '0' && *p <= '9')
            fits = AppendReading(kDigitReadings[*p - '0'], jamo, &used);
        else if ((*p | 0x20) >= 'a' && (*p | 0x20) <= 'z')
            fits = AppendReading(kLetterReadings[(*p | 0x20) - 'a'], jamo, &used);
        ++p;
        // Two-byte characters never come to this test. The first multiple of three above 143 is
        // 144, so after 48 syllables the next single-byte character, even a blank, is the last one
        // read.
        if (!fits || used > kJamoStop)
            break;
    }
    jamo[used] = 0;
    return used;
}

// After a consonant ㅢ is read as ㅣ and ㅖ as ㅔ; keepYe leaves ㅖ alone and is set for the initial ㄹ,
// as in 례.
unsigned char AdjustedVowel(unsigned char vowel, bool keepYe) {
    if (vowel == kVowelUi)
        return kVowelI;
    if (vowel == kVowelYe && !keepYe)
        return kVowelE;
    return vowel;
}

// Rewrites each final consonant with the next initial, then the vowels after consonants.
void ApplyRules(const unsigned char* jamo, int used, unsigned char* rules) {
    // The copy takes the terminating 0 along. The rules read from jamo and write to rules, so a
    // rewritten initial cannot influence the next pair.
    std::memcpy(rules, jamo, static_cast<size_t>(used) + 1);
    if (used < 3)
        return;
    // The loop adjusts vowels only in the syllable after a pair, so the first syllable is handled
    // here.
    if (jamo[0] != kIeung && jamo[0] != kRieul)
        rules[1] = AdjustedVowel(jamo[1], false);
    for (int k = 0; k + 3 <= used; k += 3) {
        const unsigned char final = jamo[k + 2];
        // At the end of the text column 0 is chosen. Its new initial is 0 in every row, so the
        // loop returns before it would read a vowel that is not there.
        const unsigned char next = k + 3 < used ? jamo[k + 3] : 0;
        // Five-bit codes reach 31 but the table has 30 rows and 21 columns. A code outside it ends
        // the text after the current syllable.
        if (final >= 30 || next >= 21) {
            rules[k + 3 < used ? k + 3 : used] = 0;
            return;
        }
        // Example: 같이 has final 27 (ㅌ) before initial 13 (ㅇ), and the entry {1, 22} empties the
        // final and moves ㅌ or ㅊ over. The next vowel is ㅣ, so it becomes ㅊ and the phones are g a
        // c i.
        rules[k + 2] = kRules[final][next][0];
        unsigned char initial = kRules[final][next][1];
        // Besides the end of the text, the empty rows 0 and 18 lead here. The 0 written over the
        // next initial is what stops the phone loop in Lang_KR_G2P_Convert.
        if (initial == 0) {
            if (k + 3 < used)
                rules[k + 3] = 0;
            return;
        }
        const unsigned char nextVowel = jamo[k + 4];
        if (initial == kDigeutOrJieut)
            initial = nextVowel == kVowelI ? kJieut : kDigeut;
        else if (initial == kTieutOrChieut)
            initial = nextVowel == kVowelI ? kChieut : kTieut;
        rules[k + 3] = initial;
        // A vowel written after ㅇ keeps its sound even when a final moves in front of it. 문의
        // therefore gives m u n I, while 무늬, written with ㄴ, gives m u n i.
        if (initial != kIeung && next != kIeung)
            rules[k + 4] = AdjustedVowel(nextVowel, initial == kRieul);
    }
}

// Only 0 and the listed single codes pass. 8 and any sum of codes, such as 3, become the general
// normaliser error.
unsigned TranslateNormaliser(unsigned code) {
    switch (code) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 16:
        case 32:
        case 64:
        case 128:
        case 256:
        case 512:
        case 1024:
        case 2048:
            return code;
        default:
            return ZPH_G2P_E_NORMALISER;
    }
}

bool Allocate(char*** buffers) {
    *buffers = static_cast<char**>(g_kr.param.allocate(sizeof(char*) * kNormTexts));
    if (*buffers == nullptr)
        return false;
    bool all = true;
    // The loop goes on after a failed allocation, because Release looks at all ten entries and
    // each must hold a pointer or null. On false the caller has to call Release.
    for (int i = 0; i < kNormTexts; ++i) {
        (*buffers)[i] = static_cast<char*>(g_kr.param.allocate(KR_NORM_TEXT + 1));
        all = all && (*buffers)[i] != nullptr;
        if ((*buffers)[i] != nullptr)
            (*buffers)[i][0] = '\0';
    }
    return all;
}

// Accepts an array that was never allocated or only partly filled, and sets it to null so that a
// second call does nothing. It frees through g_kr.param, which must still hold the callbacks used
// for the allocation.
void Release(char*** buffers) {
    if (*buffers == nullptr)
        return;
    for (int i = 0; i < kNormTexts; ++i)
        if ((*buffers)[i] != nullptr)
            g_kr.param.free((*buffers)[i]);
    g_kr.param.free(*buffers);
    *buffers = nullptr;
}

// 1, 2 and 4 are not 0 but still leave the converter usable, so Open and Reset go on with them and
// hand them to the caller.
bool Success(unsigned code) {
    return code == 0 || code == 1 || code == 2 || code == 4;
}

// Copies the text into the caller's word buffer, cut before a character that would not fit.
void CopyWord(char* word, const char* text) {
    int length = 0;
    for (int i = 0; text[i] != '\0';) {
        // A high byte just before the terminator counts as a single character, so the scan cannot
        // step over the end.
        const int size = static_cast<unsigned char>(text[i]) >= 0x80 && text[i + 1] != '\0' ? 2 : 1;
        // One byte is kept for the terminator. With a 50-byte buffer, 25 two-byte syllables are
        // cut to 24, since the last would end at byte 50 and only 49 are available.
        if (i + size > ZPH_G2P_WORD_BUFFER - 1)
            break;
        i += size;
        length = i;
    }
    std::memcpy(word, text, static_cast<size_t>(length));
    word[length] = '\0';
}

}  // namespace

// A held error above the limit is returned before anything else is examined. Opening twice
// replaces the error word but leaves the session open.
unsigned Lang_KR_TN_Open(const int params[2]) {
    if (g_tn.error > ZPH_G2P_SUCCESS_LIMIT)
        return g_tn.error;
    if (g_tn.status != 0) {
        g_tn.error = ZPH_G2P_E_STATE;
        return ZPH_G2P_E_STATE;
    }
    if (params == nullptr) {
        g_tn.error = ZPH_G2P_E_NORMALISER_PARAM;
        return ZPH_G2P_E_NORMALISER_PARAM;
    }
    // A value of zero or less keeps the setting already stored, which may come from an earlier
    // open.
    for (int i = 0; i < 2; ++i)
        if (params[i] > 0)
            g_tn.params[i] = params[i];
    g_tn.status = 1;
    g_tn.error = 0;
    return 0;
}

unsigned Lang_KR_TN_Reset() {
    if (g_tn.status == 0) {
        g_tn.error |= ZPH_G2P_E_NOT_OPEN;
        return ZPH_G2P_E_NOT_OPEN;
    }
    g_tn.status = 1;
    return 0;
}

// Clears the error only when the session was open; one recorded while closed stays and is returned
// by the next open.
void Lang_KR_TN_Close() {
    if (g_tn.status != 0) {
        g_tn.error = 0;
        g_tn.status = 0;
    }
}

const char* Lang_KR_TN_GetVersion() {
    return "1.0.0";
}
unsigned Lang_KR_TN_GetStatus() {
    return g_tn.status;
}
unsigned Lang_KR_TN_GetErrorCode() {
    return g_tn.error;
}

// Returns the number of texts written, or 0 when closed, with the reason left in the error word.
// out[0] needs room for KR_NORM_TEXT bytes and the terminator; both callers refuse longer texts
// first, so nothing is cut here.
int Lang_KR_TN_GetNormText(const char* text, char** out) {
    if (g_tn.status == 0) {
        g_tn.error |= ZPH_G2P_E_NOT_OPEN;
        return 0;
    }
    const size_t length = strnlen(text, KR_NORM_TEXT);
    std::memcpy(out[0], text, length);
    out[0][length] = '\0';
    g_tn.status = 2;
    return 1;
}

// Returns the number of phones, written without blanks between them. Every three jamo codes give
// at most three phones, so buffers of KR_JAMO_BUFFER bytes are enough for all three arrays. On 0
// for a text without jamo, rules and phones have not been written.
int Lang_KR_G2P_Convert(const char* text, unsigned char* jamo, unsigned char* rules, char* phones,
                        int* jamoCount) {
    const int used = ReadJamo(text, jamo);
    if (jamoCount != nullptr)
        *jamoCount = used;
    if (used == 0)
        return 0;
    ApplyRules(jamo, used, rules);
    int count = 0;
    // An initial of 0 is the mark ApplyRules leaves where the text has to stop. The masks keep
    // each index within the 32 entries of its table.
    for (int k = 0; k + 3 <= used && rules[k] != 0; k += 3) {
        const unsigned char initial = kInitialPhones[rules[k] & 0x1F];
        if (initial != kNone)
            phones[count++] = static_cast<char>(initial);
        phones[count++] = static_cast<char>(kVowelPhones[rules[k + 1] & 0x1F]);
        const unsigned char final = kFinalPhones[rules[k + 2] & 0x1F];
        if (final != kNone)
            phones[count++] = static_cast<char>(final);
    }
    phones[count] = '\0';
    return count;
}

unsigned ZPH_G2P_KR_Open(const _ZPH_G2P_Param* param) {
    if (g_kr.error > ZPH_G2P_SUCCESS_LIMIT)
        return g_kr.error;
    if (g_kr.status != ZPH_G2P_STATUS_CLOSED) {
        g_kr.error = ZPH_G2P_E_STATE;
        return ZPH_G2P_E_STATE;
    }
    g_kr.error = 0;
    if (param == nullptr) {
        g_kr.error = ZPH_G2P_E_ARGUMENT;
        return ZPH_G2P_E_ARGUMENT;
    }
    // The parameters must be copied before the first Allocate, which calls the allocator stored in
    // g_kr.
    ZPH_G2P_CopyParam(&g_kr.param, param);
    // If the first array fails the second is not tried and stays null, which Release accepts.
    if (!Allocate(&g_kr.normText) || !Allocate(&g_kr.phonemeBuf)) {
        Release(&g_kr.normText);
        Release(&g_kr.phonemeBuf);
        g_kr.error |= ZPH_G2P_E_NO_ROOM;
        return ZPH_G2P_E_NO_ROOM;
    }
    const int params[2] = {10, 100};
    // The normaliser is opened last, so a failure here leaves only the buffers to give back.
    const unsigned code = TranslateNormaliser(Lang_KR_TN_Open(params));
    g_kr.error |= code;
    if (!Success(code)) {
        Release(&g_kr.normText);
        Release(&g_kr.phonemeBuf);
        return code;
    }
    // Set only once buffers and normaliser are ready, so a failed open leaves the module closed.
    g_kr.status = ZPH_G2P_STATUS_OPEN;
    return code;
}

// Resets the normaliser and the status but keeps the buffers and parameters, so the next run needs
// no new open.
unsigned ZPH_G2P_KR_Reset() {
    if (g_kr.status < ZPH_G2P_STATUS_OPEN) {
        g_kr.error |= ZPH_G2P_E_NOT_OPEN;
        return ZPH_G2P_E_NOT_OPEN;
    }
    const unsigned code = TranslateNormaliser(Lang_KR_TN_Reset());
    g_kr.error |= code;
    if (Success(code))
        g_kr.status = ZPH_G2P_STATUS_OPEN;
    return code;
}

// Closing a closed converter returns 0 and changes nothing, so an error recorded before any open
// survives it.
unsigned ZPH_G2P_KR_Close() {
    if (g_kr.status != ZPH_G2P_STATUS_CLOSED) {
        Release(&g_kr.normText);
        Release(&g_kr.phonemeBuf);
        Lang_KR_TN_Close();
        g_kr.error = 0;
        g_kr.status = ZPH_G2P_STATUS_CLOSED;
    }
    return 0;
}

unsigned ZPH_G2P_KR_Run(const char* text, _Word* words, int* count) {
    if (g_kr.status < ZPH_G2P_STATUS_OPEN) {
        g_kr.error |= ZPH_G2P_E_NOT_OPEN;
        return ZPH_G2P_E_NOT_OPEN;
    }
    // The pointers are tested before *count is read. This code goes back to the caller only and is
    // not added to the module's error word.
    if (words == nullptr || count == nullptr || *count < 1 || std::strlen(text) > KR_NORM_TEXT)
        return ZPH_G2P_E_NO_ROOM;
    const int texts = Lang_KR_TN_GetNormText(text, g_kr.normText);
    if (texts == 0) {
        g_kr.error |= TranslateNormaliser(Lang_KR_TN_GetErrorCode());
        return ZPH_G2P_E_NORMALISER;
    }
    unsigned char jamo[KR_JAMO_BUFFER];
    unsigned char rules[KR_JAMO_BUFFER];
    char phones[KR_JAMO_BUFFER];
    // All phones are made in the module's own buffers before the caller's record is touched, so a
    // text without phones leaves count, record and status as they were.
    for (int i = 0; i < texts; ++i) {
        const int n = Lang_KR_G2P_Convert(g_kr.normText[i], jamo, rules, phones, nullptr);
        if (n == 0)
            return ZPH_G2P_E_NO_PHONE;
        if (n > KR_PHONE_TEXT)
            return ZPH_G2P_E_NO_ROOM;
        std::memcpy(g_kr.phonemeBuf[i], phones, static_cast<size_t>(n) + 1);
    }
    g_kr.status = ZPH_G2P_STATUS_RUN;
    *count = 1;
    // The record gets the caller's text, not the normalised copy, shortened where needed; the
    // phones still cover the longer text.
    CopyWord(words[0].word, text);
    words[0].kind = 2;
    words[0].count = texts;
    char phoneText[KR_PHONE_TEXT + 1];
    int used = 0;
    for (int i = 0; i < texts; ++i) {
        const int n = static_cast<int>(std::strlen(g_kr.phonemeBuf[i]));
        // n phones take n letters and n - 1 blanks, so the 11 phones of 한국 사람 need 21 bytes. n is
        // at least 1, because texts without phones have already returned.
        const int needed = (i > 0 ? 3 : 0) + 2 * n - 1;
        if (used + needed > KR_PHONE_TEXT)
            return ZPH_G2P_E_NO_ROOM;
        if (i > 0) {
            std::memcpy(phoneText + used, " | ", 3);
            used += 3;
        }
        for (int p = 0; p < n; ++p) {
            if (p > 0)
                phoneText[used++] = ' ';
            phoneText[used++] = g_kr.phonemeBuf[i][p];
        }
    }
    phoneText[used] = '\0';
    // The string is built locally and copied once complete, so running out of room above leaves
    // the caller's phone buffer unwritten. That buffer must hold KR_PHONE_TEXT + 1 bytes.
    std::memcpy(words[0].phones, phoneText, static_cast<size_t>(used) + 1);
    return 0;
}

// Works like ZPH_G2P_KR_Run but writes the bare phone letters of each text into out[i], without
// blanks and without filling a record. A null or overlong text gives 0.
int Lang_KR_G2P_GetPhoneme(const char* text, char** out) {
    if (g_kr.status < ZPH_G2P_STATUS_OPEN) {
        g_kr.error |= ZPH_G2P_E_NOT_OPEN;
        return ZPH_G2P_E_NOT_OPEN;
    }
    if (text == nullptr || std::strlen(text) > KR_NORM_TEXT)
        return 0;
    const int texts = Lang_KR_TN_GetNormText(text, g_kr.normText);
    if (texts == 0) {
        g_kr.error |= TranslateNormaliser(Lang_KR_TN_GetErrorCode());
        return 0;
    }
    unsigned char jamo[KR_JAMO_BUFFER];
    unsigned char rules[KR_JAMO_BUFFER];
    char phones[KR_JAMO_BUFFER];
    for (int i = 0; i < texts; ++i) {
        const int n = Lang_KR_G2P_Convert(g_kr.normText[i], jamo, rules, phones, nullptr);
        if (n == 0)
            return ZPH_G2P_E_NO_PHONE;
        // Each out[i] is taken to hold KR_NORM_TEXT + 1 bytes; a longer phone string is cut to
        // leave room for the terminator.
        const int kept = n < KR_NORM_TEXT ? n : KR_NORM_TEXT;
        std::memcpy(out[i], phones, static_cast<size_t>(kept));
        out[i][kept] = '\0';
    }
    g_kr.status = ZPH_G2P_STATUS_RUN;
    return texts;
}
