#include "ipc/mail.h"

#include <atomic>
#include <cstring>
#include <new>

#include "ipc/mail_receiver.h"
#include "ipc/mutx.h"
#include "ipc/named_object.h"
#include "ipc/sema.h"
#include "ipc/shrm.h"
#include "osal/debug.h"

namespace {

// Start of the mailbox segment, shared by every process of the node. Offsets count from the
// segment's start, so the ring begins at 36. Fields are u32 little-endian; the robot and this
// machine are both little-endian, so they are used in place.
struct MailboxHeader_t {
    uint32_t m_nWrite;           // where the next mail is placed
    uint32_t m_nRead;            // the oldest mail, or the end mark when the box is empty
    uint32_t m_nStart;           // ring start
    uint32_t m_nEnd;             // ring end (exclusive)
    uint32_t m_nCount;           // mails in the box
    uint32_t m_nMagic;           // 65536, read by nobody
    uint32_t m_nMailboxSize;     // bytes of the ring
    uint32_t m_nMailSize;        // largest mail record: payload + 8
    uint32_t m_nWaitingSenders;  // senders waiting for room
};
static_assert(sizeof(MailboxHeader_t) == 36, "mailbox header is 36 bytes");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "mailbox fields are stored little-endian in place");

constexpr uint32_t kHeaderSize = sizeof(MailboxHeader_t);
constexpr uint32_t kLengthSize = 4;   // u32 payload length before each payload
constexpr uint32_t kEndMarkSize = 4;  // zero word after the newest mail

// A sender that waits without limit for room waits in slices of this length, and between them
// looks whether the mailbox still has a receiver: one that has none for kNoReceiverGiveUpMs
// (never started, ended, killed) would never make room, so the mail is dropped with an error.
constexpr int kRoomSliceMs = 100;
constexpr int kNoReceiverGiveUpMs = 2000;

struct Mailbox_t {
    int m_nCreated;  // 1 for the creator, 0 for an opener
    OSAL_HANDLE m_hMails;
    OSAL_HANDLE m_hMutex;
    OSAL_HANDLE m_hRoom;
    OSAL_HANDLE m_hSegment;
    MailboxHeader_t* m_poHeader;
    int m_nReceiverMark;  // held once this handle receives (mail_receiver.h); -1 before
    int m_nProbe;         // this handle's view of the receiver's mark
    // Mails dropped since a send last gave up for want of a receiver: while none comes back,
    // later sends to the full mailbox fail at once. The threads of a process share the handle.
    std::atomic<uint32_t> m_nDropped;
    std::atomic<bool> m_bNoReceiver;
    char m_acName[IPC_NAME_SIZE];
    char m_acSegment[IPC_NAME_SIZE];
};

Mailbox_t* ToMailbox(OSAL_HANDLE handle) {
    return IPC_Record<Mailbox_t>(handle);
}

struct PartNames_t {
    char m_acMutex[IPC_NAME_SIZE];
    char m_acRoom[IPC_NAME_SIZE];
    char m_acSegment[IPC_NAME_SIZE];
};

bool ComposeParts(const char* name, PartNames_t* parts) {
    return IPC_ComposeName(name, "_mmu", parts->m_acMutex) &&
           IPC_ComposeName(name, "_smmu", parts->m_acRoom) &&
           IPC_ComposeName(name, "_smm", parts->m_acSegment);
}

uint8_t* Segment(const Mailbox_t* box) {
    return reinterpret_cast<uint8_t*>(box->m_poHeader);
}

uint32_t LoadWord(const uint8_t* place) {
    uint32_t word;
    memcpy(&word, place, sizeof(word));
    return word;
}

void StoreWord(uint8_t* place, uint32_t word) {
    memcpy(place, &word, sizeof(word));
}

// Offset where a record of `need` bytes (length word, payload, end mark) goes, or 0 when
// there is no room. A record never wraps: it goes to the ring start when it does not fit
// before the ring end, leaving the end mark behind it for the reader to skip.
uint32_t FindRoom(const MailboxHeader_t& header, uint32_t need) {
    const uint32_t write = header.m_nWrite, read = header.m_nRead;
    const uint32_t start = header.m_nStart, end = header.m_nEnd;
    if (header.m_nCount == 0)
        return write + need > end ? start : write;
    if (read < write) {
        if (write + need <= end)
            return write;
        if (start + need <= read)
            return start;
        return 0;
    }
    return write + need <= read ? write : 0;
}

// The length word goes in last, over the old end mark, so that a sender killed part-way
// leaves either no record or a complete one behind.
void Place(Mailbox_t* box, uint32_t at, const void* data, uint32_t length) {
    uint8_t* segment = Segment(box);
    memcpy(segment + at + kLengthSize, data, length);
    StoreWord(segment + at + kLengthSize + length, 0);
    StoreWord(segment + at, length);
    box->m_poHeader->m_nWrite = at + kLengthSize + length;
    box->m_poHeader->m_nCount++;
}

