/*
 * Parses the options, then runs the worker directly in debug or foreground mode, or forks and
 * supervises from the background child.
 */
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "console/settings.h"
#include "start/start.h"

namespace {

void Terminate(int) {
    _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    g_oSettings.initialBreak = sbrk(0);
    g_oSettings.argv = argv;
    const int status = main_parse_options(argc, argv);
    // A status of zero or more ends the program here; a negative one lets start-up go on.
    if (status >= 0)
        return status;
    const bool bWorker = g_oSettings.debugMask != 0 || g_oSettings.foreground;
    if (!bWorker && fork() != 0)
        return 0;
    signal(SIGCHLD, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, Terminate);
    signal(SIGTERM, Terminate);
    if (bWorker)
        main_worker();
    main_supervise();
}
