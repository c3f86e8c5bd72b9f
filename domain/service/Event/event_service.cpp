/*
 * Runs the service's life cycle, subscriptions and message dispatch. OnInitialize reads the
 * function flags and builds one message proxy per peer service, leaving the proxy of a
 * switched-off feature null; later steps test that null to tell what is enabled. OnStart
 * subscribes to the notification topics and sets up the watchdog and the keep-alive timer, OnStop
 * unsubscribes, and OnFinalize drops the proxies. OnMessage routes an incoming message by its type
 * to a handler, which works on a shared event record that Publish sends out.
 */
#include "Event/event_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Event/alarm_manager.h"
#include "catalog/application_events.h"
#include "catalog/das_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/input_manager_service_message.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "catalog/slam_service_message.h"
#include "catalog/smart_control_manager_service_message.h"
#include "catalog/sound_service_message.h"
#include "config/port_map.h"
#include "library/script_runner.h"
#include "message/time_service_message.h"
#include "message/watchdog_service_message.h"
#include "osal/debug.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CEventService);

namespace {

// Pairs a parameter name with the flag bit it switches on. ReadFunctionFlags walks the table until
// it meets an empty name, so a new entry must go before the last row or it is never read.
struct FunctionParameter_t {
    const char* pcName;
    uint32_t nBit;
};

// Read in table order; the empty name ends it.
const FunctionParameter_t kFunctionParameters[] = {
    {"Voice_Command", eEVENTFUNC_VOICE_COMMAND},
    {"Voice_UserPose_Disable", eEVENTFUNC_VOICE_USERPOSE_DISABLE},
    {"SLAM_Disable", eEVENTFUNC_SLAM_DISABLE},
    {"SmartTurbo_Disable", eEVENTFUNC_SMARTTURBO_DISABLE},
    {"Diagonosis_Disable", eEVENTFUNC_DIAGNOSIS_DISABLE},
    {"SNDChange_Enable", eEVENTFUNC_SNDCHANGE_ENABLE},
    {"RemoconPause_as_PauseConfirm", eEVENTFUNC_REMOCONPAUSE_CONFIRM},
    {"SBClean_Disable", eEVENTFUNC_SBCLEAN_DISABLE},
    {"ZZClean_Disable", eEVENTFUNC_ZZCLEAN_DISABLE},
    {"SpotClean_Disable", eEVENTFUNC_SPOTCLEAN_DISABLE},
    {"MacroClean_Disable", eEVENTFUNC_MACROCLEAN_DISABLE},
    {"Reservation_Disable", eEVENTFUNC_RESERVATION_DISABLE},
    {"NoticeReverseState_Disable", eEVENTFUNC_NOTICEREVERSE_DISABLE},
    {"SmartControl_Enable", eEVENTFUNC_SMARTCONTROL_ENABLE},
    {"", 0},
};

// The voice services that are finalized when voice functions are off.
const char* const kVoiceServices[] = {"/Sound", "/SSL", "/VR", "/Keyword", "/Record", "/LS"};

// Keyword controls that put the sound coordinator at rest.
constexpr int kKeywordControlFirst = 0x1101;
constexpr int kKeywordControlSecond = 0x1207;

constexpr int kWatchdogStartMargin = 10;
// Upper bound of the keep-alive timer period. A longer configured keep-alive lengthens the
// watchdog time but not the tick, and since the initialisation time-out is counted in ticks, this
// also bounds how coarse that time-out can be.
constexpr int kMaxKeepAlivePeriod = 5;
constexpr int kBackupDataRequestLength = 20;
constexpr float kDefaultCaptureDistance = 90000.0f;
constexpr float kMaxCaptureDistance = 250000.0f;
constexpr int kDefaultInitTimeoutSeconds = 10;

// The application timer ids form a half-open range: TIMER_ID_LIMIT itself is outside it, hence the
// minus one for the inclusive test in OnMessage.
constexpr int kTimerIdFirst = CEventServiceMessage::TIMER_ID_BASE;
constexpr int kTimerIdLast = CEventServiceMessage::TIMER_ID_LIMIT - 1;

}  // namespace

// Defined here and not in the header because the unique_ptr members point to classes the header
// only forward-declares; their full definitions are needed wherever the members may be destroyed.
CEventService::CEventService() = default;

// A virtual call in a destructor resolves to this class's own OnFinalize, never to an override
// further down. Running it after an earlier OnFinalize does no harm, since resetting an empty
// unique_ptr does nothing.
CEventService::~CEventService() {
    OnFinalize();
}

