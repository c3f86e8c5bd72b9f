// The application's requests to the event service: initialisation of the robot's services,
// back moving, recovery, timers, working state, voice recognition, backup data, the watchdog
// keep-alive, alarms and the reservations of the phone link.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Event/alarm_manager.h"
#include "Event/event_service.h"
#include "catalog/application_events.h"
#include "catalog/behavior_numbers.h"
#include "catalog/das_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/slam_service_message.h"
#include "catalog/smart_control_manager_service_message.h"
#include "catalog/sound_service_message.h"
#include "message/time_service_message.h"
#include "message/watchdog_service_message.h"
#include "osal/debug.h"

namespace {

// eINIT_MAP_REUSE takes the short path with a sensor initialisation alone. Other values run the
// full stop, reset and start sequence, and eINIT_AFTER_TURN differs just in the sub code of the
// completion event.
enum eInitializeMode_t { eINIT_MAP_REUSE = 1, eINIT_AFTER_TURN = 2 };
// eBACKMOVING_ROTATE is a follow-up step: it is the one mode that is not stored in
// m_nBackMovingMode, because it needs to know which mode came before it.
enum eBackMovingMode_t {
    eBACKMOVING_REUSE = 1,
    eBACKMOVING_CHECKUSS = 2,
    eBACKMOVING_ROTATE = 3,
    eBACKMOVING_NOROTATE = 5
};

constexpr int kSubCodeAfterTurn = 7;
constexpr int kSubCodeAlarm = 5;
// This limit bounds the memcpy into BackupDataFromWatchdogService_t, so that record must be at
// least this many bytes long.
constexpr int kMaxBackupLength = 20;
constexpr int kCleanerdRevision = 11128;
constexpr uint16_t kBackupFlagZigzagOff = 0x1000;

// Pairs a service with the ids it is told to reply with. The ids serve twice, as message ids and
// as bit patterns collected in m_nResponseReset and m_nResponseStart.
struct InitializeTarget_t {
    const char* pcService;
    int nResetReply;
    int nStartReply;
};

// A service added here also needs its reply bits in RESET_COMPLETE and START_COMPLETE, otherwise
// the sequence goes on without waiting for it.
const InitializeTarget_t kInitializeTargets[] = {
    {"/DAS", CEventService::eREPLY_RESET_DAS, CEventService::eREPLY_START_DAS},
    {"/SLAM", CEventService::eREPLY_RESET_SLAM, CEventService::eREPLY_START_SLAM},
    {"/Navi", CEventService::eREPLY_RESET_NAVI, CEventService::eREPLY_START_NAVI},
    {"/Motion", CEventService::eREPLY_RESET_MOTION, CEventService::eREPLY_START_MOTION},
};

// The step of a reply is found by masking off its low four bits, which tell the services apart:
// 0x112 & 0xFF0 is 0x110, a reset reply, while 0x122 gives 0x120, a start reply.
constexpr uint32_t kResetBase = 0x110;
constexpr uint32_t kStartBase = 0x120;

}  // namespace

// Starts the sequence and returns at once; the rest is driven by messages. HandleInitializeReply
// collects the answers and sends the start frames, and CheckInitializeTimeout repeats a step that
// got stuck. Map reuse leaves before any of this and does not set m_bInitializing.
void CEventService::HandleRequestInitialize(int mode) {
    m_poNavigationServiceMessage->RequestMappingEnable(1);
    m_nInitializeMode = mode;
    if (mode == eINIT_MAP_REUSE) {
        m_poDASMessage->DasRequestSensorInit(eDASEVENTPARAM_SENSORINIT_MAPREUSE, nullptr);
        return;
    }
    // Both masks must be empty before the frames go out, since SendInitializeFrames skips services
    // whose bits are already set. A request during a running initialisation therefore begins again
    // from the reset.
    m_nResponseReset = 0;
    m_nResponseStart = 0;
    m_bInitializing = true;
    m_nInitializeTicks = 0;
    SendInitializeFrames(eMSGTYPE_FRAME_STOP);
    SendInitializeFrames(eMSGTYPE_FRAME_RESET);
}

