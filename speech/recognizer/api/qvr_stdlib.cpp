/*
 * Maps the recogniser's runtime calls onto the C library and adds a stopwatch whose whole state
 * lies in the caller's record. Most functions forward directly; the copies and the comparison
 * differ from their standard namesakes where noted in the header. A timer is reset, then switched
 * on and off once per interval, and converted to larger units at the end.
 */
#include "qvr_stdlib.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

size_t QVR_strlen(char const* s) {
    return std::strlen(s);
}

char* QVR_strcpy(char* d, char const* s) {
    return std::strcpy(d, s);
}

char* QVR_strcat(char* d, char const* s) {
    return std::strcat(d, s);
}

char* QVR_strncpy(char* d, char const* s, int n) {
    if (n > 0)
        std::memmove(d, s, static_cast<size_t>(n));
    return d;
}

int QVR_strcmp(char const* a, char const* b) {
    for (;; ++a, ++b) {
        // The casts fix the order whatever the sign of plain char: byte 0xB0 becomes -80 and sorts
        // before 'a' (97), where strcmp() would put it after.
        const signed char x = static_cast<signed char>(*a);
        const signed char y = static_cast<signed char>(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

char* QVR_strdup(char const* s) {
    const size_t n = std::strlen(s) + 1;
    char* d = static_cast<char*>(std::malloc(n));
    if (d != nullptr)
        std::memcpy(d, s, n);
    return d;
}

void* QVR_memset(void* d, int c, size_t n) {
    return std::memset(d, c, n);
}

void* QVR_memcpy(void* d, void const* s, size_t n) {
    return std::memmove(d, s, n);
}

void* QVR_memmove(void* d, void const* s, size_t n) {
    return std::memmove(d, s, n);
}

void* QVR_malloc(size_t n) {
    return std::malloc(n);
}

void QVR_free(void* p) {
    std::free(p);
}

void* QVR_calloc(size_t n, size_t size) {
    return std::calloc(n, size);
}

int QVR_DeleteFile(char const* name) {
    return std::remove(name) == 0 ? 1 : 0;
}

uint32_t QVR_TimerGetTick() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<uint32_t>(now.tv_sec) * 1000000u + static_cast<uint32_t>(now.tv_usec);
}

void QVR_TimerReset(_QVR_Timer* t) {
    if (t == nullptr)
        return;
    std::memset(t, 0, sizeof(*t));
    // A high start value lets the first interval below 1000 seconds become the shortest.
    t->nShortest = 1000000000u;
    t->nResetTick = QVR_TimerGetTick();
}

void QVR_TimerOn(_QVR_Timer* t) {
    if (t == nullptr)
        return;
    t->nRunning = 1;
    t->nStartTick = QVR_TimerGetTick();
}

void QVR_TimerOff(_QVR_Timer* t) {
    if (t != nullptr)
        QVR_TimerOffAt(t, QVR_TimerGetTick());
}

void QVR_TimerOffAt(_QVR_Timer* t, uint32_t now) {
    if (t == nullptr)
        return;
    // Unsigned subtraction survives a wrap: 0x100 - 0xFFFFFF00 gives 0x200, or 512.
    const uint32_t interval = t->nRunning != 0 ? now - t->nStartTick : 0u;
    t->nRunning = 0;
    t->nTotal += interval;
    ++t->nCount;
    if (t->nCount != 0)
        t->nAverage = t->nTotal / t->nCount;
    // Strict comparisons, so of equal intervals the earliest keeps its number.
    if (interval > t->nLongest) {
        t->nLongest = interval;
        t->nLongestAt = t->nCount;
    }
    if (interval < t->nShortest) {
        t->nShortest = interval;
        t->nShortestAt = t->nCount;
    }
}

void QVR_TimerResult(_QVR_Timer* t, uint32_t unit) {
    if (t == nullptr)
        return;
    if (unit == 0)
        unit = 1000;
    // The average must be taken before the total is divided, or it would lose precision.
    if (t->nCount != 0)
        t->nAverage = t->nTotal / t->nCount;
    t->nAverage /= unit;
    t->nTotal /= unit;
    t->nLongest /= unit;
    t->nShortest /= unit;
}
