/*
 * Builds, reads and sends the frames that services exchange. A message object is a view on one
 * buffer, either allocated by the object or borrowed from the caller, and Attach derives the
 * header and body pointers from it. The typed senders fill in the body head or the header
 * parameter and meet in SendWaiting, which stamps the header, checks the sender's permission and,
 * for a synchronous call, waits for the answer. send() passes on a frame whose header is already
 * complete. Both paths end in SendCounted, which tells the lockstep about a frame before the port
 * gets it.
 */
#include "message/service_message.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "config/port_map.h"
#include "message/lockstep_report.h"
#include "osal/debug.h"
#include "osal/host_lockstep.h"
#include "port/port.h"

namespace {

constexpr uint8_t kFrameVersion = 1;
// A bit and not a level: permissions 2 and 3 contain it, 1 does not.
constexpr int kPermissionSend = 2;
// Goes into the header of start, reset, stop and finalize frames and also limits the wait for
// room, unless Finalize is given a wait of its own.
constexpr int kLifecycleTimeoutMs = 5;

}  // namespace

AServiceMessage::AServiceMessage(const char* sender, const char* receiver, int payloadSize)
    : m_pstHeader(nullptr),
      m_pcFrame(nullptr),
      m_poPort(nullptr),
      m_pcOwnedBuffer(nullptr),
      m_nBufferSize(0),
      m_pstBody(nullptr) {
    // The body never gets smaller than 20 bytes: payload 0 gives max(20, 12) and a frame of 52
    // bytes, payload 100 gives 112 and a frame of 144.
    Allocate(FRAME_HEADER_SIZE + std::max(FRAME_MIN_BODY_SIZE, payloadSize + FRAME_BODY_HEAD_SIZE));
    CPortMap* poMap = CPortMap::GetInstance();
    m_pstHeader->m_SenderId = static_cast<uint16_t>(sender == nullptr ? 0 : poMap->GetServiceId(sender));
    m_pstHeader->m_RecieverId =
        static_cast<uint16_t>(receiver == nullptr ? 0 : poMap->GetServiceId(receiver));
    // Without a receiver the port stays null, and sends return -1 until SetServicePort supplies
    // one.
    if (receiver != nullptr)
        m_poPort = poMap->GetServicePort(static_cast<int>(m_pstHeader->m_RecieverId));
}

// Borrows the frame: nothing is copied or freed, so the caller's buffer has to outlive the
// message.
AServiceMessage::AServiceMessage(signed char* frame, int size)
    : m_pstHeader(nullptr),
      m_pcFrame(nullptr),
      m_poPort(nullptr),
      m_pcOwnedBuffer(nullptr),
      m_nBufferSize(0),
      m_pstBody(nullptr) {
    if (size < FRAME_HEADER_SIZE) {
        DEBG_AssertFailed("static_cast<uint32_t>(nSize) >= sizeof(FrameworkMessageHeader_t)",
                          "AServiceMessage", 64);
    }
    // Also runs for a short frame if the assertion returns; the message then has no header and its
    // accessors answer 0.
    Attach(frame, size);
}

AServiceMessage::AServiceMessage(IPort* port)
    : m_pstHeader(nullptr),
      m_pcFrame(nullptr),
      m_poPort(port),
      m_pcOwnedBuffer(nullptr),
      m_nBufferSize(0),
      m_pstBody(nullptr) {
    Allocate(FRAME_HEADER_SIZE + FRAME_MIN_BODY_SIZE);
}

// Shares the other message's frame without owning it. A change through one is seen through the
// other, and the copy must not be used once the owner of the buffer is gone.
AServiceMessage::AServiceMessage(AServiceMessage* other)
    : m_pstHeader(other->m_pstHeader),
      m_pcFrame(other->m_pcFrame),
      m_poPort(other->m_poPort),
      m_pcOwnedBuffer(nullptr),
      m_nBufferSize(other->m_nBufferSize),
      m_pstBody(other->m_pstBody) {}

