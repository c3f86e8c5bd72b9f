#pragma once
// The keyword spotter behind a flat interface: created from a set-up file under a model root,
// fed 16-bit PCM or 39-float feature frames through one input buffer, advanced step by step until
// a keyword is found, then read. Calling order: QVK_Create, QVK_Initialize, QVK_Start, then
// QVK_Advance with QVK_PutAudio whenever the status is QVK_STATUS_RECOGNITION_RESULT (more input
// wanted), until QVK_STATUS_START_OF_VOICING (a keyword); QVK_GetResult, QVK_Stop, QVK_Destroy.
// One instance per process; not re-entrant, not thread-safe.
#include <cstdint>

#include "keyword/qvk_support.h"

using QVK_HANDLE = void*;

struct _QVK_InitParam {
    int32_t sampleRate;  // 8000, 11050 or 16000
    int32_t inputType;   // QVK_INPUT_PCM, or feature frames
    int32_t word2;       // 0, 1 or 2
    int32_t word3;
    int32_t word4;
    int32_t mode;  // 0 or 1 selects the set-up variant; other values make an instance without engine
    int32_t word6;
    int32_t word7;
    const char* root;       // model root folder
    const char* setupFile;  // set-up file name relative to the root
};

struct _QVK_Buffer {
    void* data;
    uint32_t count;  // counted into the milliseconds of audio put
    uint32_t bytes;
};

struct _QVK_Result {
    char text[404];
    uint32_t length;  // frames
    int32_t index;
};

constexpr int32_t QVK_INPUT_PCM = 2;
constexpr int32_t QVK_BUFFER_VALUES = 1600;
// The word transition penalty of a set-up file without a "Sensitivity:" line: the engine's own
// value before any set-up.
constexpr int32_t QVK_DEFAULT_SENSITIVITY = 10;

constexpr int32_t QVK_ERROR_NOT_SUPPORTED = -8;
constexpr int32_t QVK_ERROR_NOT_ENOUGH_DATA = -7;
constexpr int32_t QVK_ERROR_BUFFER_OVERFLOW = -6;
constexpr int32_t QVK_ERROR_OUT_OF_MEMORY = -5;
constexpr int32_t QVK_ERROR_UNSUPPORTED_LANGUAGE = -4;
constexpr int32_t QVK_ERROR_INVALID_ARGUMENT = -3;
constexpr int32_t QVK_ERROR_API_VERSION = -2;
constexpr int32_t QVK_ERROR_GENERAL = -1;
constexpr int32_t QVK_OK = 0;
constexpr int32_t QVK_OK_RECOGNITION_DONE = 1;
constexpr int32_t QVK_WARNING_TIME_OUT = 2;

constexpr int32_t QVK_STATUS_INVALID = 0;
constexpr int32_t QVK_STATUS_START_OF_VOICING = 5;
constexpr int32_t QVK_STATUS_END_OF_VOICING = 6;
constexpr int32_t QVK_STATUS_SPOKE_TOO_SOON = 7;
constexpr int32_t QVK_STATUS_RECOGNITION_RESULT = 8;

const char* QVK_LibraryVersion();
// 0 with the instance in *out; negative when anything needed to spot keywords (the set-up file,
// the keyword names, the model, the tree or the search) cannot be had: no instance then exists.
int32_t QVK_Create(const char* version, const _QVK_InitParam* param, QVK_HANDLE* out);
int32_t QVK_Destroy(QVK_HANDLE handle);
int32_t QVK_Initialize(QVK_HANDLE handle);
int32_t QVK_Start(QVK_HANDLE handle);
int32_t QVK_Stop(QVK_HANDLE handle);
int32_t QVK_Reset(QVK_HANDLE handle);
// Input that would not fit beside what is buffered is refused whole.
int32_t QVK_PutAudio(QVK_HANDLE handle, const _QVK_Buffer* buffer, int32_t last);
int32_t QVK_Advance(QVK_HANDLE handle, int32_t* status);
int32_t QVK_GetNumberOfResults(QVK_HANDLE handle);
int32_t QVK_GetResult(QVK_HANDLE handle, _QVK_Result* result);
const char* QVK_GetStatusString(int32_t status);
const char* QVK_GetErrorString(int32_t code);
int32_t QVK_GetLanguage(QVK_HANDLE handle, int32_t reserved, int32_t* language);
int32_t QVK_GetSizeFeatureVectorsAfterListen();
const float* QVK_GetFeatureVectorsAfterListen(int32_t which);
int32_t QVK_GetSizeFeatureVector();

// The keyword names of the tree file at `path` into the process's name table, blanks, '_' and
// '-' removed, "NO_KEYWORD" last; the count, or a negative code.
int32_t QVK_LoadKeywordNames(const char* path);
void* QVK_CountingMalloc(size_t size);
void* QVK_CountingCalloc(size_t count, size_t size);
// Values buffered and not yet consumed (for tests).
int32_t QVK_BufferedValues();
