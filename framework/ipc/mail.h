#pragma once
// Named mailboxes (MAIL_): the receiving end of every service. A mailbox N is a mutex
// N + "_mmu", a room semaphore N + "_smmu", a segment N + "_smm" (36-byte header and the
// ring) and a mails semaphore N.
#include "osal/osal_types.h"

OSAL_HANDLE MAIL_Create(const char* name, int count, int mailSize, int mailboxSize);
OSAL_HANDLE MAIL_Open(const char* name, int* mailSize);
int MAIL_Send(OSAL_HANDLE handle, const void* data, int length, int ms);
int MAIL_Receive(OSAL_HANDLE handle, void* buffer, int ms);
int MAIL_GetCount(OSAL_HANDLE handle);
int MAIL_GetMailSize(OSAL_HANDLE handle);
int MAIL_GetMailboxSize(OSAL_HANDLE handle);
int MAIL_Flush(OSAL_HANDLE handle);
int MAIL_Close(OSAL_HANDLE handle);
int MAIL_Destroy(const char* name);
