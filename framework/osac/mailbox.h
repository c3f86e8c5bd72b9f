#pragma once
// A named mailbox (MAIL_), the receiving end of a service. The object keeps the name after
// Create or Open; Close() closes the handle and forgets the name. The mailbox itself is never
// removed by closing or by the destructor.
#include "osac/named_object.h"

namespace OSAC {

class CMailbox : public CNamedObject {
public:
    CMailbox();

    // The count is accepted and not used: the mailbox is limited by its byte size.
    int Create(const char* name, int count, int mailSize, int mailboxSize);
    // The second argument is not used; GetMailSize() gives the size.
    int Open(const char* name, int* mailSize = nullptr);
    int Close();
    // 0, or -1 when the mail is larger than the mail size minus 8, when there is no room
    // within `ms`, or on a mailbox failure.
    int Send(const void* data, int length, int ms);
    // `buffer` must hold the mail size minus 8 bytes; the mail's length, or -1.
    int Receive(void* buffer, int ms);
    // Whether a living receiver waits for its mails (MAIL_HasReceiver).
    bool HasReceiver();
    int GetCount();
    // Not supported: -1.
    int Flush();
    int GetMailSize();
    int GetMailboxSize();
};

}  // namespace OSAC
