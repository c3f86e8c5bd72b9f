// Loading and fetching of the dictionary. Every index's offset and record are checked against
// "DICT.dat" once at load, so that a fetch (a fixed 120-byte copy) never reads outside it.
#include "hsyn_nlp_dict.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hsyn_nlp_hangul.h"
#include "hsyn_synthesis_engine.h"

// Index space of the perfect hash: used indexes lie below nkeys, and nkeys itself stands for "not
// found".
int nkeys = DICT_NKEYS;
// Two bytes per index: the key's first byte, then its length with the NUL. A length of 0 marks an
// unused index.
unsigned char* dictidxp = nullptr;
// For each index, the offset of its record in ttsdict.
int32_t* dictcontp = nullptr;
char* ttsdict = nullptr;

char _FINAL_, _INITI_, _NC_, _FW_, _SCO_, _SCL_, _SLQ_, _SRQ_, _SCN_, _SNB_;
char _SSU_, _SSY_, _SSO_, _AD_, _NR_, _PS_, _PD_, _EP_, _PA_, _PZ_;
char _EC_, _EF_, _EX_, _PP_, _VB_, _VJ_, _XV_, _XJ_, _VX_, _XN_, _IT_, _INT_;
char openClass[10];
char jcpInfo[4];
int jcphash;

namespace {

char g_error[200];
// Scratch copy shared by all fetches, so two fetches must not run at the same time.
char sztmpdict[DICT_RECORD_SIZE];

// Always returns -1, so a caller can record the reason and fail in one statement.
int Refuse(const char* format, const char* name) {
    std::snprintf(g_error, sizeof g_error, format, name);
    return -1;
}

// Reads exactly `size` bytes of the data folder's `name`, which must be that long.
int ReadWhole(const char* name, void* buffer, int size) {
    FILE* file = FileSys_Open(reinterpret_cast<unsigned char*>(const_cast<char*>(name)));
    if (file == nullptr)
        return Refuse("dictionary: %s is missing in the data folder", name);
    FileSys_Seek(file, 0, SEEK_END);
    int length = FileSys_GetFileSize(file);
    FileSys_Seek(file, 0, SEEK_SET);
    // A file of another length is not read at all, so the buffer cannot overflow. The file is
    // closed before either check returns.
    int read = length == size ? FileSys_Read(file, buffer, size) : 0;
    FileSys_Close(file);
    if (length != size)
        return Refuse("dictionary: %s has the wrong size", name);
    if (read != 1)
        return Refuse("dictionary: %s cannot be read", name);
    return 0;
}

// The number is stored lowest byte first, so the loop starts at the last byte: 34 12 followed by
// six zeros gives 0x1234.
uint64_t StoredKeySet() {
    const unsigned char* p = reinterpret_cast<unsigned char*>(ttsdict) + DICT_DATA_SIZE - 8;
    uint64_t id = 0;
    for (int i = 7; i >= 0; --i)
        id = (id << 8) | p[i];
    return id;
}

// Every used index: a key of the stored first byte and length at an offset inside the records,
// the record (key, content, both NULs) within 120 bytes.
int CheckRecords() {
    // The key set block at the end of the file is no record, so no offset may reach into it.
    const int records_end = DICT_DATA_SIZE - DICT_KEYSET_BYTES;
    for (int h = 0; h < nkeys; ++h) {
        int key_size = dictidxp[2 * h + 1];
        if (key_size == 0)
            continue;
        int32_t offset = dictcontp[h];
        if (key_size > DICT_KEY_MAX || offset < 0 || offset >= records_end)
            return Refuse("dictionary: %s holds a record outside the file", "DICT.dat");
        // A record starting 40 bytes before the end of the records may use only those 40;
        // elsewhere the limit is the 120 bytes that a fetch copies. With the key "ab" the first
        // NUL lies at 2, so the stored length must be 3.
        int room = records_end - offset < DICT_RECORD_SIZE ? records_end - offset : DICT_RECORD_SIZE;
        const char* record = ttsdict + offset;
        const void* key_end = std::memchr(record, 0, room);
        const void* content_end = key_end == nullptr
                                      ? nullptr
                                      : std::memchr(static_cast<const char*>(key_end) + 1, 0,
                                                    room - (static_cast<const char*>(key_end) - record) - 1);
        // The content must also fit a fetch result (100 bytes with its NUL).
        if (content_end == nullptr || static_cast<const char*>(key_end) - record + 1 != key_size ||
            static_cast<const char*>(content_end) - static_cast<const char*>(key_end) > DICT_KEY_MAX ||
            static_cast<unsigned char>(record[0]) != dictidxp[2 * h])
            return Refuse("dictionary: %s holds a damaged record", "DICT.dat");
    }
    return 0;
}

}  // namespace

