#pragma once
// The keyword spotter's small helpers: NUL-terminated byte strings, memory, the timers that
// measure listening and advancing, and the stream its messages go to.
#include <cstdint>
#include <cstdio>

struct QVK_Timer {
    uint32_t running;
    uint32_t resetTime;
    uint32_t startTime;
    uint32_t count;
    uint32_t total;
    uint32_t average;
    uint32_t maximum;
    uint32_t minimum;
    uint32_t countAtMaximum;
    uint32_t countAtMinimum;
};

char* QVK_strcat(char* dst, const char* src);
int32_t QVK_strcmp(const char* a, const char* b);
char* QVK_strcpy(char* dst, const char* src);
// Copies at most n bytes and stops after the terminator: never reads past the end of src.
char* QVK_strncpy(char* dst, const char* src, uint32_t n);
uint32_t QVK_strlen(const char* s);
void* QVK_memset(void* p, int32_t value, uint32_t n);
void* QVK_memmove(void* dst, const void* src, uint32_t n);
void* QVK_memcpy(void* dst, const void* src, uint32_t n);
void* QVK_malloc(uint32_t n);
void QVK_free(void* p);
void* QVK_calloc(uint32_t count, uint32_t size);

uint32_t QVK_TimerGetTick();
void QVK_TimerReset(QVK_Timer* timer);
void QVK_TimerOn(QVK_Timer* timer);
void QVK_TimerOff(QVK_Timer* timer);
// The record's average, total, maximum and minimum divided by unit (0 means 1000).
QVK_Timer QVK_TimerResult(const QVK_Timer* timer, uint32_t unit);

// Messages of the spotter go to standard output unless a tool sends them elsewhere.
void QVK_SetMessageStream(FILE* stream);
void QVK_Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
