#pragma once
// Process-wide debug level, diagnostics and the time helpers of the DEBG_ layer.
#include "osal/osal_types.h"

// Verbosity threshold of all diagnostics: a diagnostic of level L prints when debug_level <= L.
enum eDebugLevel { eDEBG_INFO = 0, eDEBG_WARN = 1, eDEBG_SPOT = 2, eDEBG_ERROR = 3, eDEBG_NONE = 4 };
extern int debug_level;

void DEBG_SetLevel(int level);

// printf to standard output when debug_level <= level.
void DEBG_Print(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same to standard error: the errors of a program's command line.
void DEBG_PrintError(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Prints "DEBG_Assert(<text>):<function>, <line>\n" below level 4; execution goes on.
void DEBG_AssertFailed(const char* text, const char* function, int line);
#define DEBG_ASSERT(expr)                                 \
    do {                                                  \
        if (!(expr))                                      \
            DEBG_AssertFailed(#expr, __func__, __LINE__); \
    } while (0)

void DEBG_TimeDate(DEBG_TIMEDATE_T* value);
uint32_t DEBG_GetMsTimeDate(DEBG_TIMEDATE_T* value);
void DEBG_TimeMeasureStart(DEBG_TIMEMEASURE_T* start);
void DEBG_TimeMeasureGet(const DEBG_TIMEMEASURE_T* start, int* ms, int* us);
void DEBG_MaxDate(DEBG_TIMEDATE_T* result, const DEBG_TIMEDATE_T* a, const DEBG_TIMEDATE_T* b);
void DEBG_MinusDate(DEBG_TIMEDATE_T* result, const DEBG_TIMEDATE_T* a, const DEBG_TIMEDATE_T* b);
void DEBG_PlusDate(DEBG_TIMEDATE_T* result, const DEBG_TIMEDATE_T* a, const DEBG_TIMEDATE_T* b);
void DEBG_AvgDate(DEBG_TIMEDATE_T* result, const DEBG_TIMEDATE_T* a, const DEBG_TIMEDATE_T* b);
int DEBG_GetDateInfo(const DEBG_TIMEDATE_T* value, DATEINFO_T* info);
