#pragma once
// The port of a local service: its mailbox, shared by every process of the node, and the
// event flag (mailbox name + "_sync_call") through which results of synchronous calls come
// back. Address: "/Name:count:mailsize:mailboxsize".
#include "osac/event_flag.h"
#include "osac/mailbox.h"
#include "port/bounded_receive.h"
#include "port/port.h"

class CMailboxPort : public IPort {
public:
    CMailboxPort();
    ~CMailboxPort() override;
    CMailboxPort(const CMailboxPort&) = delete;
    CMailboxPort& operator=(const CMailboxPort&) = delete;

    // Opens the mailbox, creating it when it does not exist, and the call flag likewise.
    // Always 0: a mailbox that could be neither opened nor created leaves the port failing
    // its sends and receives.
    int Open(const char* address) override;
    // The mailbox stays for the other processes; the call flag is removed when this port
    // created it.
    int Close() override;
    // 0, or -1 for a frame larger than the mail size minus 8, no room within `timeout`, or a
    // mailbox failure.
    int Send(const void* data, int length, int timeout) override;
    // The oldest mail's length, or -1 when none arrived within `timeout` or it is larger than
    // `size` (the mail is then dropped).
    int Receive(void* buffer, int size, int timeout) override;
    // Blocks until the call flag is set, at most `timeout`; the flag word, or -1.
    int WaitSyncCall(int timeout = IPORT_INFINITE_TIMEOUT) override;
    int WaitSyncCallResult(int timeout, int* result) override;
    // A service thread waits for the mailbox's mails, in a living process.
    bool HasReceiver() override;
    void DropLateSyncCall() override;
    // The flag word becomes `result` and the waiter wakes; 0.
    int SignalSyncCall(int result) override;
    // The whole address text.
    const char* GetName() override;

private:
    OSAC::CMailbox* m_poMailbox;
    OSAC::CEventFlag m_oSyncCall;
    char* m_pcAddress;
    CBoundedReceive m_oReceive;
};
