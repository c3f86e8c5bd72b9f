/*
 * Handles the messages of "/Planner" with one active planner at a time. OnInitialize builds the
 * senders and the planner table, OnStart subscribes to the topics, and OnMessage then checks the
 * sender, does the service's own part for some message ids and passes on to the active planner
 * what those steps let through. A valid command transfer chooses that planner, and a planner that
 * reports its plan over is replaced by STOP. The active planner is borrowed from the table, so it
 * may be used only between OnInitialize and OnFinalize.
 */
#include "Planner/planning_service.h"

#include <algorithm>
#include <cstring>

#include "Planner/aides/planner_navigation_data.h"
#include "Planner/planner_table.h"
#include "Planner/trap/trap_detector.h"
#include "Planner/trap/trap_monitor.h"
#include "catalog/behavior_numbers.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "catalog/slam_service_message.h"
#include "library/map_viewer_record.h"
#include "library/navi_print.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CPlanningService);

namespace {

// Of the command types only these two affect the use of safe mode; the others leave it as it is.
constexpr int kCommandTypeNewStart = 0;
constexpr int kCommandTypeMapReuse = 5;

// Topics of "/Navi" that reach the active planner.
const char* const kNaviTopics[] = {"CommandTransfer", "BehaviorTransfer", "ResponseBehavior", "CheckPoint"};
constexpr const char* kTopicPlanState = "PlanState";
constexpr const char* kTopicMapRotation = "SLAM_VCMapRotationEvent";

// Word `index` of the behaviour record of a 0x604; 0 when the frame does not hold it.
int TransferWord(AServiceMessage* message, int index) {
    const int nOffset = index * static_cast<int>(sizeof(int32_t));
    // The length stated in the frame is capped by what the buffer can hold, so a wrong length
    // cannot lead the read past its end. With 4 bytes, word 0 is read and words 1 to 3 give 0.
    const int nLength = std::min(message->GetMessagePayloadLength(), message->GetPayloadCapacity());
    if (nLength < nOffset + static_cast<int>(sizeof(int32_t)))
        return 0;
    int32_t nWord = 0;
    memcpy(&nWord, message->GetPayload() + nOffset, sizeof(nWord));
    return nWord;
}

// The longest wait for "/Navi" or "/SLAM" to carry out a map rotation: past it mapping is
// switched on again rather than left off for good.
constexpr int kRotationCallTimeoutMs = 2000;

bool IsFrom(AServiceMessage* message, const char* service) {
    // A message may carry no sender name; it then counts as coming from nobody and fails the
    // check.
    const char* pcSender = message->GetMessageSenderName();
    return pcSender != nullptr && strcmp(pcSender, service) == 0;
}

// Maps come from "/Navi" and rotations from "/SLAM"; the same ids from anyone else are dropped.
bool FromExpectedSender(AServiceMessage* message) {
    switch (message->GetMessageType()) {
        case eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER:
        case eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR:
            return IsFrom(message, "/Navi");
        case eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_READY_MSG:
        case eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_ACK_MSG:
            return IsFrom(message, "/SLAM");
        // Ids not listed here are accepted from any sender, among them behaviour transfers,
        // checkpoints and the service's own "PlanState".
        default:
            return true;
    }
}

// A synchronous request of `payloadLength` bytes already in the sender's payload, bounded in
// time; the receiver's result, or -1.
int BoundedCall(AServiceMessage* sender, int id, int payloadLength) {
    ServiceMessageBody_t* pstBody = sender->GetBody();
    if (pstBody == nullptr)
        return -1;
    // The header is written here because the call bypasses the sender's own request methods; the
    // payload has to be in place before.
    pstBody->m_nFrameMessageType = static_cast<uint16_t>(id);
    pstBody->m_nParam = 0;
    pstBody->m_nLength = static_cast<uint32_t>(payloadLength);
    // The size sent covers the frame's body head as well as the payload. The calling thread blocks
    // until the answer or the timeout.
    return sender->SendSyncMessage(payloadLength + FRAME_BODY_HEAD_SIZE, kRotationCallTimeoutMs);
}

}  // namespace

