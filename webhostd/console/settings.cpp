/*
 * Holds the process-wide settings with their defaults, measures memory growth and replaces the
 * running program with a fresh start of itself.
 */
#include "console/settings.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "osal/host.h"
#include "rd2/rd2.h"

namespace {

constexpr long kDefaultUploadLimit = 64L * 1024 * 1024;

// On the robot the pages are reached over its network; on a developer's machine a server that
// installs uploads stays on the loopback unless "-bind" asks otherwise.
#ifdef CLEANER_TARGET_BUILD
constexpr const char* kDefaultBind = nullptr;
#else
constexpr const char* kDefaultBind = "127.0.0.1";
#endif

}  // namespace

// The values follow the order of the fields in WebSettings; 48 is hexDumpLimit.
WebSettings g_oSettings = {nullptr, 0, false, false, nullptr, nullptr, 48, kDefaultBind, kDefaultUploadLimit};

const char kWebhostdVersion[] = "webhostd V1.0 (Dustrell web control center)";

float main_memory_mb() {
    const char* current = static_cast<const char*>(sbrk(0));
    // Without a recorded start, or with a break below it, the growth counts as 0. A break 3145728
    // bytes above the start gives 3.0.
    const char* initial = static_cast<const char*>(g_oSettings.initialBreak);
    if (initial == nullptr || current < initial)
        return 0.0f;
    return static_cast<float>(current - initial) / 1048576.0f;
}

void main_reexec() {
    int port = -1;
    for (Connection* c = rd2_first_connection(); c != nullptr; c = rd2_next_connection(c)) {
        if (c->state == eCONN_STATE_SERVED && c->releaseHook != nullptr && c->releaseTime == 0) {
            // The port is noted before the close so that the same one can be opened again below.
            port = c->port;
            rd2_close(c);
            break;
        }
    }
    char acProgram[PATH_MAX] = "/usr/bin/webhostd";
    if (HOST_ResolvePath("/usr/bin/webhostd", acProgram, sizeof(acProgram)) != nullptr &&
        g_oSettings.argv != nullptr)
        execv(acProgram, g_oSettings.argv);
    // Reached when execv was skipped or returned. The listener is opened again, on 4471 if no port
    // was found, so that the worker can go on serving.
    fprintf(stderr, "webhostd: cannot re-execute %s: %s\n", acProgram, strerror(errno));
    rd2_listen(port >= 0 ? port : 4471, g_oSettings.bindAddress);
}