// Maps the three clean-disable flags to one code and ignores the other bits. One flag alone gives
// 14, 15 or 16, and ZZ with spot (0x0300) gives 17. Every remaining mix contains SB and falls to
// the default: 0x0180, 0x0280 and 0x0380 all give 18.
int CEventService::CleanDisableCode(uint32_t functionFlags) {
    const uint32_t nBits = functionFlags & (eEVENTFUNC_SBCLEAN_DISABLE | eEVENTFUNC_ZZCLEAN_DISABLE |
                                            eEVENTFUNC_SPOTCLEAN_DISABLE);
    switch (nBits) {
        case 0:
            return 0;
        case eEVENTFUNC_SBCLEAN_DISABLE:
            return 14;
        case eEVENTFUNC_ZZCLEAN_DISABLE:
            return 15;
        case eEVENTFUNC_SPOTCLEAN_DISABLE:
            return 16;
        case eEVENTFUNC_ZZCLEAN_DISABLE | eEVENTFUNC_SPOTCLEAN_DISABLE:
            return 17;
        default:
            return 18;
    }
}

// The default applies only when the parameter is missing. Text that does not start with a number
// yields 0, so INIT_TIMEOUT_SECOND set to "abc" gives 0 and not 10, while "12s" gives 12.
int CEventService::ParameterInt(const char* name, int defaultValue) {
    const char* pcValue = GetParameterValue(name);
    return pcValue != nullptr ? static_cast<int>(strtol(pcValue, nullptr, 10)) : defaultValue;
}

// Rebuilds the flags from zero, so a repeated initialisation keeps no old bits. A flag is set by
// any nonzero number; a missing parameter or a word such as "yes" reads as 0 and leaves it clear.
void CEventService::ReadFunctionFlags() {
    m_nFunction = 0;
    for (const FunctionParameter_t* p = kFunctionParameters; p->pcName[0] != '\0'; ++p) {
        if (ParameterInt(p->pcName, 0) != 0)
            m_nFunction |= p->nBit;
    }
}

// The flags must be read first, because Has() decides below which optional proxies are created.
// Returns 0 on every path.
int CEventService::OnInitialize() {
    const char* pcName = GetName();
    ReadFunctionFlags();
    const char* pcMode = GetParameterValue("VR_WAIT_EXCEPTION");
    // Mode 3 stays in force when the parameter is missing or holds none of the three words
    // compared below; the comparison is case-sensitive.
    m_nVoiceExceptionMode = 3;
    if (pcMode != nullptr && strcmp(pcMode, "NONE") == 0)
        m_nVoiceExceptionMode = 0;
    else if (pcMode != nullptr && strcmp(pcMode, "DOORSILL") == 0)
        m_nVoiceExceptionMode = 1;
    else if (pcMode != nullptr && strcmp(pcMode, "BUMPING") == 0)
        m_nVoiceExceptionMode = 2;
    m_nVoiceIgnoreMarginUs = static_cast<uint32_t>(ParameterInt("VR_IGNORE_MARGIN_US", 1600000));

    m_poEventServiceMessage = std::make_unique<CEventServiceMessage>(pcName, pcName);
    m_poDASMessage = std::make_unique<CDataAccessServiceMessage>(pcName, "/DAS");
    // A null SLAM proxy marks SLAM as disabled: OnStart then skips the capture distance, and
    // SubscribeAll skips the SLAM topics and sends "/SLAM" a finalize frame.
    if (!Has(eEVENTFUNC_SLAM_DISABLE))
        m_poSLAMServiceMessage = std::make_unique<CSLAMServiceMessage>(pcName, "/SLAM");
    m_poNavigationServiceMessage = std::make_unique<CNavigationServiceMessage>(pcName, "/Navi");
    m_poTimeServiceMessage = std::make_unique<CTimeServiceMessage>(pcName, "/time");
    m_poWatchdogServiceMessage = std::make_unique<CWatchdogServiceMessage>(pcName, "/Watchdog");
    if (Has(eEVENTFUNC_VOICE_COMMAND))
        m_poSoundServiceMessage = std::make_unique<CSoundServiceMessage>(pcName, "/Sound");
    if (Has(eEVENTFUNC_SMARTCONTROL_ENABLE))
        m_poSmartControlManagerServiceMessage =
            std::make_unique<CSmartControlManagerServiceMessage>(pcName, "/SmartControl");
    memset(m_anEventUserData, 0, sizeof(m_anEventUserData));
    memset(m_anPrevUserData, 0, sizeof(m_anPrevUserData));

    // The parameter names count from 1 while the arrays count from 0, so HIDDEN_1_SCRIPT lands in
    // entry 0 and HIDDEN_6_SCRIPT in entry 5. The arrays keep the bare pointers returned, not
    // copies, so the parameter text must stay valid for as long as the entries are used.
    char acName[32];
    bool bScripts = false;
    for (int i = 0; i < HIDDEN_KEYS; ++i) {
        snprintf(acName, sizeof(acName), "HIDDEN_%d_SCRIPT", i + 1);
        m_apcHiddenScript[i] = GetParameterValue(acName);
        bScripts = bScripts || m_apcHiddenScript[i] != nullptr;
        snprintf(acName, sizeof(acName), "HIDDEN_%d_PRINT", i + 1);
        m_apcHiddenPrint[i] = GetParameterValue(acName);
    }
    // Only an installation with hidden-key command lines gets the worker that runs them.
    if (bScripts)
        m_poScripts = std::make_unique<CScriptRunner>("/EventScript");
    m_pcAlarmPath = GetParameterValue("ALARM_INFO_PATH");
    m_poAlarmManager = std::make_unique<CAlarmManager>(m_pcAlarmPath);
    return 0;
}

