/*
 * Holds the robot in its fault state and chooses the state that follows. Most commands that would
 * go on first pass CheckEmergencyFlagIsClear, while the start/pause key clears the recorded status
 * itself. The handlers then decide from the cleaning mode, RecoveryRequired, the battery and the
 * dock state, all kept in the robot data shared with the other states. A handler that returns 1
 * after EnterState leaves the event to the new state; 0 means it is finished here.
 */
#include "App/states/state_emergency.h"

#include <cstdio>

#include "App/sound_list_manager.h"
#include "App/states/state_table.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"

REGISTER_STATE(CStateEmergency, eAPPSTATE_EMERGENCY);

namespace {

// Entry reasons for EnterState, each meaningful just for the state in its name: kStandbyInput and
// kJoySmartVoice are both 7 without being related.
constexpr int kChargingInput = 8;
constexpr int kStandbyInput = 7;
constexpr int kStandbyMoveless = 16;
constexpr int kJoyInput = 19;
constexpr int kJoyPress = 17;
constexpr int kJoyPause = 18;
constexpr int kJoySmartVoice = 7;
constexpr int kRecoveryReason = 0;
// These two are values for SetRobotState, not entry reasons.
constexpr int kRobotStateError = 11;
constexpr int kRobotStatePaused = 5;

}  // namespace

void CStateEmergency::OnEnter(int reason) {
    CRobotDataManager* d = m_poRobotDataManager;
    CancelWaitAMoment();
    CheckVoiceRecognitionEnable(1);
    // Pauses the cleaning-time counter, so that time spent in the fault does not count as
    // cleaning.
    RequestTimer(eROBOTIMER_COUNT_CLEANINGTIME, 1, 0x7FFFFFFF, eROBOTIMER_PAUSE);
    // The number printed as nEvent is the reason for entering the state.
    DEBG_Print(eDEBG_INFO, "\n*** CStateEmergency::SetEvent nEvent = %d ***\n", reason);
    DEBG_Print(eDEBG_INFO, "\n*** GetDustBin() = %d \n*** GetRobotLift() = %d ", d->GetDustBin(),
               d->GetRobotLift());
    DEBG_Print(eDEBG_INFO, "\n*** GetWheelStuckLeft() = %d \n*** GetWheelStuckRight() = %d ",
               d->GetWheelStuckLeft(), d->GetWheelStuckRight());
    DEBG_Print(eDEBG_INFO, "\n*** GetWheelEncoderError() = %d \n*** GetRobotStuck() = %d ",
               d->GetWheelEncoderError(), d->GetRobotStuck());
    DEBG_Print(eDEBG_INFO, "\n*** GetAgitator() = %d \n*** GetSuction() = %d\n", d->GetAgitator(),
               d->GetSuction());
}

// Besides setting the no-input timer, this closes the black-box log of the run under the name
// "Emergency".
void CStateEmergency::StartNoInputTimer() {
    GeneralProcessSetNoInputTimer(0);
    BlackboxLoggingEnd("Emergency", eDIARY_RELEASE_NONE);
}

bool CStateEmergency::FilterEvent(int event, EventRobotState_t*) {
    // Relies on the command enumerators lying between BEGIN and HIDDEN; a command added outside
    // that range would not renew the no-input timer. The result is false in either case, so
    // Dispatch still gets the event.
    if (event >= eROBOEVENT_COMMAND_BEGIN && event <= eROBOEVENT_COMMAND_HIDDEN)
        GeneralProcessSetNoInputTimer(0);
    return false;
}

