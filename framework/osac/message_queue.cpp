/*
 * Forwards queue calls to the MSGQ_ layer. Handles from Create and Open pass through Checked
 * before the base class adopts them, so both of the layer's refusals end as -1.
 */
#include "osac/message_queue.h"

#include "ipc/msgq.h"

namespace OSAC {

namespace {
// The queue layer refuses with 0 as well as -1.
OSAL_HANDLE Checked(OSAL_HANDLE handle) {
    // Adopt recognises only OSAL_INVALID_HANDLE as a failure; a 0 let through would be stored as
    // an open queue.
    return handle == 0 ? OSAL_INVALID_HANDLE : handle;
}
}  // namespace

CMessageQueue::CMessageQueue() : CNamedObject(MSGQ_Destroy, MSGQ_Close) {}

int CMessageQueue::Create(const char* name, int maxMessages, int messageSize) {
    return Adopt(Checked(MSGQ_Create(name, maxMessages, messageSize)), name);
}

int CMessageQueue::Open(const char* name, int* maxMessages, int* messageSize) {
    // Locals take the limits, so the caller's variables stay untouched when the open fails.
    int max = 0;
    int size = 0;
    if (Adopt(Checked(MSGQ_Open(name, &max, &size)), nullptr) != 0) {
        return -1;
    }
    if (maxMessages != nullptr) {
        *maxMessages = max;
    }
    if (messageSize != nullptr) {
        *messageSize = size;
    }
    return 0;
}

int CMessageQueue::Send(const void* data, int length, int ms) {
    return MSGQ_Send(m_hHandle, data, length, ms);
}

int CMessageQueue::Receive(void* buffer, int ms) {
    return MSGQ_Receive(m_hHandle, buffer, ms);
}

int CMessageQueue::GetCount() {
    return MSGQ_GetCount(m_hHandle);
}

int CMessageQueue::Flush() {
    return MSGQ_Flush(m_hHandle);
}

}  // namespace OSAC