// Lifecycle frames of one step to the services of the initialisation; a reset or start goes
// only to the services whose reply is still missing, so that a repeat after a time-out does
// not restart a service twice.
void CEventService::SendInitializeFrames(int frameType) {
    for (const InitializeTarget_t& stTarget : kInitializeTargets) {
        // A robot without "/SLAM" has nobody there to answer; HandleInitializeReply fills in the
        // missing bits.
        if (m_poSLAMServiceMessage == nullptr && stTarget.nResetReply == eREPLY_RESET_SLAM)
            continue;
        // A stop frame keeps reply id 0 and is not filtered, so it goes to each service in use and
        // its answer is not collected.
        int nReply = 0;
        if (frameType == eMSGTYPE_FRAME_RESET) {
            nReply = stTarget.nResetReply;
            // The comparison is against the full id because the ids of one step share their upper
            // bits. With 0x111 recorded, 0x111 & 0x112 is 0x110: not zero, yet the service behind
            // 0x112 has not replied.
            if ((m_nResponseReset & static_cast<uint32_t>(nReply)) == static_cast<uint32_t>(nReply))
                continue;
        } else if (frameType == eMSGTYPE_FRAME_START) {
            nReply = stTarget.nStartReply;
            if ((m_nResponseStart & static_cast<uint32_t>(nReply)) == static_cast<uint32_t>(nReply))
                continue;
        }
        SendLifecycle(stTarget.pcService, frameType, nReply);
    }
}

// Collects the replies in two phases: reset replies until RESET_COMPLETE is reached, then start
// replies until START_COMPLETE. The event that ends the initialisation is published from here.
void CEventService::HandleInitializeReply(int id) {
    const uint32_t nReply = static_cast<uint32_t>(id);
    const bool bReset = (nReply & 0xFF0) == kResetBase;
    // A reply after its step was complete (or outside an initialisation) is late: the next
    // step has gone out already and must not go twice.
    if (!m_bInitializing || (bReset && m_nResponseReset == RESET_COMPLETE)) {
        DEBG_Print(eDEBG_INFO, "CEventService - late initialisation reply 0x%x ignored\n", id);
        return;
    }
    // Without "/SLAM" its reply counts as given.
    const bool bNoSLAM = m_poSLAMServiceMessage == nullptr;
    if (bReset) {
        // The whole id is ORed in, base bits included, so RESET_COMPLETE has to equal the OR of
        // the four reset ids. A service that replies twice before the step is complete changes
        // nothing.
        m_nResponseReset |= nReply | (bNoSLAM ? static_cast<uint32_t>(eREPLY_RESET_SLAM) : 0u);
        DEBG_Print(eDEBG_INFO, "\n*** nMsgType =  0x%x, m_nResponseReset = 0x%x***\n", id, m_nResponseReset);
        if (m_nResponseReset == RESET_COMPLETE) {
            DEBG_Print(eDEBG_INFO, "\n*** CEventService, Reset Complete ***\n");
            // The start step gets a full time-out of its own, whatever the reset step used up.
            m_nInitializeTicks = 0;
            SendInitializeFrames(eMSGTYPE_FRAME_START);
        }
        return;
    }
    // Drops ids of neither step, and start replies that come in while resets are still
    // outstanding.
    if ((nReply & 0xFF0) != kStartBase || m_nResponseReset != RESET_COMPLETE)
        return;
    m_nResponseStart |= nReply | (bNoSLAM ? static_cast<uint32_t>(eREPLY_START_SLAM) : 0u);
    DEBG_Print(eDEBG_INFO, "\n*** nMsgType =  0x%x, m_nResponseStart = 0x%x***\n", id, m_nResponseStart);
    if (m_nResponseStart == START_COMPLETE) {
        DEBG_Print(eDEBG_INFO, "\n*** CEventService, Start Complete ***\n");
        // Cleared before the event goes out; from here on a repeated start reply is reported as
        // late and cannot publish the completion a second time.
        m_bInitializing = false;
        Record().m_nSubCode = m_nInitializeMode == eINIT_AFTER_TURN ? kSubCodeAfterTurn : 0;
        Publish(eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE);
    }
}

// Counts calls, not time: HandleKeepAliveTick calls it once per tick. With
// m_nInitializeTimeoutTicks at 3 the first two calls return and the third asks again. The count
// then starts over, so the step is repeated for as long as a reply is missing. The short-circuit
// keeps the counter still outside an initialisation.
void CEventService::CheckInitializeTimeout() {
    if (!m_bInitializing || ++m_nInitializeTicks < m_nInitializeTimeoutTicks)
        return;
    m_nInitializeTicks = 0;
    const bool bResetting = m_nResponseReset != RESET_COMPLETE;
    DEBG_Print(eDEBG_ERROR,
               "CEventService - initialisation timed out (reset 0x%x, start 0x%x): asking again\n",
               m_nResponseReset, m_nResponseStart);
    SendInitializeFrames(bResetting ? eMSGTYPE_FRAME_RESET : eMSGTYPE_FRAME_START);
}