void CloseParts(Mailbox_t* box) {
    MAIL_CloseMark(box->m_nReceiverMark);
    MAIL_CloseMark(box->m_nProbe);
    if (box->m_hMails != SEMA_FAILURE)
        SEMA_Close(box->m_hMails);
    if (box->m_hRoom != SEMA_FAILURE)
        SEMA_Close(box->m_hRoom);
    if (box->m_hSegment != SHRM_FAILURE)
        SHRM_Close(box->m_hSegment);
    if (box->m_hMutex != OSAL_INVALID_HANDLE)
        MUTX_Close(box->m_hMutex);
}

Mailbox_t* NewMailbox(const char* name, int created) {
    Mailbox_t* box = new (std::nothrow) Mailbox_t{};
    if (box == nullptr)
        return nullptr;
    box->m_nCreated = created;
    box->m_hMails = box->m_hMutex = box->m_hRoom = box->m_hSegment = OSAL_INVALID_HANDLE;
    box->m_nReceiverMark = box->m_nProbe = -1;
    IPC_ComposeName(name, "", box->m_acName);
    IPC_ComposeName(name, "_smm", box->m_acSegment);
    return box;
}

bool HasReceiver(Mailbox_t* box) {
    return MAIL_ReceiverMarked(box->m_nProbe);
}

// A send that found no room and no receiver: the first drop is an error in the log, the ones
// after it (the mailbox still full, still nobody there) are counted for the line that says the
// receiver is back.
int DropForNoReceiver(Mailbox_t* box, int length) {
    if (!box->m_bNoReceiver.exchange(true)) {
        DEBG_Print(eDEBG_ERROR, "MAILBOX(%s) : no receiver takes its mails; a mail of %d bytes is dropped\n",
                   box->m_acName, length);
    }
    box->m_nDropped++;
    return OSAL_FAILURE;
}

void NoteReceiverBack(Mailbox_t* box) {
    if (!box->m_bNoReceiver.load() || !box->m_bNoReceiver.exchange(false))
        return;
    DEBG_Print(eDEBG_ERROR, "MAILBOX(%s) : takes mails again; %u mails were dropped meanwhile\n",
               box->m_acName, box->m_nDropped.exchange(0));
}

// Releases the mutex and every part of a mailbox whose creation or opening failed.
OSAL_HANDLE Abandon(Mailbox_t* box) {
    MUTX_Unlock(box->m_hMutex);
    CloseParts(box);
    delete box;
    return OSAL_INVALID_HANDLE;
}

}  // namespace

OSAL_HANDLE MAIL_Create(const char* name, int count, int mailSize, int mailboxSize) {
    (void)count;  // a mailbox is limited by its byte size alone
    PartNames_t parts;
    if (mailSize <= 0 || mailboxSize <= 0 || mailboxSize > INT32_MAX - static_cast<int>(kHeaderSize) ||
        !ComposeParts(name, &parts)) {
        return OSAL_INVALID_HANDLE;
    }
    Mailbox_t* box = NewMailbox(name, 1);
    if (box == nullptr)
        return OSAL_INVALID_HANDLE;
    box->m_hMutex = MUTX_Create(parts.m_acMutex, eMUTX_NORMAL);
    if (box->m_hMutex == OSAL_INVALID_HANDLE) {
        delete box;
        return OSAL_INVALID_HANDLE;
    }
    // Openers wait on the mutex until the header is written.
    MUTX_Lock(box->m_hMutex);

    const OSAL_HANDLE cSendSemaphore = SEMA_Create(parts.m_acRoom, 0);
    DEBG_ASSERT(cSendSemaphore != SEMA_FAILURE);
    box->m_hRoom = cSendSemaphore;
    if (cSendSemaphore == SEMA_FAILURE)
        return Abandon(box);

    const OSAL_HANDLE cSharedMemory =
        SHRM_Create(parts.m_acSegment, static_cast<int>(kHeaderSize) + mailboxSize);
    DEBG_ASSERT(cSharedMemory != SHRM_FAILURE);
    box->m_hSegment = cSharedMemory;
    if (cSharedMemory == SHRM_FAILURE)
        return Abandon(box);

    const OSAL_HANDLE cSema = SEMA_Create(name, 0);
    DEBG_ASSERT(cSema != SEMA_FAILURE);
    box->m_hMails = cSema;
    if (cSema == SEMA_FAILURE)
        return Abandon(box);

    box->m_poHeader = static_cast<MailboxHeader_t*>(SHRM_GetAddress(box->m_hSegment));
    *box->m_poHeader = {kHeaderSize,
                        kHeaderSize,
                        kHeaderSize,
                        kHeaderSize + static_cast<uint32_t>(mailboxSize),
                        0,
                        65536,
                        static_cast<uint32_t>(mailboxSize),
                        static_cast<uint32_t>(mailSize),
                        0};
    box->m_nProbe = MAIL_OpenProbe(box->m_acSegment);
    MUTX_Unlock(box->m_hMutex);
    return reinterpret_cast<OSAL_HANDLE>(box);
}

