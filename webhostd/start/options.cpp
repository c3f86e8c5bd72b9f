#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/settings.h"
#include "start/start.h"

namespace {

int Usage(const char* program) {
    printf("usage: %s [-port <nr>] [-debug=mask] [-fg]\n", program);
    printf("  debug-mask :  1 : quiet debug\n");
    printf("  debug-mask :  2 : send mail\n");
    printf("  debug-mask :  4 : timer\n");
    printf("  debug-mask :  8 : http traffic\n");
    printf("  debug-mask : 16 : json traffic\n");
    return 1;
}

}  // namespace

int main_parse_options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (strcmp(argument, "-port") == 0 && i + 1 < argc)
            g_oSettings.portText = argv[++i];
        else if (strcmp(argument, "-debug") == 0)
            g_oSettings.debugMask = 1;
        else if (strncmp(argument, "-debug=", 7) == 0)
            g_oSettings.debugMask = atoi(argument + 7);
        else if (strcmp(argument, "-fg") == 0)
            g_oSettings.foreground = true;
        else if (strcmp(argument, "-core") == 0)
            g_oSettings.coreFiles = true;
        else if (strcmp(argument, "-version") == 0) {
            printf("%s\n", kWebhostdVersion);
            return 0;
        } else
            return Usage(argv[0]);
    }
    return -1;
}
