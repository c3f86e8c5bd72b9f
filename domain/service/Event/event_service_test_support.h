#pragma once
// Test bench of the event service: the service runs on the test's thread in a port map built
// from XML with real mailboxes; the bench hands it messages as its thread would and reads what
// it sent: the application events that "/App" (a recorded subscriber of "Event") received and
// the frames that reached the other services.
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "Event/event_service.h"
#include "catalog/event_records.h"
#include "support/received_frame.h"

class CParameterList;

namespace event_test {

struct AppEvent_t {
    int nId;
    EventRobotState_t stRecord;
    std::vector<unsigned char> vecPayload;
};

class CEventServiceBench {
public:
    using Parameters = std::initializer_list<std::pair<const char*, const char*>>;
    explicit CEventServiceBench(Parameters parameters = {});
    ~CEventServiceBench();
    CEventServiceBench(const CEventServiceBench&) = delete;
    CEventServiceBench& operator=(const CEventServiceBench&) = delete;

    CEventService& Service() { return *m_poService; }

    // A user or publish frame from `sender`, handled as the service thread would.
    void Deliver(const char* sender, int id, int param, const void* payload = nullptr, int length = 0);
    void Key(uint8_t remote, uint8_t remoteKind, uint16_t remoteCount, uint8_t touch, uint8_t touchKind,
             uint16_t touchCount);
    void DasEvent(uint32_t type, uint32_t param);
    void Tick() { Deliver("/time", CEventService::KEEPALIVE_TIMER_ID, 0); }

    // Application events published since the last call.
    std::vector<AppEvent_t> TakeEvents();
    // Frames that reached `service` since the last call.
    std::vector<test_support::ReceivedFrame_t> TakeFrames(const char* service);

private:
    std::unique_ptr<CParameterList> m_poParameters;
    std::unique_ptr<CEventService> m_poService;
};

}  // namespace event_test
