#pragma once
// Threads and processes (TASK_).
#include "osal/osal_types.h"

typedef OSAL_HANDLE TASK_HANDLE;  // 0: no task
typedef void* (*TASK_FUNCTION)(void* argument);

// Process record of TASK_CreateProcess.
struct TASK_PROCESS_T {
    int nProcessId;
    const char* pcName;
};

TASK_HANDLE TASK_Create(const char* name, TASK_FUNCTION function, void* argument, int priority,
                        int stackSize);
// Both release the handle: Join once the thread has ended, Delete after cancelling it.
int TASK_Join(TASK_HANDLE task);
int TASK_Delete(TASK_HANDLE task);
int TASK_Delay(int ms, int us);
int TASK_GetId();
int TASK_SetPriority(TASK_HANDLE task, int priority);
int TASK_GetPriority(TASK_HANDLE task, int* priority);
void TASK_PrintTaskInfo();
int TASK_CreateProcess(TASK_PROCESS_T* record, const char* name, char* programName, TASK_FUNCTION function);
