#include "Motion/motion_print.h"

#include <cstdarg>
#include <cstdio>

#include "osal/debug.h"
#include "service/aservice.h"

void MOTION_Print(const char* format, ...) {
    if (debug_level > eDEBG_INFO)
        return;
    char acText[512];
    va_list args;
    va_start(args, format);
    vsnprintf(acText, sizeof(acText), format, args);
    va_end(args);
    fputs(acText, stdout);
    AService::Print("%s", acText);
}
