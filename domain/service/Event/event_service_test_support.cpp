/*
 * Runs one event service without its thread, amid mailboxes that no other service reads. The
 * constructor builds the port map, empties the mailboxes, subscribes "/App" and starts the
 * service; the destructor takes this back in reverse, so that the next test begins clean. Messages
 * go straight into OnMessage through Deliver, on which Key and DasEvent build, so the handling is
 * over when the call returns. What the service sent then lies in the mailboxes, where TakeFrames
 * collects it and TakeEvents picks out the application events.
 */
#include "Event/event_service_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "catalog/das_records.h"
#include "catalog/input_manager_service_message.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "message/framework_message.h"
#include "service/current_service.h"
#include "support/port_map_fixture.h"

namespace event_test {

namespace {

// The node name must be the one passed to BuildPortMap, and the service names those that the tests
// deliver from and read at. "/Event" and "/Navi" take mails of up to 140000 bytes, with mailboxes
// for three of them; the others take 512 bytes.
const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/T" id="1"/></nodeTable>
  <serviceTable>
    <service name="/time" class="CTestTime" node="/T" id="11" mail_size="512" mailbox_size="65536"/>
    <service name="/App" class="CTestApp" node="/T" id="13" mail_size="512" mailbox_size="65536"/>
    <service name="/Event" class="CEventService" node="/T" id="14" mail_size="140000" mailbox_size="420000"/>
    <service name="/Input" class="CTestInput" node="/T" id="15" mail_size="512" mailbox_size="65536"/>
    <service name="/Motion" class="CTestMotion" node="/T" id="16" mail_size="512" mailbox_size="65536"/>
    <service name="/Navi" class="CTestNavi" node="/T" id="17" mail_size="140000" mailbox_size="420000"/>
    <service name="/Planner" class="CTestPlanner" node="/T" id="18" mail_size="512" mailbox_size="65536"/>
    <service name="/SLAM" class="CTestSLAM" node="/T" id="23" mail_size="512" mailbox_size="65536"/>
    <service name="/DAS" class="CTestDas" node="/T" id="30" mail_size="512" mailbox_size="65536"/>
    <service name="/Watchdog" class="CTestWatchdog" node="/T" id="31" mail_size="512" mailbox_size="65536"/>
  </serviceTable>
  <topicTable>
    <topic name="Timer" id="1" publisher="/time"/>
    <topic name="DasEvent" id="3" publisher="/DAS"/>
    <topic name="BackupData" id="8" publisher="/Watchdog"/>
    <topic name="UserInput" id="9" publisher="/Input"/>
    <topic name="Event" id="10" publisher="/Event"/>
    <topic name="MotionState" id="11" publisher="/Motion"/>
    <topic name="WheeldropMotionFail" id="12"/>
    <topic name="ResponseBehavior" id="15" publisher="/Navi"/>
    <topic name="DiagnosisResult" id="17"/>
    <topic name="AutoDocking" id="18"/>
    <topic name="PlanState" id="20" publisher="/Planner"/>
  </topicTable>
</QVRP>)";

const char* const kServices[] = {"/time", "/App",     "/Event", "/Input",   "/Motion",
                                 "/Navi", "/Planner", "/DAS",   "/Watchdog"};

// Asks the port map in force at the time of the call, so it is of use only after BuildPortMap.
int ServiceId(const char* name) {
    return CPortMap::GetInstance()->GetServiceId(name);
}

}  // namespace

CEventServiceBench::CEventServiceBench(Parameters parameters) : m_poParameters(new CParameterList()) {
    test_support::BuildPortMap(kPortMap, "/T");
    // Frames left over from an earlier test would otherwise be counted as sent by this service.
    for (const char* pcName : kServices)
        test_support::DrainMailbox(pcName);
    for (const auto& oPair : parameters)
        m_poParameters->AddParameter(oPair.first, oPair.second);
    CPortMap* poMap = CPortMap::GetInstance();
    // Subscribed before the service starts, so that events published during the start reach "/App"
    // as well.
    poMap->AddSubscriber(ServiceId("/Event"), poMap->GetTopicId("Event"), ServiceId("/App"));
    m_poService.reset(new CEventService());
    m_poService->SetName("/Event");
    // The service gets a plain pointer, so the list must outlive it. The bench declares the list
    // before the service, which makes it go last.
    m_poService->SetParameterList(m_poParameters.get());
    m_poService->Initialize();
    m_poService->Start();
}