// Turns the mode into one back-moving request. The defaults are distance -250 and angle 180 as a
// move; eBACKMOVING_ROTATE keeps those numbers and changes the kind, eBACKMOVING_CHECKUSS sends 0
// and 360 as a rotation with the check on, and eBACKMOVING_NOROTATE sends -300 and 0.
void CEventService::HandleRequestBackMoving(int mode) {
    int nDistance = -250;
    int nAngle = 180;
    NavigationBackMovingMotion_t eKind = eNAVIGATION_BACKMOVING_MOVE;
    int nCheck = 0;
    if (mode == eBACKMOVING_ROTATE) {
        DEBG_Print(eDEBG_INFO, "\n*** CEventService::HandleRequestBackMoving, Start Backmoving Rotate ***\n");
        eKind = eNAVIGATION_BACKMOVING_ROTATE;
        m_nMapReuse = 0;
        // Tests the mode left by an earlier call: the map is requested when an eBACKMOVING_REUSE
        // request came first and this rotation follows it. Storing the mode in this branch as well
        // would lose that.
        if (m_nBackMovingMode == eBACKMOVING_REUSE && m_poSLAMServiceMessage != nullptr) {
            const char* pcFolder = GetParameterValue("PATH_VMAP_REUSE");
            DEBG_Print(eDEBG_INFO, "eSLAMSERVICE_REQUEST_MAP_REUSE_MSG: %s\n",
                       pcFolder != nullptr ? pcFolder : "");
            m_poSLAMServiceMessage->RequestSLAMEvent(eSLAMSERVICE_REQUEST_MAP_REUSE_MSG, pcFolder);
        }
    } else {
        m_nBackMovingMode = mode;
        if (mode == eBACKMOVING_CHECKUSS) {
            nDistance = 0;
            nAngle = 360;
            eKind = eNAVIGATION_BACKMOVING_ROTATE;
            nCheck = 1;
        } else if (mode == eBACKMOVING_NOROTATE) {
            nDistance = -300;
            nAngle = 0;
            DEBG_Print(
                eDEBG_INFO,
                "\n*** CEventService::HandleRequestBackMoving, eEVENT_BACKMOVING_INITIALIZE_NOROTATE ***\n");
        }
    }
    const NavigationBackMovingData_t stMove = {nDistance, nAngle, eKind, nCheck};
    RequestBehavior(eNAVIGATION_BEHAVIOR_BACKMOVING, &stMove, sizeof(stMove));
}

// A behaviour transfer request to "/Navi": the behaviour's data at the start of the record.
void CEventService::RequestBehavior(int behaviour, const void* data, size_t length) {
    std::unique_ptr<NavigationServiceUserData_t> poRecord(new NavigationServiceUserData_t());
    memcpy(poRecord.get(), data, length);
    m_poNavigationServiceMessage->RequestBehaviorTransfer(behaviour, poRecord.get());
}

// Tells "/SLAM" about the kidnap first, then asks "/Navi" for the recovery rotation with values
// from the parameters.
void CEventService::HandleRequestRecovery() {
    if (Has(eEVENTFUNC_SLAM_DISABLE)) {
        DEBG_Print(eDEBG_INFO,
                   "\n--- CEventService::HandleRequestRecovery, But SLAM is Disable / Call "
                   "HandleBehaviorRecovery()\n");
        // With SLAM disabled no recovery is attempted; the request is treated as a recovery that
        // has failed.
        HandleRecoveryFailure();
        return;
    }
    const char* pcAngle = GetParameterValue("RECOVERY_ROTATION_ANGLE");
    const char* pcVelocity = GetParameterValue("RECOVERY_ROTATION_VELOCITY");
    const char* pcTimeOut = GetParameterValue("RECOVERY_ROTATION_TIMEOUT");
    DEBG_ASSERT(pcAngle);
    DEBG_ASSERT(pcVelocity);
    DEBG_ASSERT(pcTimeOut);
    const int nAngle = pcAngle != nullptr ? atoi(pcAngle) : 0;
    const int nVelocity = pcVelocity != nullptr ? atoi(pcVelocity) : 0;
    const int nTimeOut = pcTimeOut != nullptr ? atoi(pcTimeOut) : 0;
    if (m_poSLAMServiceMessage != nullptr)
        m_poSLAMServiceMessage->RequestSLAMEvent(eSLAMSERVICE_REQUEST_KIDNAP_MSG, nullptr);
    DEBG_Print(eDEBG_INFO,
               "\n--- CEventService::HandleRequestRecovery, nAngle = %d, nVelocity = %d, nTimeOut = %d \n",
               nAngle, nVelocity, nTimeOut);
    // The order angle, velocity, time-out is the layout of the recovery data, as RequestBehavior
    // copies the array unchanged.
    const int32_t anData[3] = {nAngle, nVelocity, nTimeOut};
    RequestBehavior(eNAVIGATION_BEHAVIOR_RECOVERY, anData, sizeof(anData));
}

