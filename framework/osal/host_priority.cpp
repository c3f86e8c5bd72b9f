/*
 * Applies thread priority and process group niceness on target builds; elsewhere it only logs the
 * request and reports success.
 */
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "osal/debug.h"
#include "osal/host.h"

int HOST_SetRealtimePriority(unsigned long thread, int priority) {
#if CLEANER_TARGET_BUILD
    struct sched_param parameter = {};
    parameter.sched_priority = priority;
    // Failure is returned as an error number, not as -1 with errno.
    return pthread_setschedparam(static_cast<pthread_t>(thread), SCHED_RR, &parameter);
#else
    DEBG_Print(eDEBG_INFO, "HOST: thread %lu asks for round-robin priority %d (kept normal here)\n", thread,
               priority);
    return 0;
#endif
}

int HOST_SetProcessGroupNice(int nice) {
#if CLEANER_TARGET_BUILD
    // 0 selects the caller's own group; failure gives -1 with errno.
    return setpriority(PRIO_PGRP, 0, nice);
#else
    DEBG_Print(eDEBG_INFO, "HOST: process group %d asks for nice %d (kept unchanged here)\n",
               static_cast<int>(getpgrp()), nice);
    return 0;
#endif
}