IService* CPlanningService::CreateForName() {
    return new CPlanningService();
}

CPlanningService::~CPlanningService() {
    // Does nothing when the service was finalized before. In a destructor the call runs this
    // class's version even if a derived class overrides it.
    OnFinalize();
}

int CPlanningService::OnInitialize() {
    const char* pcName = GetName();
    m_poNaviMessage = new CNavigationServiceMessage(pcName, "/Navi");
    m_poPlanMessage = new CPlanningServiceMessage(pcName, "/Planner");
    m_poSLAMMessage = new CSLAMServiceMessage(pcName, "/SLAM");
    m_poPlannerTable = new CPlannerTable();
    m_poPlannerTable->Create();
    // The table has to be created first, as the planner is looked up in it. From here on OnMessage
    // has a planner to work with.
    Activate(ePLANNER_STOP);
    return 0;
}

int CPlanningService::OnStart() {
    // Without OnInitialize, or after OnFinalize, there are no senders to subscribe with.
    if (m_poNaviMessage == nullptr)
        return 0;
    const char* pcName = GetName();
    for (const char* pcTopic : kNaviTopics)
        m_poNaviMessage->Subscribe(pcName, pcTopic, 0, 0, 0);
    // The service listens to its own topic: a planner's plan-complete message returns through the
    // mailbox, and OnMessage then switches safe mode off.
    m_poPlanMessage->Subscribe(pcName, kTopicPlanState, 0, 0, 0);
    m_poSLAMMessage->Subscribe(pcName, kTopicMapRotation, 0, 0, 0);
    return 0;
}

int CPlanningService::OnStop() {
    if (m_poNaviMessage == nullptr)
        return 0;
    const char* pcName = GetName();
    for (const char* pcTopic : kNaviTopics)
        m_poNaviMessage->Unsubscribe(pcName, pcTopic, 0, 0, 0);
    m_poPlanMessage->Unsubscribe(pcName, kTopicPlanState, 0, 0, 0);
    m_poSLAMMessage->Unsubscribe(pcName, kTopicMapRotation, 0, 0, 0);
    return 0;
}

int CPlanningService::OnReset() {
    return 0;
}

int CPlanningService::OnFinalize() {
    // The table pointer tells whether the service is initialized, which makes a second call
    // harmless.
    if (m_poPlannerTable == nullptr)
        return 0;
    // Cleared before the table goes, because the planner it points to goes with it; OnMessage
    // ignores everything from then on.
    m_poActivePlanner = nullptr;
    m_poPlannerTable->Destroy();
    delete m_poPlannerTable;
    m_poPlannerTable = nullptr;
    // The planners leave these to the service: several of them share each one.
    CTrapDetector::DestroyInstance();
    CTrapMonitor::DestroyInstance();
    delete m_poNaviMessage;
    delete m_poPlanMessage;
    delete m_poSLAMMessage;
    m_poNaviMessage = nullptr;
    m_poPlanMessage = nullptr;
    m_poSLAMMessage = nullptr;
    return 0;
}

