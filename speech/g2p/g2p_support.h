#pragma once
// The converter's small container library: growable arrays, dynamic strings, string and pointer
// arrays, whitespace and field functions, a string hash table and a string-to-number dictionary.
// All memory goes through the module's allocate and free callbacks; the context handle that
// every container operation takes is handed on and never read.
#include <cstddef>
#include <cstdint>

#include "g2p/g2p_param.h"

extern const char CPRC_WSPACE[];
extern const char CPRC_EOL[];
extern const char CPTP_EMPTY_STRING[];
extern const char CPRC_EMPTY_STRING[];
extern const char CPTP_HASH[];
extern const char CPRC_HYPHEN[];

// Takes the allocate and free callbacks of `param` (zero words keep the current ones).
void CPTP_set_callbacks(const _ZPH_G2P_Param* param);

struct CPTP_array {
    int step;  // least number of elements added on growth
    int kept;  // a cleared array keeps a buffer of at most this many elements
    int capacity;
    int size;
    int elementSize;
    int owns;  // elements are pointers that the array frees
    void* data;
};

CPTP_array* CPTP_array_new(void* ctx, int step, int kept, int elementSize, int owns);
int CPTP_array_extend(void* ctx, CPTP_array* array, int n);
int CPTP_array_append(void* ctx, CPTP_array* array, const void* elements, int n);
void* CPTP_array_idx(const CPTP_array* array, int i);
void CPTP_array_clear(CPTP_array* array, void* ctx);
void CPTP_array_delete(CPTP_array* array, void* ctx);

CPTP_array* CPTP_voidparray_new(void* ctx);
int CPTP_voidparray_add(void* ctx, CPTP_array* array, void* pointer);
void* CPTP_voidparray_idx(const CPTP_array* array, int i);
int CPTP_voidparray_sz(const CPTP_array* array);
void CPTP_voidparray_delete(CPTP_array* array, void* ctx);

CPTP_array* CPTP_strarray_new(void* ctx);
int CPTP_strarray_add(void* ctx, CPTP_array* array, const char* text, int length);
const char* CPTP_strarray_idx(const CPTP_array* array, int i);
int CPTP_strarray_sz(const CPTP_array* array);
void CPTP_strarray_delete(CPTP_array* array, void* ctx);

// A byte array whose size counts the terminating NUL.
struct CPTP_dystr {
    CPTP_array* bytes;
};

CPTP_dystr* CPTP_dystr_newcustom(void* ctx, const char* text, int length, int step, int kept);
CPTP_dystr* CPTP_dystr_new(void* ctx, const char* text, int length);
int CPTP_dystr_append(void* ctx, CPTP_dystr* string, const char* text, int length);
void CPTP_dystr_clear(void* ctx, CPTP_dystr* string);
const char* CPTP_dystr_readline(void* ctx, CPTP_dystr* string, const char* position);
int CPTP_dystr_sz(const CPTP_dystr* string);
const char* CPTP_dystr_cstr(const CPTP_dystr* string);
void CPTP_dystr_asciireplace(CPTP_dystr* string, char from, char to);
void CPTP_dystr_delete(CPTP_dystr* string, void* ctx);

void* CPTP_calloc(void* ctx, size_t count, size_t size);
void CPTP_free(void* pointer);
void* CPTP_memset(void* destination, int value, size_t size);
void* CPTP_memcpy(void* destination, const void* source, size_t size);

int CPRC_is_whitespace(char c);
int CPRC_is_eol(char c);
int CPRC_strlen_ws(const char* text, int max);
int CPRC_strlen_nws(const char* text, int max);
int CPRC_strlen_eol(const char* text, int max);
const char* CPRC_strfield(const char* text, int length, int n, int* fieldLength);
const char* CPRC_strfield_next(const char* text, int length, int position, int* fieldLength);
int CPRC_charcount(const char* text, int length, char c);
int u8_inc(const char* text, int index);

struct CPRC_hash_node {
    CPRC_hash_node* next;
    char* key;
    int length;
    intptr_t value;
};

struct CPRC_hash {
    int kind;  // 1: the table keeps its own key copies; other kinds refuse insertion
    CPRC_hash_node** buckets;
    int bucketCount;
    int entries;
};

CPRC_hash* CPRC_hash_new(void* ctx, int sizeHint, int kind);
CPRC_hash_node* CPRC_hash_find(const CPRC_hash* table, const char* key, int length, CPRC_hash_node** previous,
                               int* bucket);
CPRC_hash_node* CPRC_hash_match(const CPRC_hash* table, const char* key, int length);
const char* CPRC_hash_insert_uniq(void* ctx, CPRC_hash* table, const char* key, int length, intptr_t value);
void CPRC_hash_delete(CPRC_hash* table, void* ctx);
uint32_t CPRC_hash_bucket(const char* key, int length, int bucketCount);

struct CPRC_dict {
    CPRC_hash* table;
    char** keys;  // number - 1 -> key copy
    int kind;
    int multiplier;
    int keyCapacity;
    int entries;
    int reserved1;
    int keyBytes;
    int reserved2;
};

CPRC_dict* CPRC_dict_new_empty(void* ctx, int sizeHint);
int CPRC_dict_add_entry(void* ctx, CPRC_dict* dictionary, const char* key, int length);
int CPRC_dict_lookup_word(const CPRC_dict* dictionary, const char* key, int length);
void CPRC_dict_delete(CPRC_dict* dictionary, void* ctx);
