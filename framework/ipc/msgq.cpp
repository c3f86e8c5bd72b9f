/*
 * Carries messages through POSIX queues behind opaque handles. Creating and opening both end in
 * MakeHandle, which asks the system for the queue's limits and stores descriptor and message size
 * in a heap record whose address becomes the handle. Sending and receiving turn the handle back
 * into that record and take a timeout: -1 waits without limit, 0 does not wait, a positive value
 * is milliseconds. Closing frees the record of one handle, while destroying works on the name
 * alone.
 */
#include "ipc/msgq.h"

#include <fcntl.h>
#include <mqueue.h>

#include <new>
#include <vector>

#include "ipc/named_object.h"
#include "osal/debug.h"
#include "osal/host.h"

namespace {

// Initialised by position, so the order of the texts must follow the fields of IpcKind_t.
const IpcKind_t kQueue = {"mq_open()",
                          "mq_unlink()",
                          "Port_MSGQ_Create %s - %s\n",
                          "Port_MSGQ_Create - Try to open mailbox\n",
                          "Port_MSGQ_Create Fail - mq_unlink\n",
                          "Port_MSGQ_Create Fail - mq_open\n",
                          eHOST_IPC_QUEUE};

// A record rather than the bare descriptor: receiving needs the queue's message size, and a
// descriptor may legitimately be 0, which callers treat as the invalid handle.
struct Queue_t {
    mqd_t m_nQueue;
    long m_nMessageSize;
};

Queue_t* ToQueue(OSAL_HANDLE handle) {
    return IPC_Record<Queue_t>(handle);
}

// Takes over the descriptor: on failure it is closed here, so callers have nothing left to
// release. On success attributes holds the limits the system reports, which MSGQ_Open passes on to
// its caller.
OSAL_HANDLE MakeHandle(mqd_t queue, const char* function, int line, struct mq_attr& attributes) {
    if (mq_getattr(queue, &attributes) != 0) {
        IPC_ReportCall(function, line, "mq_getattr()");
        mq_close(queue);
        return OSAL_INVALID_HANDLE;
    }
    Queue_t* record = new (std::nothrow) Queue_t{queue, attributes.mq_msgsize};
    if (record == nullptr) {
        mq_close(queue);
        return OSAL_INVALID_HANDLE;
    }
    return reinterpret_cast<OSAL_HANDLE>(record);
}

// POSIX queues take only wall-clock deadlines. ms 0 gives one long past: never wait.
struct timespec Deadline(int ms) {
    struct timespec deadline = {0, 0};
    if (ms > 0)
        HOST_RealtimeDeadline(ms, &deadline);
    return deadline;
}

}  // namespace

OSAL_HANDLE MSGQ_Create(const char* name, int maxMessages, int messageSize) {
    // Checked before the limits because the message below prints the name.
    if (name == nullptr)
        return OSAL_INVALID_HANDLE;
    if (maxMessages <= 0 || messageSize <= 0) {
        DEBG_Print(eDEBG_INFO, "MSGQ_Create Fail - %s q:%d l:%d\n", name, maxMessages, messageSize);
        return OSAL_INVALID_HANDLE;
    }
    char systemName[IPC_NAME_SIZE];
    if (!IPC_SystemName(name, systemName))
        return OSAL_INVALID_HANDLE;
    struct mq_attr attributes = {};
    attributes.mq_maxmsg = maxMessages;
    attributes.mq_msgsize = messageSize;
    mqd_t queue = static_cast<mqd_t>(-1);
    // The two callbacks create and remove the queue; the first leaves its descriptor in the local
    // variable for MakeHandle.
    if (!IPC_CreateFresh(
            kQueue, systemName, __func__, __LINE__,
            [&] {
                // O_EXCL makes the call fail on an existing name. Without it mq_open would open
                // the old queue and ignore the limits given here, leaving old messages and sizes
                // in place.
                queue = mq_open(systemName, O_RDWR | O_CREAT | O_EXCL, 0644, &attributes);
                return queue != static_cast<mqd_t>(-1);
            },
            [&] { return mq_unlink(systemName) == 0; })) {
        return OSAL_INVALID_HANDLE;
    }
    return MakeHandle(queue, __func__, __LINE__, attributes);
}

