#include "App/states/state_joy.h"

#include <cstdio>

#include "App/states/state_table.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"

REGISTER_STATE(CStateJoy, eAPPSTATE_JOY);

namespace {

constexpr int kPaused = 1;
constexpr int kDriving = 2;
constexpr int kEmergencyReason = 4;
constexpr int kJoyInputCommand = 1;
constexpr int kRecoverReason = 1;
constexpr int kWorkingJoyResume = 1;
constexpr int kWorkingJoyInput = 2;
constexpr int kBackMovingJoyInput = 4;
constexpr int kStartManoeuvreTurn = 2;
// Wait reasons become the matching pause reasons.
constexpr int kWorkingWait = 8;
constexpr int kHomingWait = 11;
constexpr int kDockingWait = 14;

// Reasons whose entry drives the robot by joystick.
bool IsDrivingReason(int reason) {
    return reason == 0 || reason == 2 || reason == 4 || reason == 6 || reason == 9 || reason == 12 ||
           reason == 15 || reason == 17;
}

}  // namespace

void CStateJoy::OnEnter(int reason) {
    m_nSubMode = IsDrivingReason(reason) ? kDriving : kPaused;
    CheckVoiceRecognitionEnable(m_nSubMode == kPaused ? 1 : 0);
    BlackboxLoggingEnd(m_nSubMode == kDriving ? "JoyDrive" : "Pause", eDIARY_RELEASE_NONE);
    RequestTimer(eROBOTIMER_COUNT_CLEANINGTIME, 1, 0x7FFFFFFF, eROBOTIMER_PAUSE);
}

const char* CStateJoy::GetStateNameForResponseToSmartControl() {
    return APPSTATE_GetResponseName(m_poRobotDataManager->GetRobotState() == 2 ? 0 : 1);
}

bool CStateJoy::FilterEvent(int event, EventRobotState_t*) {
    if (event >= eROBOEVENT_COMMAND_BEGIN && event <= eROBOEVENT_COMMAND_HIDDEN) {
        GeneralProcessSetNoInputTimer(0);
        if (event != eROBOEVENT_COMMAND_FROM_SOUND)
            CancelWaitAMoment();
    }
    return false;
}

int CStateJoy::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_COMMAND_BEGIN:
            return HandleCommandBegin(payload);
        case eROBOEVENT_COMMAND_RESUME:
            return HandleCommandResume();
        case eROBOEVENT_COMMAND_PAUSE:
            return HandleCommandPause(SND_SYSTEM_DDING);
        case eROBOEVENT_COMMAND_BEGIN_OR_RESUME:
            return HandleCommandBeginOrResume();
        case eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME:
            return HandleCommandBeginOrPauseOrResume(payload);
        default:
            return AStateApp::Dispatch(event, payload, message);
    }
}

bool CStateJoy::LeaveOnError() {
    if (GeneralProcessCheckError() == 0)
        return false;
    EnterState(eAPPSTATE_EMERGENCY, kEmergencyReason);
    return true;
}

bool CStateJoy::RefuseLowBattery(const char* what) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nLevel = d->GetBatteryLevel();
    if (nLevel < 1 || nLevel > 3)
        return false;
    if (nLevel == 3) {
        printf("CStateJoy::%s - DockLevel Battery(%d)\n", what, nLevel);
        if (d->GetRecoveryRequired() == 2) {
            GeneralProcessRecovery();
            EnterState(eAPPSTATE_RECOVERY, kRecoverReason);
        } else {
            GeneralProcessHoming(SND_BATTERY_LOW_SEARCH_CHARGER, 4, 20);
            EnterState(eAPPSTATE_HOMING, kJoyInputCommand);
        }
        return true;
    }
    printf("CStateJoy::%s - Low Battery(%d), Don't work\n", what, nLevel);
    Play(SND_BATTERY_LOW);
    d->SetRobotState(2);
    d->SetModeCleaning(0);
    Show();
    return true;
}

int CStateJoy::HandleCommandBegin(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (m_nSubMode == kDriving || (payload != nullptr && payload->m_nSubCode == 5))
        return 0;
    if (LeaveOnError() || RefuseLowBattery("HandleCommandBegin"))
        return 0;
    if (d->GetModeCleaning() == eMODE_PLANNING_MACRO_SECTOR) {
        d->SetModePlanning(eMODE_PLANNING_MACRO_SECTOR);
        GeneralProcessCommandWorking(0, 0, 0);
        EnterState(eAPPSTATE_WORKING, kWorkingJoyInput);
        Acknowledge();
        return 0;
    }
    // A fresh run from where the robot stands.
    d->SetRobotState(3);
    d->SetModeCleaning(0);
    d->SetModePlanning(d->GetModeSelection());
    GeneralProcessSoundBeginWorking(0, 0, 0);
    CheckVoiceRecognitionEnable(0);
    Show();
    m_poEventServiceMessage->SendRequestBackMoving(kStartManoeuvreTurn);
    d->SetBeginAtStation(0);
    EnterState(eAPPSTATE_BACKMOVING, kBackMovingJoyInput);
    Acknowledge();
    return 0;
}

int CStateJoy::HandleCommandResume() {
    CRobotDataManager* d = m_poRobotDataManager;
    if (m_nSubMode == kDriving || RefuseLowBattery("HandleCommandResume") || LeaveOnError())
        return 0;
    if (d->GetModeCleaning() == eMODE_PLANNING_SPOT || d->GetRecoveryRequired() == 3)
        return HandleCommandBegin(nullptr);
    if (d->GetRecoveryRequired() == 2) {
        GeneralProcessRecovery();
        EnterState(eAPPSTATE_RECOVERY, kRecoverReason);
        Acknowledge();
        return 0;
    }
    GeneralProcessResume(0, SND_CLEANING_RESUME);
    EnterState(eAPPSTATE_WORKING, kWorkingJoyResume);
    Acknowledge();
    return 0;
}

int CStateJoy::HandleCommandBeginOrResume() {
    const int nCleaning = m_poRobotDataManager->GetModeCleaning();
    printf("\n*** CStateJoy::HandleCommandBeginOrResume GetModeCleaning() = %d ***\n", nCleaning);
    if (nCleaning == eMODE_PLANNING_SB || nCleaning == eMODE_PLANNING_ZZ || nCleaning == eMODE_PLANNING_MACRO)
        return HandleCommandResume();
    return HandleCommandBegin(nullptr);
}

int CStateJoy::HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload) {
    return StartKeyActs(payload, true) ? HandleCommandBeginOrResume() : 0;
}

int CStateJoy::HandleCommandPause(eSoundList_t sound) {
    if (m_nEvent == kWorkingWait || m_nEvent == kHomingWait || m_nEvent == kDockingWait)
        --m_nEvent;
    m_nSubMode = kPaused;
    CheckVoiceRecognitionEnable(1);
    GeneralProcessPause(sound);
    Acknowledge();
    return 0;
}
