#pragma once
// Receiving into a caller's buffer that may be smaller than the largest message of a mailbox
// or queue: such a receive goes through a buffer of the largest size, and a message that
// does not fit the caller's buffer is dropped with -1 instead of being written past its end.
#include <cstring>
#include <memory>

#include "osal/debug.h"

class CBoundedReceive {
public:
    CBoundedReceive() : m_nCapacity(0) {}

    // `capacity`: the largest message the source can deliver.
    void SetCapacity(int capacity) {
        m_nCapacity = capacity > 0 ? capacity : 0;
        m_pcScratch.reset();
    }

    // `receive(buffer)` fills a buffer of the capacity and returns the length, or -1.
    template <typename ReceiveFunction>
    int Receive(void* buffer, int size, const char* source, ReceiveFunction receive) {
        if (size >= m_nCapacity) {
            return receive(buffer);
        }
        if (!m_pcScratch) {
            m_pcScratch.reset(new char[m_nCapacity]);
        }
        int length = receive(m_pcScratch.get());
        if (length > size) {
            DEBG_Print(eDEBG_ERROR, "%s: message of %d bytes dropped, receive buffer holds %d\n", source,
                       length, size);
            return -1;
        }
        if (length > 0) {
            std::memcpy(buffer, m_pcScratch.get(), length);
        }
        return length;
    }

private:
    int m_nCapacity;
    std::unique_ptr<char[]> m_pcScratch;
};
