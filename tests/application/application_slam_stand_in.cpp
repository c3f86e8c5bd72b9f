/*
 * Runs a small service on an activity's thread and lets a test drive it by messages. Start builds
 * the service, wraps it in an activity and registers that in the port map; messages then reach
 * OnMessage, which publishes events and counts recovery requests in an atomic that the test reads
 * from its own thread. Stop takes this down in a fixed order: finalize, join, unregister, delete.
 */
#include "application/application_slam_stand_in.h"

#include "catalog/slam_service_message.h"
#include "config/port_map.h"
#include "port/port.h"
#include "service/aservice.h"
#include "service/service_activity.h"

namespace {

constexpr const char* kName = "/SLAM";
// The test's own request to the stand-in: announce that a kidnap recovery can be made.
constexpr int kAnnounceReady = 0x8F0;

}  // namespace

class CSlamStandIn::CService : public AService {
public:
    CService(bool recoverySucceeds, std::atomic<int>* kidnapRequests)
        : m_bRecoverySucceeds(recoverySucceeds), m_pnKidnapRequests(kidnapRequests) {}

    int OnMessage(AServiceMessage* message) override {
        CSLAMServiceMessage oPublisher(GetName(), "/Event");
        switch (message->GetMessageType()) {
            case kAnnounceReady:
                oPublisher.PublishSLAMEvent(eSLAMSERVICE_PUBLISH_KR_READY_MSG, nullptr);
                break;
            case eSLAMSERVICE_REQUEST_KIDNAP_MSG:
                // Counted before the success is published, so a test that has seen that event also
                // finds the request in the count.
                ++*m_pnKidnapRequests;
                if (m_bRecoverySucceeds)
                    oPublisher.PublishSLAMEvent(eSLAMSERVICE_PUBLISH_KR_SUCEESS_MSG, nullptr);
                break;
            default:
                break;
        }
        return 0;
    }

private:
    bool m_bRecoverySucceeds;
    std::atomic<int>* m_pnKidnapRequests;
};

CSlamStandIn::CSlamStandIn(bool recoverySucceeds) : m_bRecoverySucceeds(recoverySucceeds) {}

CSlamStandIn::~CSlamStandIn() {
    Stop();
}

bool CSlamStandIn::Start() {
    CPortMap* poMap = CPortMap::GetInstance();
    IPort* poPort = poMap->GetServicePort(kName);
    // A second Start while running is refused before anything is allocated, and so is a port map
    // that has no port for the name.
    if (m_poActivity != nullptr || poPort == nullptr)
        return false;
    m_poActivity = new CServiceActivity(new CService(m_bRecoverySucceeds, &m_nKidnapRequests),
                                        poMap->GetServicePriority(kName));
    m_poActivity->SetName(kName);
    m_poActivity->SetServicePort(poPort);
    m_poActivity->SetParameterList(poMap->GetServiceParameterList(kName));
    m_poActivity->SetMessageSize(poMap->GetServiceMailSize(kName));
    poMap->AddServiceActivity(m_poActivity);
    m_poActivity->Create();
    m_poActivity->Initialize();
    m_poActivity->Start();
    return true;
}

bool CSlamStandIn::AnnounceRecoveryReady() {
    return m_poActivity != nullptr &&
           AServiceMessage("/Probe", kName, 0)
                   .SendMessage(kAnnounceReady, 0, 0, IPort::IPORT_INFINITE_TIMEOUT) >= 0;
}

void CSlamStandIn::Stop() {
    if (m_poActivity == nullptr)
        return;
    // A finalize frame behind what was sent before, so the stand-in handles all of it first.
    AServiceMessage("/Probe", kName, 0).Finalize(0);
    m_poActivity->Join();
    CPortMap::GetInstance()->GetServiceActivities().remove(m_poActivity);
    // The join has to come before this, since the thread uses the service and, through its
    // pointer, this object's counter. The service is fetched from the activity, so it must be
    // deleted while the activity still exists.
    delete m_poActivity->GetService();
    delete m_poActivity;
    m_poActivity = nullptr;
}