OSAL_HANDLE MAIL_Open(const char* name, int* size) {
    PartNames_t parts;
    if (!ComposeParts(name, &parts))
        return OSAL_INVALID_HANDLE;
    Mailbox_t* box = NewMailbox(name, 0);
    if (box == nullptr)
        return OSAL_INVALID_HANDLE;
    box->m_hMutex = MUTX_Open(parts.m_acMutex);
    if (box->m_hMutex == OSAL_INVALID_HANDLE) {
        delete box;
        return OSAL_INVALID_HANDLE;
    }
    MUTX_Lock(box->m_hMutex);

    box->m_hRoom = SEMA_Open(parts.m_acRoom);
    if (box->m_hRoom == SEMA_FAILURE)
        return Abandon(box);

    unsigned int segmentSize = 0;
    box->m_hSegment = SHRM_Open(parts.m_acSegment, &segmentSize);
    if (box->m_hSegment == SHRM_FAILURE)
        return Abandon(box);
    box->m_poHeader = static_cast<MailboxHeader_t*>(SHRM_GetAddress(box->m_hSegment));
    // The ring must lie inside what this process mapped.
    if (segmentSize < kHeaderSize || box->m_poHeader->m_nEnd > segmentSize)
        return Abandon(box);

    box->m_hMails = SEMA_Open(name);
    if (box->m_hMails == SEMA_FAILURE) {
        DEBG_AssertFailed("cSema", __func__, __LINE__);
        return Abandon(box);
    }
    if (size != nullptr)
        *size = static_cast<int>(box->m_poHeader->m_nMailSize);
    box->m_nProbe = MAIL_OpenProbe(box->m_acSegment);
    MUTX_Unlock(box->m_hMutex);
    return reinterpret_cast<OSAL_HANDLE>(box);
}

int MAIL_Send(OSAL_HANDLE handle, const void* data, int length, int ms) {
    Mailbox_t* box = ToMailbox(handle);
    // A zero length cannot be sent: the reader takes a length of 0 for the ring's end mark.
    if (box == nullptr || data == nullptr || length <= 0 || ms < -1)
        return OSAL_FAILURE;
    MailboxHeader_t* header = box->m_poHeader;
    // A record larger than the ring would never find room, and in an empty box would be
    // written past the ring's end.
    const uint64_t need = static_cast<uint64_t>(length) + kLengthSize + kEndMarkSize;
    if (need > header->m_nMailSize || need > header->m_nMailboxSize)
        return OSAL_FAILURE;

    uint32_t at;
    int noReceiverMs = 0;
    for (;;) {
        if (MUTX_Lock(box->m_hMutex) != 0) {
            DEBG_Print(eDEBG_ERROR, "MAILBOX(%s) : Mutex Lock Fail\n", box->m_acName);
            return OSAL_FAILURE;
        }
        at = FindRoom(*header, static_cast<uint32_t>(need));
        if (at != 0)
            break;
        if (ms == 0) {
            MUTX_Unlock(box->m_hMutex);
            return OSAL_FAILURE;
        }
        const bool unlimited = ms == -1;
        if (unlimited && box->m_bNoReceiver && !HasReceiver(box)) {
            MUTX_Unlock(box->m_hMutex);
            return DropForNoReceiver(box, length);
        }
        header->m_nWaitingSenders++;
        if (MUTX_Unlock(box->m_hMutex) != 0) {
            DEBG_Print(eDEBG_ERROR, "MAILBOX(%s) : Mutex Unlock Fail 1\n", box->m_acName);
            DEBG_ASSERT(0);
            return OSAL_FAILURE;
        }
        const int waited = SEMA_Wait(box->m_hRoom, unlimited ? kRoomSliceMs : ms);
        if (MUTX_Lock(box->m_hMutex) != 0) {
            DEBG_Print(eDEBG_ERROR, "MAILBOX(%s) : Mutex Lock Fail 1\n", box->m_acName);
            DEBG_ASSERT(0);
            return OSAL_FAILURE;
        }
        header->m_nWaitingSenders--;
        if (MUTX_Unlock(box->m_hMutex) != 0) {
            DEBG_Print(eDEBG_ERROR, "MAILBOX(%s) : Mutex Unlock Fail 2\n", box->m_acName);
            DEBG_ASSERT(0);
            return OSAL_FAILURE;
        }
        if (waited == OSAL_SUCCESS)
            continue;
        if (!unlimited)
            return OSAL_FAILURE;
        // Between running services the wait has no limit; only a mailbox nobody serves ends it.
        if (HasReceiver(box)) {
            noReceiverMs = 0;
        } else if ((noReceiverMs += kRoomSliceMs) >= kNoReceiverGiveUpMs) {
            return DropForNoReceiver(box, length);
        }
    }

    Place(box, at, data, static_cast<uint32_t>(length));
    if (MUTX_Unlock(box->m_hMutex) != 0) {
        DEBG_Print(eDEBG_ERROR, "MAILBOX(%s) : Mutex Unlock Fail\n", box->m_acName);
        DEBG_ASSERT(0);
    }
    SEMA_Post(box->m_hMails);
    NoteReceiverBack(box);
    return OSAL_SUCCESS;
}