int CStateEmergency::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_COMMAND_BEGIN:
            return HandleCommandBegin();
        case eROBOEVENT_COMMAND_RESUME:
            return HandleCommandResume();
        case eROBOEVENT_COMMAND_PAUSE:
            return HandleCommandPause();
        case eROBOEVENT_COMMAND_BEGIN_OR_RESUME:
            return HandleCommandBeginOrResume();
        case eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME:
            return StartKeyActs(payload, false) ? HandleCommandPause() : 0;
        case eROBOEVENT_COMMAND_JOY_PRESS:
            return HandleCommandJoyPress();
        case eROBOEVENT_COMMAND_JOY_RELEASE:
            // Tests the emergency status alone. Unlike CheckEmergencyFlagIsClear, it skips the
            // general error check and sends the phone no state when a fault remains.
            if (CheckEmergencyStatus() == 0) {
                GeneralProcessJoyRelease(1);
                Acknowledge();
            }
            return 0;
        case eROBOEVENT_COMMAND_MACRO:
            if (CheckEmergencyFlagIsClear() == 0)
                return 0;
            EnterState(eAPPSTATE_STANDBY, kStandbyInput);
            return 1;
        case eROBOEVENT_COMMAND_FROM_SOUND:
            return HandleCommandFromSound(payload);
        case eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE:
            // A late initialisation result must not start motion.
            GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
            return 0;
        case eROBOEVENT_RESPONSE_AUTODOCKING:
            BlackboxUpdateStatisticData(0);
            return 0;
        case eROBOEVENT_EMERGENCY_WHEEL_STUCK_LEFT:
        case eROBOEVENT_EMERGENCY_WHEEL_STUCK_RIGHT:
        case eROBOEVENT_EMERGENCY_WHEEL_ENCODERERROR:
        case eROBOEVENT_EMERGENCY_AGITATOR:
        case eROBOEVENT_EMERGENCY_SUCTION:
            // A second report of the fault does not repeat the prompt.
            return 0;
        case eROBOEVENT_NOTICE_ROBOT_BACKWARD:
            return KeepMotionReverseState(payload);
        case eROBOEVENT_COMMAND_CLEAN_HERE:
        case eROBOEVENT_COMMAND_COMEHERE:
        case eROBOEVENT_COMMAND_PATROL:
        case eROBOEVENT_COMMAND_SET_BIRTH:
        case eROBOEVENT_COMMAND_SETDATE:
        case eROBOEVENT_COMMAND_WAIT_A_MOMENT:
        case eROBOEVENT_COMMAND_SNDCHANGE:
        case eROBOEVENT_COMMAND_HIDDEN:
        case eROBOEVENT_NOTICE_DIAGNOSIS:
            return 0;
        case eROBOEVENT_NOTICE_SMART_UPDATE_START:
            // Only CHARGING lets a software update start.
            DEBG_Print(eDEBG_INFO, "%s : Unknown Event 0x%X\n", GetNameState(), event);
            return 0;
        default:
            // Drops responses by enumerator range, so a response added inside it is ignored here
            // unless it is excepted like these three, which go on to the base class. The cases
            // above are matched first.
            if (event >= eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE &&
                event <= eROBOEVENT_RESPONSE_CURRENT_STATE &&
                event != eROBOEVENT_RESPONSE_WORKING_EXCEPTION &&
                event != eROBOEVENT_RESPONSE_WORKING_TRAP_TIMEOUT &&
                event != eROBOEVENT_RESPONSE_WORKING_STATUS)
                return 0;
            return AStateApp::Dispatch(event, payload, message);
    }
}

int CStateEmergency::CheckEmergencyFlagIsClear() {
    // Both checks must give 0. The second runs just when the first has found nothing, and a
    // refusal reports the state to the phone, so callers simply return 0.
    if (CheckEmergencyStatus() == 0 && GeneralProcessCheckError() == 0)
        return 1;
    ResponseRobotStateToSmartControl();
    return 0;
}

bool CStateEmergency::RunCannotGoOn() const {
    const int nCleaning = m_poRobotDataManager->GetModeCleaning();
    // RecoveryRequired 3 rules out going on in any mode. With the value 2, a ZZ run gives false
    // and can be resumed, while a spot or macro run still gives true.
    return m_poRobotDataManager->GetRecoveryRequired() == 3 || nCleaning == 0 ||
           nCleaning == eMODE_PLANNING_SPOT || nCleaning == eMODE_PLANNING_MACRO ||
           nCleaning == eMODE_PLANNING_MACRO_SECTOR;
}

// Resets the data a resume would need: cleaning mode and RecoveryRequired become 0 and planning
// falls back to the selected mode. It does not change the state; the callers enter STANDBY
// afterwards.
void CStateEmergency::AbandonRun() {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetRobotState(2);
    d->SetModeCleaning(0);
    d->SetModePlanning(d->GetModeSelection());
    Show();
    d->SetRecoveryRequired(0);
    m_poNavigationServiceMessage->ResetHomingPoint();
}

