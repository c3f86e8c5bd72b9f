#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/settings.h"
#include "start/start.h"

namespace {

int Usage(const char* program) {
    printf("usage: %s [-port <nr>] [-bind <address>] [-maxupload <bytes>] [-debug=mask] [-fg]\n", program);
    printf("  debug-mask :  1 : quiet debug\n");
    printf("  debug-mask :  2 : send mail\n");
    printf("  debug-mask :  4 : timer\n");
    printf("  debug-mask :  8 : http traffic\n");
    printf("  debug-mask : 16 : json traffic\n");
    return 1;
}

bool IsAddress(const char* text) {
    struct in_addr address;
    return inet_pton(AF_INET, text, &address) == 1;
}

bool ParseBytes(const char* text, long* value) {
    char* end = nullptr;
    errno = 0;
    *value = strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && *value > 0;
}

}  // namespace

int main_parse_options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (strcmp(argument, "-port") == 0 && i + 1 < argc)
            g_oSettings.portText = argv[++i];
        else if (strcmp(argument, "-bind") == 0 && i + 1 < argc && IsAddress(argv[i + 1]))
            g_oSettings.bindAddress = strcmp(argv[++i], "0.0.0.0") == 0 ? nullptr : argv[i];
        else if (strcmp(argument, "-maxupload") == 0 && i + 1 < argc &&
                 ParseBytes(argv[i + 1], &g_oSettings.uploadLimit))
            ++i;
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
