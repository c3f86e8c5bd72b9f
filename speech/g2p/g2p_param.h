#pragma once
// What the converter's caller hands in and gets back: the open parameters with the seven
// callbacks through which every language module allocates and reads files, and one converted word.
#include <cstddef>
#include <cstdio>

using ZPH_G2P_Alloc = void* (*)(size_t size);
using ZPH_G2P_Free = void (*)(void* pointer);
using ZPH_G2P_FOpen = FILE* (*)(const char* path, const char* mode);
using ZPH_G2P_FClose = int (*)(FILE* file);
using ZPH_G2P_FRead = size_t (*)(void* buffer, size_t size, size_t count, FILE* file);
using ZPH_G2P_FWrite = size_t (*)(const void* buffer, size_t size, size_t count, FILE* file);
using ZPH_G2P_FSeek = int (*)(FILE* file, long offset, int origin);

// A zero word leaves the module's current setting (by default the standard library's) in place.
struct _ZPH_G2P_Param {
    const char* root;   // model root folder; English only
    unsigned language;  // ZPH_G2P_LANG_*; any other value selects English
    ZPH_G2P_Alloc allocate;
    ZPH_G2P_Free free;
    ZPH_G2P_FOpen open;
    ZPH_G2P_FClose close;
    ZPH_G2P_FRead read;
    ZPH_G2P_FWrite write;
    ZPH_G2P_FSeek seek;
};

// One converted word: both buffers belong to the caller (the lexicon search gives 50 and 400 bytes).
struct _Word {
    char* word;
    char* phones;  // phones separated by blanks, alternatives by " | "; empty: no pronunciation
    int count;     // pronunciations in `phones`
    int kind;      // Korean sets 2; the others leave it
};

constexpr unsigned ZPH_G2P_LANG_EN = 1;
constexpr unsigned ZPH_G2P_LANG_KR = 2;
constexpr unsigned ZPH_G2P_LANG_SP = 4;

// Status words of the interface and of each language module.
constexpr unsigned ZPH_G2P_STATUS_CLOSED = 1;
constexpr unsigned ZPH_G2P_STATUS_OPEN = 2;
constexpr unsigned ZPH_G2P_STATUS_RESET = 4;
constexpr unsigned ZPH_G2P_STATUS_RUN = 8;

// Codes: 0 to 7 count as success, every higher value is an error bit.
constexpr unsigned ZPH_G2P_OK = 0;
constexpr unsigned ZPH_G2P_E_STATE = 2;
constexpr unsigned ZPH_G2P_E_NORMALISER = 8;
constexpr unsigned ZPH_G2P_E_NOT_OPEN = 16;
constexpr unsigned ZPH_G2P_E_MODEL = 32;
constexpr unsigned ZPH_G2P_E_NO_ROOM = 128;
constexpr unsigned ZPH_G2P_E_ARGUMENT = 512;
constexpr unsigned ZPH_G2P_E_NORMALISER_PARAM = 1024;
constexpr unsigned ZPH_G2P_E_NO_PHONE = 2048;
constexpr unsigned ZPH_G2P_SUCCESS_LIMIT = 7;

// The lexicon search's buffers, which every language keeps within.
constexpr int ZPH_G2P_WORD_BUFFER = 50;
constexpr int ZPH_G2P_PHONE_BUFFER = 400;
constexpr int ZPH_G2P_MAX_WORDS = 15;

// Copies the non-zero words of `param` over `settings`.
void ZPH_G2P_CopyParam(_ZPH_G2P_Param* settings, const _ZPH_G2P_Param* param);
// The standard library's functions, no root folder, English.
_ZPH_G2P_Param ZPH_G2P_DefaultParam();

// Copies at most room - 1 bytes of `from` and the terminator.
void ZPH_G2P_CopyCut(char* to, const char* from, size_t room);
// Hands the n NUL-terminated words of `list` to the records, each cut to the word buffer: 128
// with nothing changed when there are more words than the *count records offered, else 0 with
// *count set to n.
unsigned ZPH_G2P_TakeWords(const char* list, int n, _Word* words, int* count);