// Returns false without sending anything when the port map has no positive id for the publisher or
// the topic; otherwise the result tells whether the request call returned a non-negative value.
bool CEventService::SubscribeTo(const char* publisher, const char* topic, bool subscribe) {
    if (CPortMap::GetInstance()->GetServiceId(publisher) <= 0 ||
        CPortMap::GetInstance()->GetTopicId(topic) <= 0)
        return false;
    AServiceMessage oRequest(GetName(), publisher, 0);
    const int nResult = subscribe ? oRequest.Subscribe(GetName(), topic, 0, 0, 0)
                                  : oRequest.Unsubscribe(GetName(), topic, 0, 0, 0);
    return nResult >= 0;
}

// Sends one lifecycle frame carrying the reply id wanted back, or returns -1 if the service has no
// positive id in the port map. Any frame type other than start, reset or stop ends up as a
// finalize, so a new type needs its own case.
int CEventService::SendLifecycle(const char* service, int frameType, int replyId) {
    if (CPortMap::GetInstance()->GetServiceId(service) <= 0)
        return -1;
    AServiceMessage oFrame(GetName(), service, 0);
    switch (frameType) {
        case eMSGTYPE_FRAME_START:
            return oFrame.Start(replyId);
        case eMSGTYPE_FRAME_RESET:
            return oFrame.Reset(replyId);
        case eMSGTYPE_FRAME_STOP:
            return oFrame.Stop(replyId);
        default:
            return oFrame.Finalize(replyId);
    }
}