// Frees only what Allocate made; for a borrowed frame the pointer is null and the delete does
// nothing.
AServiceMessage::~AServiceMessage() {
    delete[] m_pcOwnedBuffer;
}

void AServiceMessage::Allocate(int size) {
    // The parentheses zero the buffer, so ids, reserved fields and body start at 0 and only the
    // version needs setting.
    m_pcOwnedBuffer = new signed char[size]();
    Attach(m_pcOwnedBuffer, size);
    m_pstHeader->m_nVersion = kFrameVersion;
}

// A buffer too small for a header leaves the message without header and body, so that no
// accessor or send reads past it.
void AServiceMessage::Attach(signed char* frame, int size) {
    m_pcFrame = frame;
    m_nBufferSize = frame == nullptr ? 0 : std::max(size, 0);
    const bool bHasHeader = frame != nullptr && size >= FRAME_HEADER_SIZE;
    m_pstHeader = bHasHeader ? reinterpret_cast<FrameworkMessageHeader_t*>(frame) : nullptr;
    // Set as soon as the header fits, even if the body head behind it does not; the body accessors
    // therefore ask GetPayloadCapacity first.
    m_pstBody = bHasHeader ? reinterpret_cast<ServiceMessageBody_t*>(frame + FRAME_HEADER_SIZE) : nullptr;
}

// Reports the size of the buffer, which can be larger than the total size in the header when a
// shorter body was sent.
signed char* AServiceMessage::Serialize(int* size) {
    if (size != nullptr)
        *size = m_nBufferSize;
    return m_pcFrame;
}

// Only moves the view. A buffer that this object allocated stays alive until the destructor, even
// though the message no longer points to it.
int AServiceMessage::Unserialize(char* frame, int size) {
    Attach(reinterpret_cast<signed char*>(frame), size);
    return 0;
}

int AServiceMessage::SetServicePort(IPort* port) {
    m_poPort = port;
    return 0;
}

IPort* AServiceMessage::GetServicePort(int id) {
    return CPortMap::GetInstance()->GetServicePort(id);
}

unsigned int AServiceMessage::GetChecksum(const void* data, unsigned int length) {
    const uint8_t* pBytes = static_cast<const uint8_t*>(data);
    uint32_t nSum = 0;
    // Each byte is added as unsigned and the sum wraps at 32 bits: 0xFF and 0x02 give 257, an
    // empty body gives 0.
    for (unsigned int i = 0; i < length; ++i)
        nSum += pBytes[i];
    return nSum;
}

bool AServiceMessage::IsFrameValid() const {
    if (m_pstHeader == nullptr)
        return false;
    const uint32_t nTotal = m_pstHeader->m_nTotalSize;
    // Has to come before the checksum, since the total size decides how many bytes are read. A
    // value below 32 would wrap in the subtraction, one above the buffer size would read past its
    // end.
    if (nTotal < static_cast<uint32_t>(FRAME_HEADER_SIZE) || nTotal > static_cast<uint32_t>(m_nBufferSize)) {
        return false;
    }
    return GetChecksum(m_pstBody, nTotal - FRAME_HEADER_SIZE) == m_pstHeader->m_nChecksum;
}

OSAC::CTimeStamp AServiceMessage::GetMessageTimeStamp() const {
    if (m_pstHeader == nullptr)
        return OSAC::CTimeStamp(0, 0);
    return OSAC::CTimeStamp(m_pstHeader->m_nSeconds, m_pstHeader->m_nMicroSeconds);
}

int AServiceMessage::GetMessageSender() const {
    return m_pstHeader == nullptr ? 0 : m_pstHeader->m_SenderId;
}

int AServiceMessage::GetMessageReceiver() const {
    return m_pstHeader == nullptr ? 0 : m_pstHeader->m_RecieverId;
}

const char* AServiceMessage::GetMessageSenderName() const {
    return CPortMap::GetInstance()->GetServiceName(GetMessageSender());
}