// Maps the application's timer number into the id range from TIMER_ID_BASE up to, but not
// including, TIMER_ID_LIMIT. The payload holds three 32-bit words: two go to SetTimer and the
// third selects the action.
void CEventService::HandleRequestTimer(AServiceMessage* message) {
    const int nTimer = message->GetMessageParam();
    const int nTimerId = nTimer + CEventServiceMessage::TIMER_ID_BASE;
    // The test for negative numbers is needed besides the upper limit: -1 would give the id just
    // below TIMER_ID_BASE.
    if (nTimer < 0 || nTimerId >= CEventServiceMessage::TIMER_ID_LIMIT) {
        DEBG_Print(eDEBG_ERROR, "EventService : Out of range Timer ID (%d)\n", nTimer);
        return;
    }
    uint32_t anValue[3] = {};
    const int nLength = message->GetMessagePayloadLength();
    // Both the stated length and the real capacity must cover the three words, so a wrong length
    // cannot cause a read past the payload.
    if (nLength >= static_cast<int>(sizeof(anValue)) &&
        message->GetPayloadCapacity() >= static_cast<int>(sizeof(anValue)))
        memcpy(anValue, message->GetPayload(), sizeof(anValue));
    // The action calls below take no arguments, so the timer has to be set in the message before
    // one of them runs.
    m_poTimeServiceMessage->SetTimer(GetName(), anValue[0], anValue[1], static_cast<unsigned>(nTimerId));
    switch (anValue[2]) {
        case eROBOTIMER_START:
            m_poTimeServiceMessage->Start();
            break;
        case eROBOTIMER_STOP:
            m_poTimeServiceMessage->Stop();
            break;
        case eROBOTIMER_RESTART:
            m_poTimeServiceMessage->Reset();
            break;
        case eROBOTIMER_PAUSE:
            m_poTimeServiceMessage->Pause();
            break;
        default:
            break;
    }
}

// Voice mode 1 selects the home pair of actuation modes and a higher one the shop pair; with voice
// off, or without a sound service, nothing is sent.
void CEventService::SendActuationState(bool cleaning) {
    if (m_poSoundServiceMessage == nullptr || m_nVoiceMode <= 0)
        return;
    const int nMode = m_nVoiceMode == 1
                          ? (cleaning ? eACTUATIONMODE_HOME_CLEANING : eACTUATIONMODE_HOME_STOP)
                          : (cleaning ? eACTUATIONMODE_SHOP_CLEANING : eACTUATIONMODE_SHOP_STOP);
    m_poSoundServiceMessage->SetActuationMode(nMode);
}

// Cleaning means that some bit of the third byte is set: 0x00010000 is cleaning, 0x0000FFFF is
// not. The voice part runs even when the state repeats; the watchdog part needs a change.
void CEventService::HandleWorkingState(uint32_t state) {
    const uint32_t nPrevious = m_nWorkingState;
    m_nWorkingState = state;
    const bool bCleaning = (state & 0x00FF0000u) != 0;
    if (m_nVoiceMode > 0 && m_poSoundServiceMessage != nullptr) {
        Record().m_nInputType = eROBOINPUT_VOICE;
        Record().m_nInputCode = 9;
        Publish(eROBOEVENT_COMMAND_FROM_SOUND);
        SendActuationState(bCleaning);
        DEBG_Print(eDEBG_INFO, "CEventService - Send Turn on Mic. Message (0x%08x) - #1\n", state);
    }
    if (state == nPrevious)
        return;
    // The new state goes to the watchdog right away instead of with the next tick. The time
    // message is shared with HandleRequestTimer, which sets other timers in it, so
    // SetKeepAliveTimer comes before the Reset.
    m_poWatchdogServiceMessage->SendKeepAliveToWatchdogService(&state, sizeof(state));
    SetKeepAliveTimer();
    m_poTimeServiceMessage->Reset();
}

