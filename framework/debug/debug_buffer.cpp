/*
 * Writes a service's log records into a ring in shared memory and hands them to a collector that
 * opens the same segment by name. The creating side sets up the header before announcing the
 * buffer, then appends records while its switches are on. The reading side copies out everything
 * between the two offsets and then moves the read offset up to the write offset. WriteLogMessage
 * takes no lock between loading and storing its offset, so one buffer must have one writer at a
 * time, and likewise one reader.
 */
#include "debug/debug_buffer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "debug/debug_message.h"
#include "message/service_message.h"
#include "osac/name_copy.h"
#include "osac/shared_memory.h"
#include "osac/time_stamp.h"
#include "osal/debug.h"

namespace {

const char kBufferSuffix[] = "_buffer";

// Each side publishes its own offset with release order and reads the other's with acquire
// order, so the bytes of a record are visible before the offset that covers them.
int32_t LoadOffset(const int32_t* field) {
    return __atomic_load_n(field, __ATOMIC_ACQUIRE);
}
void StoreOffset(int32_t* field, int32_t value) {
    __atomic_store_n(field, value, __ATOMIC_RELEASE);
}

// Zeroing the whole field first matters because the record head is an uninitialised local, whose
// leftover bytes would otherwise reach the shared ring. A null text leaves the field all zero.
void CopyText(char* target, const char* text) {
    std::memset(target, 0, DEBUG_RECORD_TEXT_SIZE);
    if (text != nullptr) {
        std::memcpy(target, text, strnlen(text, DEBUG_RECORD_TEXT_SIZE));
    }
}

}  // namespace

CDebugBuffer::CDebugBuffer(const char* service, int size)
    : m_nCreated(1),
      m_pszBufferName(nullptr),
      m_pcServiceName(nullptr),
      m_pstHeader(nullptr),
      m_pcRing(nullptr),
      m_pSharedBuffer(new OSAC::CSharedMemory),
      m_nSendMessage(0),
      m_nSendLog(0),
      m_nRingSize(0) {
    Attach(service);
    const int nBufferSize = size;
    // The upper bound keeps size plus the 16 header bytes within an int. A bad size is refused
    // before Create is called.
    if (nBufferSize <= 0 || nBufferSize > INT_MAX - static_cast<int>(sizeof(DebugBufferHeader_t)) ||
        m_pSharedBuffer->Create(m_pszBufferName, nBufferSize + sizeof(DebugBufferHeader_t)) != 0) {
        DEBG_AssertFailed(
            "m_pSharedBuffer->Create(m_pszBufferName,nBufferSize+sizeof(DebugBufferHeader_t))==0",
            "CDebugBuffer", 40);
        return;
    }
    void* address = m_pSharedBuffer->GetAddress();
    if (address == nullptr) {
        DEBG_Print(eDEBG_ERROR, "Cannot Get SharedMemory Address %s\n", m_pszBufferName);
        DEBG_AssertFailed("0", "CDebugBuffer", 47);
        return;
    }
    m_pstHeader = static_cast<DebugBufferHeader_t*>(address);
    m_pcRing = reinterpret_cast<signed char*>(m_pstHeader + 1);
    m_nRingSize = nBufferSize;
    m_pstHeader->nSize = nBufferSize;
    m_pstHeader->nOverflow = 0;
    StoreOffset(&m_pstHeader->nRead, 0);
    StoreOffset(&m_pstHeader->nWrite, 0);

    // The announcement comes last, so a collector that opens the segment in response finds a
    // header that is already filled in.
    std::string collector;
    CDebugMessage::GetCollectorName(collector);
    // The length counts the terminating zero, which makes 13 for "/Navi_buffer".
    CDebugMessage announce(m_pcServiceName, collector.c_str(), static_cast<int>(strlen(m_pszBufferName)) + 1);
    announce.SendAddDebugBuffer(m_pcServiceName);
}