const char* AServiceMessage::GetMessageReceiverName() const {
    return CPortMap::GetInstance()->GetServiceName(GetMessageReceiver());
}

// Changes the header field alone; the frame still goes to the port set by the constructor or
// SetServicePort.
void AServiceMessage::SetMessageReceiver(int id) {
    if (m_pstHeader != nullptr)
        m_pstHeader->m_RecieverId = static_cast<uint16_t>(id);
}

int AServiceMessage::GetMessageFrameworkType() const {
    return m_pstHeader == nullptr ? 0 : m_pstHeader->m_nFrameworkType;
}

int AServiceMessage::GetMessageFrameworkParam() const {
    return m_pstHeader == nullptr ? 0 : m_pstHeader->m_nParam;
}

void AServiceMessage::SetMessageFrameworkParam(int param) {
    if (m_pstHeader != nullptr)
        m_pstHeader->m_nParam = static_cast<uint16_t>(param);
}

int AServiceMessage::GetMessageTimeout() const {
    return m_pstHeader == nullptr ? 0 : m_pstHeader->m_nTimeout;
}

unsigned int AServiceMessage::GetMessageChecksum() const {
    return m_pstHeader == nullptr ? 0 : m_pstHeader->m_nChecksum;
}

int AServiceMessage::GetMessageFrameworkSize() const {
    return m_pstHeader == nullptr ? 0 : static_cast<int>(m_pstHeader->m_nTotalSize);
}

int AServiceMessage::GetMessageVersion() const {
    return m_pstHeader == nullptr ? 0 : m_pstHeader->m_nVersion;
}

int AServiceMessage::GetMessageType() const {
    // A negative capacity also covers a message without a header: a buffer of 40 bytes gives 40 -
    // 44 = -4, and no buffer gives -44.
    return GetPayloadCapacity() < 0 ? 0 : m_pstBody->m_nFrameMessageType;
}

int AServiceMessage::GetMessageParam() const {
    return GetPayloadCapacity() < 0 ? 0 : m_pstBody->m_nParam;
}

int AServiceMessage::GetMessagePayloadLength() const {
    return GetPayloadCapacity() < 0 ? 0 : static_cast<int>(m_pstBody->m_nLength);
}

// Negative when the buffer does not even hold the body head.
int AServiceMessage::GetPayloadCapacity() const {
    return m_nBufferSize - FRAME_PAYLOAD_OFFSET;
}

void AServiceMessage::ClearPayload() {
    if (GetPayloadCapacity() > 0)
        memset(GetPayload(), 0, static_cast<size_t>(GetPayloadCapacity()));
}

int AServiceMessage::SetPayload(const void* data, int length) {
    if (length < 0 || length > GetPayloadCapacity())
        return -1;
    // Null data with a length that fits succeeds and leaves the payload as it is, so a payload
    // written in place can be sent.
    if (data == nullptr)
        return 0;
    // Clearing first removes the tail of a longer earlier payload. The source must not lie in this
    // message's own payload, as it would be zeroed before the copy.
    ClearPayload();
    memcpy(GetPayload(), data, static_cast<size_t>(length));
    return 0;
}

bool AServiceMessage::FitsBody(int bodyLength) const {
    return m_pstHeader != nullptr && bodyLength >= 0 && bodyLength <= m_nBufferSize - FRAME_HEADER_SIZE;
}

bool AServiceMessage::SenderMaySend() const {
    return (CPortMap::GetInstance()->GetServicePermission(GetMessageSender()) & kPermissionSend) != 0;
}

