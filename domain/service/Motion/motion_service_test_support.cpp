/*
 * Runs the motion service on the caller's thread and plays the services around it, so a test can
 * push in one packet or event and read the answer at once. Input is published to the service's
 * mailbox; Pump hands over the waiting frames until none is left, and ServeDas then sorts what
 * reached "/DAS" into wheel commands, state requests and subscription changes. Successive benches
 * share the port map and its mailboxes, so both construction and destruction drain them. Fake
 * motions are steered through one script per motion number, which the test and the motion object
 * share.
 */
#include "Motion/motion_service_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Motion/motion_service.h"
#include "catalog/das_service_message.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "message/framework_message.h"
#include "service/current_service.h"
#include "support/port_map_fixture.h"

namespace motion_test {

namespace {

// The names must match those passed to ServiceId, TopicId and the mailbox helpers below, and the
// node must match the "/T" given to BuildPortMap.
const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/T" id="1"/></nodeTable>
  <serviceTable>
    <service name="/Motion" class="CMotionService" node="/T" id="16" mail_size="4096" mailbox_size="262144"/>
    <service name="/Navi" class="CTestNavi" node="/T" id="17" mail_size="4096" mailbox_size="262144"/>
    <service name="/BlackBox" class="CTestBlackBox" node="/T" id="21" mail_size="2048" mailbox_size="65536"/>
    <service name="/DAS" class="CTestDas" node="/T" id="30" mail_size="2048" mailbox_size="262144"/>
  </serviceTable>
  <topicTable>
    <topic name="Sensor" id="2" publisher="/DAS"/>
    <topic name="DasEvent" id="3" publisher="/DAS"/>
    <topic name="MotionState" id="11" publisher="/Motion"/>
    <topic name="WheeldropMotionFail" id="12" publisher="/Motion"/>
  </topicTable>
</QVRP>)";

constexpr const char* kMotion = "/Motion";

// A frame too short for a service body leaves nId and nParam at 0 and the payload empty.
struct Frame_t {
    int nType = 0;
    int nSender = 0;
    int nId = 0;
    int nParam = 0;
    std::vector<unsigned char> vecPayload;
    const SubscribeMessageBody_t* pstSubscribe = nullptr;
};

// Gives 0 when fewer than four bytes remain at the offset, so a short payload reads as zeros.
// memcpy is used because the offset need not be aligned for an int32_t.
int32_t ReadI32(const std::vector<unsigned char>& bytes, size_t offset) {
    int32_t nValue = 0;
    if (bytes.size() >= offset + sizeof(nValue))
        memcpy(&nValue, bytes.data() + offset, sizeof(nValue));
    return nValue;
}

// The frame must hold at least a framework header, which is copied before any size check; callers
// drop empty frames first.
Frame_t Parse(const std::vector<unsigned char>& frame) {
    Frame_t stFrame;
    FrameworkMessageHeader_t stHeader;
    memcpy(&stHeader, frame.data(), sizeof(stHeader));
    stFrame.nType = stHeader.m_nFrameworkType;
    stFrame.nSender = stHeader.m_SenderId;
    if (frame.size() < FRAME_HEADER_SIZE + sizeof(ServiceMessageBody_t))
        return stFrame;
    ServiceMessageBody_t stBody;
    memcpy(&stBody, frame.data() + FRAME_HEADER_SIZE, sizeof(stBody));
    stFrame.nId = stBody.m_nFrameMessageType;
    stFrame.nParam = stBody.m_nParam;
    // The declared length is capped by the bytes present: 12 declared with 8 received copies 8.
    const size_t nLength = std::min<size_t>(stBody.m_nLength, frame.size() - FRAME_PAYLOAD_OFFSET);
    stFrame.vecPayload.assign(frame.begin() + FRAME_PAYLOAD_OFFSET,
                              frame.begin() + FRAME_PAYLOAD_OFFSET + nLength);
    return stFrame;
}

int ServiceId(const char* name) {
    return CPortMap::GetInstance()->GetServiceId(name);
}

int TopicId(const char* name) {
    return CPortMap::GetInstance()->GetTopicId(name);
}

}  // namespace

