/*
 * Carries the robot through its backing-off manoeuvre until the work can start. Each completion
 * response moves it on: a turn is requested after the first phase, and then the robot either
 * continues an earlier run or is initialized for a new one. Pausing, or releasing the joystick,
 * breaks this off and leads to charging if the dock state is 1, otherwise to the joystick state.
 * That dock state is kept up to date by the charger notice. Events not handled here go to
 * DispatchRun.
 */
#include "App/states/state_back_moving.h"

#include <cstdio>

#include "App/states/state_table.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"

REGISTER_STATE(CStateBackMoving, eAPPSTATE_BACKMOVING);

namespace {

enum eBackMovingReason_t { eBACKMOVING_FOR_JOYSTICK = 1 };
constexpr int kEmergencyReason = 2;
constexpr int kChargingReason = 10;
constexpr int kJoyPauseReason = 3;
// Phases of the manoeuvre in the response's sub-code.
constexpr int kPhaseBackedOff = 6;
constexpr int kPhaseMapReuse = 4;
constexpr int kPhaseFullTurn = 7;
constexpr int kManoeuvreTurn = 3;
constexpr int kJoystickStop = 15;

}  // namespace

void CStateBackMoving::OnEnter(int) {
    CancelWaitAMoment();
    SwitchVoiceCommandsOff();
}

int CStateBackMoving::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_COMMAND_PAUSE:
            return HandleCommandPause();
        case eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME:
            return HandleCommandBeginOrPauseOrResume(payload);
        case eROBOEVENT_COMMAND_JOY_PRESS:
            // Values up to 15 are ignored while the robot backs off; only higher ones pause it.
            if (payload->m_nJoystick > kJoystickStop) {
                GeneralProcessPause(SND_SYSTEM_DDING);
                EnterState(eAPPSTATE_JOY, 2);
                Acknowledge();
            }
            return 0;
        case eROBOEVENT_COMMAND_JOY_RELEASE:
            return HandleCommandJoyRelease();
        case eROBOEVENT_COMMAND_FROM_SOUND:
            // The returned event is dropped, so a spoken command can change the recognition state
            // but not the manoeuvre. The 1 suppresses the listening sound.
            GeneralProcessCommandFromSound(payload, 1);
            return 0;
        case eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE:
            return HandleResponseBackmoveComplete(payload);
        case eROBOEVENT_NOTICE_CHARGER_CONTACT:
            return HandleNoticeChargerContact(payload);
        case eROBOEVENT_NOTICE_BATTERY_LEVEL:
            return HandleNoticeBatteryLevel(payload);
        // Listed so that they are swallowed here instead of reaching DispatchRun.
        case eROBOEVENT_COMMAND_CHANGE_MODE:
        case eROBOEVENT_COMMAND_HOMING:
        case eROBOEVENT_COMMAND_HIDDEN:
        case eROBOEVENT_COMMAND_RESERVATION:
        case eROBOEVENT_COMMAND_MODE_OR_UP:
        case eROBOEVENT_COMMAND_HOMING_OR_DOWN:
        case eROBOEVENT_COMMAND_SNDCHANGE:
            return 0;
        default:
            return DispatchRun(event, payload, message, kEmergencyReason);
    }
}