// Needs a body length that FitsBody accepted. Sender, receiver and parameter are not touched; they
// come from the constructor and the setters.
void AServiceMessage::StampHeader(int type, int bodyLength, int timeout) {
    const OSAC::CTimeStamp oNow = OSAC::CTimeStamp::GetDateTime();
    m_pstHeader->m_nSeconds = oNow.m_nSeconds;
    m_pstHeader->m_nMicroSeconds = oNow.m_nMicroSeconds;
    m_pstHeader->m_nFrameworkType = static_cast<uint16_t>(type);
    m_pstHeader->m_nTimeout = timeout;
    m_pstHeader->m_nTotalSize = static_cast<uint32_t>(FRAME_HEADER_SIZE + bodyLength);
    // The body must be final by now, because a later change to it would no longer match the sum.
    m_pstHeader->m_nChecksum = GetChecksum(m_pstBody, static_cast<unsigned int>(bodyLength));
}

// Bytes of a sent body past the declared payload (a 20-byte body with no payload, say) would
// otherwise carry whatever an earlier request left there.
void AServiceMessage::ZeroBodyBeyondPayload(int bodyLength) {
    if (!FitsBody(bodyLength) || bodyLength < FRAME_BODY_HEAD_SIZE)
        return;
    // Added in 64 bits, because the length field can hold values that would wrap in 32. With a
    // body of 20 and a payload of 3, 15 bytes are used and the last 5 are zeroed.
    const int64_t nUsed = static_cast<int64_t>(FRAME_BODY_HEAD_SIZE) + m_pstBody->m_nLength;
    if (nUsed >= bodyLength)
        return;
    memset(reinterpret_cast<signed char*>(m_pstBody) + nUsed, 0, static_cast<size_t>(bodyLength - nUsed));
}

int AServiceMessage::Send(int type, int bodyLength, int timeout) {
    return SendWaiting(type, bodyLength, timeout, timeout);
}

// The two times differ in purpose: timeout goes into the header and limits the wait for an answer,
// while roomWaitMs limits the wait for room at the receiver's port.
int AServiceMessage::SendWaiting(int type, int bodyLength, int timeout, int roomWaitMs) {
    if (!FitsBody(bodyLength))
        return -1;
    // Stamped before the port is checked, so a message without a port has a complete header
    // although the call returns -1.
    StampHeader(type, bodyLength, timeout);
    if (m_poPort == nullptr)
        return -1;
    // Reporting success for a frame that was never sent would hide the refusal from the caller.
    if (!SenderMaySend())
        return -1;
    // The answer to a synchronous call arrives at the sender's own port, not at the one the frame
    // goes to.
    IPort* poOwnPort = type == eMSGTYPE_FRAME_SYNC_CALL
                           ? CPortMap::GetInstance()->GetServicePort(GetMessageSender())
                           : nullptr;
    // Has to happen before the frame goes out; afterwards an answer at this port could already
    // belong to the new call.
    if (poOwnPort != nullptr)
        poOwnPort->DropLateSyncCall();
    const int nResult = SendCounted(static_cast<int>(m_pstHeader->m_nTotalSize), roomWaitMs);
    if (type != eMSGTYPE_FRAME_SYNC_CALL)
        return nResult;
    // A call that never reached its receiver would never be answered.
    if (nResult < 0 || poOwnPort == nullptr)
        return nResult < 0 ? nResult : -1;
    // The called service needs the turn to answer (osal/host_lockstep.h).
    HOST_LockstepLendTurn(GetMessageSender());
    // A limited wait ends by itself. An unlimited one goes through AwaitRunningAnswer, which gives
    // up when the receiver is not running.
    const int nAnswer = timeout == IPort::IPORT_INFINITE_TIMEOUT ? AwaitRunningAnswer(poOwnPort)
                                                                 : poOwnPort->WaitSyncCall(timeout);
    // The turn is taken back whether or not an answer came. Failure to get it is only reported,
    // and the answer is still returned.
    if (!HOST_LockstepTakeTurnBack(GetMessageSender())) {
        LOCKSTEP_Report(
            "service %d waited %d ms to take its turn back after a call to service %d, "
            "the turns end",
            GetMessageSender(), HOST_LOCKSTEP_GIVE_UP_MS, GetMessageReceiver());
    }
    return nAnswer;
}

