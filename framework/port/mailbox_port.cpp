/*
 * Moves frames of a local service through a named mailbox and brings results of synchronous calls
 * back through an event flag named after it. Open splits the address, opens or creates both
 * objects and sets the receive limit from the mailbox; until then, and after Close, Send and
 * Receive return -1. One side waits on the flag while the other signals it, and DropLateSyncCall
 * belongs before a new call.
 */
#include "port/mailbox_port.h"

#include <cstdio>
#include <cstring>

#include "port/port_address.h"
#include "registry/class_entry.h"

namespace {
const char kSyncCallSuffix[] = "_sync_call";
// The length word and the end mark that every mail takes besides its payload.
constexpr int kMailOverhead = 8;
}  // namespace

CMailboxPort::CMailboxPort() : m_poMailbox(nullptr), m_pcAddress(nullptr) {}

CMailboxPort::~CMailboxPort() {
    // Closes this process's handles only; every named object stays.
    delete m_poMailbox;
    delete[] m_pcAddress;
}

int CMailboxPort::Open(const char* address) {
    m_pcAddress = new char[PORT_MAX_ADDRESS + 1];
    std::snprintf(m_pcAddress, PORT_MAX_ADDRESS + 1, "%s", address);

    char name[PORT_MAX_ADDRESS + 1];
    int numbers[3];
    PORT_ParseAddress(m_pcAddress, name, sizeof(name), numbers, 3);

    m_poMailbox = new OSAC::CMailbox;
    // Opening comes first so that an existing mailbox keeps its mails; the three numbers of the
    // address count only when a new one is created.
    if (m_poMailbox->Open(name) != 0) {
        m_poMailbox->Create(name, numbers[0], numbers[1], numbers[2]);
    }
    // The size is asked of the mailbox, since one that was merely opened may differ from this
    // address. Mails of 256 bytes give a capacity of 248.
    m_oReceive.SetCapacity(m_poMailbox->GetMailSize() - kMailOverhead);

    char flagName[sizeof(name) + sizeof(kSyncCallSuffix)];
    std::snprintf(flagName, sizeof(flagName), "%s%s", name, kSyncCallSuffix);
    if (m_oSyncCall.Open(flagName) != 0) {
        m_oSyncCall.Create(flagName);
    }
    return 0;
}

int CMailboxPort::Close() {
    if (m_poMailbox != nullptr) {
        m_poMailbox->Close();
        delete m_poMailbox;
        m_poMailbox = nullptr;
    }
    m_oSyncCall.Close();
    m_oSyncCall.Destroy();
    delete[] m_pcAddress;
    m_pcAddress = nullptr;
    return 0;
}

int CMailboxPort::Send(const void* data, int length, int timeout) {
    if (m_poMailbox == nullptr) {
        return -1;
    }
    return m_poMailbox->Send(data, length, timeout) == 0 ? 0 : -1;
}

int CMailboxPort::Receive(void* buffer, int size, int timeout) {
    if (m_poMailbox == nullptr) {
        return -1;
    }
    return m_oReceive.Receive(buffer, size, m_pcAddress,
                              [this, timeout](void* into) { return m_poMailbox->Receive(into, timeout); });
}

int CMailboxPort::WaitSyncCall(int timeout) {
    return m_oSyncCall.Wait(0, timeout);
}

int CMailboxPort::WaitSyncCallResult(int timeout, int* result) {
    uint32_t word = 0;
    // Status and word come back apart, so a result of -1 still counts as a result, which
    // WaitSyncCall cannot tell from a time-out.
    if (m_oSyncCall.WaitFor(0, timeout, &word) != 0)
        return -1;
    *result = static_cast<int>(word);
    return 0;
}

bool CMailboxPort::HasReceiver() {
    return m_poMailbox != nullptr && m_poMailbox->HasReceiver();
}

void CMailboxPort::DropLateSyncCall() {
    while (m_oSyncCall.Wait(0, IPORT_NONBLOCK_TIMEOUT) >= 0) {
    }
}

int CMailboxPort::SignalSyncCall(int result) {
    // Clearing goes before setting so that the word holds this result alone; bits that added up
    // would turn an unread 5 and a new 6 into 7.
    m_oSyncCall.Clear(0xFFFFFFFFu);
    m_oSyncCall.Set(static_cast<uint32_t>(result));
    return 0;
}

const char* CMailboxPort::GetName() {
    return m_pcAddress != nullptr ? m_pcAddress : "";
}

REGISTER_CLASS_FOR_NAME(IPort, CMailboxPort);