// Pose and odometry agree, so there is no drift between them. Fields not set here stay 0, which
// for the floor sensors means that no cliff is seen.
SensorData_t ClearPacket(int x, int y, int theta) {
    SensorData_t stData = {};
    stData.m_nPoseXmm = x;
    stData.m_nPoseYmm = y;
    stData.m_nPoseTheta = theta;
    stData.m_nOdometryXmm = x;
    stData.m_nOdometryYmm = y;
    stData.m_nOdometryTheta = theta;
    stData.m_anUltrasonic[0] = 250;
    stData.m_anUltrasonic[1] = 250;
    stData.m_anPSDRangemm[0] = 300;
    stData.m_anPSDRangemm[1] = 300;
    return stData;
}

namespace {

// Builds the message directly, without a mailbox, and names "/Navi" as the sender even for sensor
// data and events. The length is in bytes.
std::unique_ptr<AServiceMessage> MakeMessage(int id, int param, const void* payload, int length) {
    std::unique_ptr<AServiceMessage> poMessage(new AServiceMessage("/Navi", kMotion, 256));
    ServiceMessageBody_t* pstBody = poMessage->GetBody();
    pstBody->m_nFrameMessageType = static_cast<uint16_t>(id);
    pstBody->m_nParam = param;
    pstBody->m_nLength = static_cast<uint32_t>(length);
    poMessage->SetPayload(payload, length);
    return poMessage;
}

}  // namespace

// The words lie back to back as 32-bit values: {300, 1} becomes 8 bytes with 300 at offset 0,
// where the Stop motion reads its time.
std::unique_ptr<AServiceMessage> MakeCommand(int number, const std::vector<int32_t>& payloadWords) {
    return MakeMessage(eMOTIONSERVICE_MOTION_COMMAND, number, payloadWords.data(),
                       static_cast<int>(payloadWords.size() * sizeof(int32_t)));
}

std::unique_ptr<AServiceMessage> MakeSensor(const SensorData_t& packet) {
    return MakeMessage(eDASSERVICE_PUBLISH_SENSORDATA, 0, &packet, sizeof(packet));
}

std::unique_ptr<AServiceMessage> MakeEvent(uint32_t code, uint32_t bits) {
    const DasEvent_t stEvent = {code, bits};
    return MakeMessage(eDASSERVICE_PUBLISH_EVENT, 0, &stEvent, sizeof(stEvent));
}

// The order matters: the port map must exist before mailboxes and ids are used, and the parameters
// must be filled in before the service starts. The service gets only a raw pointer to the list,
// which the bench owns and keeps alive longer than the service.
CMotionServiceBench::CMotionServiceBench(
    std::initializer_list<std::pair<const char*, const char*>> parameters)
    : m_poParameters(new CParameterList()) {
    test_support::BuildPortMap(kPortMap, "/T");
    m_poNavi.reset(new CMotionServiceMessage("/Navi", kMotion));
    for (const char* pcName : {"/Motion", "/Navi", "/BlackBox", "/DAS"})
        test_support::DrainMailbox(pcName);
    for (const auto& oPair : parameters)
        m_poParameters->AddParameter(oPair.first, oPair.second);
    // "/Navi" has no running service here to subscribe for itself, so it is entered by hand,
    // before Start, to catch publications made while starting.
    CPortMap::GetInstance()->AddSubscriber(ServiceId(kMotion), TopicId("MotionState"), ServiceId("/Navi"));
    CPortMap::GetInstance()->AddSubscriber(ServiceId(kMotion), TopicId("WheeldropMotionFail"),
                                           ServiceId("/Navi"));
    m_poService.reset(new CMotionService());
    m_poService->SetName(kMotion);
    m_poService->SetParameterList(m_poParameters.get());
    m_poService->Initialize();
    m_nStartResult = m_poService->Start();
    // Subscriptions waiting at "/DAS" have to be in the port map before the first packet or event
    // is published, otherwise it would not be delivered to "/Motion".
    ServeDas();
    Pump();
}

