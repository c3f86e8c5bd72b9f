#include <cstdio>
#include <cstdlib>

#include "config/port_map_reader.h"
#include "message/watchdog_service_message.h"
#include "osal/host.h"
#include "cleanerd/port_map_loader.h"
#include "cleanerd/supervisor_main.h"

namespace {

constexpr int kMinDelayMs = 1000;
constexpr int kMaxDelayMs = 15000;

}  // namespace

int PowerOffForm(char** argv, XMLNode root) {
    int delay = atoi(argv[4]);
    delay = delay < kMinDelayMs ? kMinDelayMs : (delay > kMaxDelayMs ? kMaxDelayMs : delay);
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