namespace {

// A call without time-out waits for as long as its receiver runs; a service that does not (never
// started, ended, killed) answers -1, as the mailbox's own senders give up on it.
constexpr int kAnswerSliceMs = 100;
// With slices of 100 ms this is 20 slices in a row without a receiver.
constexpr int kNotRunningGiveUpMs = 2000;

}  // namespace

int AServiceMessage::AwaitRunningAnswer(IPort* ownPort) {
    int nAnswer = -1;
    int nNotRunningMs = 0;
    // The return value says whether an answer came and nAnswer holds it, so an answer of -1 is not
    // mistaken for an expired slice.
    while (ownPort->WaitSyncCallResult(kAnswerSliceMs, &nAnswer) != 0) {
        if (m_poPort->HasReceiver()) {
            // Starts the count again, so that a service which is down for a shorter time, during a
            // restart for example, does not end the call.
            nNotRunningMs = 0;
        } else if ((nNotRunningMs += kAnswerSliceMs) >= kNotRunningGiveUpMs) {
            DEBG_Print(eDEBG_ERROR,
                       "service %d is not running: its synchronous call from service %d answers -1\n",
                       GetMessageReceiver(), GetMessageSender());
            return -1;
        }
    }
    return nAnswer;
}

int AServiceMessage::SendFrameworkMessage(int type) {
    return Send(type, 0, IPort::IPORT_INFINITE_TIMEOUT);
}

int AServiceMessage::SendUserMessage(int bodyLength, int timeout) {
    // Must precede Send, whose checksum covers the zeroed bytes too.
    ZeroBodyBeyondPayload(bodyLength);
    return Send(eMSGTYPE_FRAME_USER, bodyLength, timeout);
}

// Expects the payload in the buffer already and fills in the head before it. The body length
// includes the 12 bytes of the head: a payload of 8 gives a body of 20 and a frame of 52 bytes.
int AServiceMessage::SendMessage(unsigned short id, int param, int payloadLength, int timeout) {
    if (m_pstBody == nullptr || GetPayloadCapacity() < 0)
        return -1;
    m_pstBody->m_nFrameMessageType = id;
    m_pstBody->m_nParam = param;
    m_pstBody->m_nLength = static_cast<uint32_t>(payloadLength);
    return SendUserMessage(payloadLength + FRAME_BODY_HEAD_SIZE, timeout);
}

int AServiceMessage::SendMessage(unsigned short id, int param, const void* payload, int length, int timeout) {
    // A length that does not fit is refused before the frame is changed. With a null payload the
    // given length is still sent, with the bytes that the buffer holds.
    if (SetPayload(payload, length) < 0)
        return -1;
    return SendMessage(id, param, length, timeout);
}

int AServiceMessage::SendSyncMessage(int bodyLength) {
    return SendSyncMessage(bodyLength, IPort::IPORT_INFINITE_TIMEOUT);
}

// Returns the receiver's answer, or a negative value when the send failed. The sender named in the
// header needs a port of its own; without one the frame goes out, but the result is -1.
int AServiceMessage::SendSyncMessage(int bodyLength, int timeout) {
    ZeroBodyBeyondPayload(bodyLength);
    return Send(eMSGTYPE_FRAME_SYNC_CALL, bodyLength, timeout);
}

int AServiceMessage::SendAck(int result) {
    // The header field has 16 unsigned bits, so a result of -1 reads back as 65535.
    SetMessageFrameworkParam(result);
    return Send(eMSGTYPE_FRAME_ACK, FRAME_MIN_BODY_SIZE, IPort::IPORT_INFINITE_TIMEOUT);
}

int AServiceMessage::SendPermision(int bits) {
    SetMessageFrameworkParam(bits);
    return Send(eMSGTYPE_FRAME_PERMISSION, FRAME_MIN_BODY_SIZE, IPort::IPORT_INFINITE_TIMEOUT);
}

int AServiceMessage::SendDebugLevel(unsigned int level) {
    SetMessageFrameworkParam(static_cast<int>(level));
    return Send(eMSGTYPE_FRAME_SET_DEBUGLEVEL, FRAME_MIN_BODY_SIZE, IPort::IPORT_INFINITE_TIMEOUT);
}