// Errors are checked first, so no phase moves on while one is present.
int CStateBackMoving::HandleResponseBackmoveComplete(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (GeneralProcessCheckError() != 0) {
        EnterState(eAPPSTATE_EMERGENCY, kEmergencyReason);
        return 0;
    }
    const int nPhase = payload->m_nSubCode;
    // Stays in this state, as the turn reports back through this same handler.
    if (nPhase == kPhaseBackedOff) {
        m_poEventServiceMessage->SendRequestBackMoving(kManoeuvreTurn);
        return 0;
    }
    // After a joystick start no work follows, so the recleaning is cancelled and nothing is
    // initialized.
    if (m_nEvent == eBACKMOVING_FOR_JOYSTICK) {
        d->SetAutoRecleaning(0);
        return 0;
    }
    // State 2 was set by GeneralProcessSoundBeginWorking. The work is commanded with kind 2, the
    // resume kind, and GeneralProcessInitialize is skipped because it would clear the cleaning
    // time of the run being continued.
    if (d->GetAutoRecleaning() == 2) {
        // The charger lies behind the robot where it starts; the origin where it stands.
        XYThetaInt32_t stCharger = {200, 0, 18000};
        XYThetaInt32_t stOrigin = {0, 0, 0};
        m_poNavigationServiceMessage->SetHomingPointRelative(0, &stCharger);
        m_poNavigationServiceMessage->SetHomingPointAbsolute(3, &stOrigin);
        printf("\n*** Recleaning Preceding ***\n");
        GeneralProcessCommandWorking(2, 0, 0);
        BlackboxLoggingStringSimple("Recleaning Preceding");
        EnterState(eAPPSTATE_WORKING, 5);
        return 0;
    }
    // Sub-code 4 asks for initialization 1, 7 for 2 and the rest for 0.
    const int nKind = nPhase == kPhaseMapReuse ? 1 : nPhase == kPhaseFullTurn ? 2 : 0;
    GeneralProcessInitialize(nKind);
    EnterState(eAPPSTATE_INITIALIZING, 0);
    return 0;
}

// The selection is arranged before it is read back as the planning mode. The cleaning mode goes to
// 0, so no work is left to resume.
void CStateBackMoving::ReturnToCharging() {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetRobotState(6);
    d->ArrangeModeSelection();
    d->SetModeCleaning(0);
    d->SetModePlanning(d->GetModeSelection());
    Play(SND_BATTERY_CHARGING_BEGIN);
}

// In dock state 1 there is no run worth pausing yet, so the robot goes back to charging with turbo
// off. Elsewhere it pauses and can resume later.
int CStateBackMoving::HandleCommandPause() {
    if (m_poRobotDataManager->GetDockState() == 1) {
        m_poRobotDataManager->SetTurbo(0);
        ReturnToCharging();
        GeneralProcessStop(1, eSPEED_NORMAL);
        Show();
        EnterState(eAPPSTATE_CHARGING, kChargingReason);
        return 0;
    }
    GeneralProcessPause(SND_SYSTEM_DDING);
    EnterState(eAPPSTATE_JOY, kJoyPauseReason);
    Acknowledge();
    return 0;
}

int CStateBackMoving::HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload) {
    return StartKeyActs(payload, false) ? HandleCommandPause() : 0;
}

int CStateBackMoving::HandleCommandJoyRelease() {
    CRobotDataManager* d = m_poRobotDataManager;
    GeneralProcessJoyRelease(0);
    if (d->GetDockState() != 1) {
        d->SetRobotState(2);
        Play(SND_SYSTEM_DDING);
        Show();
        EnterState(eAPPSTATE_JOY, kJoyPauseReason);
        Acknowledge();
        return 0;
    }
    // An offered recleaning may still need the recovery, so the request for it survives in that
    // case.
    if (d->GetAutoRecleaning() != 1)
        d->SetRecoveryRequired(0);
    d->SetTurbo(0);
    d->SetCurrentTurboMode(0);
    // The setting can only be toggled, so it is tested first; otherwise a repeat that is off would
    // be switched on.
    if (d->GetRepeat() != 0)
        d->ToggleRepeat();
    ReturnToCharging();
    Show();
    EnterState(eAPPSTATE_CHARGING, kChargingReason);
    Acknowledge();
    return 0;
}

// Only records the contact, without changing state: it is expected to change while the robot
// leaves the charger, and the pause and release handlers read it later.
int CStateBackMoving::HandleNoticeChargerContact(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    printf("\n*** CStateBackMoving::Charger Contact = %d***\n", payload->m_nChargerContact);
    m_poRobotDataManager->SetDockState(static_cast<signed char>(payload->m_nChargerContact));
    return 0;
}

// Levels 1 and 2 break off the manoeuvre and lead to standby; other levels let it go on.
int CStateBackMoving::HandleNoticeBatteryLevel(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    const int nLevel = GeneralProcessBatteryLevel(static_cast<signed char>(payload->m_nBatteryLevel));
    if (nLevel == 1 || nLevel == 2)
        EnterState(eAPPSTATE_STANDBY, 12);
    return 0;
}

int CStateBackMoving::HandleTimer(int timer) {
    return DispatchMovingTimer(timer, kEmergencyReason, true);
}
