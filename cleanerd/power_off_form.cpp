/*
 * Clamps the delay, builds the port map, asks the watchdog for a system reset with that delay and
 * then runs poweroff. A bad argument or a failed map ends it before anything is sent. The result
 * is 1 on every path.
 */
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "cleanerd/port_map_loader.h"
#include "cleanerd/supervisor_main.h"
#include "config/port_map_reader.h"
#include "message/watchdog_service_message.h"
#include "osal/debug.h"
#include "osal/host.h"

namespace {

constexpr int kMinDelayMs = 1000;
constexpr int kMaxDelayMs = 15000;

// The delay argument: a decimal number and nothing else; false for anything else.
bool ParseDelay(const char* text, long* delay) {
    // strtol sets errno on overflow but does not clear it, so an old error would reject a good
    // number.
    errno = 0;
    char* pcEnd = nullptr;
    *delay = std::strtol(text, &pcEnd, 10);
    return pcEnd != text && *pcEnd == '\0' && errno == 0;
}

}  // namespace

int PowerOffForm(int argc, char** argv, XMLNode root) {
    long requested = 0;
    if (argc != 5 || !ParseDelay(argv[4], &requested)) {
        DEBG_PrintError(eDEBG_ERROR, "cleanerd : -poweroff takes one delay in milliseconds, not \"%s%s\".\n",
                        argv[4], argc > 5 ? " ..." : "");
        return 1;
    }
    // Clamped while still a long, so the cast cannot overflow: 500 becomes 1000 and 20000 becomes
    // 15000.
    const int delay = static_cast<int>(requested < kMinDelayMs   ? kMinDelayMs
                                       : requested > kMaxDelayMs ? kMaxDelayMs
                                                                 : requested);
    if (BuildPortMap(root, argv[1], argv[2]) == 0) {
        printf("Do PowerOff directly after %d ms ", delay);
        fflush(stdout);
        CWatchdogServiceMessage oWatchdog("/App", "/Watchdog");
        printf("%d\n", oWatchdog.SendRequestResetSystem(0, static_cast<unsigned int>(delay)));
        HOST_RunCommand("poweroff &");
        DeletePortMap();
    }
    return 1;
}