// Leaves the cleaning mode and RecoveryRequired as they are, because a later resume depends on
// them. HandleCommandPause sets the planning mode to PAUSE itself; the dust-bin and wheel-drop
// paths do not.
void CStateEmergency::PauseRun() {
    m_poRobotDataManager->SetRobotState(kRobotStatePaused);
}

int CStateEmergency::HandleCommandBegin() {
    if (CheckEmergencyFlagIsClear() == 0)
        return 0;
    Acknowledge();
    if (m_poRobotDataManager->GetDockState() == 1)
        EnterState(eAPPSTATE_CHARGING, kChargingInput);
    else
        EnterState(eAPPSTATE_STANDBY, kStandbyInput);
    return 1;
}

int CStateEmergency::HandleCommandResume() {
    CRobotDataManager* d = m_poRobotDataManager;
    if (CheckEmergencyFlagIsClear() == 0)
        return 0;
    // A value of 3 is treated like a fresh start, which ends in CHARGING or STANDBY depending on
    // the dock.
    if (d->GetRecoveryRequired() == 3)
        return HandleCommandBegin();
    // With RecoveryRequired 2, battery level 4 goes to RECOVERY and the command ends here with 0.
    // Level 3 falls through to JOY, which gets the command through the result 1.
    if (d->GetRecoveryRequired() == 2 && d->GetBatteryLevel() > 3) {
        GeneralProcessRecovery();
        EnterState(eAPPSTATE_RECOVERY, kRecoveryReason);
        Acknowledge();
        return 0;
    }
    Acknowledge();
    EnterState(eAPPSTATE_JOY, kJoyInput);
    return 1;
}

int CStateEmergency::HandleCommandBeginOrResume() {
    if (CheckEmergencyFlagIsClear() == 0)
        return 0;
    const int nCleaning = m_poRobotDataManager->GetModeCleaning();
    // SB, ZZ and macro runs are resumed; any other mode, such as spot or 0, is handled as a new
    // start.
    if (nCleaning == eMODE_PLANNING_SB || nCleaning == eMODE_PLANNING_ZZ || nCleaning == eMODE_PLANNING_MACRO)
        return HandleCommandResume();
    return HandleCommandBegin();
}

int CStateEmergency::HandleCommandHoming() {
    CRobotDataManager* d = m_poRobotDataManager;
    if (CheckEmergencyFlagIsClear() == 0)
        return 0;
    const int nCleaning = d->GetModeCleaning();
    int nState = eAPPSTATE_STANDBY;
    int nReason = kStandbyInput;
    // An interrupted run with RecoveryRequired 2 goes through RECOVERY. Battery levels 1 and 2 are
    // refused with a prompt and the robot stays in EMERGENCY; level 3 is accepted here, although
    // HandleCommandResume wants more than 3.
    if (nCleaning != 0 && d->GetRecoveryRequired() == 2) {
        if (d->GetBatteryLevel() == 1 || d->GetBatteryLevel() == 2) {
            printf("CStateEmergency::HandleCommandHoming - Moveless(%d), Don't work\n", d->GetBatteryLevel());
            Play(SND_BATTERY_LOW);
            return 0;
        }
        GeneralProcessRecovery();
        EnterState(eAPPSTATE_RECOVERY, kRecoveryReason);
        Acknowledge();
        return 0;
    }
    // A fault on the way home continues in JOY; other cases keep the STANDBY default set above.
    if (nCleaning == eMODE_PLANNING_HOMING || nCleaning == eMODE_PLANNING_DOCKING) {
        nState = eAPPSTATE_JOY;
        nReason = kJoyInput;
    }
    EnterState(nState, nReason);
    Acknowledge();
    return 1;
}

int CStateEmergency::HandleCommandJoyPress() {
    if (CheckEmergencyFlagIsClear() == 0 || m_poRobotDataManager->GetRobotState() == kRobotStateError)
        return 0;
    // The error prompt stops; JOY handles the press.
    CSoundListManager::GetInstance()->PlayEmergencySound(SND_SYSTEM_SILENCE, 0);
    Acknowledge();
    EnterState(eAPPSTATE_JOY, kJoyPress);
    return 1;
}

