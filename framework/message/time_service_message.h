#pragma once
// Requests to the time service "/time": timers counted in its ticks, their restart and pause,
// the tick itself and a new wall-clock date; and the expiry that the time service sends to a
// timer's owner as a user message whose id is the timer id.
#include <cstdint>
#include <string>

#include "message/service_message.h"

// Request ids of the time service's own body layout.
enum eTimeServiceMessage_t {
    eTIMESERVICE_TICK = 0x24,
    eTIMESERVICE_RESTART = 0x26,
    eTIMESERVICE_PAUSE = 0x27,
    eTIMESERVICE_SET_DATE = 0x28,
};

#pragma pack(push, 1)
// Body of the user frames to "/time" (not the id/parameter/length layout of other services).
// A set-date request holds the date text from offset 2 instead.
struct TimeServiceRequestBody_t {
    uint16_t m_nRequestId;
    uint16_t m_nServiceId;  // owner of the timer; 0 in a tick
    uint32_t m_nPeriod;     // in ticks
    uint32_t m_nCount;      // repeat count; negative repeats without end
    uint32_t m_nTimerId;
    uint32_t m_nReserved;
};
#pragma pack(pop)
static_assert(sizeof(TimeServiceRequestBody_t) == 20, "time service body is 20 bytes");
static_assert(offsetof(TimeServiceRequestBody_t, m_nPeriod) == 4, "time service body layout");
static_assert(offsetof(TimeServiceRequestBody_t, m_nTimerId) == 12, "time service body layout");

class CTimeServiceMessage : public AServiceMessage {
public:
    // Whatever `receiver` names, the message is sent to the port of "/time".
    CTimeServiceMessage(const char* sender, const char* receiver);
    explicit CTimeServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CTimeServiceMessage() override = default;

    // Stores the timer that Start, Stop, Reset and Pause act on; sends nothing.
    void SetTimer(const char* service, unsigned int period, unsigned int count, unsigned int timerId);
    // Subscribes the timer on topic "Timer".
    int Start();
    // Unsubscribes it: identified by owner and timer id alone.
    int Stop();
    int Reset();
    int Pause();
    int UpdateTimerTick();
    int SetDateTime(unsigned short month, unsigned short day, unsigned short hour, unsigned short minute,
                    unsigned short year, unsigned short second);
    // Of a received set-date request: the date text "MMDDhhmmYYYY.ss".
    const char* GetDateTime();
    // Of a received request.
    const TimeServiceRequestBody_t* GetRequestBody();
    // The time service delivers an expiry to the timer's owner.
    int PublishTimer(unsigned int serviceId, unsigned int timerId);

private:
    // Request with the stored owner and timer values.
    int SendStoredTimer(unsigned int requestId);
    // False when the buffer holds no full body.
    bool WriteRequest(unsigned int requestId, int ownerId, unsigned int period, unsigned int count,
                      unsigned int timerId);

    std::string m_strSubscriber;
    uint32_t m_nPeriod = 0;
    uint32_t m_nCount = 0;
    uint32_t m_nTimerId = 0;
};