OSAL_HANDLE MSGQ_Open(const char* name, int* maxMessages, int* messageSize) {
    char systemName[IPC_NAME_SIZE];
    if (maxMessages == nullptr || messageSize == nullptr || !IPC_SystemName(name, systemName)) {
        return OSAL_INVALID_HANDLE;
    }
    const mqd_t queue = mq_open(systemName, O_RDWR);
    if (queue == static_cast<mqd_t>(-1))
        return OSAL_INVALID_HANDLE;
    struct mq_attr attributes;
    // The attributes are filled in by MakeHandle, so they may be read only after the handle proves
    // valid; on failure the caller's two integers stay untouched.
    const OSAL_HANDLE handle = MakeHandle(queue, __func__, __LINE__, attributes);
    if (handle != OSAL_INVALID_HANDLE) {
        *maxMessages = static_cast<int>(attributes.mq_maxmsg);
        *messageSize = static_cast<int>(attributes.mq_msgsize);
    }
    return handle;
}

// Returns 0 or -1. A length of 0 is allowed, and a length above the queue's message size is
// refused by the system. All messages go out with priority 0, so they arrive in the order sent.
int MSGQ_Send(OSAL_HANDLE handle, const void* data, int length, int ms) {
    Queue_t* queue = ToQueue(handle);
    if (queue == nullptr || data == nullptr || length < 0 || ms < -1)
        return OSAL_FAILURE;
    const char* bytes = static_cast<const char*>(data);
    int result;
    if (ms == -1) {
        // A signal handler can interrupt the wait with EINTR; that is no failure, so the call is
        // repeated.
        while ((result = mq_send(queue->m_nQueue, bytes, length, 0)) != 0 && errno == EINTR) {
        }
    } else {
        // Computed once, outside the loop: a 50 ms wait interrupted after 30 ms continues for the
        // remaining 20 ms instead of starting again.
        const struct timespec deadline = Deadline(ms);
        while ((result = mq_timedsend(queue->m_nQueue, bytes, length, 0, &deadline)) != 0 && errno == EINTR) {
        }
    }
    return result;
}

// Returns the length of the message, where 0 is a valid empty message, or a failure. No buffer
// size is passed, so the buffer must have room for the queue's full message size, however short
// the expected message is.
int MSGQ_Receive(OSAL_HANDLE handle, void* buffer, int ms) {
    Queue_t* queue = ToQueue(handle);
    if (queue == nullptr || buffer == nullptr || ms < -1)
        return OSAL_FAILURE;
    char* bytes = static_cast<char*>(buffer);
    // mq_receive refuses a size below the queue's message size, even if the waiting message would
    // fit.
    const size_t size = static_cast<size_t>(queue->m_nMessageSize);
    ssize_t length;
    if (ms == -1) {
        while ((length = mq_receive(queue->m_nQueue, bytes, size, nullptr)) < 0 && errno == EINTR) {
        }
    } else {
        const struct timespec deadline = Deadline(ms);
        while ((length = mq_timedreceive(queue->m_nQueue, bytes, size, nullptr, &deadline)) < 0 &&
               errno == EINTR) {
        }
    }
    return length < 0 ? OSAL_FAILURE : static_cast<int>(length);
}

int MSGQ_GetCount(OSAL_HANDLE handle) {
    Queue_t* queue = ToQueue(handle);
    struct mq_attr attributes;
    if (queue == nullptr || mq_getattr(queue->m_nQueue, &attributes) != 0)
        return OSAL_FAILURE;
    return static_cast<int>(attributes.mq_curmsgs);
}

int MSGQ_Flush(OSAL_HANDLE handle) {
    Queue_t* queue = ToQueue(handle);
    if (queue == nullptr)
        return OSAL_FAILURE;
    // Only what is there now: a sender that keeps writing cannot hold the caller here.
    const int count = MSGQ_GetCount(handle);
    std::vector<char> message(static_cast<size_t>(queue->m_nMessageSize));
    for (int i = 0; i < count; ++i) {
        // With a timeout of 0, a message that another receiver took in the meantime ends the loop
        // instead of blocking it.
        if (MSGQ_Receive(handle, message.data(), 0) < 0)
            break;
    }
    return OSAL_SUCCESS;
}

int MSGQ_Close(OSAL_HANDLE handle) {
    Queue_t* queue = ToQueue(handle);
    if (queue == nullptr)
        return OSAL_FAILURE;
    const int result = mq_close(queue->m_nQueue);
    // The record goes even if mq_close failed, so the handle must not be used again whatever the
    // result.
    delete queue;
    return result == 0 ? OSAL_SUCCESS : OSAL_FAILURE;
}

int MSGQ_Destroy(const char* name) {
    char systemName[IPC_NAME_SIZE];
    if (!IPC_SystemName(name, systemName))
        return OSAL_FAILURE;
    // Removes only the name. Handles that are still open keep working, and the system frees the
    // queue when the last one is closed.
    return mq_unlink(systemName) == 0 ? OSAL_SUCCESS : OSAL_FAILURE;
}