// Does not ask CheckEmergencyFlagIsClear: the key press itself resets the recorded status, and a
// fault that persists has to be reported anew.
int CStateEmergency::HandleCommandPause() {
    CRobotDataManager* d = m_poRobotDataManager;
    // The start/pause key acknowledges the fault.
    d->SetAgitator(0);
    d->SetSuction(0);
    PlayEmergency(SND_SYSTEM_DDING);
    d->ResetEmergencyStatus();
    // Must come before RunCannotGoOn, which counts every macro run as lost. On the floor a macro
    // run is paused into JOY; with the robot lifted it falls to the next branch and ends in
    // STANDBY.
    if (d->GetModeCleaning() == eMODE_PLANNING_MACRO && d->GetRobotLift() == 0) {
        PauseRun();
        d->SetModePlanning(eMODE_PLANNING_PAUSE);
        GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
        EnterState(eAPPSTATE_JOY, kJoyInput);
    } else if (RunCannotGoOn()) {
        printf("\n***CStateEmergency::HandleCommandPause, RecoveryRequired = %d, RobotState = %d  ***\n",
               d->GetRecoveryRequired(), d->GetRobotState());
        AbandonRun();
        GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
        EnterState(eAPPSTATE_STANDBY, kStandbyInput);
    } else {
        PauseRun();
        d->SetModePlanning(eMODE_PLANNING_PAUSE);
        GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
        EnterState(eAPPSTATE_JOY, kJoyInput);
    }
    Acknowledge();
    return 0;
}

void CStateEmergency::StoreNextStepOnFloor(const char* abandonLine, const char* pauseLine, int joyReason) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (RunCannotGoOn()) {
        // Both format strings must take exactly two ints, RecoveryRequired and then RobotState.
        // They are printed first because AbandonRun and PauseRun overwrite the robot state, and
        // AbandonRun also clears RecoveryRequired.
        printf(abandonLine, d->GetRecoveryRequired(), d->GetRobotState());
        AbandonRun();
        EnterState(eAPPSTATE_STANDBY, kStandbyInput);
        return;
    }
    printf(pauseLine, d->GetRecoveryRequired(), d->GetRobotState());
    PauseRun();
    Show();
    EnterState(eAPPSTATE_JOY, joyReason);
}

int CStateEmergency::HandleEmergencyDustBin(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    // The bin value is stored for every report, but just the value 1 leads out of the state;
    // otherwise the robot goes on waiting.
    d->SetDustBin(static_cast<signed char>(payload->m_nDustBin));
    if (payload->m_nDustBin != 1)
        return 0;
    PlayEmergency(SND_SYSTEM_DDING);
    // Only a spot run cannot go on when the bin is back; the rest pauses.
    const int nCleaning = d->GetModeCleaning();
    // Narrower than RunCannotGoOn: a macro run, or RecoveryRequired 3 in a mode other than 0 or
    // spot, is paused into JOY here.
    if (nCleaning == 0 || nCleaning == eMODE_PLANNING_SPOT) {
        printf("\n***1CStateEmergency::HandleEmergencyDustBin, RecoveryRequired = %d, RobotState = %d ***\n",
               d->GetRecoveryRequired(), d->GetRobotState());
        AbandonRun();
        EnterState(eAPPSTATE_STANDBY, kStandbyInput);
        return 0;
    }
    PauseRun();
    printf("\n***2CStateEmergency::HandleEmergencyDustBin, RecoveryRequired = %d, RobotState = %d ***\n",
           d->GetRecoveryRequired(), d->GetRobotState());
    Show();
    EnterState(eAPPSTATE_JOY, kJoyPause);
    return 0;
}

