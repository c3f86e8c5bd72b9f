#pragma once
// The double-clap detector behind a flat interface: the listener puts interleaved pairs of
// 8 kHz samples, calls Advance until it reports a double clap, then reads the clap's margin.
// An onset gate (band-pass peak of each 32 ms block) decides when frames reach the engine.
// One detector per process: every call works on the same static state, from one thread.
#include <cstdint>

struct _QVN_DCD_InitParam {
    int32_t sampleRate;    // must be 8000
    uint32_t channelFlag;  // 0 or 1
};

struct _QVN_DCD_Buffer {
    int16_t* data;
    uint32_t size;  // bytes
    uint32_t reserved;
};

using QVN_DCD_HANDLE = void*;

// Result codes; the texts come from QVN_DCD_GetErrorString.
constexpr int32_t DCD_ERROR_GENERAL = -4;
constexpr int32_t DCD_ERROR_API_VERSION = -3;
constexpr int32_t DCD_ERROR_OUT_OF_MEMORY = -2;
constexpr int32_t DCD_ERROR_INVALID_ARGUMENT = -1;
constexpr int32_t DCD_OK = 0;
constexpr int32_t DCD_FIRST_CLAP_DETECTION = 1;
constexpr int32_t DCD_FIRST_CLAP_ONLY = 2;
constexpr int32_t DCD_CANDIDATE_SECOND_CLAP_DETECTION = 3;
constexpr int32_t DCD_CLAP_DETECTION = 4;
constexpr int32_t DCD_NEED_MORE_AUDIO = 5;

constexpr uint32_t DCD_INPUT_RING_SAMPLES = 163840;
constexpr uint32_t DCD_ANALYSIS_RING_SAMPLES = 819200;

const char* QVN_DCD_LibraryVersion();
int32_t QVN_DCD_Create(const char* version, _QVN_DCD_InitParam* param, QVN_DCD_HANDLE* out);
int32_t QVN_DCD_Destroy(QVN_DCD_HANDLE handle);
int32_t QVN_DCD_Initialize(QVN_DCD_HANDLE handle);
int32_t QVN_DCD_Start(QVN_DCD_HANDLE handle);
int32_t QVN_DCD_Stop(QVN_DCD_HANDLE handle);
// Queues size / 2 samples. Input that would not fit beside what is queued (at most 163,839
// samples may wait) is refused whole with DCD_ERROR_INVALID_ARGUMENT: nothing is overwritten.
int32_t QVN_DCD_PutAudio(QVN_DCD_HANDLE handle, _QVN_DCD_Buffer* buf, int32_t lastBlock);
// `*result` carries the previous call's result in and this call's out.
int32_t QVN_DCD_Advance(QVN_DCD_HANDLE handle, int32_t* result);
int32_t QVN_DCD_Getresult(QVN_DCD_HANDLE handle);
const char* QVN_DCD_GetErrorString(int32_t code);

// Engine entry points of the interface.
int32_t QVN_DCD_initialize();
int32_t QVN_DCD_start();
int32_t QVN_DCD_stop();
int32_t QVN_DCD_advance(_QVN_DCD_Buffer* frame, float peak);

// Utilities.
float get_high_power(const int16_t* ring, uint32_t writeIndex);
int32_t nextPowerOf2(int32_t n);
int32_t fix_mul(int32_t a, int32_t b, int32_t q);

int32_t QVN_DCD_strcmp(const char* a, const char* b);
char* QVN_DCD_strcpy(char* d, const char* s);
char* QVN_DCD_strcat(char* d, const char* s);
uint32_t QVN_DCD_strlen(const char* s);
void* QVN_DCD_memset(void* p, int32_t c, uint32_t n);
void* QVN_DCD_memcpy(void* d, const void* s, uint32_t n);
void* QVN_DCD_memmove(void* d, const void* s, uint32_t n);
void* QVN_DCD_malloc(uint32_t n);
void QVN_DCD_free(void* p);
void* QVN_DCD_calloc(uint32_t n, uint32_t size);

// Inspection for tests: queued input samples, the onset threshold, analysing, the handle block.
uint32_t QVN_DCD_QueuedSamples();
float QVN_DCD_OnsetThreshold();
int32_t QVN_DCD_Analysing();
QVN_DCD_HANDLE QVN_DCD_CurrentHandle();
