/*
 * Supplies the string, memory, timer and message helpers of the keyword interface. The string
 * helpers go byte by byte and need non-null strings that end in NUL. A timer is reset once and
 * then gathers microseconds over pairs of on and off, while QVK_TimerResult returns a scaled copy
 * and leaves the timer as it was. Messages go to one process-wide stream, or to stdout when none
 * is set.
 */
#include "keyword/qvk_support.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {
FILE* s_pMessages = nullptr;
}  // namespace

char* QVK_strcat(char* dst, const char* src) {
    QVK_strcpy(dst + QVK_strlen(dst), src);
    return dst;
}

int32_t QVK_strcmp(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (; *x != 0 && *x == *y; ++x, ++y) {
    }
    // Compares unsigned bytes, so characters above 127 sort after ASCII, and gives exactly -1, 0
    // or 1.
    return *x < *y ? -1 : *x > *y ? 1 : 0;
}

char* QVK_strcpy(char* dst, const char* src) {
    char* d = dst;
    while ((*d++ = *src++) != 0) {
    }
    return dst;
}

// Unlike std::strncpy it does not fill the rest with zeros; like it, it writes no NUL when src has
// n or more characters.
char* QVK_strncpy(char* dst, const char* src, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if ((dst[i] = src[i]) == 0)
            break;
    return dst;
}

uint32_t QVK_strlen(const char* s) {
    uint32_t n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

void* QVK_memset(void* p, int32_t value, uint32_t n) {
    return std::memset(p, value, n);
}
void* QVK_memmove(void* dst, const void* src, uint32_t n) {
    return std::memmove(dst, src, n);
}
void* QVK_memcpy(void* dst, const void* src, uint32_t n) {
    return std::memmove(dst, src, n);
}
void* QVK_malloc(uint32_t n) {
    return std::malloc(n);
}
void QVK_free(void* p) {
    std::free(p);
}

void* QVK_calloc(uint32_t count, uint32_t size) {
    const uint64_t bytes = static_cast<uint64_t>(count) * size;
    // A request for 0 bytes still gets one, so null means failure; totals over 32 bits are
    // refused.
    void* p = bytes > 0xFFFFFFFFu ? nullptr : std::malloc(bytes == 0 ? 1 : bytes);
    if (p != nullptr)
        std::memset(p, 0, bytes);
    return p;
}

// Wraps about every 71 minutes; unsigned subtraction of two ticks stays right across one wrap.
uint32_t QVK_TimerGetTick() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<uint32_t>(now.tv_sec) * 1000000u + static_cast<uint32_t>(now.tv_usec);
}

void QVK_TimerReset(QVK_Timer* timer) {
    if (timer == nullptr)
        return;
    *timer = QVK_Timer{};
    timer->resetTime = QVK_TimerGetTick();
    // Starts high so that the first ordinary interval replaces it.
    timer->minimum = 1000000000u;
}

void QVK_TimerOn(QVK_Timer* timer) {
    if (timer == nullptr)
        return;
    timer->startTime = QVK_TimerGetTick();
    timer->running = 1;
}

void QVK_TimerOff(QVK_Timer* timer) {
    if (timer == nullptr)
        return;
    // Off without a matching on counts as an interval of 0.
    const uint32_t d = timer->running != 0 ? QVK_TimerGetTick() - timer->startTime : 0;
    timer->running = 0;
    ++timer->count;
    timer->total += d;
    timer->average = timer->total / timer->count;
    if (d > timer->maximum) {
        timer->maximum = d;
        timer->countAtMaximum = timer->count;
    }
    if (d < timer->minimum) {
        timer->minimum = d;
        timer->countAtMinimum = timer->count;
    }
}

QVK_Timer QVK_TimerResult(const QVK_Timer* timer, uint32_t unit) {
    QVK_Timer r{};
    if (timer == nullptr)
        return r;
    r = *timer;
    // Unit 0 means 1000, which gives milliseconds: a total of 5000 becomes 5.
    const uint32_t u = unit == 0 ? 1000 : unit;
    r.average = (timer->count == 0 ? timer->average : timer->total / timer->count) / u;
    r.total = timer->total / u;
    r.maximum = timer->maximum / u;
    r.minimum = timer->minimum / u;
    return r;
}

void QVK_SetMessageStream(FILE* stream) {
    s_pMessages = stream;
}

void QVK_Message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(s_pMessages != nullptr ? s_pMessages : stdout, format, args);
    va_end(args);
}
