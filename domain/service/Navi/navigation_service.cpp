/*
 * Runs the "/Navi" service: a message other than a log request passes in a fixed order through the
 * behaviour manager, the homing pointer, the transfer requests, the map builder and the wheel
 * check. These parts work on one shared grid map, so the order decides which marks each of them
 * sees. OnInitialize creates the parts, OnStart and OnStop need them for the subscriptions, and
 * OnFinalize frees them. Sensor packets double as the clock that releases a delayed cleaning
 * command or a behaviour waiting for a subscriber.
 */
#include "Navi/navigation_service.h"

#include <algorithm>
#include <cstring>

#include "Navi/behaviour_manager.h"
#include "Navi/homing_pointer.h"
#include "Navi/map_builder.h"
#include "catalog/black_box_service_message.h"
#include "catalog/das_records.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/slam_service_message.h"
#include "config/port_map.h"
#include "library/grid_map.h"
#include "library/navi_print.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CNavigationService);

namespace {

constexpr int kCommandStop = 0;
// Longest text of a black-box log request.
constexpr int kMaxLogText = 256;

// Bits of the bump and wheel-drop event.
constexpr uint32_t kLeftWheelDropped = 0x1000000;
constexpr uint32_t kLeftWheelBack = 0x2000000;
constexpr uint32_t kRightWheelDropped = 0x4000000;
constexpr uint32_t kRightWheelBack = 0x8000000;
// Bits of the robot's wheel-drop event.
constexpr uint32_t kRobotLifted = 0x40;
// The same bit as kRightWheelDropped, so a value can only be read together with its event type.
constexpr uint32_t kRobotOnFloor = 0x4000000;

enum eMapTest_t { eMAPTEST_FILL = 0, eMAPTEST_TRAJECTORY = 1, eMAPTEST_ROTATE = 2 };
constexpr int kMapTestValue = 3;
constexpr int kMapTestWidthMm = 200;

}  // namespace

IService* CNavigationService::CreateForName() {
    return new CNavigationService();
}

// OnFinalize returns at once when the service was never initialised or is already finalised, so
// destruction may follow either.
CNavigationService::~CNavigationService() {
    OnFinalize();
}

int CNavigationService::OnInitialize() {
    const char* pcName = GetName();
    m_poDASMessage = new CDataAccessServiceMessage(pcName, "/DAS");
    m_poMotionMessage = new CMotionServiceMessage(pcName, "/Motion");
    m_poNaviMessage = new CNavigationServiceMessage(pcName, pcName);
    m_poSLAMMessage = new CSLAMServiceMessage(pcName, "/SLAM");
    m_poBlackBoxMessage = new CBlackBoxServiceMessage(pcName, "/BlackBox");
    m_poGridMap = new CGridMap(CGridMap::eGRIDMAP_CELL_1BYTE);
    m_poBehavior = new CBehavior(m_poGridMap);
    m_poMapBuilder = new CMapBuilder(m_poGridMap);
    m_poHomingPointer = new CHomingPointer(m_poGridMap);
    m_pstTransferData = new NavigationServiceUserData_t();
    m_poMapBuilder->Initialize();
    m_poBehavior->Initialize();
    m_poHomingPointer->Initialize();
    m_nPacketsSinceRequest = 0;
    m_bTransferPending = false;
    m_bLeftWheelDropped = false;
    m_bRightWheelDropped = false;
    m_bRobotLifted = false;
    // Mapping counts as enabled from the start, so the first wheel drop is seen as a change and
    // switches it off.
    m_nMappingState = 1;
    m_nPendingCommand = 0;
    m_nPendingType = 0;
    return 0;
}

int CNavigationService::OnStart() {
    const char* pcName = GetName();
    m_poDASMessage->Subscribe(pcName, "Sensor", 0, 0, 0);
    m_poDASMessage->Subscribe(pcName, "DasEvent", 0, 0, 0);
    m_poMotionMessage->Subscribe(pcName, "MotionState", 0, 0, 0);
    m_poSLAMMessage->Subscribe(pcName, "SLAM_VCMapRotationEvent", 0, 0, 0);
    return 0;
}