CEventServiceBench::~CEventServiceBench() {
    m_poService->Stop();
    m_poService->Finalize();
    m_poService.reset();
    // The service is destroyed by now, and the thread's current-service pointer must not go on
    // naming it.
    tl_poService = nullptr;
    CPortMap* poMap = CPortMap::GetInstance();
    // Comes after Stop and Finalize, so their last events still go to "/App" and are emptied out
    // below.
    poMap->RemoveSubscriber(ServiceId("/Event"), poMap->GetTopicId("Event"), ServiceId("/App"));
    for (const char* pcName : kServices)
        test_support::DrainMailbox(pcName);
}

void CEventServiceBench::Deliver(const char* sender, int id, int param, const void* payload, int length) {
    // The message holds at least 256 bytes and grows with a longer payload.
    AServiceMessage oMessage(sender, "/Event", length > 256 ? length : 256);
    ServiceMessageBody_t* pstBody = oMessage.GetBody();
    pstBody->m_nFrameMessageType = static_cast<uint16_t>(id);
    pstBody->m_nParam = param;
    pstBody->m_nLength = static_cast<uint32_t>(length);
    if (payload != nullptr)
        oMessage.SetPayload(payload, length);
    // Called directly, past the mailbox of "/Event", on the test's own thread.
    m_poService->OnMessage(&oMessage);
}

void CEventServiceBench::Key(uint8_t remote, uint8_t remoteKind, uint16_t remoteCount, uint8_t touch,
                             uint8_t touchKind, uint16_t touchCount) {
    // The record holds the remote key first and the touch key second, as do the arguments.
    const InputManagerServiceMessageUserData_t stKey = {remote, remoteKind, remoteCount,
                                                        touch,  touchKind,  touchCount};
    Deliver("/Input", eINPUTMANAGER_PUBLISH_USERINPUT, 0, &stKey, sizeof(stKey));
}

void CEventServiceBench::DasEvent(uint32_t type, uint32_t param) {
    const DasEvent_t stEvent = {type, param};
    Deliver("/DAS", 0x306, 0, &stEvent, sizeof(stEvent));
}

std::vector<AppEvent_t> CEventServiceBench::TakeEvents() {
    std::vector<AppEvent_t> vecEvents;
    for (const test_support::ReceivedFrame_t& stFrame : TakeFrames("/App")) {
        // Other frames at "/App" are dropped here for good, since TakeFrames has already emptied
        // the mailbox.
        if (stFrame.nId != 0x102)
            continue;
        // The event id travels as the message parameter. The record starts as zeros, so a payload
        // shorter than it leaves the remaining fields at 0.
        AppEvent_t stEvent = {stFrame.nParam, {}, {}};
        // Takes the smaller of the announced length and the bytes received, so that the copy stays
        // within the payload.
        const size_t length =
            std::min<size_t>(static_cast<size_t>(stFrame.nLength), stFrame.vecPayload.size());
        stEvent.vecPayload.assign(stFrame.vecPayload.begin(), stFrame.vecPayload.begin() + length);
        // A payload longer than the record is cut here, but vecPayload keeps it whole.
        memcpy(&stEvent.stRecord, stEvent.vecPayload.data(), std::min(length, sizeof(EventRobotState_t)));
        vecEvents.push_back(stEvent);
    }
    return vecEvents;
}

std::vector<test_support::ReceivedFrame_t> CEventServiceBench::TakeFrames(const char* service) {
    std::vector<test_support::ReceivedFrame_t> vecFrames;
    for (;;) {
        test_support::ReceivedFrame_t stFrame = test_support::ReceiveMessage(service, 0);
        // An empty frame marks the end of the mailbox.
        if (stFrame.vecFrame.empty())
            return vecFrames;
        vecFrames.push_back(std::move(stFrame));
    }
}

}  // namespace event_test