// 0 switches voice off, 1 is stored as 1 and any other value as 2, so m_nVoiceMode stays within 0
// to 2 here.
void CEventService::HandleVoiceRecognition(int mode) {
    if (m_poSoundServiceMessage == nullptr)
        return;
    if (mode == 0) {
        m_nVoiceMode = 0;
        RestVoice();
    } else {
        // Stored before SendActuationState, which returns without sending while the mode is still
        // 0. The current working state then decides between the cleaning and the stop mode.
        m_nVoiceMode = mode == 1 ? 1 : 2;
        Record().m_nInputType = eROBOINPUT_VOICE;
        Record().m_nInputCode = 9;
        Publish(eROBOEVENT_COMMAND_FROM_SOUND);
        SendActuationState((m_nWorkingState & 0x00FF0000u) != 0);
    }
    DEBG_Print(eDEBG_INFO, "CEventService - Voice Recognition (%d)\n", m_nVoiceMode);
}

// Passes the payload on unchanged if it has 0 to 20 bytes and fits the message's capacity; other
// lengths are logged and dropped.
void CEventService::HandleBackupDataToWatchdog(AServiceMessage* message) {
    const int nLength = message->GetMessagePayloadLength();
    if (nLength < 0 || nLength > kMaxBackupLength || nLength > message->GetPayloadCapacity()) {
        DEBG_Print(eDEBG_INFO, "Don't Send Wrong Msg. to Watchdog (%d)\n", nLength);
        return;
    }
    m_poWatchdogServiceMessage->SendKeepAliveToWatchdogService(message->GetPayload(), nLength);
}

// Takes the watchdog's answer, which doubles as its sign of life and as the carrier of the backup
// data. The data is adjusted to the current function setting, kept in the watchdog message for
// later requests, and published if a request is already waiting.
void CEventService::HandleBackupDataFromWatchdog(AServiceMessage* message) {
    const int nLength = message->GetMessagePayloadLength();
    const int nParam = message->GetMessageParam();
    if (nLength < 0 || nLength > kMaxBackupLength || nLength > message->GetPayloadCapacity()) {
        DEBG_Print(eDEBG_INFO, "Receive Wrong Msg. From Watchdog (%d)\n", nLength);
        return;
    }
    // Set back after the length check, so a message of wrong length does not count as a sign of
    // life, while an empty one does.
    m_nKeepAliveMiss = 0;
    if (nLength == 0 && nParam == 0)
        return;
    // Zeroed first, so fields beyond a short payload read as 0.
    BackupDataFromWatchdogService_t stData = {};
    memcpy(&stData, message->GetPayload(), static_cast<size_t>(nLength));
    const int nCode = CleanDisableCode(m_nFunction);
    // Brings the flag in line with the function setting: codes 15 and 17 set it, 14 and 18 clear
    // it, others leave it as received. A second word of 0x1003 becomes 0x0003 under code 14, and
    // 0x0003 becomes 0x1003 under code 15.
    if ((stData.m_nSecond & kBackupFlagZigzagOff) == 0 && (nCode == 15 || nCode == 17))
        stData.m_nSecond |= kBackupFlagZigzagOff;
    else if ((stData.m_nSecond & kBackupFlagZigzagOff) != 0 && (nCode == 14 || nCode == 18))
        stData.m_nSecond &= static_cast<uint16_t>(~kBackupFlagZigzagOff);
    m_poWatchdogServiceMessage->SetPayload(&stData, nLength);
    // -1 means that HandleRequestBackupData was called before there was data; the overdue answer
    // goes out now. The state then becomes 1 and later requests are answered at once.
    if (m_nBackupState == -1)
        m_poEventServiceMessage->PublishBackupData(&stData);
    m_nBackupState = 1;
    DEBG_Print(eDEBG_INFO, "CEventService : Get Backup data from Watchdog (0x%X) (%d %d)\n", nParam,
               static_cast<int16_t>(stData.m_nFirst), static_cast<int16_t>(stData.m_nSecond));
    DEBG_Print(eDEBG_INFO, "\n=== Unique ID : 0x%08x%08x%08x ===\n\n", stData.m_anUniqueId[0],
               stData.m_anUniqueId[1], stData.m_anUniqueId[2]);
    DEBG_Print(eDEBG_INFO, "\n=== cleanerd revision : %u ===\n\n", static_cast<unsigned>(kCleanerdRevision));
    DEBG_Print(eDEBG_INFO, "\n=== Mainboard Bootloader Ver : %u ===\n\n",
               static_cast<unsigned>(nParam) & 0xFFFFu);
}