CMotionServiceBench::~CMotionServiceBench() {
    m_poService->Stop();
    // Takes the unsubscribe frames waiting after Stop, so that the next bench does not inherit
    // these subscriptions.
    ServeDas();
    m_poService->Finalize();
    m_poService.reset();
    // Cleared once the service is gone, so that it cannot be left pointing at a destroyed object.
    tl_poService = nullptr;
    CPortMap::GetInstance()->RemoveSubscriber(ServiceId(kMotion), TopicId("MotionState"), ServiceId("/Navi"));
    CPortMap::GetInstance()->RemoveSubscriber(ServiceId(kMotion), TopicId("WheeldropMotionFail"),
                                              ServiceId("/Navi"));
    for (const char* pcName : {"/Motion", "/Navi", "/BlackBox", "/DAS"})
        test_support::DrainMailbox(pcName);
}

// Commands the service sends itself while handling a frame land in the same mailbox and are
// handled before this returns. "/DAS" is served only after the loop, so a subscription change made
// inside it takes effect at the end.
void CMotionServiceBench::Pump() {
    const int nSelf = ServiceId(kMotion);
    for (;;) {
        std::vector<unsigned char> vecFrame = test_support::ReceiveFrame(kMotion, 0);
        if (vecFrame.empty())
            break;
        const Frame_t stFrame = Parse(vecFrame);
        // Commands from "/Navi" carry the same message id; only the sender tells them apart.
        if (stFrame.nSender == nSelf && stFrame.nId == eMOTIONSERVICE_MOTION_COMMAND)
            m_vecSelfCommands.push_back(stFrame.nParam);
        AServiceMessage oMessage(reinterpret_cast<signed char*>(vecFrame.data()),
                                 static_cast<int>(vecFrame.size()));
        m_poService->OnReceive(&oMessage);
    }
    ServeDas();
}

void CMotionServiceBench::ServeDas() {
    CPortMap* poMap = CPortMap::GetInstance();
    const int nDas = ServiceId("/DAS");
    for (;;) {
        std::vector<unsigned char> vecFrame = test_support::ReceiveFrame("/DAS", 0);
        if (vecFrame.empty())
            break;
        const Frame_t stFrame = Parse(vecFrame);
        // The frame type is checked first because subscription frames carry a different body right
        // after the header. It is therefore read from the raw frame, not from the fields Parse
        // filled in.
        if (stFrame.nType == eMSGTYPE_FRAME_SUBSCRIBE || stFrame.nType == eMSGTYPE_FRAME_UNSUBSCRIBE) {
            SubscribeMessageBody_t stBody;
            memcpy(&stBody, vecFrame.data() + FRAME_HEADER_SIZE, sizeof(stBody));
            if (stFrame.nType == eMSGTYPE_FRAME_SUBSCRIBE)
                poMap->AddSubscriber(nDas, stBody.m_nTopicId, stBody.m_nSubscriberId);
            else
                poMap->RemoveSubscriber(nDas, stBody.m_nTopicId, stBody.m_nSubscriberId);
        } else if (stFrame.nId == eDASSERVICE_WHEEL_VELOCITY) {
            // The payload holds v at offset 0 and w at offset 4.
            m_vecWheel.push_back({ReadI32(stFrame.vecPayload, 0), ReadI32(stFrame.vecPayload, 4)});
        } else if (stFrame.nId == eDASSERVICE_REQUEST_CURRENT_STATE) {
            ++m_nStateRequests;
        }
    }
}

// The first Pump finishes older work and the clear drops its wheel commands, so the result belongs
// to this packet alone.
std::vector<WheelCommand_t> CMotionServiceBench::Step(const SensorData_t& packet) {
    Pump();
    m_vecWheel.clear();
    CDataAccessServiceMessage oDas("/DAS", kMotion);
    oDas.DasPublishSensorData(&packet);
    Pump();
    std::vector<WheelCommand_t> vecWheel;
    vecWheel.swap(m_vecWheel);
    return vecWheel;
}

WheelCommand_t CMotionServiceBench::Drive(const SensorData_t& packet) {
    const std::vector<WheelCommand_t> vecWheel = Step(packet);
    // A wrong count fails the test but does not end it: with no command the caller gets {0, 0},
    // with several the first.
    EXPECT_EQ(vecWheel.size(), 1u) << "wheel commands for one sensor packet";
    return vecWheel.empty() ? WheelCommand_t{0, 0} : vecWheel.front();
}