int CStateEmergency::HandleEmergencyWheelDrop(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    NoteWheelDrop(payload);
    // The decision uses the lift value in the robot data, read after NoteWheelDrop has been given
    // the report. While it is not 0, the position is marked lost and the state is kept.
    if (d->GetRobotLift() != 0) {
        MarkPositionLost();
        return 0;
    }
    d->ResetEmergencyStatus();
    if (d->GetDockState() == 1) {
        // Set down on the charger: CHARGING handles the report again.
        CSoundListManager::GetInstance()->PlayEmergencySound(SND_SYSTEM_SILENCE, 0);
        EnterState(eAPPSTATE_CHARGING, kChargingInput);
        return 1;
    }
    PlayEmergency(SND_SYSTEM_DDING);
    StoreNextStepOnFloor(
        "\n***CStateEmergency::HandleEmergencyWheelDrop, RecoveryRequired = %d, RobotState = %d ***\n",
        "\n***2CStateEmergency::HandleEmergencyWheelDrop,, RecoveryRequired = %d, RobotState = %d ***\n",
        kJoyPause);
    return 0;
}

int CStateEmergency::HandleNoticeChargerContact(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    CheckVirtualBatteryMode(payload);
    // RecoveryRequired and the emergency status are reset for any contact value, even 0, which
    // then returns without leaving the state.
    d->SetRecoveryRequired(0);
    const int nDock = payload->m_nChargerContact;
    d->SetDockState(static_cast<signed char>(nDock));
    d->ResetEmergencyStatus();
    if (nDock == 0)
        return 0;
    d->SetTurbo(0);
    // Contact 2 sets the error state and plays the power-switch prompt, any other non-zero value
    // sets 6 and plays the charging prompt. Both paths enter CHARGING.
    d->SetRobotState(nDock == 2 ? kRobotStateError : 6);
    // Has to run before GetModeSelection is read below, so that planning takes over the arranged
    // selection.
    d->ArrangeModeSelection();
    d->SetModeCleaning(0);
    d->SetModePlanning(d->GetModeSelection());
    if (nDock == 2)
        PlayEmergency(SND_ERROR_POWER_SWITCH);
    else
        Play(SND_BATTERY_CHARGING_BEGIN);
    GeneralProcessStop(0, eSPEED_NORMAL);
    EnterState(eAPPSTATE_CHARGING, kChargingInput);
    Show();
    return 0;
}

int CStateEmergency::HandleNoticeBatteryLevel(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    const int nLevel = GeneralProcessBatteryLevel(static_cast<signed char>(payload->m_nBatteryLevel));
    GeneralProcessSetNoInputTimer(0);
    // Uses the level returned by GeneralProcessBatteryLevel rather than the raw payload. Levels 1
    // and 2 leave for STANDBY with the moveless reason; the others stay here.
    if (nLevel == 1 || nLevel == 2)
        EnterState(eAPPSTATE_STANDBY, kStandbyMoveless);
    return 0;
}

// Returns the handler's result together with the name of the counter for the command. The name
// stays null for commands that merely listen again and for unknown ones.
AStateApp::VoiceOutcome_t CStateEmergency::ActOnVoice(int nCommand, EventRobotState_t*) {
    int nResult = 0;
    const char* pcCount = nullptr;
    switch (nCommand) {
        case eROBOEVENT_COMMAND_COMEHERE:
        case eROBOEVENT_COMMAND_PAUSE:
        case eROBOEVENT_COMMAND_WAIT_A_MOMENT:
            ListenAgain();
            break;
        case eROBOEVENT_COMMAND_BEGIN_OR_RESUME:
            nResult = HandleCommandBeginOrResume();
            pcCount = "VOICE_START";
            break;
        case eROBOEVENT_COMMAND_HOMING:
            nResult = HandleCommandHoming();
            pcCount = "VOICE_HOMING";
            break;
        case eROBOEVENT_COMMAND_SMARTVOICE:
            if (CheckEmergencyFlagIsClear() != 0) {
                EnterState(eAPPSTATE_JOY, kJoySmartVoice);
                nResult = 1;
            }
            // Set outside the fault check, so the command is named for counting even when a
            // remaining fault keeps the robot in EMERGENCY.
            pcCount = "SMARTVOICE";
            break;
        default:
            break;
    }
    return {nResult, pcCount};
}

int CStateEmergency::HandleTimer(int timer) {
    // Once a shutdown is under way, timers other than SHUTDOWN are dropped, so that they cannot
    // start anything in between.
    if (m_nShutDownState > 0 && timer != eROBOTIMER_SHUTDOWN)
        return 0;
    return DispatchRestingTimer(timer);
}