// Serves both directions, so that OnStop undoes the same topics OnStart asked for. The choice of
// topics depends on the flags and proxies, which therefore must not change between the two calls.
// Only the subscribing direction goes on to finalize or set up the optional services and to
// report.
void CEventService::SubscribeAll(bool subscribe) {
    const bool bDas = SubscribeTo("/DAS", "DasEvent", subscribe);
    bool bMotion = SubscribeTo("/Motion", "WheeldropMotionFail", subscribe);
    // In these chained lines the SubscribeTo call stands left of the &&. With the operands
    // swapped, one failed topic would short-circuit the rest and they would never be requested.
    if (Has(eEVENTFUNC_VOICE_COMMAND))
        bMotion = SubscribeTo("/Motion", "MotionState", subscribe) && bMotion;
    const bool bPlanner = SubscribeTo("/Planner", "PlanState", subscribe);
    bool bNavi = SubscribeTo("/Navi", "DiagnosisResult", subscribe);
    bNavi = SubscribeTo("/Navi", "AutoDocking", subscribe) && bNavi;
    bNavi = SubscribeTo("/Navi", "ResponseBehavior", subscribe) && bNavi;
    const bool bInput = SubscribeTo("/Input", "UserInput", subscribe);
    bool bSLAM = false;
    if (m_poSLAMServiceMessage != nullptr) {
        bSLAM = SubscribeTo("/SLAM", "SLAM_KREvent", subscribe);
        bSLAM = SubscribeTo("/SLAM", "SLAM_MapReuseEvent", subscribe) && bSLAM;
        bSLAM = SubscribeTo("/SLAM", "SLAM_VCMapRotationEvent", subscribe) && bSLAM;
    }
    bool bSound = true;
    if (m_poSoundServiceMessage != nullptr)
        SubscribeTo("/Sound", "SoundAck", subscribe);
    bool bSmart = false;
    if (m_poSmartControlManagerServiceMessage != nullptr)
        bSmart = SubscribeTo("/SmartControl", "SmartControlMessage", subscribe);
    if (!subscribe) {
        // OnStart subscribes to this topic by itself, ahead of SubscribeAll, so its removal has to
        // be added here. The return keeps lifecycle frames from going out while the service stops.
        SubscribeTo("/Watchdog", "BackupData", false);
        return;
    }
    if (m_poSLAMServiceMessage == nullptr)
        SendLifecycle("/SLAM", eMSGTYPE_FRAME_FINALIZE, 0);
    if (m_poSoundServiceMessage != nullptr) {
        if (m_nVoiceMode == 0) {
            RestVoice();
        } else {
            // Bits 16 to 23 of the working state decide the argument: 0x00020000 gives true, while
            // 0x01000000 or 0x0000FFFF gives false.
            SendActuationState((m_nWorkingState & 0x00FF0000u) != 0);
        }
    } else {
        DEBG_Print(eDEBG_INFO, "CEventService::DisableVoiceFunction\n");
        for (const char* pcService : kVoiceServices)
            SendLifecycle(pcService, eMSGTYPE_FRAME_FINALIZE, 0);
    }
    if (m_poSmartControlManagerServiceMessage != nullptr)
        DEBG_Print(eDEBG_INFO, "SmartControlManagerService : GetServicePort(/SmartControl) Success\n");
    else
        SendLifecycle("/SmartControl", eMSGTYPE_FRAME_FINALIZE, 0);

    // This array and the name array below are matched by index, so an entry added to one needs its
    // counterpart at the same place in the other. A disabled SLAM or smart control stays false
    // here and is therefore named in the line as well.
    const bool abFound[] = {bDas, bMotion, bPlanner, bNavi, bInput, bSLAM, bSound, bSmart};
    const char* const apcName[] = {"DAS",   "Motion", "Planner", "Navi",
                                   "Input", "SLAM",   "Sound",   "SmartControl"};
    bool bAll = true;
    char acLine[64] = {};
    for (size_t i = 0; i < sizeof(abFound) / sizeof(abFound[0]); ++i) {
        bAll = bAll && abFound[i];
        // Appends at the current end of the text, passing only the space left, so snprintf cannot
        // write past the buffer. With only Planner and SLAM false the line reads "x x Planner x x
        // SLAM x x".
        const size_t length = strlen(acLine);
        snprintf(acLine + length, sizeof(acLine) - length, "%s%s", i == 0 ? "" : " ",
                 abFound[i] ? "x" : apcName[i]);
    }
    // Limits the logged text to 39 characters; a shorter line is unaffected.
    acLine[39] = '\0';
    if (!bAll)
        DEBG_Print(eDEBG_INFO, "EventService - Don't subscribe msg. from %s\n", acLine);
}

// The order matters: the keep-alive period must be settled before the time-out is converted into
// ticks and before the timer is set, since both use it. It also relies on the proxies made by
// OnInitialize.
int CEventService::OnStart() {
    const int nKeepAlive = ParameterInt("DURATION_KEEPALIVE_SECOND", 0);
    SubscribeTo("/Watchdog", "BackupData", true);
    if (m_poSLAMServiceMessage != nullptr) {
        const char* pcDistance = GetParameterValue("SLAM_CAPTURE_DIST");
        const float fDistance = pcDistance != nullptr ? strtof(pcDistance, nullptr) : kDefaultCaptureDistance;
        // A distance of 250000 or more is not sent at all, rather than being reduced to the limit.
        if (fDistance < kMaxCaptureDistance)
            m_poSLAMServiceMessage->RequestSLAMCaptureDistance(fDistance);
    }
    // A missing, zero or negative keep-alive means no start request goes to the watchdog; the tick
    // still runs, at the 5 second maximum.
    if (nKeepAlive < 1) {
        m_nKeepAlivePeriod = kMaxKeepAlivePeriod;
        m_nNoWatchdog = 1;
    } else {
        // The watchdog gets 10 more than the configured keep-alive, while the tick is capped at 5.
        // A setting of 30 gives 40 for the watchdog and a period of 5; a setting of 3 gives 13 and
        // 3.
        m_poWatchdogServiceMessage->SendStartWatchdogService(nKeepAlive + kWatchdogStartMargin);
        m_nKeepAlivePeriod = nKeepAlive < kMaxKeepAlivePeriod ? nKeepAlive : kMaxKeepAlivePeriod;
        m_nNoWatchdog = 0;
    }
    const int nTimeout = ParameterInt("INIT_TIMEOUT_SECOND", kDefaultInitTimeoutSeconds);
    // Rounds up, so the time-out is never shorter in ticks than configured: 10 seconds at a period
    // of 5 is 14 / 5 = 2 ticks, and at a period of 3 it is 12 / 3 = 4. A value below 1 becomes one
    // tick. The period is at least 1 here, so the division is defined.
    m_nInitializeTimeoutTicks = nTimeout < 1 ? 1 : (nTimeout + m_nKeepAlivePeriod - 1) / m_nKeepAlivePeriod;
    m_nWheelDrop = 0;
    m_nKeepAliveMiss = 1;
    m_poWatchdogServiceMessage->SendRequestExtraData(kBackupDataRequestLength);
    SubscribeAll(true);
    SetKeepAliveTimer();
    m_poTimeServiceMessage->Start();
    m_poDASMessage->DasSendRequestCurrentState();
    return 0;
}