// The codes are looked up by name, so they follow the tag table behind TagIdx. Until this has run
// they are all 0.
void InitTag() {
    struct Global {
        char* code;
        const char* name;
    };
    static const Global globals[] = {
        {&_FINAL_, "FIN"}, {&_INITI_, "INI"}, {&_NC_, "nc"},  {&_FW_, "fw"},  {&_SCO_, "sc"}, {&_SCL_, "se"},
        {&_SLQ_, "sl"},    {&_SRQ_, "sr"},    {&_SCN_, "sd"}, {&_SNB_, "nb"}, {&_SSU_, "su"}, {&_SSY_, "sy"},
        {&_SSO_, "so"},    {&_AD_, "ad"},     {&_NR_, "nr"},  {&_PS_, "ps"},  {&_PD_, "pd"},  {&_EP_, "ep"},
        {&_PA_, "pa"},     {&_PZ_, "pc"},     {&_EC_, "ec"},  {&_EF_, "ef"},  {&_EX_, "ex"},  {&_PP_, "pp"},
        {&_VB_, "vb"},     {&_VJ_, "vj"},     {&_XV_, "xv"},  {&_XJ_, "xj"},  {&_VX_, "vx"},  {&_XN_, "xn"},
        {&_IT_, "it"},     {&_INT_, "int"}};
    for (const Global& g : globals)
        *g.code = TagIdx(g.name);
    // Builds a short NUL-terminated string around the code of "pp", so it must come after the loop
    // that sets _PP_.
    jcpInfo[0] = 'T';
    jcpInfo[1] = _PP_;
    jcpInfo[2] = '0';
    jcpInfo[3] = 0;
    jcphash = getphash("i");
}

// Fills all ten places and leaves no room for a NUL, so openClass must be searched by count and
// not as a string.
void InitOpenClass() {
    static const char* const names[10] = {"na", "ns", "nc", "nr", "vb", "vj", "dn", "ad", "ac", "it"};
    for (int i = 0; i < 10; ++i)
        openClass[i] = TagIdx(names[i]);
}

void InitTagTables() {
    InitTag();
    InitOpenClass();
}

const char* DictError() {
    return g_error;
}

// The low 15 bits of the hash pick an entry of tab, whose scramble value is combined with the top
// 15 bits: v = 0x00060005 gives 3 ^ scramble[tab[5]]. A key outside the dictionary gets a number
// too, so the caller must still check the range and compare the key.
uint32_t phash(const char* key, int len) {
    uint32_t v =
        lookup(reinterpret_cast<const unsigned char*>(key), static_cast<uint32_t>(len), DICT_HASH_LEVEL);
    return (v >> 17) ^ scramble[tab[v & 0x7fff]];
}

// Hashes without the NUL, as db_fetch does with dsize - 1, so both give the same index for a key.
int getphash(const char* str) {
    return static_cast<int>(phash(str, static_cast<int>(std::strlen(str))));
}