// Has to list the same topics as OnStart, and to run before OnFinalize sets the message pointers
// to null.
int CNavigationService::OnStop() {
    const char* pcName = GetName();
    m_poDASMessage->Unsubscribe(pcName, "Sensor", 0, 0, 0);
    m_poDASMessage->Unsubscribe(pcName, "DasEvent", 0, 0, 0);
    m_poMotionMessage->Unsubscribe(pcName, "MotionState", 0, 0, 0);
    m_poSLAMMessage->Unsubscribe(pcName, "SLAM_VCMapRotationEvent", 0, 0, 0);
    return 0;
}

int CNavigationService::OnReset() {
    // The homing pointer re-expresses its data for the new frame while the old map still holds
    // the way home.
    m_poHomingPointer->Reset();
    m_poGridMap->ClearMap();
    m_poMapBuilder->Reset();
    m_poBehavior->Reset();
    m_poNaviMessage->PublishAroundState(nullptr, nullptr, m_poBehavior->GetFrontObstacleState());
    return 0;
}

int CNavigationService::OnFinalize() {
    if (m_poBehavior == nullptr)
        return 0;
    m_poBehavior->Finalize();
    m_poMapBuilder->Finalize();
    m_poHomingPointer->Finalize();
    delete m_poDASMessage;
    delete m_poMotionMessage;
    delete m_poNaviMessage;
    delete m_poSLAMMessage;
    delete m_poBlackBoxMessage;
    // The map goes before the parts that were given it, so their destructors must not touch it;
    // work on the map belongs in the Finalize calls above.
    delete m_poGridMap;
    delete m_poBehavior;
    delete m_poMapBuilder;
    delete m_poHomingPointer;
    delete m_pstTransferData;
    m_poDASMessage = nullptr;
    m_poMotionMessage = nullptr;
    m_poNaviMessage = nullptr;
    m_poSLAMMessage = nullptr;
    m_poBlackBoxMessage = nullptr;
    m_poGridMap = nullptr;
    m_poBehavior = nullptr;
    m_poMapBuilder = nullptr;
    m_poHomingPointer = nullptr;
    m_pstTransferData = nullptr;
    return 0;
}

int CNavigationService::OnMessage(AServiceMessage* message) {
    if (message == nullptr || m_poBehavior == nullptr)
        return 0;
    if (message->GetMessageType() == eNAVIGATIONSERVICE_REQUEST_LOGTOBLACKBOX)
        return LogToBlackBox(message);
    // The behaviour sees the map as it was before the marks of this message.
    int nResult = m_poBehavior->OnMessageHandler(message, m_poHomingPointer->GetHomingPose());
    nResult |= m_poHomingPointer->OnMessageHandler(message);
    // Runs after the homing pointer and before the map builder: a command published on this packet
    // carries the poses as they stand after it, but not the marks of the packet itself.
    nResult |= CheckMessageRequestTransfer(message);
    nResult |= m_poMapBuilder->OnMessageHandler(message);
    // Last, so the map builder still handles a wheel event under the mapping state that held
    // before it.
    CheckMappingEnableCondition(message);
    return nResult;
}

int CNavigationService::LogToBlackBox(AServiceMessage* message) {
    const int nLength = message->GetMessagePayloadLength();
    XYThetaInt32_t* pstPose = m_poHomingPointer->GetRobotPose();
    // Text that is too long is dropped whole, not cut. A length of 0 passes and logs the pose with
    // an empty text.
    if (nLength < 0 || nLength > kMaxLogText || nLength > message->GetPayloadCapacity() ||
        m_poBlackBoxMessage == nullptr || pstPose == nullptr)
        return 0;
    // The extra byte stays zero: 256 characters fill indexes 0 to 255 and index 256 ends the
    // string.
    char acText[kMaxLogText + 1] = {};
    memcpy(acText, message->GetPayload(), static_cast<size_t>(nLength));
    m_poBlackBoxMessage->LogPoseSimple("EventPose", *pstPose, acText);
    return 0;
}