// m_nBackupState is 0 with neither data nor a request, -1 with a request waiting and 1 with data
// at hand. Repeated requests in state -1 change nothing and share the one answer.
void CEventService::HandleRequestBackupData() {
    if (m_nBackupState == 0) {
        m_nBackupState = -1;
    } else if (m_nBackupState == 1) {
        BackupDataFromWatchdogService_t stData = {};
        memcpy(&stData, m_poWatchdogServiceMessage->GetPayload(), sizeof(stData));
        m_poEventServiceMessage->PublishBackupData(&stData);
    }
}

// The periodic work of the service: watchdog supervision, the alarm check and the initialisation
// time-out all advance once per call, so the tick period sets how fast they react.
void CEventService::HandleKeepAliveTick() {
    // Tested before the increment: starting from 0, three unanswered ticks raise the count to 3
    // and the fourth publishes the event. It is published again on each further tick until
    // HandleBackupDataFromWatchdog sets the count back, unless m_nNoWatchdog is set.
    if (m_nKeepAliveMiss > 2 && m_nNoWatchdog == 0) {
        DEBG_Print(eDEBG_INFO, "CEventService - Unexpected Condition %u\n",
                   static_cast<unsigned>(m_nKeepAliveMiss));
        Record().m_nSubCode = 0;
        Publish(eROBOEVENT_EXCEPTIONAL_CONDITION);
    }
    ++m_nKeepAliveMiss;
    m_poWatchdogServiceMessage->SendKeepAliveToWatchdogService(nullptr, 0);
    // CheckAlarm has already moved the alarm to its next state when it returns, so the entry read
    // below shows the time and mask of the alarm but no longer the armed state.
    const int nFired = m_poAlarmManager->CheckAlarm();
    if (nFired >= 0) {
        const SAlarmInfo_t stAlarm = m_poAlarmManager->GetAlarmInfo(nFired);
        DEBG_Print(eDEBG_INFO, "CEventService : Wakeup from alarm!! %d:%d (%d)\n", stAlarm.m_nHour,
                   stAlarm.m_nMinute, stAlarm.m_nDayMask);
        // A one-shot alarm is disabled now: saved, so that a restart within its minute does not
        // start the run again.
        SaveAlarms();
        // The sub code tells the application that this start came from an alarm.
        Record().m_nSubCode = kSubCodeAlarm;
        Publish(eROBOEVENT_COMMAND_BEGIN);
    }
    CheckInitializeTimeout();
    DEBG_Print(eDEBG_INFO, "\n=== CEventService - Battery Level (%u) Dock State (%u) ===\n\n",
               m_nLastBatteryLevel, m_nLastDockState);
}

// Failure is logged and not returned; the list in memory stays valid for this run. Without a path
// SaveAlarmList gives -1, which ends up here as well.
void CEventService::SaveAlarms() {
    const int nResult = m_poAlarmManager->SaveAlarmList(m_pcAlarmPath);
    if (nResult < 0)
        DEBG_Print(eDEBG_ERROR, "CEventService - alarm list not saved to %s (%d)\n",
                   m_pcAlarmPath != nullptr ? m_pcAlarmPath : "(no ALARM_INFO_PATH)", nResult);
}

// Clears the list before saving, so the reservations are gone from memory even if the result
// reports a failed save.
int CEventService::CancelAllReservation() {
    m_poAlarmManager->ResetAll();
    return m_poAlarmManager->SaveAlarmList(m_pcAlarmPath);
}

