/*
 * Declares the queue calls. A timeout ms of -1 waits without limit, 0 does not wait, and a
 * positive value is milliseconds.
 */
#pragma once
// Named POSIX message queues (MSGQ_). Handles 0 and -1 are invalid.
#include "osal/osal_types.h"

OSAL_HANDLE MSGQ_Create(const char* name, int maxMessages, int messageSize);
OSAL_HANDLE MSGQ_Open(const char* name, int* maxMessages, int* messageSize);
int MSGQ_Send(OSAL_HANDLE handle, const void* data, int length, int ms);
// The buffer must hold the queue's full message size.
int MSGQ_Receive(OSAL_HANDLE handle, void* buffer, int ms);
int MSGQ_GetCount(OSAL_HANDLE handle);
int MSGQ_Flush(OSAL_HANDLE handle);
int MSGQ_Close(OSAL_HANDLE handle);
int MSGQ_Destroy(const char* name);