// Needs the sound proxy, which exists only with the voice command flag; SubscribeAll checks it
// before calling.
void CEventService::RestVoice() {
    m_poSoundServiceMessage->RequestControlKeyword(kKeywordControlFirst);
    m_poSoundServiceMessage->RequestControlKeyword(kKeywordControlSecond);
}

// The timer carries KEEPALIVE_TIMER_ID, which is the message type OnMessage hands to
// HandleKeepAliveTick. The -1 is converted to the largest unsigned value.
void CEventService::SetKeepAliveTimer() {
    m_poTimeServiceMessage->SetTimer(GetName(), static_cast<unsigned>(m_nKeepAlivePeriod),
                                     static_cast<unsigned>(-1), KEEPALIVE_TIMER_ID);
}

int CEventService::OnStop() {
    // A null time proxy means the service was not initialised or is already finalized, so there is
    // nothing to unsubscribe and no proxy to use.
    if (m_poTimeServiceMessage == nullptr)
        return 0;
    SubscribeAll(false);
    SetKeepAliveTimer();
    m_poTimeServiceMessage->Stop();
    return 0;
}

// Once the event proxy is gone, OnMessage returns at its first test, so a later message reaches no
// handler. Every reset accepts an empty pointer, which lets the destructor call this again.
int CEventService::OnFinalize() {
    // The runner waits for a hidden-key command still running.
    m_poScripts.reset();
    m_poEventServiceMessage.reset();
    m_poDASMessage.reset();
    m_poSLAMServiceMessage.reset();
    m_poNavigationServiceMessage.reset();
    m_poTimeServiceMessage.reset();
    m_poWatchdogServiceMessage.reset();
    m_poSoundServiceMessage.reset();
    m_poSmartControlManagerServiceMessage.reset();
    m_poAlarmManager.reset();
    return 0;
}

// Sends the record as it stands at this moment, so a handler must fill its fields before the call.
// Fields left from an earlier Publish within the same message go out again unless they are
// overwritten.
void CEventService::Publish(int eventId) {
    m_poEventServiceMessage->PublishEvent(eventId, &Record());
}

void CEventService::PublishBare(int eventId) {
    m_poEventServiceMessage->PublishEvent(eventId, nullptr);
}