// Earlier requests are handled before the event. Wheel commands caused by the event are not
// returned, and the next Step discards them.
void CMotionServiceBench::Event(uint32_t code, uint32_t bits) {
    Pump();
    CDataAccessServiceMessage oDas("/DAS", kMotion);
    const DasEvent_t stEvent = {code, bits};
    oDas.DasPublishEvent(&stEvent);
    Pump();
}

std::vector<int> CMotionServiceBench::TakeSelfCommands() {
    Pump();
    std::vector<int> vecCommands;
    vecCommands.swap(m_vecSelfCommands);
    return vecCommands;
}

// Does not pump: a request made through Navi() shows up here only after Pump, Step or Event has
// let the service handle it.
std::vector<MotionReport_t> CMotionServiceBench::TakeReports() {
    std::vector<MotionReport_t> vecReports;
    for (;;) {
        std::vector<unsigned char> vecFrame = test_support::ReceiveFrame("/Navi", 0);
        if (vecFrame.empty())
            break;
        const Frame_t stFrame = Parse(vecFrame);
        if (stFrame.nType != eMSGTYPE_FRAME_PUBLISH)
            continue;
        vecReports.push_back({stFrame.nId, ReadI32(stFrame.vecPayload, 0), ReadI32(stFrame.vecPayload, 4)});
    }
    return vecReports;
}

// Empties the whole "/Navi" mailbox, so docking and failure reports waiting there are lost to a
// later TakeReports.
std::vector<std::pair<int, int>> CMotionServiceBench::TakeMotionStates() {
    std::vector<std::pair<int, int>> vecStates;
    for (const MotionReport_t& stReport : TakeReports()) {
        if (stReport.nId == eMOTIONSERVICE_PUBLISH_MOTIONSTATE)
            vecStates.emplace_back(stReport.nFirst, stReport.nSecond);
    }
    return vecStates;
}

// The number indexes the array unchecked and must lie from 0 to eMOTION_COUNT - 1. Being static, a
// script outlives the motion, so its counters can be read afterwards.
FakeMotionScript_t& CFakeMotion::Script(int number) {
    static FakeMotionScript_t s_astScript[eMOTION_COUNT];
    return s_astScript[number];
}

// Commands are only counted; v and w are written on sensor steps alone.
int CFakeMotion::OnMessageHandler(AServiceMessage* message, const RobotStateData_t*, int* v, int* w) {
    FakeMotionScript_t& stScript = Script(GetID());
    if (message->GetMessageType() == eMOTIONSERVICE_MOTION_COMMAND) {
        ++stScript.nCommands;
        return 0;
    }
    if (message->GetMessageType() != eDASSERVICE_PUBLISH_SENSORDATA)
        return 0;
    ++stScript.nSteps;
    *v = stScript.nV;
    *w = stScript.nW;
    return stScript.nState;
}

// Records the capacity offered and leaves both coordinate arrays untouched.
int CFakeMotion::SetCliffMapState(int*, int*, int capacity, int) {
    Script(GetID()).nLastCliffCapacity = capacity;
    return Script(GetID()).nCliffAnswer;
}

int CFakeMotion::SetSafeMode(int level) {
    Script(GetID()).nLastSafeMode = level;
    return 0;
}

int CFakeMotion::ResetMotion(int number) {
    ++Script(GetID()).nResets;
    Script(GetID()).nLastResetArgument = number;
    return 0;
}

// The old factory is saved in the initialiser list, before the registration replaces it. Only
// motions built after this point are fakes.
CFakeMotionOverride::CFakeMotionOverride(int number)
    : m_nNumber(number), m_pfnSaved(CMotionRegistration::GetFactory(number)) {
    CFakeMotion::Script(number) = FakeMotionScript_t();
    CMotionRegistration(number, [](int motionNumber) -> IMotion* { return new CFakeMotion(motionNumber); });
}

// Overrides of the same number must end in reverse order, as nested scopes do, for the original
// factory to return.
CFakeMotionOverride::~CFakeMotionOverride() {
    CMotionRegistration(m_nNumber, m_pfnSaved);
}

}  // namespace motion_test