int CNavigationService::CheckMessageRequestTransfer(AServiceMessage* message) {
    const int nParam = message->GetMessageParam();
    switch (message->GetMessageType()) {
        case eNAVIGATIONSERVICE_REQUEST_COMMANDTRANSFER: {
            // A newer command replaces one still waiting, and its count of packets starts again.
            m_nPendingCommand = nParam;
            int32_t nType = 0;
            // A request without a full 4-byte type goes on with type 0.
            if (message->GetMessagePayloadLength() >= 4 && message->GetPayloadCapacity() >= 4)
                memcpy(&nType, message->GetPayload(), sizeof(nType));
            m_nPendingType = nType;
            m_nPacketsSinceRequest = 0;
            // A stop clears the pending flag, which also cancels a waiting command, and goes out
            // below without delay.
            m_bTransferPending = nParam != kCommandStop;
            if (nParam == kCommandStop)
                PublishCommandTransfer();
            return 0;
        }
        case eNAVIGATIONSERVICE_REQUEST_BEHAVIORTRANSFER:
        case eNAVIGATIONSERVICE_REQUEST_JOYDRIVE:
            // A behaviour request cancels a waiting cleaning command, which is then not published.
            m_bTransferPending = false;
            m_nPacketsSinceRequest = 0;
            PublishBehaviorTransfer(message);
            return 0;
        case eNAVIGATIONSERVICE_REQUEST_DOORSILLCLIMBING:
            m_poMotionMessage->SetDoorsillClimbingMotionEnable(nParam);
            return 0;
        case eNAVIGATIONSERVICE_REQUEST_TEST:
            RunMapTest(nParam);
            return 0;
        case eDASSERVICE_PUBLISH_SENSORDATA:
            // Each sensor packet retries a held behaviour; the port map is searched only while one
            // is held.
            if (m_bBehaviorTransferHeld && HasBehaviorTransferSubscriber())
                PublishHeldBehaviorTransfer();
            if (!m_bTransferPending)
                return 0;
            // With a delay of 5, packets one to five raise the count to 5 and the sixth publishes.
            if (++m_nPacketsSinceRequest > COMMAND_TRANSFER_DELAY) {
                m_bTransferPending = false;
                m_nPacketsSinceRequest = 0;
                PublishCommandTransfer();
            }
            return 0;
        default:
            return 0;
    }
}

// Reads map and poses at the moment of publishing, so after the delay they are newer than the
// request.
void CNavigationService::PublishCommandTransfer() {
    m_poNaviMessage->PublishCommandTransfer(m_nPendingCommand, m_nPendingType, m_poGridMap,
                                            m_poHomingPointer->GetRobotPose(),
                                            m_poHomingPointer->GetHomingPose());
}

void CNavigationService::PublishBehaviorTransfer(AServiceMessage* message) {
    // Clears what a longer earlier request left behind the end of this one.
    memset(m_pstTransferData, 0, sizeof(*m_pstTransferData));
    // The smallest of the three sizes keeps the copy inside both the received buffer and the
    // record; a negative length copies nothing.
    const int nLength = std::min({message->GetMessagePayloadLength(), message->GetPayloadCapacity(),
                                  static_cast<int>(sizeof(*m_pstTransferData))});
    if (nLength > 0)
        memcpy(m_pstTransferData, message->GetPayload(), static_cast<size_t>(nLength));
    // Kept in members because a held behaviour is sent while a later message is being handled.
    // There is one slot, so a newer request replaces a held one.
    m_nHeldBehavior = message->GetMessageParam();
    m_bBehaviorTransferHeld = true;
    if (HasBehaviorTransferSubscriber())
        PublishHeldBehaviorTransfer();
    else
        NAVI_Print("[CNavigationService] behaviour %d held until it has a subscriber\n", m_nHeldBehavior);
}