// Clears the record, dispatches by message type, then keeps the record as the previous one.
// Returns 0 in every case, also for a message that no case handles.
int CEventService::OnMessage(AServiceMessage* message) {
    if (message == nullptr || m_poEventServiceMessage == nullptr)
        return 0;
    memset(m_anEventUserData, 0, sizeof(m_anEventUserData));
    const int nId = message->GetMessageType();
    const int nParam = message->GetMessageParam();
    if (nId >= kTimerIdFirst && nId <= kTimerIdLast) {
        DEBG_Print(eDEBG_INFO, "\n*** Received Timer : %d ***\n", nId);
        // The application's timer number counts from 0, so the id kTimerIdFirst + 3 is published
        // as timer 3. Returning here skips the copy at the end, so an expired timer leaves the
        // previous record as it was.
        m_poEventServiceMessage->PublishEventTimer(nId - kTimerIdFirst);
        return 0;
    }
    switch (nId) {
        case KEEPALIVE_TIMER_ID:
            HandleKeepAliveTick();
            break;
        case eEVENTSERVICE_REQUEST_INITIALIZE_ROBOT:
            HandleRequestInitialize(nParam);
            break;
        case eEVENTSERVICE_REQUEST_TIMER:
            HandleRequestTimer(message);
            break;
        case eEVENTSERVICE_REQUEST_RECOVERY:
            HandleRequestRecovery();
            break;
        case eEVENTSERVICE_REQUEST_BACKMOVING:
            HandleRequestBackMoving(nParam);
            break;
        case eEVENTSERVICE_BACKUP_DATA:
            HandleBackupDataToWatchdog(message);
            break;
        case eEVENTSERVICE_WORKING_STATE:
            HandleWorkingState(static_cast<uint32_t>(nParam));
            break;
        case eEVENTSERVICE_REQUEST_ALARM:
            HandleRequestAlarm(message);
            break;
        case eEVENTSERVICE_VOICE_RECOGNITION_ENABLE:
            HandleVoiceRecognition(nParam);
            break;
        case eEVENTSERVICE_REQUEST_BACKUP_DATA:
            HandleRequestBackupData();
            break;
        case eEVENTSERVICE_RESPONSE_SMART_RESERVATION:
            HandleResponseReservation(message);
            break;
        // Reset and start replies share one handler and differ only in their id. The low bits mark
        // the service: 0x111, 0x112, 0x114 and 0x118 combine by OR to 0x11F, which is
        // RESET_COMPLETE, and the start ids combine to 0x12F in the same way.
        case eREPLY_RESET_DAS:
        case eREPLY_RESET_SLAM:
        case eREPLY_RESET_NAVI:
        case eREPLY_RESET_MOTION:
        case eREPLY_START_DAS:
        case eREPLY_START_SLAM:
        case eREPLY_START_NAVI:
        case eREPLY_START_MOTION:
            HandleInitializeReply(nId);
            break;
        case eWATCHDOG_RESPONSE_EXTRADATA:
            HandleBackupDataFromWatchdog(message);
            break;
        case eMOTIONSERVICE_PUBLISH_MOTIONSTATE:
        case eMOTIONSERVICE_PUBLISH_MOTIONFAIL:
        case eMOTIONSERVICE_PUBLISH_REVERSESTATE:
            HandleMotion(message);
            break;
        case eDASSERVICE_PUBLISH_EVENT:
            HandleDasEvent(message);
            break;
        case eINPUTMANAGER_PUBLISH_USERINPUT:
            HandleUserInput(message);
            break;
        case eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR:
            HandleBehavior(message);
            break;
        case eNAVIGATIONSERVICE_PUBLISH_DIAGNOSISRESULT:
        case eNAVIGATIONSERVICE_PUBLISH_AUTODOCKING:
        case ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE:
        case ePLANNINGSERVICE_PUBLISH_PLAN_STATUS:
            HandlePlanAndNavigation(message);
            break;
        case eSLAMSERVICE_PUBLISH_KR_READY_MSG:
        case eSLAMSERVICE_PUBLISH_KR_SUCEESS_MSG:
        case eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_READY_MSG:
        case eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_ACK_MSG:
        case eSLAMSERVICE_PUBLISH_MAP_REUSE_SUCEESS_MSG:
        case eSLAMSERVICE_PUBLISH_MAP_REUSE_READY_MSG:
            HandleSLAM(message);
            break;
        case eSOUNDSERVICE_PUBLISH_VR_RESULT:
            HandleSound(message);
            break;
        default:
            // The phone requests are matched as a range, not one by one, so a new id between these
            // two bounds is passed on without a change here. Ids outside it are dropped silently.
            if (nId >= eSMARTCONTROLMANAGER_PUBLISH_SYSTEM && nId <= eSMARTCONTROLMANAGER_PUBLISH_JIG_INFO) {
                // The phone's requests (shutdown, factory reset, time set) count only from the
                // phone link itself.
                const char* pcSender = message->GetMessageSenderName();
                if (pcSender != nullptr && strcmp(pcSender, "/SmartControl") == 0)
                    HandleSmartControl(message);
                else
                    DEBG_Print(eDEBG_ERROR, "CEventService - phone request 0x%X from %s refused\n", nId,
                               pcSender != nullptr ? pcSender : "?");
            }
            break;
    }
    // Must come after the handlers: while they run, PrevRecord() still shows the preceding
    // message's record, which they can compare with the new one. Messages that wrote no fields are
    // copied too, leaving a previous record of zeros.
    memcpy(m_anPrevUserData, m_anEventUserData, sizeof(m_anPrevUserData));
    return 0;
}
