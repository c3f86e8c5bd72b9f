#pragma once
// A port over a POSIX message queue. Address: "/Name:max:msgsize". Sends wait for room and
// receives for a message without limit, whatever time-out is asked; synchronous-call results
// are not carried.
#include "osac/message_queue.h"
#include "port/bounded_receive.h"
#include "port/port.h"

class CMessageQueuePort : public IPort {
public:
    CMessageQueuePort();
    ~CMessageQueuePort() override;
    CMessageQueuePort(const CMessageQueuePort&) = delete;
    CMessageQueuePort& operator=(const CMessageQueuePort&) = delete;

    // Opens the queue, creating it when it does not exist. Always 0.
    int Open(const char* address) override;
    // Removes the queue when this port created it.
    int Close() override;
    int Send(const void* data, int length, int timeout) override;
    // The oldest message's length; -1 when it is larger than `size` (it is then dropped).
    int Receive(void* buffer, int size, int timeout) override;
    const char* GetName() override;

private:
    OSAC::CMessageQueue* m_poQueue;
    char* m_pcAddress;
    CBoundedReceive m_oReceive;
};
