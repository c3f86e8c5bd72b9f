/*
 * Carries frames over a serial line as packets with a CRC, which are acknowledged and repeated on
 * request. Send cuts a frame into packets and, if asked to wait, sleeps on m_oAckSync after each;
 * the acknowledgement is read by Receive, so another thread must be in Receive meanwhile. Receive
 * also answers incoming packets and joins them into frames. m_oSendSync guards writing and
 * m_oRecvSync reading, Reconnect takes both, and m_oAckLock guards what Send is waiting for. Open
 * creates the semaphores and has to come before the rest.
 */
#include "link/uart_connect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/crc.h"
#include "link/link_wait.h"
#include "osac/name_copy.h"
#include "osal/debug.h"
#include "osal/host.h"
#include "osal/task.h"
#include "registry/class_entry.h"

namespace {

constexpr uint8_t kPreamble = 0xAA;
// 'R' packets are answered with a 'P' packet that repeats their sequence and following count; 'Z'
// packets get no answer.
constexpr uint8_t kTypeAcknowledged = 'R';
constexpr uint8_t kTypeUnacknowledged = 'Z';
constexpr uint8_t kTypeAck = 'P';
constexpr int kHeaderBytes = 8;
constexpr int kCrcBytes = 4;
constexpr int kTrailerBytes = 4;
constexpr int kLargestWait = 0x7FFF;  // the driver passes time-outs as signed 16-bit values

// Packet header; the payload, the CRC-32 of header and payload and four zero bytes follow.
struct UartPacketHeader_t {
    uint8_t m_nPreamble;
    uint8_t m_nType;
    uint16_t m_nSequence;
    uint16_t m_nFollowing;  // packets of the same frame after this one
    uint16_t m_nLength;     // payload bytes, at most 512
};
static_assert(sizeof(UartPacketHeader_t) == kHeaderBytes, "serial packet header is 8 bytes");

// Lowest byte first whatever the host's own order: 300 becomes 2C 01.
void PutU16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetU16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

void PutU32(uint8_t* at, uint32_t value) {
    PutU16(at, static_cast<uint16_t>(value));
    PutU16(at + 2, static_cast<uint16_t>(value >> 16));
}

uint32_t GetU32(const uint8_t* at) {
    // Each byte is widened to 32 unsigned bits before the shift. Left as int, a top byte of 0x80
    // or more would be shifted into the sign bit.
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// Reads the fields byte by byte, so neither alignment nor byte order of the host matters.
// m_nLength is passed on as received and can exceed the payload limit; the caller has to clip it.
UartPacketHeader_t UnpackHeader(const uint8_t* at) {
    UartPacketHeader_t header;
    header.m_nPreamble = at[0];
    header.m_nType = at[1];
    header.m_nSequence = GetU16(at + 2);
    header.m_nFollowing = GetU16(at + 4);
    header.m_nLength = GetU16(at + 6);
    return header;
}

// The whole packet into `out`: its length.
int BuildPacket(const UartPacketHeader_t& header, const void* payload, uint8_t* out) {
    // `out` must have room for the payload and 16 bytes more: a 300-byte payload makes a packet of
    // 316.
    out[0] = header.m_nPreamble;
    out[1] = header.m_nType;
    PutU16(out + 2, header.m_nSequence);
    PutU16(out + 4, header.m_nFollowing);
    PutU16(out + 6, header.m_nLength);
    // Acknowledgements pass a null payload, which memcpy must not be given even for zero bytes.
    if (header.m_nLength > 0)
        memcpy(out + kHeaderBytes, payload, header.m_nLength);
    // The CRC covers header and payload as they stand in the packet, but not the zero bytes behind
    // it.
    const uint32_t crc = CUartConnect::MakeCrc(out, kHeaderBytes, out + kHeaderBytes, header.m_nLength);
    uint8_t* pbCrc = out + kHeaderBytes + header.m_nLength;
    PutU32(pbCrc, crc);
    memset(pbCrc + kCrcBytes, 0, kTrailerBytes);
    return kHeaderBytes + header.m_nLength + kCrcBytes + kTrailerBytes;
}

struct timeval Now() {
    struct timeval now;
    HOST_GetTimeOfDay(&now);
    return now;
}

// Only the milliseconds within the current second, 0 to 999, for log lines. The value wraps every
// second and cannot measure a duration.
long NowMilliseconds() {
    return static_cast<long>(Now().tv_usec / 1000);
}

}  // namespace

CUartConnect::CUartConnect()
    : m_poDriver(nullptr),
      m_pcAddress(nullptr),
      m_nServer(0),
      m_nWaitingAck(0),
      m_nLastAckSequence(0),
      m_nLastAcceptedSequence(0),
      m_nRetryCount(0),
      m_nMaxPayload(UART_MAX_PAYLOAD),
      m_nRetryLimit(UART_RETRY_LIMIT),
      m_nAckWait(UART_ACK_WAIT_MS),
      m_nSendSequence(0),
      m_nDisconnected(0),
      m_sAddress(),
      m_nReconnecting(0),
      m_nLastAckFollowing(0),
      m_nExpectSequence(0),
      m_nExpectFollowing(0),
      m_nAcked(0),
      m_nAccepted(0),
      m_nLastAcceptedFollowing(0),
      m_nAssembling(0),
      m_nAssemblySequence(0),
      m_nAssemblyFollowing(0),
      m_nAssembled(0),
      m_nStrayCount(0),
      m_sStrayStart(),
      m_abPacket(),
      m_abSendPacket() {}

CUartConnect::~CUartConnect() {
    if (m_poDriver != nullptr)
        Close();
    OSAC::FreeName(m_pcAddress);
}

uint32_t CUartConnect::MakeCrc(const void* header, int headerLength, const void* data, int dataLength) {
    return CRC_GenerateCrcPacket2(header, headerLength, data, dataLength);
}

const char* CUartConnect::GetName() {
    return m_pcAddress != nullptr ? m_pcAddress : "";
}

int CUartConnect::Open(const char* address) {
    // The old driver and semaphores have to go before new ones are made below, so opening again
    // starts from a closed link.
    if (m_poDriver != nullptr)
        Close();
    OSAC::FreeName(m_pcAddress);
    m_pcAddress = OSAC::CopyName(address != nullptr ? address : "", "m_pcAddress", __func__, __LINE__);
    if (LINK_ParseSerialAddress(GetName(), &m_sAddress) != 0) {
        DEBG_Print(eDEBG_ERROR, "CUartConnect: wrong address (%s).\n", GetName());
        m_nDisconnected = 1;
        return -1;
    }
    m_nServer = m_sAddress.m_nServer;
    m_nMaxPayload = UART_MAX_PAYLOAD;
    m_nRetryLimit = UART_RETRY_LIMIT;
    m_nAckWait = UART_ACK_WAIT_MS;
    // Send counts up before use, so the first frame carries sequence 1. Clearing m_nAccepted
    // matters on the receiving side: without it the first packet of a new session could match the
    // last one of the old session and be dropped as a repeat.
    m_nSendSequence = 0;
    m_nLastAckSequence = 0;
    m_nLastAckFollowing = 0;
    m_nLastAcceptedSequence = 0;
    m_nLastAcceptedFollowing = 0;
    m_nAccepted = 0;
    m_nAssembling = 0;
    m_nRetryCount = 0;
    m_nStrayCount = 0;
    m_nDisconnected = 0;

    // The locks come first, so that a line that cannot be opened now can be re-opened later.
    const struct {
        OSAC::CSemaphore* m_poSemaphore;
        const char* m_pcSuffix;
        // The two locks start at 1, meaning free. The acknowledgement signal starts at 0, so the
        // first wait really waits.
        int m_nInitial;
    } semaphores[] = {
        {&m_oSendSync, "_SendSync", 1}, {&m_oAckSync, "_AckFlag", 0}, {&m_oRecvSync, "_RecvSync", 1}};
    int nResult = 0;
    for (const auto& semaphore : semaphores) {
        char acName[LINK_MAX_ADDRESS + 16];
        snprintf(acName, sizeof(acName), "%s%s", m_sAddress.m_acShortName, semaphore.m_pcSuffix);
        nResult = semaphore.m_poSemaphore->Create(acName, semaphore.m_nInitial);
    }
    m_poDriver = new CUartDeviceDriver();
    // On failure the driver object and the semaphores stay in place; Reconnect needs them to try
    // the line again.
    if (OpenDevice() != 0) {
        DEBG_Print(eDEBG_INFO, "\n%s Uart Open Failed.\n", m_sAddress.m_acDevice);
        m_nDisconnected = 1;
        return -1;
    }
    return nResult;
}

int CUartConnect::OpenDevice() {
    if (m_poDriver->Open(m_sAddress.m_acDevice, m_sAddress.m_nRate) != 0)
        return -1;
    // The driver keeps the rate given to Open and refuses the change; asked all the same.
    int nRate = m_sAddress.m_nRate;
    m_poDriver->Control(CUartDeviceDriver::CUARTDEVICEDRIVER_SET_BAUDRATE, &nRate);
    return 0;
}

// No lock is taken here, so Send and Receive must have ended before the call. The cleared pointer
// keeps a second Close from deleting the driver twice and makes later reads and writes return -1.
int CUartConnect::Close() {
    if (m_poDriver != nullptr) {
        m_poDriver->Close();
        delete m_poDriver;
        m_poDriver = nullptr;
    }
    for (OSAC::CSemaphore* poSemaphore : {&m_oSendSync, &m_oAckSync, &m_oRecvSync}) {
        poSemaphore->Close();
        poSemaphore->Destroy();
    }
    return 0;
}

int CUartConnect::Connect() {
    // A client speaks first, with an acknowledgement for 0/0. A freshly opened peer numbers its
    // first frame 1, so this matches nothing it waits for.
    if (!m_nServer)
        SendAckPacket(0, 0);
    DEBG_Print(eDEBG_INFO, "CUartConnect::Connected.\n");
    return 0;
}

int CUartConnect::Reconnect() {
    DEBG_Print(eDEBG_INFO, "\n%s Uart reconnect.\n", m_sAddress.m_acDevice);
    // Raised before the locks are requested, so that a receive loop holds back before its next
    // read and lets this call have the line.
    m_nReconnecting = 1;
    // Both locks are held while the driver is closed and opened, so no packet is read or written
    // on a half-open line. The caller must hold neither of them, or it would wait for itself.
    m_oSendSync.Wait(-1);
    m_oRecvSync.Wait(-1);
    if (m_poDriver == nullptr)
        m_poDriver = new CUartDeviceDriver();
    else
        m_poDriver->Close();
    const bool bOpened = m_sAddress.m_acDevice[0] != '\0' && OpenDevice() == 0;
    // A line that could not be re-opened counts as disconnected, so that the receiver reports
    // it instead of failing its reads at once, over and over.
    m_nDisconnected = bOpened ? 0 : 1;
    m_oRecvSync.Post();
    m_oSendSync.Post();
    m_nReconnecting = 0;
    if (bOpened) {
        DEBG_Print(eDEBG_INFO, "%s Uart reconnect ok.\n", m_sAddress.m_acDevice);
        return 0;
    }
    DEBG_Print(eDEBG_ERROR, "\n%s Uart reconnect Failed.\n", m_sAddress.m_acDevice);
    DEBG_AssertFailed("0", "Reconnect", 175);
    return -1;
}

// Once the link counts as disconnected there is no polling here; the reader goes straight on to
// m_oRecvSync and waits there if the line is being re-opened.
void CUartConnect::WaitUntilReconnect() {
    while (m_nReconnecting && !m_nDisconnected)
        TASK_Delay(1, 0);
}

// Acknowledgements are written by the receiving thread while another may be sending data. The lock
// keeps each packet in one piece on the line.
int CUartConnect::WritePacket(const uint8_t* packet, int length) {
    m_oSendSync.Wait(-1);
    const int nResult = m_poDriver != nullptr
                            ? m_poDriver->Write(reinterpret_cast<char*>(const_cast<uint8_t*>(packet)),
                                                static_cast<unsigned int>(length), 0)
                            : -1;
    m_oSendSync.Post();
    return nResult;
}

int CUartConnect::SendAckPacket(uint16_t sequence, uint16_t following) {
    // Built on the stack and not in m_abSendPacket, which the sending thread may be filling or
    // repeating at this moment.
    uint8_t abPacket[kHeaderBytes + kCrcBytes + kTrailerBytes];
    const UartPacketHeader_t header = {kPreamble, kTypeAck, sequence, following, 0};
    return WritePacket(abPacket, BuildPacket(header, nullptr, abPacket));
}

// The receiving side skips zero bytes between packets without counting them as stray, so these
// four put traffic on the line and nothing else.
int CUartConnect::SendDummyPacket() {
    const uint8_t abZeros[kTrailerBytes] = {0, 0, 0, 0};
    return WritePacket(abZeros, sizeof(abZeros));
}

int CUartConnect::Send(const void* data, int length, int mode) {
    // The count of following packets is 16 bits wide.
    if (length < 0 || (data == nullptr && length > 0) || length / m_nMaxPayload > 0xFFFF)
        return -1;
    // IPORT_INFINITE_TIMEOUT waits for the acknowledgement of each packet. Another nonzero mode
    // still marks the packets as 'R' but goes on without waiting, and 0 sends them as 'Z'.
    const bool bWaitAck = mode == IPORT_INFINITE_TIMEOUT;
    const uint8_t nType = mode != 0 ? kTypeAcknowledged : kTypeUnacknowledged;
    // All packets of a frame share this number and differ in their following count, so only the
    // pair identifies a packet. After 65535 the number returns to 0.
    const uint16_t nSequence = ++m_nSendSequence;
    // A length that is a multiple of 512 ends with an empty packet.
    uint16_t nFollowing = static_cast<uint16_t>(length / m_nMaxPayload);
    const auto* pbData = static_cast<const uint8_t*>(data);
    int nOffset = 0;
    for (;;) {
        const int n = std::min(m_nMaxPayload, length - nOffset);
        const UartPacketHeader_t header = {kPreamble, nType, nSequence, nFollowing, static_cast<uint16_t>(n)};
        // The packet lies in a member and is built outside m_oSendSync, so only one thread at a
        // time may call Send.
        const int nPacket = BuildPacket(header, pbData + nOffset, m_abSendPacket);
        if (!DeliverPacket(m_abSendPacket, nPacket, nSequence, nFollowing, bWaitAck)) {
            // The rest of the frame is not sent; the receiver reports the link as lost.
            m_nDisconnected = 1;
            TASK_Delay(1, 0);
            m_nRetryCount = 0;
            return -1;
        }
        nOffset += n;
        if (nFollowing == 0)
            break;
        --nFollowing;
    }
    // The repeats are counted per frame, so the next one starts with the full number again.
    m_nRetryCount = 0;
    return length;
}

bool CUartConnect::DeliverPacket(const uint8_t* packet, int length, uint16_t sequence, uint16_t following,
                                 bool waitAck) {
    // The packet stays expected across its repeats and the re-opening of the line: on a busy
    // machine the acknowledgement of an earlier copy often arrives between two repeats, and
    // dropping it there let the frame be given up while every copy was being acknowledged.
    if (waitAck) {
        // The expectation has to stand before the first write: the acknowledgement can reach the
        // receiving thread before WritePacket has returned here, and TakeAck would ignore it.
        std::lock_guard<std::mutex> lock(m_oAckLock);
        m_nExpectSequence = sequence;
        m_nExpectFollowing = following;
        m_nAcked = 0;
        m_nWaitingAck = 1;
    }
    // The repeats count across all packets of a frame.
    while (m_nRetryCount < m_nRetryLimit) {
        // Without waiting, a full write is the whole success. With waiting, the write result is
        // not looked at: a failed write shows up as a missing acknowledgement and is repeated like
        // a lost packet.
        const int nWritten = WritePacket(packet, length);
        if (!waitAck)
            return nWritten == length;
        if (AwaitAck())
            return true;
        DEBG_Print(eDEBG_INFO,
                   "[%03ld]CUartConnect::Send::Timeout(session:%d) & Retry, TimoutCount(%d), "
                   "m_oAckSync.GetCount(%d).\n",
                   NowMilliseconds(), sequence, m_nRetryCount, m_oAckSync.GetCount());
        ++m_nRetryCount;
        // The result is not needed here. If the line stays closed, the next writes go
        // unacknowledged and the count runs on to its limit.
        if (m_nRetryCount % UART_RECONNECT_EVERY == 0)
            Reconnect();
    }
    // Withdraws the expectation under the lock, so that a late acknowledgement cannot set the flag
    // or post for a packet already given up.
    std::lock_guard<std::mutex> lock(m_oAckLock);
    m_nWaitingAck = 0;
    return false;
}

// The flag m_nAcked decides and the semaphore merely wakes. The flag is looked at even after a
// time-out, so an acknowledgement that came just as the wait ended still counts. In that case its
// post may stay behind; the next packet's wait then returns at once, finds the flag at 0 and waits
// again for the full time.
bool CUartConnect::AwaitAck() {
    for (;;) {
        const int nWait = m_oAckSync.Wait(m_nAckWait);
        {
            std::lock_guard<std::mutex> lock(m_oAckLock);
            if (m_nAcked)
                return true;
        }
        // A post left by the acknowledgement of an earlier packet: wait again.
        if (nWait != 0)
            return false;
    }
}

void CUartConnect::TakeAck(uint16_t sequence, uint16_t following) {
    bool bWake = false;
    {
        std::lock_guard<std::mutex> lock(m_oAckLock);
        m_nLastAckSequence = sequence;
        m_nLastAckFollowing = following;
        // Both numbers must match: 7/1 must not confirm packet 7/0 of the same frame. Clearing
        // m_nWaitingAck lets a second acknowledgement, caused by a repeat, pass without another
        // post.
        if (m_nWaitingAck && sequence == m_nExpectSequence && following == m_nExpectFollowing) {
            m_nWaitingAck = 0;
            m_nAcked = 1;
            bWake = true;
        }
    }
    // Posted after the lock is released, so the woken sender does not run straight into it.
    if (bWake)
        m_oAckSync.Post();
}

int CUartConnect::ReadBytes(uint8_t* into, int length, int ms) {
    if (m_poDriver == nullptr)
        return -1;
    return m_poDriver->Read(reinterpret_cast<char*>(into), static_cast<unsigned int>(length), ms);
}

// Counts non-zero bytes outside packets since the last preamble byte. Nothing is printed until as
// many have come as the receive buffer holds; the message then gives the time of the first one.
void CUartConnect::NoteStrayByte(int size, int readResult) {
    if (m_nStrayCount == 0)
        m_sStrayStart = Now();
    ++m_nStrayCount;
    if (m_nStrayCount < size)
        return;
    const struct timeval now = Now();
    DEBG_Print(eDEBG_INFO, "CUartConnect: Preamble Error from (%ld.%03ld) - ",
               static_cast<long>(m_sStrayStart.tv_sec), static_cast<long>(m_sStrayStart.tv_usec / 1000));
    DEBG_Print(eDEBG_INFO, "(%ld.%03ld) nRet = %d\n", static_cast<long>(now.tv_sec),
               static_cast<long>(now.tv_usec / 1000), readResult);
}

CUartConnect::eRead CUartConnect::ReadPacket(int byteWait, int size) {
    // A reconnection waits for the packet in progress and holds the line until it is done. A
    // receive loop took the line back at once after each read and kept a reconnection waiting
    // for seconds (a send's repeats stood still meanwhile): it lets a waiting one go first.
    WaitUntilReconnect();
    m_oRecvSync.Wait(-1);
    const eRead eResult = ReadPacketLocked(byteWait, size);
    // Released before the packet is acted on. Answering it takes m_oSendSync, which Reconnect
    // holds while it waits for this lock, so keeping this one would leave both threads waiting for
    // each other.
    m_oRecvSync.Post();
    return eResult;
}

// Tries one step of the search: a single byte, and behind a preamble byte the rest of the packet.
// eREAD_FAILED means a read came up short, eREAD_SKIPPED that input was dropped and the search can
// go on. `byteWait` applies to each read, not to the whole packet.
CUartConnect::eRead CUartConnect::ReadPacketLocked(int byteWait, int size) {
    uint8_t* pbPacket = m_abPacket;
    int nRead = ReadBytes(pbPacket, 1, byteWait);
    if (nRead != 1)
        return eREAD_FAILED;
    if (pbPacket[0] != kPreamble) {
        // Zero bytes close every packet; anything else is a stray byte.
        if (pbPacket[0] != 0)
            NoteStrayByte(size, nRead);
        return eREAD_SKIPPED;
    }
    m_nStrayCount = 0;
    nRead = ReadBytes(pbPacket + 1, 1, byteWait);
    if (nRead != 1)
        return eREAD_FAILED;
    const uint8_t nType = pbPacket[1];
    if (nType != kTypeAcknowledged && nType != kTypeUnacknowledged && nType != kTypeAck) {
        DEBG_Print(eDEBG_INFO, "CUartConnect: Packet Type(0x%02x) Error(%d) %ld ms\n", nType, nRead,
                   NowMilliseconds());
        return eREAD_SKIPPED;
    }
    if (ReadBytes(pbPacket + 2, kHeaderBytes - 2, byteWait) != kHeaderBytes - 2)
        return eREAD_FAILED;
    // The length is not yet covered by a checked CRC, so it is clipped to keep the reads inside
    // m_abPacket.
    const int nLength = std::min<int>(GetU16(pbPacket + 6), m_nMaxPayload);
    if (nLength > 0) {
        // The wait grows with the payload: 300 bytes at a `byteWait` of 10 ms get 10 * (75 + 1) =
        // 760 ms. The result is capped at what the driver's 16-bit time-out can carry.
        const int nPayloadWait = byteWait < 0 ? -1 : std::min(byteWait * (nLength / 4 + 1), kLargestWait);
        if (ReadBytes(pbPacket + kHeaderBytes, nLength, nPayloadWait) != nLength)
            return eREAD_FAILED;
    }
    uint8_t* pbCrc = pbPacket + kHeaderBytes + nLength;
    // The four closing zero bytes are not read here; the next calls pick them up one by one and
    // skip them.
    if (ReadBytes(pbCrc, kCrcBytes, byteWait) != kCrcBytes)
        return eREAD_FAILED;
    const uint32_t nReceived = GetU32(pbCrc);
    const uint32_t nCalculated = MakeCrc(pbPacket, kHeaderBytes, pbPacket + kHeaderBytes, nLength);
    // A damaged packet is dropped without an answer. A sender that waits for its acknowledgement
    // will therefore repeat it.
    if (nReceived != nCalculated) {
        DEBG_Print(eDEBG_ERROR, "CUartConnect Crc Error(received:0x%x, calculate:0x%x).\n", nReceived,
                   nCalculated);
        return eREAD_SKIPPED;
    }
    return eREAD_PACKET;
}

int CUartConnect::AcceptData(uint16_t sequence, uint16_t following, const uint8_t* payload, int length,
                             int size) {
    // When an acknowledgement is lost, the sender repeats a packet already stored here, and adding
    // it again would double its bytes in the frame.
    if (m_nAccepted && sequence == m_nLastAcceptedSequence && following == m_nLastAcceptedFollowing)
        return 0;  // a repeat, acknowledged again above
    m_nAccepted = 1;
    m_nLastAcceptedSequence = sequence;
    m_nLastAcceptedFollowing = following;
    // The count must fall by one within the same sequence: after 7/2 only 7/1 continues the frame.
    // Any other packet drops what was collected and starts afresh.
    const bool bNext =
        m_nAssembling && sequence == m_nAssemblySequence && following + 1 == m_nAssemblyFollowing;
    if (!bNext) {
        if (m_nAssembling)
            DEBG_Print(eDEBG_ERROR, "CUartConnect(%s): incomplete frame %u dropped.\n", GetName(),
                       m_nAssemblySequence);
        m_nAssemblySequence = sequence;
        m_nAssembled = 0;
    }
    m_nAssembling = 1;
    m_nAssemblyFollowing = following;
    // Past `size` the frame is only counted, not kept.
    if (m_nAssembled + length <= size) {
        // The buffer grows as needed and is never shrunk here, so later frames reuse its storage.
        if (static_cast<int>(m_oFrame.size()) < m_nAssembled + length)
            m_oFrame.resize(m_nAssembled + length);
        if (length > 0)
            memcpy(m_oFrame.data() + m_nAssembled, payload, length);
    }
    m_nAssembled += length;
    if (following != 0)
        return 0;
    m_nAssembling = 0;
    // With a `size` of 1000, a frame of 1100 bytes keeps its first 512, only counts the rest, and
    // is dropped as a whole here instead of being handed out cut short.
    if (m_nAssembled > size) {
        DEBG_Print(eDEBG_ERROR, "CUartConnect(%s): frame of %d bytes dropped, receive buffer holds %d.\n",
                   GetName(), m_nAssembled, size);
        return 0;
    }
    // An empty frame carries nothing; 0 would read as a lost link.
    return m_nAssembled;
}

int CUartConnect::Receive(void* buffer, int size, int timeout) {
    if (buffer == nullptr)
        return -1;
    // The line layer reads without a wait when given 0; "do not wait" is the shortest wait.
    const int nByteWait = timeout < 0 ? -1 : std::min(std::max(timeout, 1), kLargestWait);
    const LinkDeadline_t deadline = LINK_MakeDeadline(timeout);
    for (;;) {
        const eRead eResult = ReadPacket(nByteWait, size);
        // This is also the ordinary end on a quiet line: the first read brings nothing within its
        // wait and the caller gets -1. The same failure reads as 0 once the link counts as lost.
        if (eResult == eREAD_FAILED)
            return m_nDisconnected ? 0 : -1;
        if (eResult == eREAD_PACKET) {
            // m_abPacket is read here after the line lock has been released, so only one thread at
            // a time may be in Receive.
            const UartPacketHeader_t header = UnpackHeader(m_abPacket);
            if (header.m_nType == kTypeAck) {
                TakeAck(header.m_nSequence, header.m_nFollowing);
            } else {
                // Answered before AcceptData looks at it, so that a repeat is acknowledged too;
                // otherwise a sender whose first acknowledgement was lost would use up its
                // repeats.
                if (header.m_nType == kTypeAcknowledged)
                    SendAckPacket(header.m_nSequence, header.m_nFollowing);
                const int nLength = std::min<int>(header.m_nLength, m_nMaxPayload);
                const int nFrame = AcceptData(header.m_nSequence, header.m_nFollowing,
                                              m_abPacket + kHeaderBytes, nLength, size);
                if (nFrame > 0) {
                    // AcceptData returns only frames of at most `size` bytes, so the copy fits the
                    // caller's buffer.
                    memcpy(buffer, m_oFrame.data(), nFrame);
                    return nFrame;
                }
            }
        }
        // Input that keeps coming must not hold the caller past its time-out.
        if (LINK_DeadlinePassed(deadline))
            return -1;
    }
}

REGISTER_CLASS_FOR_NAME(IConnect, CUartConnect);
