/*
 * Formats each message once into a fixed buffer and hands the same text to both outputs, after
 * testing the debug level.
 */
#include "library/navi_print.h"

#include <cstdarg>
#include <cstdio>

#include "osal/debug.h"
#include "service/aservice.h"

namespace {

void PrintText(const char* format, va_list args) {
    char acText[512];
    // Longer texts are cut to 511 characters and the terminating zero.
    vsnprintf(acText, sizeof(acText), format, args);
    fputs(acText, stdout);
    // Passed as an argument, so a percent sign in it isn't expanded again.
    AService::Print("%s", acText);
}

}  // namespace

void NAVI_PrintAt(int level, const char* format, ...) {
    if (__atomic_load_n(&debug_level, __ATOMIC_RELAXED) > level)
        return;
    va_list args;
    va_start(args, format);
    PrintText(format, args);
    va_end(args);
}

void NAVI_Print(const char* format, ...) {
    if (__atomic_load_n(&debug_level, __ATOMIC_RELAXED) > eDEBG_INFO)
        return;
    va_list args;
    va_start(args, format);
    PrintText(format, args);
    va_end(args);
}
