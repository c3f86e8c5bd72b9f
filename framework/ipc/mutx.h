#pragma once
// Named process-shared mutexes (MUTX_), each in a shared-memory object of its own name.
#include "osal/osal_types.h"

enum { eMUTX_NORMAL = 0, eMUTX_RECURSIVE = 1 };

OSAL_HANDLE MUTX_Create(const char* name, int kind);
OSAL_HANDLE MUTX_Open(const char* name);
int MUTX_Lock(OSAL_HANDLE handle);
int MUTX_TryLock(OSAL_HANDLE handle);
int MUTX_Unlock(OSAL_HANDLE handle);
int MUTX_Close(OSAL_HANDLE handle);
int MUTX_Destroy(const char* name);