int CPlanningService::OnMessage(AServiceMessage* message) {
    // The active planner is null before OnInitialize and after OnFinalize.
    if (message == nullptr || m_poActivePlanner == nullptr)
        return 0;
    const int nId = message->GetMessageType();
    NAVI_Print("\n*** CPlanningService MsgType = %d ***\n", nId);
    // Checked before the switch, so a message from the wrong sender can neither change the planner
    // nor switch mapping.
    if (!FromExpectedSender(message)) {
        const char* pcSender = message->GetMessageSenderName();
        NAVI_Print("\n[CPlanningService] message %d from %s dropped\n", nId,
                   pcSender != nullptr ? pcSender : "?");
        return 0;
    }
    // A case that breaks lets the active planner see the message as well; one that returns keeps
    // it from the planner.
    switch (nId) {
        case eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER:
            if (HandleCommandTransfer(message) == 0)
                return 0;
            break;
        case eNAVIGATIONSERVICE_PUBLISH_BEHAVIORTRANSFER:
            // The running plan is given up, so responses to the requested behaviour do not reach
            // the planner that was active.
            Activate(ePLANNER_STOP);
            HandleBehaviorTransfer(message);
            Activate(ePLANNER_STOP);
            return 0;
        case ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE:
            // By the time this message is read the planner that sent it may already have been
            // replaced by STOP, so safe mode is handled here and not by the planner.
            m_poNaviMessage->SetUseOfSafeMode(0);
            break;
        case eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_READY_MSG:
            if (HandleMapRotationReady(message) == 0)
                return 0;
            break;
        case eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_ACK_MSG:
            // The counterpart of the switch-off in HandleMapRotationReady. It does not depend on
            // which planner is active now.
            m_poNaviMessage->RequestMappingEnable(1);
            NAVI_Print("\n*** Map Rotated with Visual Compass !!! **\n");
            break;
        default:
            break;
    }
    // The switch is made only after the handler has returned, so the planner is still the active
    // one while it works. Other results change nothing.
    if (m_poActivePlanner->OnMessageHandler(message) == ePLANNER_RESULT_PLAN_OVER)
        Activate(ePLANNER_STOP);
    return 0;
}

int CPlanningService::HandleCommandTransfer(AServiceMessage* message) {
    // Runs before the record is read, so the drawings go even when the command turns out too short
    // or invalid.
    CMbDraw::ClearAll();
    CNavigationServiceMessage oReader(message);
    const NavigationCommandTransferData_t* pstTransfer = oReader.GetPublishDataTransfer();
    if (pstTransfer == nullptr) {
        NAVI_Print("\n[CPlanningService] CommandTransfer of %d bytes is too short, ignored\n",
                   message->GetMessagePayloadLength());
        return 0;
    }
    const int nCommandWord = pstTransfer->nCommand;
    const int nCommandType = pstTransfer->nCommandType;
    NAVI_Print("\n*** Planning: nCommand = %d (%d, %d, %d)***\n", nCommandWord, pstTransfer->stRobotPose.nXmm,
               pstTransfer->stRobotPose.nYmm, pstTransfer->stRobotPose.nTheta);
    // The use of safe mode follows the command word before the planner number is taken from it.
    if (nCommandType == kCommandTypeMapReuse) {
        NAVI_Print("\n[CPlanningService] Map reuse mode is enable.....\n");
        // The condition compares the whole command word: with map reuse 1 gives 1 and 2 gives 2,
        // while homing, macro or 0x10001 give 0.
        m_poNaviMessage->SetUseOfSafeMode(
            nCommandWord == ePLANNER_ZZ || nCommandWord == ePLANNER_SB ? nCommandWord : 0);
    } else if (nCommandType == kCommandTypeNewStart &&
               (nCommandWord == ePLANNER_ZZ || nCommandWord == ePLANNER_SB)) {
        NAVI_Print("\n[CPlanningService] Map reuse mode is disable.....\n");
        m_poNaviMessage->SetUseOfSafeMode(0);
    }
    // Only the low 16 bits name the planner: 0x10001 becomes 1. The comparisons above see the full
    // word, so with command type 0 such a word leaves safe mode untouched.
    const int nCommand = PLANNER_CommandNumber(nCommandWord);
    if (PLANNER_GetTableEntry(nCommand) == nullptr) {
        NAVI_Print("\n[CPlanningService] Invalid Command = %d.. \n", nCommand);
        // An unknown number also ends the plan that was running: command 7 leaves STOP active.
        Activate(ePLANNER_STOP);
        return 0;
    }
    if (nCommand == ePLANNER_STOP || nCommand == ePLANNER_HOMING)
        m_poNaviMessage->StopBehavior(nCommandType);
    Activate(nCommand);
    return 1;
}

