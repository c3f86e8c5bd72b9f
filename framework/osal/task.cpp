#include "osal/task.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "osal/debug.h"
#include "osal/host.h"
#include "osal/host_lockstep.h"
#include "osal/memory.h"

namespace {

struct TaskBlock_t {
    pthread_t hThread;
};

// What a thread of normal scheduling needs before it runs its function.
struct TaskStart_t {
    TASK_FUNCTION pfFunction;
    void* pvArgument;
    int nPriority;
};

void* RunWithNice(void* record) {
    TaskStart_t start = *static_cast<TaskStart_t*>(record);
    MMRY_Free(record);
    HOST_SetProcessGroupNice(start.nPriority);
    return start.pfFunction(start.pvArgument);
}

TaskBlock_t* BlockOf(TASK_HANDLE task) {
    return reinterpret_cast<TaskBlock_t*>(task);
}

}  // namespace

TASK_HANDLE TASK_Create(const char* name, TASK_FUNCTION function, void* argument, int priority,
                        int /*stackSize*/) {
    if (name == nullptr || function == nullptr)
        return 0;
    TaskBlock_t* pcNewThread = static_cast<TaskBlock_t*>(MMRY_Alloc(sizeof(TaskBlock_t)));
    if (pcNewThread == nullptr) {
        DEBG_AssertFailed("pcNewThread", "Port_TASK_Create", __LINE__);
        return 0;
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        DEBG_AssertFailed("ret == 0", "Port_TASK_Create", __LINE__);

    TaskStart_t* pStart = nullptr;
    int ret;
    if (priority > 0) {
        ret = pthread_create(&pcNewThread->hThread, &attributes, function, argument);
    } else {
        pStart = static_cast<TaskStart_t*>(MMRY_Alloc(sizeof(TaskStart_t)));
        if (pStart == nullptr) {
            ret = ENOMEM;
        } else {
            *pStart = {function, argument, priority};
            ret = pthread_create(&pcNewThread->hThread, &attributes, RunWithNice, pStart);
        }
    }
    pthread_attr_destroy(&attributes);
    if (ret != 0) {
        fprintf(stderr, "%s, %d:pthread_create error.\n", "Port_TASK_Create", __LINE__);
        if (pStart != nullptr)
            MMRY_Free(pStart);
        MMRY_Free(pcNewThread);
        return 0;
    }
    // Round-robin real-time scheduling is asked for once the thread exists; the host build only
    // logs the request.
    if (priority > 0)
        HOST_SetRealtimePriority(pcNewThread->hThread, priority);
    return reinterpret_cast<TASK_HANDLE>(pcNewThread);
}

// A joined thread is gone, so its handle block is released here.
int TASK_Join(TASK_HANDLE task) {
    if (task == 0)
        return -1;
    void* pvResult = nullptr;
    if (pthread_join(BlockOf(task)->hThread, &pvResult) != 0)
        return -1;
    MMRY_Free(BlockOf(task));
    return static_cast<int>(reinterpret_cast<intptr_t>(pvResult));
}

// Detached after the cancel so that the system reclaims the thread when it ends, since nobody
// will join it.
int TASK_Delete(TASK_HANDLE task) {
    if (task == 0)
        return -1;
    pthread_cancel(BlockOf(task)->hThread);
    pthread_detach(BlockOf(task)->hThread);
    MMRY_Free(BlockOf(task));
    return 0;
}

int TASK_Delay(int ms, int us) {
    if (ms <= 0 && us <= 0)
        return -1;
    const long long robotUs = ms * 1000LL + us;
    if (robotUs <= 0)
        return 0;
    if (HOST_LockstepSleep(robotUs))
        return 0;
    const long long realUs = HOST_ScaleDelayUs(robotUs);
    struct timespec remaining;
    remaining.tv_sec = static_cast<time_t>(realUs / 1000000);
    remaining.tv_nsec = static_cast<long>(realUs % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &remaining, &remaining) == EINTR) {
    }
    return 0;
}

int TASK_GetId() {
    return static_cast<int>(getpid());
}

int TASK_SetPriority(TASK_HANDLE task, int priority) {
    if (task == 0)
        return -1;
    return HOST_SetRealtimePriority(BlockOf(task)->hThread, priority);
}

int TASK_GetPriority(TASK_HANDLE task, int* priority) {
    if (task == 0 || priority == nullptr)
        return -1;
    int policy = 0;
    struct sched_param parameter = {};
    if (pthread_getschedparam(BlockOf(task)->hThread, &policy, &parameter) != 0)
        return -1;
    *priority = parameter.sched_priority;
    return 0;
}

void TASK_PrintTaskInfo() {
    DEBG_Print(eDEBG_INFO, "Port_TASK_PrintTaskInfo is not implemeted.\n");
}

int TASK_CreateProcess(TASK_PROCESS_T* record, const char* name, char* programName, TASK_FUNCTION function) {
    if (record == nullptr || name == nullptr || programName == nullptr || function == nullptr)
        return -1;
    // Output still buffered here would otherwise be printed a second time by the child.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) {
        record->nProcessId = pid;
        record->pcName = name;
        return pid;
    }
    const size_t length = strlen(programName);
    strncpy(programName, name, length);
    DEBG_Print(eDEBG_ERROR, "Process %s Started\n", name);
    void* pvResult = function(nullptr);
    DEBG_Print(eDEBG_ERROR, "Process %s returned(0x%p)\n", name, pvResult);
    // _exit: the parent's static objects (named objects they own among them) are not the child's
    // to destroy.
    fflush(nullptr);
    _exit(0);
}
