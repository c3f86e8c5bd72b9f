#pragma once
// The recogniser's small runtime: string, memory and allocation functions, a file removal and a
// microsecond stopwatch. None of them keeps state.
#include <cstddef>
#include <cstdint>

size_t QVR_strlen(char const* s);
char* QVR_strcpy(char* d, char const* s);
char* QVR_strcat(char* d, char const* s);
// Copies exactly n bytes: no stop at a NUL, no padding, no NUL added; nothing for n <= 0.
char* QVR_strncpy(char* d, char const* s, int n);
// Compares as signed characters; -1, 0 or 1.
int QVR_strcmp(char const* a, char const* b);
char* QVR_strdup(char const* s);
void* QVR_memset(void* d, int c, size_t n);
// Also right for overlapping blocks, whichever way they overlap.
void* QVR_memcpy(void* d, void const* s, size_t n);
void* QVR_memmove(void* d, void const* s, size_t n);
void* QVR_malloc(size_t n);
void QVR_free(void* p);
// Zero-filled; null when out of memory.
void* QVR_calloc(size_t n, size_t size);
// 1 when the file was removed, else 0.
int QVR_DeleteFile(char const* name);

// A stopwatch over a 32-bit microsecond tick, which wraps every 71 minutes: every interval is
// taken modulo 2^32, so an interval across a wrap stays right.
struct _QVR_Timer {
    uint32_t nRunning;    // 1 while running
    uint32_t nResetTick;  // tick at the last reset
    uint32_t nStartTick;  // tick at the last start
    uint32_t nCount;      // completed intervals
    uint32_t nTotal;      // sum of the intervals
    uint32_t nAverage;
    uint32_t nLongest;
    uint32_t nShortest;   // 1,000,000,000 after a reset
    uint32_t nLongestAt;  // 1-based number of the longest interval
    uint32_t nShortestAt;
};

// Wall-clock microseconds, seconds x 1,000,000 + microseconds, in 32 bits.
uint32_t QVR_TimerGetTick();
// The four operations do nothing for a null record.
void QVR_TimerReset(_QVR_Timer* t);
void QVR_TimerOn(_QVR_Timer* t);
// Ends the interval (0 when not running) and counts it.
void QVR_TimerOff(_QVR_Timer* t);
// QVR_TimerOff at the given tick.
void QVR_TimerOffAt(_QVR_Timer* t, uint32_t now);
// Converts average, total, longest and shortest into units of `unit` microseconds (1000 for 0),
// in place.
void QVR_TimerResult(_QVR_Timer* t, uint32_t unit);