void CNavigationService::PublishHeldBehaviorTransfer() {
    m_bBehaviorTransferHeld = false;
    m_poNaviMessage->PublishBehaviorTransfer(m_nHeldBehavior, m_pstTransferData);
}

bool CNavigationService::HasBehaviorTransferSubscriber() {
    const CPortMap* poMap = CPortMap::GetInstance();
    return poMap != nullptr &&
           !poMap->GetSubscriberList(poMap->GetServiceId(GetName()), poMap->GetTopicId("BehaviorTransfer"))
                .empty();
}

// Draws into the live map that the behaviour and the published commands use, so the marks stay
// after the test; an unknown number changes nothing.
void CNavigationService::RunMapTest(int test) {
    switch (test) {
        case eMAPTEST_FILL:
            m_poGridMap->FillRectangle(Rectangular_t{-1234, 1234, 2234, -4234}, kMapTestValue,
                                       CGridMap::eGRIDMAP_OPERATOR_OR);
            break;
        case eMAPTEST_TRAJECTORY: {
            XYInt32_t astPoints[] = {{0, 0},       {100, 100},    {500, -200}, {-7000, -2000}, {0, 500},
                                     {-800, 2000}, {-2000, -300}, {800, -900}, {1800, 0},      {0, 1400}};
            m_poGridMap->DrawTrajectory(astPoints, static_cast<int>(sizeof(astPoints) / sizeof(astPoints[0])),
                                        kMapTestValue, kMapTestWidthMm);
            break;
        }
        case eMAPTEST_ROTATE: {
            XYThetaFloat32_t stTransform = {10000.0f, -1500.0f, 120.0f};
            m_poGridMap->Rotate(&stTransform);
            break;
        }
        default:
            break;
    }
}

int CNavigationService::CheckMappingEnableCondition(AServiceMessage* message) {
    if (message->GetMessageType() != eDASSERVICE_PUBLISH_EVENT)
        return 0;
    CDataAccessServiceMessage oEvent(message);
    const DasEvent_t* pstEvent = oEvent.DasGetEvent();
    if (pstEvent == nullptr)
        return 0;
    const uint32_t nValue = pstEvent->m_nEventParam;
    if (pstEvent->m_nEventType == eDASEVENT_WHEEL_DROP) {
        // When a value carries both bits, the second test wins and the robot counts as on the
        // floor. With neither bit the flag keeps its state.
        if ((nValue & kRobotLifted) != 0)
            m_bRobotLifted = true;
        if ((nValue & kRobotOnFloor) != 0)
            m_bRobotLifted = false;
    } else if (pstEvent->m_nEventType == eDASEVENT_BUMPER) {
        if ((nValue & kLeftWheelDropped) != 0)
            m_bLeftWheelDropped = true;
        if ((nValue & kLeftWheelBack) != 0)
            m_bLeftWheelDropped = false;
        if ((nValue & kRightWheelDropped) != 0)
            m_bRightWheelDropped = true;
        if ((nValue & kRightWheelBack) != 0)
            m_bRightWheelDropped = false;
    }
    // One raised flag is enough to stop mapping. Left drops, right drops, left returns: the state
    // stays 0 throughout; only when the right returns too does it go back to 1.
    const int nState = m_bRobotLifted || m_bLeftWheelDropped || m_bRightWheelDropped ? 0 : 1;
    // Acts on changes only: a second drop while the state is 0 sends nothing.
    if (nState == 1 && m_nMappingState != 1) {
        m_poMapBuilder->SetMappingEnable(1);
    } else if (nState == 0 && m_nMappingState != 0) {
        m_poMapBuilder->SetMappingEnable(0);
        m_poNaviMessage->PublishAroundState(nullptr, nullptr, m_poBehavior->GetFrontObstacleState());
    }
    m_nMappingState = nState;
    return 0;
}