CDebugBuffer::CDebugBuffer(const char* service)
    : m_nCreated(0),
      m_pszBufferName(nullptr),
      m_pcServiceName(nullptr),
      m_pstHeader(nullptr),
      m_pcRing(nullptr),
      m_pSharedBuffer(new OSAC::CSharedMemory),
      m_nSendMessage(0),
      m_nSendLog(0),
      m_nRingSize(0) {
    Attach(service);
    if (m_pSharedBuffer->Open(m_pszBufferName) != 0) {
        DEBG_AssertFailed("m_pSharedBuffer->Open(m_pszBufferName) == 0", "CDebugBuffer", 104);
        return;
    }
    void* address = m_pSharedBuffer->GetAddress();
    const int ringSize = m_pSharedBuffer->GetSize() - static_cast<int>(sizeof(DebugBufferHeader_t));
    // A segment with no room beyond the 16-byte header leaves this object without a ring, and
    // reads then return 0 bytes.
    if (address == nullptr || ringSize <= 0) {
        return;
    }
    m_pstHeader = static_cast<DebugBufferHeader_t*>(address);
    m_pcRing = reinterpret_cast<signed char*>(m_pstHeader + 1);
    m_nRingSize = ringSize;
}

CDebugBuffer::~CDebugBuffer() {
    if (m_nCreated) {
        DEBG_Print(eDEBG_INFO, "%s : Delete Debug Buffer Msg Send to Collector[%s]\n", m_pcServiceName,
                   m_pszBufferName);
        std::string collector;
        CDebugMessage::GetCollectorName(collector);
        CDebugMessage withdraw(m_pcServiceName, collector.c_str(),
                               static_cast<int>(strlen(m_pszBufferName)) + 1);
        // The message is built from both names, so they may be freed only after it has been sent.
        withdraw.SendDeleteDebugBuffer(m_pcServiceName);
    }
    OSAC::FreeName(m_pszBufferName);
    OSAC::FreeName(m_pcServiceName);
    // Closing and, for the creator, removing the segment is the shared-memory object's job.
    delete m_pSharedBuffer;
}

void CDebugBuffer::Attach(const char* service) {
    if (service == nullptr) {
        service = "";
    }
    std::string bufferName = std::string(service) + kBufferSuffix;
    m_pszBufferName = OSAC::CopyName(bufferName.c_str(), "m_pszBufferName", "CDebugBuffer", __LINE__);
    m_pcServiceName = OSAC::CopyName(service, "m_pcServiceName", "CDebugBuffer", __LINE__);
}

int CDebugBuffer::SetSendMessageEnable(int on) {
    m_nSendMessage = on;
    return 0;
}

int CDebugBuffer::SetSendLogEnable(int on) {
    m_nSendLog = on;
    return 0;
}

// Both switches start at 0, so nothing is recorded here until SetSendLogEnable turns logging on.
int CDebugBuffer::LogData(const char* tag, const signed char* data, int length) {
    if (!m_nSendLog) {
        return -1;
    }
    return WriteLogMessage(tag, data, length);
}

int CDebugBuffer::LogMessageStart(AServiceMessage* message) {
    if (message == nullptr) {
        return -1;
    }
    // Never more than the bytes the message holds: a received frame is wrapped with the length
    // that arrived, which may be shorter than a header record.
    int frameSize = 0;
    const signed char* frame = message->Serialize(&frameSize);
    // With both switches on, the whole frame wins and no separate header record is written.
    if (m_nSendMessage) {
        return WriteLogMessage("LOGMSGSTART", frame, std::min(message->GetMessageFrameworkSize(), frameSize));
    }
    if (m_nSendLog) {
        return WriteLogMessage("LOGMSGSTART_ONLYHEADER", frame,
                               std::min(AServiceMessage::GetMessageHeaderSize(), frameSize));
    }
    return -1;
}

int CDebugBuffer::LogMessageEnd(AServiceMessage*) {
    if (m_nSendMessage || m_nSendLog) {
        return WriteLogMessage("LOGMSGEND", nullptr, 0);
    }
    return -1;
}

