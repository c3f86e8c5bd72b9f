/*
 * Carries messages through a POSIX message queue that Open finds by name or creates from the
 * address. Send and Receive then block without limit, dropping the time-out they are given, and
 * return -1 while no queue is held. Waiting for and signalling synchronous results is left to the
 * defaults of IPort.
 */
#include "port/message_queue_port.h"

#include <cstdio>

#include "osal/debug.h"
#include "port/port_address.h"
#include "registry/class_entry.h"

CMessageQueuePort::CMessageQueuePort() : m_poQueue(nullptr), m_pcAddress(nullptr) {}

CMessageQueuePort::~CMessageQueuePort() {
    // Both pointers are null before Open and after Close, and deleting null does nothing. Destroy
    // is called only in Close.
    delete m_poQueue;
    delete[] m_pcAddress;
}

int CMessageQueuePort::Open(const char* address) {
    m_pcAddress = new char[PORT_MAX_ADDRESS + 1];
    std::snprintf(m_pcAddress, PORT_MAX_ADDRESS + 1, "%s", address);

    char name[PORT_MAX_ADDRESS + 1];
    int numbers[2];
    PORT_ParseAddress(m_pcAddress, name, sizeof(name), numbers, 2);
    int maxMessages = numbers[0];
    int messageSize = numbers[1];

    m_poQueue = new OSAC::CMessageQueue;
    if (m_poQueue->Open(name, &maxMessages, &messageSize) == 0) {
        DEBG_Print(eDEBG_INFO, "%s Message Queue Open.(count %d)\n", name, m_poQueue->GetCount());
    } else {
        int result = m_poQueue->Create(name, maxMessages, messageSize);
        if (result == 0) {
            DEBG_Print(eDEBG_INFO, "%s Message Queue Create(%d).(count %d)\n", name, result,
                       m_poQueue->GetCount());
        } else {
            DEBG_Print(eDEBG_INFO, "Message Queue Create Error.\n");
            DEBG_AssertFailed("0", "Open", 44);
        }
    }
    // Set after the open, because messageSize was passed there by address and the value it holds
    // now is the one to use.
    m_oReceive.SetCapacity(messageSize);
    return 0;
}

int CMessageQueuePort::Close() {
    if (m_poQueue != nullptr) {
        m_poQueue->Close();
        m_poQueue->Destroy();
        delete m_poQueue;
        m_poQueue = nullptr;
    }
    delete[] m_pcAddress;
    m_pcAddress = nullptr;
    return 0;
}

int CMessageQueuePort::Send(const void* data, int length, int) {
    if (m_poQueue == nullptr) {
        return -1;
    }
    return m_poQueue->Send(data, length, IPORT_INFINITE_TIMEOUT);
}

int CMessageQueuePort::Receive(void* buffer, int size, int) {
    if (m_poQueue == nullptr) {
        return -1;
    }
    // POSIX refuses a receive buffer smaller than the queue's message size, so 10 bytes offered on
    // a 64-byte queue must go through the scratch buffer.
    return m_oReceive.Receive(buffer, size, m_pcAddress, [this](void* into) {
        return m_poQueue->Receive(into, IPORT_INFINITE_TIMEOUT);
    });
}

const char* CMessageQueuePort::GetName() {
    return m_pcAddress != nullptr ? m_pcAddress : "";
}

REGISTER_CLASS_FOR_NAME(IPort, CMessageQueuePort);
