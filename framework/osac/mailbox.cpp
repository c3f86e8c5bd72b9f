/*
 * Forwards mailbox calls to the MAIL_ layer on the handle held by the base class. Both Create and
 * Open keep the name, so an opener can Destroy() the mailbox too.
 */
#include "osac/mailbox.h"

#include "ipc/mail.h"

namespace OSAC {

CMailbox::CMailbox() : CNamedObject(MAIL_Destroy, MAIL_Close) {}

int CMailbox::Create(const char* name, int count, int mailSize, int mailboxSize) {
    return Adopt(MAIL_Create(name, count, mailSize, mailboxSize), name);
}

int CMailbox::Open(const char* name, int*) {
    // Receives the size that MAIL_Open reports; the caller's pointer is never written.
    int mailSize = 0;
    return Adopt(MAIL_Open(name, &mailSize), name);
}

int CMailbox::Close() {
    int result = CloseHandle();
    // Runs even when no handle was held. Destroy() must therefore come before Close(), since
    // afterwards it finds no name and returns -1.
    ForgetName();
    return result;
}

int CMailbox::Send(const void* data, int length, int ms) {
    return MAIL_Send(m_hHandle, data, length, ms);
}

int CMailbox::Receive(void* buffer, int ms) {
    return MAIL_Receive(m_hHandle, buffer, ms);
}

bool CMailbox::HasReceiver() {
    return MAIL_HasReceiver(m_hHandle);
}

int CMailbox::GetCount() {
    return MAIL_GetCount(m_hHandle);
}

int CMailbox::Flush() {
    return MAIL_Flush(m_hHandle);
}

int CMailbox::GetMailSize() {
    return MAIL_GetMailSize(m_hHandle);
}

int CMailbox::GetMailboxSize() {
    return MAIL_GetMailboxSize(m_hHandle);
}

}  // namespace OSAC