// Copies in two parts when the data runs past the end: with a ring of 100, offset 90 and length
// 25, 10 bytes go to the end and 15 to the start. The caller must keep the offset inside the ring
// and the length below its size.
void CDebugBuffer::CopyToRing(int offset, const void* data, int length) {
    const int first = length < m_nRingSize - offset ? length : m_nRingSize - offset;
    std::memcpy(m_pcRing + offset, data, first);
    std::memcpy(m_pcRing, static_cast<const signed char*>(data) + first, length - first);
}

int CDebugBuffer::WriteLogMessage(const char* tag, const signed char* data, int length) {
    if (m_pstHeader == nullptr || length < 0 || (data == nullptr && length > 0)) {
        return -1;
    }
    DebugRecordHead_t head;
    const OSAC::CTimeStamp now = OSAC::CTimeStamp::GetDateTime();
    head.nSeconds = now.m_nSeconds;
    head.nMicroSeconds = now.m_nMicroSeconds;
    CopyText(head.acService, m_pcServiceName);
    CopyText(head.acTag, tag);
    head.nLength = length;

    const int write = LoadOffset(&m_pstHeader->nWrite);
    const int read = LoadOffset(&m_pstHeader->nRead);
    // The sum is 64 bits wide because a length near the int limit plus the 76-byte head would
    // overflow. With a ring of 1000, write at 900 and read at 100, the room is 200: a payload of
    // 123 needs 199 and fits, one of 124 needs 200 and is dropped.
    const long long need = static_cast<long long>(sizeof(head)) + length;
    const long long room = read > write ? read - write : m_nRingSize - write + read;
    // One byte always stays free so that a full ring cannot look empty; offsets outside the
    // ring (a damaged header) count as no room.
    if (write < 0 || write >= m_nRingSize || read < 0 || read >= m_nRingSize || need >= room) {
        // The offsets stay put, so the records already in the ring remain intact.
        __atomic_store_n(&m_pstHeader->nOverflow, 1, __ATOMIC_RELAXED);
        return -1;
    }
    CopyToRing(write, &head, sizeof(head));
    // The head itself may wrap: starting at 950 in a ring of 1000, the payload begins at 26.
    const int payloadOffset = static_cast<int>((write + sizeof(head)) % m_nRingSize);
    if (length > 0) {
        CopyToRing(payloadOffset, data, length);
    }
    // Moving the offset once, after head and payload are both in place, means the reader never
    // sees half a record.
    StoreOffset(&m_pstHeader->nWrite, static_cast<int32_t>((write + need) % m_nRingSize));
    return 0;
}

int CDebugBuffer::GetBufferData(signed char* destination, int* overflow) {
    if (m_pstHeader == nullptr) {
        return 0;
    }
    const int write = LoadOffset(&m_pstHeader->nWrite);
    const int read = LoadOffset(&m_pstHeader->nRead);
    // Read after the write offset: a drop before any record that offset covers is then seen,
    // so every record written after a drop ships with the flag set.
    if (overflow != nullptr) {
        *overflow = __atomic_load_n(&m_pstHeader->nOverflow, __ATOMIC_RELAXED);
    }
    if (write < 0 || write >= m_nRingSize || read < 0 || read >= m_nRingSize || destination == nullptr) {
        return 0;
    }
    int count = 0;
    // Equal offsets mean an empty ring and give 0 bytes. With a ring of 1000, read at 900 and
    // write at 99, the other branch copies 100 bytes from the end and 99 from the start, so the
    // records arrive in one unbroken run.
    if (write >= read) {
        count = write - read;
        std::memcpy(destination, m_pcRing + read, count);
    } else {
        const int tail = m_nRingSize - read;
        std::memcpy(destination, m_pcRing + read, tail);
        std::memcpy(destination + tail, m_pcRing, write);
        count = tail + write;
    }
    // The space is given back only after the copy, since the writer may reuse it as soon as this
    // offset moves.
    StoreOffset(&m_pstHeader->nRead, write);
    return count;
}
