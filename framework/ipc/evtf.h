#pragma once
// Named event flags (EVTF_): a semaphore N and a 4-byte segment N + "_ef" holding the word.
#include "osal/osal_types.h"

OSAL_HANDLE EVTF_Create(const char* name);
OSAL_HANDLE EVTF_Open(const char* name);
int EVTF_Set(OSAL_HANDLE handle, uint32_t bits);
int EVTF_Wait(OSAL_HANDLE handle, uint32_t mask, int ms);
// The same wait, its outcome apart from the word: 0 with what EVTF_Wait would return in
// `*word`, -1 at the time-out or for the invalid handle (a word of all ones stays a word).
int EVTF_WaitFor(OSAL_HANDLE handle, uint32_t mask, int ms, uint32_t* word);
int EVTF_Clear(OSAL_HANDLE handle, uint32_t bits);
int EVTF_GetFlags(OSAL_HANDLE handle);
int EVTF_Close(OSAL_HANDLE handle);
int EVTF_Destroy(const char* name);
