#pragma once
// Named mailboxes (MAIL_): the receiving end of every service. A mailbox N is a mutex
// N + "_mmu", a room semaphore N + "_smmu", a segment N + "_smm" (36-byte header and the
// ring) and a mails semaphore N.
#include "osal/osal_types.h"

OSAL_HANDLE MAIL_Create(const char* name, int count, int mailSize, int mailboxSize);
OSAL_HANDLE MAIL_Open(const char* name, int* mailSize);
int MAIL_Send(OSAL_HANDLE handle, const void* data, int length, int ms);
int MAIL_Receive(OSAL_HANDLE handle, void* buffer, int ms);
// Whether someone receives from the mailbox: a handle that has waited for its mails (a receive
// with ms other than 0) and is still open, in a living process (ipc/mail_receiver.h). A send that waits
// without limit (ms = -1) for room gives up with -1 and an error in the log once the mailbox has had no
// receiver for 2 s.
bool MAIL_HasReceiver(OSAL_HANDLE handle);
int MAIL_GetCount(OSAL_HANDLE handle);
int MAIL_GetMailSize(OSAL_HANDLE handle);
int MAIL_GetMailboxSize(OSAL_HANDLE handle);
int MAIL_Flush(OSAL_HANDLE handle);
int MAIL_Close(OSAL_HANDLE handle);
int MAIL_Destroy(const char* name);
