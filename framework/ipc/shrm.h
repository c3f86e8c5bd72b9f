#pragma once
// Named shared memory (SHRM_). Every segment has a guard semaphore of the same name.
#include "osal/osal_types.h"

OSAL_HANDLE SHRM_Create(const char* name, int size);
OSAL_HANDLE SHRM_Open(const char* name, unsigned int* size);
int SHRM_Read(OSAL_HANDLE handle, void* buffer, int offset, int length);
int SHRM_Write(OSAL_HANDLE handle, const void* buffer, int offset, int length);
void* SHRM_GetAddress(OSAL_HANDLE handle);  // null for the invalid handle
int SHRM_Lock(OSAL_HANDLE handle);
int SHRM_Unlock(OSAL_HANDLE handle);
int SHRM_Close(OSAL_HANDLE handle);
int SHRM_Destroy(const char* name);
