#pragma once
// A service's debug buffer: a ring of tagged, time-stamped records in a shared-memory segment
// named after the service ("/Navi" -> "/Navi_buffer"). The service writes, the node's
// collector reads; each side moves only its own offset, so they need no lock.
#include <cstdint>

class AServiceMessage;
namespace OSAC {
class CSharedMemory;
}

// Head of the segment; the ring follows it.
struct DebugBufferHeader_t {
    int32_t nSize;      // ring size in bytes
    int32_t nWrite;     // write offset into the ring
    int32_t nRead;      // read offset into the ring; equal to nWrite when empty
    int32_t nOverflow;  // 1 once a record was dropped, never cleared
};
static_assert(sizeof(DebugBufferHeader_t) == 16, "DebugBufferHeader_t is a 16-byte record");

constexpr int DEBUG_RECORD_TEXT_SIZE = 32;

// Head of one record in the ring, followed by nLength bytes of payload. Texts are zero-padded;
// one of 32 characters or more is cut to 32 and has no terminating zero.
struct DebugRecordHead_t {
    uint32_t nSeconds;
    uint32_t nMicroSeconds;
    char acService[DEBUG_RECORD_TEXT_SIZE];
    char acTag[DEBUG_RECORD_TEXT_SIZE];
    int32_t nLength;
};
static_assert(sizeof(DebugRecordHead_t) == 76, "DebugRecordHead_t is a 76-byte record");

class CDebugBuffer {
public:
    // The service's own buffer: creates the segment with a ring of `size` bytes and announces
    // it to the node's collector.
    CDebugBuffer(const char* service, int size);
    // The collector's view of an existing buffer.
    explicit CDebugBuffer(const char* service);
    virtual ~CDebugBuffer();
    CDebugBuffer(const CDebugBuffer&) = delete;
    CDebugBuffer& operator=(const CDebugBuffer&) = delete;

    // -1 while the send-log switch is off, else WriteLogMessage.
    int LogData(const char* tag, const signed char* data, int length);
    // Records a handled frame: whole ("LOGMSGSTART") with the send-message switch on, its first
    // 52 bytes ("LOGMSGSTART_ONLYHEADER") with the send-log switch on; else -1.
    int LogMessageStart(AServiceMessage* message);
    // "LOGMSGEND" without payload when either switch is on; else -1.
    int LogMessageEnd(AServiceMessage* message);
    // Appends one record: 0, or -1 when it does not fit (the record is dropped and the
    // overflow flag set) or the buffer has no segment.
    int WriteLogMessage(const char* tag, const signed char* data, int length);
    // Moves every unread byte to `destination` (which holds the ring size) and marks it read;
    // the byte count. The overflow flag is stored through `overflow`.
    int GetBufferData(signed char* destination, int* overflow);

    DebugBufferHeader_t* GetDebugBufferHeader() { return m_pstHeader; }
    const char* GetName() const { return m_pcServiceName; }
    const char* GetBufferName() const { return m_pszBufferName; }
    // Ring size in bytes, 0 without a segment.
    int GetRingSize() const { return m_nRingSize; }
    int SetSendMessageEnable(int on);
    int SetSendLogEnable(int on);

private:
    void Attach(const char* service);
    void CopyToRing(int offset, const void* data, int length);

    int m_nCreated;
    char* m_pszBufferName;
    char* m_pcServiceName;
    DebugBufferHeader_t* m_pstHeader;
    signed char* m_pcRing;
    OSAC::CSharedMemory* m_pSharedBuffer;
    int m_nSendMessage;
    int m_nSendLog;
    // The ring size as created or opened; the size word in the segment is not trusted for
    // addressing, so a damaged header cannot make a write leave the ring.
    int m_nRingSize;
};
