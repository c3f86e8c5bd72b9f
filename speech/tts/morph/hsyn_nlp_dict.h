// The Korean dictionary of the language processor and its tag table. The dictionary is three
// files of fixed size in the data folder, addressed by a perfect hash whose tables `tab` and
// `scramble` are compiled in: the program and its dictionary are built together, so set-up
// refuses a data folder whose key set differs from the compiled tables.
#pragma once

#include <cstdint>

constexpr int DICT_NKEYS = 62266;
constexpr int DICT_DATA_SIZE = 883206;  // "DICT.dat"
constexpr int DICT_RECORD_SIZE = 120;   // key, NUL, content, NUL at most
constexpr int DICT_KEY_MAX = 100;       // a key's length with its NUL
// The last bytes of "DICT.dat": this tag and the key-set identity (64 bits, little-endian).
constexpr char DICT_KEYSET_TAG[] = "DICTKEYS";
constexpr int DICT_KEYSET_BYTES = 16;
constexpr uint32_t DICT_HASH_LEVEL = 0x0f8d8389;

constexpr int TAG_COUNT = 55;
constexpr char TAG_NONE = 103;  // the tag code of a name that is no tag

// A key (`dsize` = length with NUL) or a result (content text, `dsize` = hash index or `nkeys`).
struct datum {
    char dptr[DICT_KEY_MAX];
    int dsize;
};

extern int nkeys;
extern unsigned char* dictidxp;
extern int32_t* dictcontp;
extern char* ttsdict;

// Written with the dictionary files by the dictionary builder.
extern const unsigned char tab[32768];
extern const unsigned int scramble[256];
extern const unsigned long long dict_keyset_id;

extern const char posTags[TAG_COUNT][4];
// Indices of the tags in posTags: the tagger and the pronunciation rules compare tag ranges.
enum PosIndex {
    POS_INI = 0,
    POS_SC,
    POS_SE,
    POS_SL,
    POS_SR,
    POS_SD,
    POS_SU,
    POS_SY,
    POS_SO,
    POS_FW,
    POS_NB,
    POS_NC,
    POS_NA,
    POS_NS,
    POS_NR,
    POS_NU,
    POS_ND,
    POS_NP,
    POS_NM,
    POS_NI,
    POS_NN,
    POS_VB,
    POS_VJ,
    POS_VI,
    POS_VX,
    POS_DN,
    POS_DM,
    POS_DI,
    POS_DU,
    POS_AD,
    POS_AM,
    POS_AI,
    POS_AC,
    POS_IT,
    POS_PS,
    POS_PO,
    POS_PD,
    POS_PV,
    POS_PA,
    POS_PP,
    POS_PT,
    POS_PX,
    POS_PC,
    POS_EC,
    POS_EX,
    POS_ED,
    POS_EN,
    POS_EP,
    POS_EF,
    POS_XN,
    POS_XV,
    POS_XJ,
    POS_XA,
    POS_FIN,
    POS_INT
};
static_assert(POS_INT == TAG_COUNT - 1, "one index per tag");
// '1' where a morpheme of the row tag may be followed inside a word by one of the column tag.
extern const char tranTable[TAG_COUNT][TAG_COUNT + 1];
extern const int32_t tagfreq[TAG_COUNT];
extern const int16_t tablog[33];

// Tag codes ('0' + index) set by InitTag.
extern char _FINAL_, _INITI_, _NC_, _FW_, _SCO_, _SCL_, _SLQ_, _SRQ_, _SCN_, _SNB_;
extern char _SSU_, _SSY_, _SSO_, _AD_, _NR_, _PS_, _PD_, _EP_, _PA_, _PZ_;
extern char _EC_, _EF_, _EX_, _PP_, _VB_, _VJ_, _XV_, _XJ_, _VX_, _XN_, _IT_, _INT_;
extern char openClass[10];
// The copula's information item and hash index, placed without a fetch.
extern char jcpInfo[4];
extern int jcphash;

uint32_t lookup(const unsigned char* k, uint32_t length, uint32_t level);
uint32_t phash(const char* key, int len);
int getphash(const char* str);

// Loads the three files from the data folder; 0, or -1 with the reason in DictError().
int db_open(const char* dbfname);
int OpenDict(const char* fname);
datum db_fetch(const datum& key);
void CloseDict();
const char* DictError();

char TagIdx(const char* in);
// True when a morpheme of tag code `tag` may be followed inside a word by one of `next`.
bool TagFollows(char tag, char next);
void InitTag();
void InitOpenClass();
void InitTagTables();
// 1 when the dictionary is loaded and the tags and converters are set, 0 (message on standard
// error) when the data folder's dictionary is missing, damaged or from another build.
int loadTTS();
int unloadTTS();
int unknownhashval();

int LogE_(int32_t L_x);
void Log_2(int32_t L_x, int16_t* exponent, int16_t* fraction);
// ln(frequency / count of the tag) in Q15.
int LexicalProb(int frequency, char tag);
int binsearch(const unsigned short* table, unsigned short key);