void CPlanningService::HandleBehaviorTransfer(AServiceMessage* message) {
    int anWord[4];
    // All four words are read whatever the behaviour; those the frame lacks are 0, and each case
    // below passes on only the ones its request takes.
    for (int i = 0; i < 4; ++i)
        anWord[i] = TransferWord(message, i);
    switch (message->GetMessageParam()) {
        case eNAVIGATION_BEHAVIOR_SPOT:
            m_poNaviMessage->Spot(anWord[0], anWord[1]);
            break;
        case eNAVIGATION_BEHAVIOR_DOCKING:
            m_poNaviMessage->Docking(anWord[0]);
            break;
        case eNAVIGATION_BEHAVIOR_BACKMOVING:
            m_poNaviMessage->BackMoving(anWord[0], anWord[1],
                                        static_cast<NavigationBackMovingMotion_t>(anWord[2]), anWord[3]);
            break;
        case eNAVIGATION_BEHAVIOR_DIAGNOSIS:
            m_poNaviMessage->Diagnosis(anWord[0]);
            break;
        case eNAVIGATION_BEHAVIOR_RECOVERY:
            m_poNaviMessage->Recovery(anWord[0], anWord[1], anWord[2]);
            break;
        case eNAVIGATION_BEHAVIOR_COMEHERE:
            m_poNaviMessage->ComeHere(anWord[0], anWord[1], anWord[2], anWord[3]);
            break;
        // Other behaviour numbers send nothing, though OnMessage still leaves STOP active.
        default:
            break;
    }
}

int CPlanningService::HandleMapRotationReady(AServiceMessage* message) {
    const int nActive = m_poActivePlanner->GetID();
    // With another planner active the event ends here, before mapping is switched off.
    if (nActive != ePLANNER_ZZ && nActive != ePLANNER_SB)
        return 0;
    CSLAMServiceMessage oReader(message);
    const SLAMServiceUserData_t* pstReady = oReader.GetVCMapRotationReadyMessage();
    if (pstReady == nullptr) {
        // Without a transform nothing is rotated, and mapping must not be left off.
        NAVI_Print("\n[CPlanningService] map rotation without a transform, ignored\n");
        return 0;
    }
    XYThetaFloat32_t stTransform = *pstReady;
    m_poNaviMessage->RequestMappingEnable(0);
    // Both maps turn, or neither: without the navigation map's rotation "/SLAM" is not asked.
    const bool bRotated =
        m_poNaviMessage->SetPayload(&stTransform, static_cast<int>(sizeof(stTransform))) >= 0 &&
        BoundedCall(m_poNaviMessage, eNAVIGATIONSERVICE_REQUEST_ROTATEMAP,
                    static_cast<int>(sizeof(stTransform))) >= 0 &&
        RequestSLAMMapRotation() >= 0;
    if (!bRotated) {
        // No acknowledgement will come: mapping must not stay off.
        NAVI_Print("\n[CPlanningService] map rotation not carried out in time, mapping on again\n");
        m_poNaviMessage->RequestMappingEnable(1);
        return 0;
    }
    return 1;
}

int CPlanningService::RequestSLAMMapRotation() {
    // The request goes out at full payload size, so bytes left from earlier use of this sender
    // would otherwise be sent along.
    m_poSLAMMessage->ClearPayload();
    return BoundedCall(m_poSLAMMessage, eSLAMSERVICE_REQUEST_VC_MAP_ROTATION_MSG, SLAM_PAYLOAD_SIZE);
}

void CPlanningService::Activate(int number) {
    // The table keeps ownership. Callers pass STOP or a number that has a table entry.
    m_poActivePlanner = m_poPlannerTable->Get(number);
}