// The argument is not used; the files come from the engine's data folder. Buffers are allocated
// once and reused, so a second call reloads in place. Each step runs only if the ones before it
// succeeded, which keeps the first reason in g_error.
int db_open(const char*) {
    nkeys = DICT_NKEYS;
    g_error[0] = 0;
    if (dictidxp == nullptr)
        dictidxp = static_cast<unsigned char*>(std::malloc(2 * DICT_NKEYS));
    if (dictcontp == nullptr)
        dictcontp = static_cast<int32_t*>(std::malloc(4 * DICT_NKEYS));
    // The extra 120 zero bytes let a fetch copy a full record length even from an offset close to
    // the end of the file.
    if (ttsdict == nullptr)
        ttsdict = static_cast<char*>(std::calloc(DICT_DATA_SIZE + DICT_RECORD_SIZE, 1));
    int result = ReadWhole("DICTIDXP.dat", dictidxp, 2 * nkeys);
    if (result == 0)
        result = ReadWhole("DICTCONTP.dat", dictcontp, 4 * nkeys);
    if (result == 0)
        result = ReadWhole("DICT.dat", ttsdict, DICT_DATA_SIZE);
    // The hash tables belong to the program and fit one key set only. With another key set, keys
    // would land on the wrong indexes, so the stored tag and number are compared before any record
    // is checked.
    if (result == 0 && (std::memcmp(ttsdict + DICT_DATA_SIZE - DICT_KEYSET_BYTES, DICT_KEYSET_TAG, 8) != 0 ||
                        StoredKeySet() != dict_keyset_id))
        result = Refuse("dictionary: %s comes from another build (its key set differs from this program's)",
                        "DICT.dat");
    if (result == 0)
        result = CheckRecords();
    if (result != 0)
        std::memset(dictidxp, 0, 2 * DICT_NKEYS);  // a refused dictionary finds nothing
    return result;
}

int OpenDict(const char* fname) {
    return db_open(fname);
}

// key.dsize counts the NUL, so an empty key (1) is refused. On success dptr holds the content and
// dsize the key's index, not a length. On a miss dptr is empty and dsize is nkeys.
datum db_fetch(const datum& key) {
    datum result;
    result.dptr[0] = 0;
    result.dsize = nkeys;
    if (dictidxp == nullptr || key.dsize < 2 || key.dsize > DICT_KEY_MAX)
        return result;
    uint32_t h = phash(key.dptr, key.dsize - 1);
    // First byte and length turn away most foreign keys before the record is copied. An unused
    // index has length 0 and can never match, which is also how a refused dictionary finds
    // nothing.
    if (h >= static_cast<uint32_t>(nkeys) || dictidxp[2 * h] != static_cast<unsigned char>(key.dptr[0]) ||
        dictidxp[2 * h + 1] != key.dsize)
        return result;
    std::memcpy(sztmpdict, ttsdict + dictcontp[h], DICT_RECORD_SIZE);
    // The comparison takes in the NUL, so a key that is only the beginning of a longer one does
    // not match.
    if (std::memcmp(sztmpdict, key.dptr, key.dsize) != 0)
        return result;
    // The record was checked at load: its content ends inside the copy.
    std::strcpy(result.dptr, sztmpdict + key.dsize);
    result.dsize = static_cast<int>(h);
    return result;
}

// Clearing the pointers makes later fetches miss and lets db_open allocate again; a second call
// does nothing.
void CloseDict() {
    std::free(dictidxp);
    std::free(dictcontp);
    std::free(ttsdict);
    dictidxp = nullptr;
    dictcontp = nullptr;
    ttsdict = nullptr;
}

// Returns 1 for success and 0 for failure, unlike db_open with 0 and -1. On failure the tag codes
// and the Hangul code settings are left as they were.
int loadTTS() {
    if (db_open(nullptr) != 0) {
        std::fprintf(stderr, "%s\n", DictError());
        return 0;
    }
    InitTagTables();
    InputHanCode(1);
    OutputHanCode(1);
    return 1;
}

// Keeps the dictionary in memory; CloseDict is what frees it.
int unloadTTS() {
    return 1;
}

// The dsize that db_fetch returns on a miss, one past the last valid index.
int unknownhashval() {
    return nkeys;
}
