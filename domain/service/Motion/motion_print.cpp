/*
 * Formats each text once into a fixed buffer, cutting it after 511 characters, and sends the
 * result to both outputs.
 */
#include "Motion/motion_print.h"

#include <cstdarg>
#include <cstdio>

#include "osal/debug.h"
#include "service/aservice.h"

void MOTION_Print(const char* format, ...) {
    if (__atomic_load_n(&debug_level, __ATOMIC_RELAXED) > eDEBG_INFO)
        return;
    char acText[512];
    va_list args;
    va_start(args, format);
    vsnprintf(acText, sizeof(acText), format, args);
    va_end(args);
    fputs(acText, stdout);
    // The finished text goes through "%s" so that a percent sign in it is not taken as a format.
    AService::Print("%s", acText);
}