// Kind 0 clears the list, 1 sets a one-time alarm and 2 a daily one. The payload is two 16-bit
// numbers, hour then minute.
void CEventService::HandleRequestAlarm(AServiceMessage* message) {
    const int nKind = message->GetMessageParam();
    if (nKind == 0) {
        m_poAlarmManager->ResetAll();
        SaveAlarms();
        DEBG_Print(eDEBG_INFO, "CEventService::HandleRequestAlarm - Disable All Alarm \n");
        return;
    }
    int16_t anTime[2] = {};
    if (message->GetMessagePayloadLength() >= static_cast<int>(sizeof(anTime)) &&
        message->GetPayloadCapacity() >= static_cast<int>(sizeof(anTime)))
        memcpy(anTime, message->GetPayload(), sizeof(anTime));
    const int nHour = anTime[0];
    const int nMinute = anTime[1];
    // Checked as int before the narrowing casts: an hour of 256 would turn into 0 and pass as
    // midnight.
    if (nHour < 0 || nHour >= 24 || nMinute < 0 || nMinute >= 60) {
        DEBG_Print(eDEBG_INFO, "CEventService::HandleRequestAlarm - Wrong Input Value (%d, %d)\n", nHour,
                   nMinute);
        return;
    }
    const unsigned char nH = static_cast<unsigned char>(nHour);
    const unsigned char nM = static_cast<unsigned char>(nMinute);
    if (nKind == 1) {
        // 0x7F has the seven weekday bits without the repeat bit, so the alarm goes off at the
        // next occurrence of the time and is then disabled. The 0xFF below adds DAYMASK_REPEAT,
        // which arms it again day after day.
        const int nIndex = m_poAlarmManager->SetAlarmInfo(0, nH, nM, 0x7F);
        DEBG_Print(eDEBG_INFO, "CEventService::HandleRequestAlarm - Set Alarm once %02d:%02d (%d)\n", nHour,
                   nMinute, nIndex);
    } else if (nKind == 2) {
        const int nIndex = m_poAlarmManager->SetAlarmInfo(0, nH, nM, 0xFF);
        DEBG_Print(eDEBG_INFO, "CEventService::HandleRequestAlarm - Set Alarm daily %02d:%02d (%d)\n", nHour,
                   nMinute, nIndex);
    }
    SaveAlarms();
}

// Translates a phone request into the application's reservation record and publishes it. The alarm
// list is not edited here; HandleResponseReservation applies the additions, changes and removals.
void CEventService::HandleSmartControlReservation(AServiceMessage* message) {
    if (m_poSmartControlManagerServiceMessage == nullptr) {
        DEBG_Print(eDEBG_INFO,
                   "CEventService - HandleSmartControlReservation : But SmartControl Service is Disabled\n");
        return;
    }
    if (Has(eEVENTFUNC_RESERVATION_DISABLE)) {
        DEBG_Print(eDEBG_INFO, "CEventService - HandleSmartControlReservation : Reservation is disabled\n");
        // The phone gets an answer even though the request goes no further.
        m_poSmartControlManagerServiceMessage->SendResponse(0);
        return;
    }
    SmartControlManagerPublishReservationData_t stRequest = {};
    const int nLength = message->GetMessagePayloadLength();
    // A longer payload is cut to the record's size, and a shorter one leaves the remaining fields
    // at 0.
    const int nCopy =
        nLength < static_cast<int>(sizeof(stRequest)) ? nLength : static_cast<int>(sizeof(stRequest));
    if (nCopy > 0 && message->GetPayloadCapacity() >= nCopy)
        memcpy(&stRequest, message->GetPayload(), static_cast<size_t>(nCopy));
    EventSmartReservation_t* pstRecord = reinterpret_cast<EventSmartReservation_t*>(m_anEventUserData);
    bool bPublish = true;
    switch (message->GetMessageParam()) {
        case eSMARTCONTROLMANAGER_RESERVATION_LIST:
            pstRecord->m_nRequest = 1;
            break;
        case eSMARTCONTROLMANAGER_RESERVATION_EDIT:
            // An edit is an addition that also names its entry, hence the fall-through into the
            // shared fields.
            pstRecord->m_nIndex = stRequest.m_nIndex;
            [[fallthrough]];
        case eSMARTCONTROLMANAGER_RESERVATION_ADD:
            pstRecord->m_nHour = stRequest.m_nHour;
            pstRecord->m_nMinute = stRequest.m_nMinute;
            pstRecord->m_nDayMask = stRequest.m_nWeekdays;
            pstRecord->m_nDaily = stRequest.m_nRepeat;
            pstRecord->m_nEnable = stRequest.m_nEnable;
            // Terminated before the copy, so text that fills the whole field still reaches the
            // application as a proper string.
            stRequest.m_acMode[EVENT_RESERVATION_TEXT_SIZE - 1] = '\0';
            memcpy(pstRecord->m_acText, stRequest.m_acMode, EVENT_RESERVATION_TEXT_SIZE);
            break;
        case eSMARTCONTROLMANAGER_RESERVATION_REMOVE:
            pstRecord->m_nCancel = 1;
            DEBG_Print(eDEBG_INFO, "CEventService::HandleSmartControlReservation - REMOVE\n");
            break;
        default:
            bPublish = false;
            break;
    }
    if (bPublish)
        m_poEventServiceMessage->PublishSmartReservation(pstRecord);
    memset(m_anEventUserData, 0, 8);
    SaveAlarms();
}

