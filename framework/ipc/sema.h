#pragma once
// Named counting semaphores (SEMA_). Time-outs in milliseconds: -1 waits without limit.
#include "osal/osal_types.h"

OSAL_HANDLE SEMA_Create(const char* name, int initial);
OSAL_HANDLE SEMA_Open(const char* name);
int SEMA_Wait(OSAL_HANDLE handle, int ms);
int SEMA_Post(OSAL_HANDLE handle);
int SEMA_GetCount(OSAL_HANDLE handle);
int SEMA_Close(OSAL_HANDLE handle);
int SEMA_Destroy(const char* name);
