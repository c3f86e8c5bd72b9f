#pragma once
// A named POSIX message queue (MSGQ_). Never removed by closing or by the destructor.
#include "osac/named_object.h"

namespace OSAC {

class CMessageQueue : public CNamedObject {
public:
    CMessageQueue();

    int Create(const char* name, int maxMessages, int messageSize);
    // The queue's two limits are stored where pointers are given.
    int Open(const char* name, int* maxMessages = nullptr, int* messageSize = nullptr);
    int Close() { return CloseHandle(); }
    // ms = -1 waits for room without limit, 0 does not wait.
    int Send(const void* data, int length, int ms);
    // `buffer` must hold the queue's message size; the message length, or -1.
    int Receive(void* buffer, int ms);
    int GetCount();
    int Flush();
};

}  // namespace OSAC