int AServiceMessage::Start(int replyId) {
    SetMessageFrameworkParam(replyId);
    return Send(eMSGTYPE_FRAME_START, FRAME_MIN_BODY_SIZE, kLifecycleTimeoutMs);
}

int AServiceMessage::Reset(int replyId) {
    SetMessageFrameworkParam(replyId);
    return Send(eMSGTYPE_FRAME_RESET, FRAME_MIN_BODY_SIZE, kLifecycleTimeoutMs);
}

int AServiceMessage::Stop(int replyId) {
    SetMessageFrameworkParam(replyId);
    return Send(eMSGTYPE_FRAME_STOP, FRAME_MIN_BODY_SIZE, kLifecycleTimeoutMs);
}

int AServiceMessage::Finalize(int replyId) {
    return Finalize(replyId, kLifecycleTimeoutMs);
}

// Only the sender's wait for room changes; the header still carries the usual 5 ms.
int AServiceMessage::Finalize(int replyId, int roomWaitMs) {
    SetMessageFrameworkParam(replyId);
    return SendWaiting(eMSGTYPE_FRAME_FINALIZE, FRAME_MIN_BODY_SIZE, kLifecycleTimeoutMs, roomWaitMs);
}

// Passes on a frame with the type, time stamp and total size it already has. It does not wait for
// an answer, even when the frame is a synchronous call.
int AServiceMessage::send(int timeout, int keepChecksum) {
    if (m_pstHeader == nullptr)
        return -1;
    // The checksum covers only the body, so a new time-out in the header leaves it valid.
    m_pstHeader->m_nTimeout = timeout;
    if (m_poPort == nullptr)
        return -1;
    if (!SenderMaySend())
        return -1;
    const uint32_t nTotal = m_pstHeader->m_nTotalSize;
    // A size field below the header would make the body length wrap around.
    if (nTotal < static_cast<uint32_t>(FRAME_HEADER_SIZE) || nTotal > static_cast<uint32_t>(m_nBufferSize)) {
        return -1;
    }
    // A nonzero keepChecksum leaves the original sum in place, so a body altered on the way still
    // fails IsFrameValid at the receiver.
    if (keepChecksum == 0)
        m_pstHeader->m_nChecksum = GetChecksum(m_pstBody, nTotal - FRAME_HEADER_SIZE);
    return SendCounted(static_cast<int>(nTotal), timeout);
}

namespace {

// The service that owns `port`, which a frame's receiver field need not name (a message object
// that published last keeps the last subscriber there); -1 for none.
int PortOwner(int receiver, const IPort* port) {
    const CPortMap* poMap = CPortMap::GetInstance();
    // The receiver field is tried first, which spares the search in the usual case. The port must
    // not be null, as it would match an id without a port; both callers of SendCounted check that.
    if (poMap->GetServicePort(receiver) == port)
        return receiver;
    for (int nId = 0; nId < HOST_LOCKSTEP_SERVICES; ++nId) {
        if (poMap->GetServicePort(nId) == port)
            return nId;
    }
    return -1;
}

}  // namespace

// Counted before it goes, so that the receiver can never have handled a frame not yet counted.
int AServiceMessage::SendCounted(int length, int timeout) {
    const int nReceiver = PortOwner(GetMessageReceiver(), m_poPort);
    HOST_LockstepSending(nReceiver);
    const int nResult = m_poPort->Send(m_pcFrame, length, timeout);
    // HOST_LockstepUnsent is called for every failed send, to undo the count made above; its
    // result only decides whether the failure is reported.
    if (nResult < 0 && HOST_LockstepUnsent(nReceiver)) {
        LOCKSTEP_Report("a frame of %d bytes from service %d to service %d (type 0x%X) was not sent", length,
                        GetMessageSender(), nReceiver, GetMessageType());
    }
    return nResult;
}
