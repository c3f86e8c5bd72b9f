/*
 * Builds the time service's requests in a fixed 20-byte body and sends them. SetTimer stores a
 * timer, which Start and Stop send as a subscription on the timer topic and Reset and Pause send
 * as user frames. Ticks, dates and expiries do not use the stored timer. The user frames are
 * filled through WriteRequest, which refuses a buffer too small for the body before anything is
 * written.
 */
#include "message/time_service_message.h"

#include <cstdio>
#include <cstring>

#include "config/port_map.h"
#include "port/port.h"

namespace {

constexpr const char* kTimeServiceName = "/time";
constexpr const char* kTimerTopic = "Timer";
constexpr int kBodySize = static_cast<int>(sizeof(TimeServiceRequestBody_t));
constexpr int kDateTextOffset = 2;
// 20 - 2 = 18 bytes including the terminator; a normal date text takes 15 characters plus the
// terminator, 16 in all.
constexpr int kDateTextCapacity = kBodySize - kDateTextOffset;

}  // namespace

CTimeServiceMessage::CTimeServiceMessage(const char* sender, const char* receiver)
    : AServiceMessage(sender, receiver, kBodySize) {
    SetServicePort(CPortMap::GetInstance()->GetServicePort(kTimeServiceName));
}

// The name is copied, so the caller's string may go away afterwards; null is stored as an empty
// name.
void CTimeServiceMessage::SetTimer(const char* service, unsigned int period, unsigned int count,
                                   unsigned int timerId) {
    m_strSubscriber = service != nullptr ? service : "";
    m_nPeriod = period;
    m_nCount = count;
    m_nTimerId = timerId;
}

// Period, count and timer id become the three subscription values, which land at body offsets 4, 8
// and 12, as in TimeServiceRequestBody_t.
int CTimeServiceMessage::Start() {
    return Subscribe(m_strSubscriber.c_str(), kTimerTopic, static_cast<int>(m_nPeriod),
                     static_cast<int>(m_nCount), static_cast<int>(m_nTimerId));
}

// The timer id travels as the first value here, where Start puts the period.
int CTimeServiceMessage::Stop() {
    return Unsubscribe(m_strSubscriber.c_str(), kTimerTopic, static_cast<int>(m_nTimerId), 0, 0);
}

int CTimeServiceMessage::Reset() {
    return SendStoredTimer(eTIMESERVICE_RESTART);
}

int CTimeServiceMessage::Pause() {
    return SendStoredTimer(eTIMESERVICE_PAUSE);
}

int CTimeServiceMessage::UpdateTimerTick() {
    if (!WriteRequest(eTIMESERVICE_TICK, 0, 0, 0, 0))
        return -1;
    return Send(eMSGTYPE_FRAME_USER, kBodySize, IPort::IPORT_INFINITE_TIMEOUT);
}

int CTimeServiceMessage::SetDateTime(unsigned short month, unsigned short day, unsigned short hour,
                                     unsigned short minute, unsigned short year, unsigned short second) {
    if (!WriteRequest(eTIMESERVICE_SET_DATE, 0, 0, 0, 0))
        return -1;
    // The text overlays the owner, period, count and part of the timer id. The body was zeroed
    // just before, so the bytes behind the text are 0.
    char* pcText = reinterpret_cast<char*>(m_pstBody) + kDateTextOffset;
    // Values beyond a calendar's range are cut to the body rather than written past it.
    const int nLength = snprintf(pcText, kDateTextCapacity, "%02d%02d%02d%02d%04d.%02d", month, day, hour,
                                 minute, year, second);
    if (nLength < 0)
        return -1;
    return Send(eMSGTYPE_FRAME_USER, kBodySize, IPort::IPORT_INFINITE_TIMEOUT);
}

// Points into the message's own body, so the text lasts only as long as that buffer is neither
// released nor rewritten. The request id is not checked; the caller does that first.
const char* CTimeServiceMessage::GetDateTime() {
    if (GetPayloadCapacity() + FRAME_BODY_HEAD_SIZE < kBodySize)
        return nullptr;
    return reinterpret_cast<const char*>(m_pstBody) + kDateTextOffset;
}

const TimeServiceRequestBody_t* CTimeServiceMessage::GetRequestBody() {
    if (GetPayloadCapacity() + FRAME_BODY_HEAD_SIZE < kBodySize)
        return nullptr;
    return reinterpret_cast<const TimeServiceRequestBody_t*>(m_pstBody);
}

// The owner reads an expiry as a message of id = timer id, parameter 0 and no payload.
int CTimeServiceMessage::PublishTimer(unsigned int serviceId, unsigned int timerId) {
    if (!WriteRequest(timerId, 0, 0, 0, 0))
        return -1;
    SetMessageReceiver(static_cast<int>(serviceId));
    // Receiver and port are both switched to the owner, and nothing here switches them back, so
    // later requests from this object do not return to "/time" by themselves.
    SetServicePort(GetServicePort(static_cast<int>(serviceId)));
    return Send(eMSGTYPE_FRAME_USER, kBodySize, IPort::IPORT_INFINITE_TIMEOUT);
}

// The owner's id is looked up from the stored name at each send, not when SetTimer is called.
int CTimeServiceMessage::SendStoredTimer(unsigned int requestId) {
    const int nOwnerId = CPortMap::GetInstance()->GetServiceId(m_strSubscriber.c_str());
    if (!WriteRequest(requestId, nOwnerId, m_nPeriod, m_nCount, m_nTimerId))
        return -1;
    return Send(eMSGTYPE_FRAME_USER, kBodySize, IPort::IPORT_INFINITE_TIMEOUT);
}

// Every request writes the whole body, so nothing of an earlier one goes out again.
bool CTimeServiceMessage::WriteRequest(unsigned int requestId, int ownerId, unsigned int period,
                                       unsigned int count, unsigned int timerId) {
    if (GetRequestBody() == nullptr)
        return false;
    TimeServiceRequestBody_t* pstBody = reinterpret_cast<TimeServiceRequestBody_t*>(m_pstBody);
    memset(pstBody, 0, sizeof(*pstBody));
    // Keeps the low 16 bits, so a timer id published as request id must be at most 0xFFFF to
    // arrive unchanged.
    pstBody->m_nRequestId = static_cast<uint16_t>(requestId);
    pstBody->m_nServiceId = static_cast<uint16_t>(ownerId);
    pstBody->m_nPeriod = period;
    pstBody->m_nCount = count;
    pstBody->m_nTimerId = timerId;
    return true;
}
