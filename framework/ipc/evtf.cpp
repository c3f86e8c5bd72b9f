/*
 * Implements named event flags shared between processes: a 32-bit word in shared memory holds the
 * bits, and a semaphore wakes waiters. EVTF_Create and EVTF_Open both build a per-process record
 * through MakeFlag, and its address is the handle. EVTF_Set changes the word and then posts;
 * EVTF_WaitFor checks the word, sleeps on the semaphore and checks again. The word alone is the
 * truth, a semaphore count being only a hint to look. Waiting does not clear bits; that takes
 * EVTF_Clear.
 */
#include "ipc/evtf.h"

#include <new>

#include "ipc/named_object.h"
#include "ipc/sema.h"
#include "ipc/shrm.h"

namespace {

// Belongs to one handle; only the word it points to is shared. That pointer is valid only while
// m_hSegment stays open.
struct EventFlag_t {
    uint32_t* m_pnWord;  // in the segment N + "_ef"
    int m_nCreated;
    OSAL_HANDLE m_hSemaphore;
    OSAL_HANDLE m_hSegment;
};

EventFlag_t* ToFlag(OSAL_HANDLE handle) {
    return IPC_Record<EventFlag_t>(handle);
}

// Creating and opening differ only in how the two parts are obtained.
template <typename GetSemaphore, typename GetSegment>
OSAL_HANDLE MakeFlag(const char* name, int created, GetSemaphore getSemaphore, GetSegment getSegment) {
    // The semaphore takes the plain name and the segment the name with "_ef", so every process
    // derives both from one name.
    char segmentName[IPC_NAME_SIZE];
    if (!IPC_ComposeName(name, "_ef", segmentName))
        return OSAL_INVALID_HANDLE;
    const OSAL_HANDLE semaphore = getSemaphore(name);
    if (semaphore == SEMA_FAILURE)
        return OSAL_INVALID_HANDLE;
    const OSAL_HANDLE segment = getSegment(segmentName);
    EventFlag_t* flag = segment == SHRM_FAILURE ? nullptr : new (std::nothrow) EventFlag_t{};
    // Covers a missing segment and a failed allocation alike: whatever was obtained is closed
    // again, so a failure leaves no part open.
    if (flag == nullptr) {
        if (segment != SHRM_FAILURE)
            SHRM_Close(segment);
        SEMA_Close(semaphore);
        return OSAL_INVALID_HANDLE;
    }
    *flag = {static_cast<uint32_t*>(SHRM_GetAddress(segment)), created, semaphore, segment};
    return reinterpret_cast<OSAL_HANDLE>(flag);
}

uint32_t Load(const EventFlag_t* flag) {
    return __atomic_load_n(flag->m_pnWord, __ATOMIC_SEQ_CST);
}

}  // namespace

OSAL_HANDLE EVTF_Create(const char* name) {
    // The count starts at 0, so a waiter sleeps until the first EVTF_Set posts.
    return MakeFlag(
        name, 1, [](const char* semaphoreName) { return SEMA_Create(semaphoreName, 0); },
        [](const char* segmentName) { return SHRM_Create(segmentName, sizeof(uint32_t)); });
}

OSAL_HANDLE EVTF_Open(const char* name) {
    return MakeFlag(
        name, 0, [](const char* semaphoreName) { return SEMA_Open(semaphoreName); },
        [](const char* segmentName) {
            unsigned int size = 0;
            const OSAL_HANDLE segment = SHRM_Open(segmentName, &size);
            // A segment smaller than the word would put the atomic accesses outside it, so it is
            // refused.
            if (segment != SHRM_FAILURE && size < sizeof(uint32_t)) {
                SHRM_Close(segment);
                return SHRM_FAILURE;
            }
            return segment;
        });
}

// The word is shared by processes that set and clear bits at the same time: each change is
// one atomic step so that no bit set by another process is lost.
int EVTF_Set(OSAL_HANDLE handle, uint32_t bits) {
    EventFlag_t* flag = ToFlag(handle);
    if (flag == nullptr)
        return OSAL_FAILURE;
    // The bits must be in the word before the post, or a woken waiter could look too early and
    // sleep again. Setting 0x4 on 0x1 returns 0x5.
    const uint32_t word = __atomic_or_fetch(flag->m_pnWord, bits, __ATOMIC_SEQ_CST);
    SEMA_Post(flag->m_hSemaphore);
    return static_cast<int>(word);
}

int EVTF_Wait(OSAL_HANDLE handle, uint32_t mask, int ms) {
    uint32_t word = 0;
    return EVTF_WaitFor(handle, mask, ms, &word) == OSAL_SUCCESS ? static_cast<int>(word) : OSAL_FAILURE;
}

int EVTF_WaitFor(OSAL_HANDLE handle, uint32_t mask, int ms, uint32_t* word) {
    EventFlag_t* flag = ToFlag(handle);
    if (flag == nullptr || word == nullptr || ms < -1)
        return OSAL_FAILURE;
    uint32_t now = Load(flag);
    // Bits already set return at once without taking a semaphore count, which is one source of the
    // stale wake-ups handled below. A zero mask never passes here and goes on to wait for a post.
    if ((now & mask) != 0) {
        *word = now & mask;
        return OSAL_SUCCESS;
    }
    for (;;) {
        // A set that found no waiter left a count behind: a wake-up may be stale, so re-check.
        if (SEMA_Wait(flag->m_hSemaphore, ms) != OSAL_SUCCESS)
            return OSAL_FAILURE;
        now = Load(flag);
        // A zero mask accepts any wake-up and returns the whole word. Otherwise only the requested
        // bits are returned: word 0x6 with mask 0x3 gives 0x2.
        if (mask == 0 || (now & mask) != 0) {
            *word = mask == 0 ? now : now & mask;
            return OSAL_SUCCESS;
        }
    }
}

int EVTF_Clear(OSAL_HANDLE handle, uint32_t bits) {
    EventFlag_t* flag = ToFlag(handle);
    if (flag == nullptr)
        return OSAL_FAILURE;
    // Returns the word after the change: clearing 0x2 from 0x7 gives 0x5. Nothing is posted, since
    // waiters look for set bits.
    return static_cast<int>(__atomic_and_fetch(flag->m_pnWord, ~bits, __ATOMIC_SEQ_CST));
}

int EVTF_GetFlags(OSAL_HANDLE handle) {
    EventFlag_t* flag = ToFlag(handle);
    if (flag == nullptr)
        return OSAL_FAILURE;
    return static_cast<int>(Load(flag));
}

int EVTF_Close(OSAL_HANDLE handle) {
    EventFlag_t* flag = ToFlag(handle);
    if (flag == nullptr)
        return OSAL_FAILURE;
    // Both parts are closed before the record that holds their handles is deleted; the flag's
    // handle is invalid afterwards.
    SEMA_Close(flag->m_hSemaphore);
    SHRM_Close(flag->m_hSegment);
    delete flag;
    return OSAL_SUCCESS;
}

int EVTF_Destroy(const char* name) {
    char segmentName[IPC_NAME_SIZE];
    if (!IPC_ComposeName(name, "_ef", segmentName))
        return OSAL_FAILURE;
    // Both removals are attempted before the results are combined, so a failure on the semaphore
    // does not leave the segment behind untried.
    const int semaphore = SEMA_Destroy(name);
    const int segment = SHRM_Destroy(segmentName);
    return semaphore == OSAL_SUCCESS && segment == OSAL_SUCCESS ? OSAL_SUCCESS : OSAL_FAILURE;
}
