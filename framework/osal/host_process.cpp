/*
 * Probes for a process with signal 0, which delivers nothing.
 */
#include <signal.h>
#include <sys/types.h>

#include <cerrno>

#include "osal/host.h"

bool HOST_ProcessAlive(long long pid) {
    // EPERM still proves existence; zero or negative values would address process groups.
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}