// Carries out a reservation on the alarm list, or sends the list to the phone when the list was
// requested.
void CEventService::HandleResponseReservation(AServiceMessage* message) {
    if (m_poSmartControlManagerServiceMessage == nullptr) {
        DEBG_Print(
            eDEBG_INFO,
            "CEventService - HandleSmartControlResponseReservation : But SmartControl Service is Disabled\n");
        return;
    }
    EventSmartReservation_t stAnswer = {};
    const int nLength = message->GetMessagePayloadLength();
    const int nCopy =
        nLength < static_cast<int>(sizeof(stAnswer)) ? nLength : static_cast<int>(sizeof(stAnswer));
    if (nCopy > 0 && message->GetPayloadCapacity() >= nCopy)
        memcpy(&stAnswer, message->GetPayload(), static_cast<size_t>(nCopy));
    // The text comes out of a message and is passed on as a string below, so its end is forced
    // here.
    stAnswer.m_acText[EVENT_RESERVATION_TEXT_SIZE - 1] = '\0';
    switch (message->GetMessageParam()) {
        case eEVENTRESERVATION_REQUEST: {
            SmartControlManagerPublishReservationData_t astList[CAlarmManager::MAX_ALARMS] = {};
            const int nCount = m_poAlarmManager->GetCount();
            for (int i = 0; i < nCount && i < CAlarmManager::MAX_ALARMS; ++i) {
                const SAlarmInfo_t stAlarm = m_poAlarmManager->GetAlarmInfo(i);
                astList[i].m_nHour = stAlarm.m_nHour;
                astList[i].m_nMinute = stAlarm.m_nMinute;
                // The mask is split for the phone: 0xC0 becomes weekdays 0x40 and repeat 1, while
                // 0x7F becomes 0x7F and repeat 0.
                astList[i].m_nWeekdays = stAlarm.m_nDayMask & 0x7F;
                astList[i].m_nRepeat = (stAlarm.m_nDayMask & CAlarmManager::DAYMASK_REPEAT) != 0 ? 1 : 0;
                astList[i].m_nEnable = stAlarm.m_nState == eALARM_ARMED ? 1 : 0;
            }
            m_poSmartControlManagerServiceMessage->SendReservationResponseData(nCount, astList,
                                                                               stAnswer.m_acText);
            break;
        }
        case eEVENTRESERVATION_ADD:
            DEBG_Print(eDEBG_INFO, "CEventService::HandleSmartControlReservation - ADD\n");
            m_poAlarmManager->AddAlarmInfo(stAnswer.m_nEnable, stAnswer.m_nHour, stAnswer.m_nMinute,
                                           stAnswer.m_nDayMask);
            break;
        case eEVENTRESERVATION_EDIT:
            DEBG_Print(eDEBG_INFO, "CEventService::HandleSmartControlReservation - EDIT\n");
            // EditAlarmInfo checks the index against the entries in use, so an index beyond the
            // list changes nothing.
            m_poAlarmManager->EditAlarmInfo(stAnswer.m_nIndex, stAnswer.m_nEnable, stAnswer.m_nHour,
                                            stAnswer.m_nMinute, stAnswer.m_nDayMask);
            break;
        case eEVENTRESERVATION_REMOVE:
            // Removal empties the whole list; the index in the answer is not looked at.
            m_poAlarmManager->ResetAll();
            SaveAlarms();
            break;
        default:
            break;
    }
}