int MAIL_Receive(OSAL_HANDLE handle, void* buffer, int ms) {
    Mailbox_t* box = ToMailbox(handle);
    if (box == nullptr || buffer == nullptr || ms < -1)
        return OSAL_FAILURE;
    // Whoever waits for mails through a handle serves the mailbox until the handle is closed; a
    // look whether a mail is there (ms = 0) does not.
    if (box->m_nReceiverMark < 0 && ms != 0)
        box->m_nReceiverMark = MAIL_MarkReceiver(box->m_acSegment);
    if (SEMA_Wait(box->m_hMails, ms) != OSAL_SUCCESS)
        return OSAL_FAILURE;
    if (MUTX_Lock(box->m_hMutex) != 0)
        return OSAL_FAILURE;

    MailboxHeader_t* header = box->m_poHeader;
    uint8_t* segment = Segment(box);
    int result = OSAL_FAILURE;
    if (header->m_nCount > 0) {
        uint32_t read = header->m_nRead;
        uint32_t length = LoadWord(segment + read);
        if (length == 0) {
            read = header->m_nStart;
            length = LoadWord(segment + read);
        }
        read += kLengthSize;
        memcpy(buffer, segment + read, length);
        memset(segment + read, 0, length);
        header->m_nRead = read + length;
        header->m_nCount--;
        result = static_cast<int>(length);
    }
    // Read under the mutex: a sender that found no room has counted itself in before it
    // unlocked, so the room made here cannot go unnoticed.
    const bool senderWaits = header->m_nWaitingSenders > 0;
    MUTX_Unlock(box->m_hMutex);
    if (senderWaits)
        SEMA_Post(box->m_hRoom);
    return result;
}

bool MAIL_HasReceiver(OSAL_HANDLE handle) {
    Mailbox_t* box = ToMailbox(handle);
    return box != nullptr && HasReceiver(box);
}

int MAIL_GetCount(OSAL_HANDLE handle) {
    Mailbox_t* box = ToMailbox(handle);
    if (box == nullptr || box->m_poHeader == nullptr)
        return 0;
    if (MUTX_Lock(box->m_hMutex) != 0)
        return 0;
    const uint32_t count = box->m_poHeader->m_nCount;
    MUTX_Unlock(box->m_hMutex);
    return static_cast<int>(count);
}

int MAIL_GetMailSize(OSAL_HANDLE handle) {
    Mailbox_t* box = ToMailbox(handle);
    return box == nullptr || box->m_poHeader == nullptr ? 0 : static_cast<int>(box->m_poHeader->m_nMailSize);
}

int MAIL_GetMailboxSize(OSAL_HANDLE handle) {
    Mailbox_t* box = ToMailbox(handle);
    return box == nullptr || box->m_poHeader == nullptr ? 0
                                                        : static_cast<int>(box->m_poHeader->m_nMailboxSize);
}

int MAIL_Flush(OSAL_HANDLE) {
    return OSAL_FAILURE;
}

int MAIL_Close(OSAL_HANDLE handle) {
    Mailbox_t* box = ToMailbox(handle);
    if (box == nullptr)
        return OSAL_FAILURE;
    CloseParts(box);
    delete box;
    return OSAL_SUCCESS;
}

int MAIL_Destroy(const char* name) {
    PartNames_t parts;
    if (!ComposeParts(name, &parts))
        return OSAL_FAILURE;
    // Remove every part even when one is already gone.
    const int results[] = {MUTX_Destroy(parts.m_acMutex), SEMA_Destroy(parts.m_acRoom),
                           SHRM_Destroy(parts.m_acSegment), SEMA_Destroy(name)};
    for (int result : results) {
        if (result != OSAL_SUCCESS)
            return OSAL_FAILURE;
    }
    return OSAL_SUCCESS;
}
