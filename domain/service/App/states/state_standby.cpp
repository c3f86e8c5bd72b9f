/*
 * Decides what the resting robot does with each event: start a run, drive home, change to another
 * activity, or stay where it is. FilterEvent looks at an event first and may use it up; otherwise
 * Dispatch picks the handler. Handlers that start something mostly pass guards for errors and
 * battery level, and a guard that returns true has already acted, so its caller must end at once.
 * What the next state needs is passed on through the modes and robot state in
 * m_poRobotDataManager, which are written before Show and EnterState.
 */
#include "App/states/state_standby.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "App/sound_list_manager.h"
#include "App/states/state_table.h"
#include "catalog/black_box_service_message.h"
#include "catalog/das_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/slam_service_message.h"
#include "catalog/smart_control_manager_service_message.h"

REGISTER_STATE(CStateStandby, eAPPSTATE_STANDBY);

namespace {

// Entry reasons that this state treats specially. The numbers must agree with what is passed to
// EnterState for STANDBY, since they are compared with the reason in OnEnter and with m_nEvent
// later on.
enum eStandbyReason_t {
    eSTANDBY_REPEAT = 4,
    eSTANDBY_RECOVERY_FAILURE = 5,
    eSTANDBY_EMERGENCY_INPUTCOMMAND = 7,
};

// Levels 1 and 2 are too low to move at all. Level 3 is low but still enough to drive home, and
// level 0 does not count as low here or in RefuseLowBattery.
bool IsMoveless(int level) {
    return level == 1 || level == 2;
}

}  // namespace

CStateStandby::CStateStandby() {
    // Neither request waits for a result. Backup data and the current state are taken later as
    // events in Dispatch, so nothing in the constructor may rely on them.
    m_poDASMessage->DasSendRequestCurrentState();
    m_poEventServiceMessage->SendRequestBackupData();
    if (m_unSetNoInputEventDuration != 0) {
        RequestTimer(eROBOTIMER_NOINPUT, m_unNoInputEventDuration, 1, eROBOTIMER_START);
        m_nMovelessBatteryFlag = 0;
    }
}

// Returns the state to a known start, whatever was left from the last stay: no birth setting, no
// test mode, default test speeds and no pending resume.
void CStateStandby::OnEnter(int reason) {
    m_nBirthMark = 0;
    m_eTestModeFlag = 0;
    m_nTestAgitatorSpeed = 1000;
    m_nTestSuctionSpeed = 7000;
    m_nPendingResume = 0;
    CancelWaitAMoment();
    CheckVoiceRecognitionEnable(1);
    // Reason 7 keeps both the completion flag and the cleaning time. Reason 4, a repeat, clears
    // the flag but lets the time go on adding up. Other reasons clear both.
    if (reason != eSTANDBY_EMERGENCY_INPUTCOMMAND) {
        m_poRobotDataManager->SetMajorCleanComplete(false);
        if (reason != eSTANDBY_REPEAT)
            m_nCleaningTimeCount = 0;
    }
    // Cleaning time must not run while the robot rests, so the one-unit repeating timer is paused,
    // not ended.
    RequestTimer(eROBOTIMER_COUNT_CLEANINGTIME, 1, 0x7FFFFFFF, eROBOTIMER_PAUSE);
}

// Returning true uses the event up, and false lets it go on to Dispatch. The order matters: a
// waiting birth setting comes before test mode, and both come before the ordinary treatment of
// commands.
bool CStateStandby::FilterEvent(int event, EventRobotState_t* payload) {
    if (m_nBirthMark == BIRTH_WAITING) {
        // While the birth setting waits, only timers and the start key get through. For a timer
        // event the payload is not a robot state: its first four bytes are the timer's number,
        // hence the copy. HandleTimer then drops nearly all of them too.
        if (event == eROBOEVENT_TIMER) {
            int32_t nTimer = 0;
            memcpy(&nTimer, payload, sizeof(nTimer));
            HandleTimer(nTimer);
        } else if (event == eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME) {
            HandleCommandBeginOrPauseOrResume(payload);
        }
        return true;
    }
    if (m_eTestModeFlag == FACTORY_TEST_MODE)
        return FilterForTestMode(event, payload);
    // This is a range test on the event numbers, so a new command counts as input only if its
    // value lies between these two. With a resume pending, the command still restarts the no-input
    // count but is then dropped, while notices and responses pass.
    if (event >= eROBOEVENT_COMMAND_BEGIN && event <= eROBOEVENT_COMMAND_HIDDEN) {
        // Any command is input: the no-input power-off starts counting again.
        GeneralProcessSetNoInputTimer(0);
        if (m_nPendingResume != 0)
            return true;
    }
    return false;
}

int CStateStandby::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_SET_BACKUPDATA:
            return HandleSetBackupData(message);
        // The three forms of starting mean the same here, because a resting robot has nothing
        // paused to resume in this state.
        case eROBOEVENT_COMMAND_BEGIN:
        case eROBOEVENT_COMMAND_RESUME:
        case eROBOEVENT_COMMAND_BEGIN_OR_RESUME:
            return HandleCommandBegin(payload);
        case eROBOEVENT_COMMAND_PAUSE:
            return HandleCommandPause(SND_SYSTEM_DDING);
        case eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME:
            return HandleCommandBeginOrPauseOrResume(payload);
        case eROBOEVENT_COMMAND_JOY_PRESS:
            return HandleCommandJoyPress(payload);
        case eROBOEVENT_COMMAND_FROM_SOUND:
            return HandleCommandFromSound(payload);
        // A finished run and a run ended by an exception are handled alike: either repeat the
        // cleaning or come to rest.
        case eROBOEVENT_RESPONSE_WORKING_COMPLETE:
        case eROBOEVENT_RESPONSE_WORKING_EXCEPTION:
            return HandleResponseWorkingComplete();
        case eROBOEVENT_RESPONSE_RECOVERY_FAIL:
            return HandleResponseRecoveryFailure();
        case eROBOEVENT_RESPONSE_CURRENT_STATE:
            return HandleResponseCurrentState(payload);
        case eROBOEVENT_RESPONSE_AUTODOCKING:
            return HandleResponseAutoDocking(payload);
        case eROBOEVENT_EMERGENCY_WHEEL_ENCODERERROR:
            return 0;
        // Stops the motors but stays in this state, with no change to EMERGENCY.
        case eROBOEVENT_EMERGENCY_ROBOT_STUCK:
            GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
            return 0;
        case eROBOEVENT_NOTICE_ROBOT_BACKWARD:
            return KeepMotionReverseState(payload);
        // Late answers and releases that mean nothing at rest. They are listed so that they end
        // here quietly and do not reach the base class through the default branch.
        case eROBOEVENT_COMMAND_JOY_RELEASE:
        case eROBOEVENT_COMMAND_WAIT_A_MOMENT:
        case eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE:
        case eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE:
        case eROBOEVENT_RESPONSE_HOMING_COMPLETE:
        case eROBOEVENT_RESPONSE_DOCKING_COMPLETE:
        case eROBOEVENT_RESPONSE_RECOVERY_SUCCESS:
        case eROBOEVENT_RESPONSE_NEED_SEARCH:
        case eROBOEVENT_NOTICE_DIAGNOSIS:
            return 0;
        // Also ended here without effect, but logged. Spoken smart commands do not take this way;
        // they come through ActOnVoice.
        case eROBOEVENT_COMMAND_SMARTVOICE:
        case eROBOEVENT_COMMAND_SHUTDOWN:
        case eROBOEVENT_RESPONSE_WORKING_TRAP_TIMEOUT:
        case eROBOEVENT_RESPONSE_WORKING_STATUS:
        case eROBOEVENT_RESPONSE_COMEHERE_COMPLETE:
        case eROBOEVENT_NOTICE_DIAGNOSIS_INNER_STATE_REQUEST:
        case eROBOEVENT_NOTICE_DIAGNOSIS_STOP:
        case eROBOEVENT_NOTICE_SMART_UPDATE_START:
            DEBG_Print(eDEBG_INFO, "CStateStandby : Unknown Event 0x%X\n", event);
            return 0;
        default:
            return AStateApp::Dispatch(event, payload, message);
    }
}

// On true the change to EMERGENCY has already been made, so the caller must return without
// entering another state.
bool CStateStandby::LeaveOnError() {
    if (GeneralProcessCheckError() == 0)
        return false;
    EnterState(eAPPSTATE_EMERGENCY, 1);
    return true;
}

// Returns true when the start is refused, after choosing what happens instead: level 3 sends the
// robot to its charger, levels 1 and 2 stop it where it is. Level 0 and levels from 4 up let the
// caller go on.
bool CStateStandby::RefuseLowBattery(const char* what) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nLevel = d->GetBatteryLevel();
    if (nLevel < 1 || nLevel > 3)
        return false;
    printf("CStateStandby::%s - Low Battery(%d), Don't work\n", what, nLevel);
    if (nLevel == 3) {
        GeneralProcessHoming(SND_BATTERY_LOW_SEARCH_CHARGER, 4, 20);
        EnterState(eAPPSTATE_HOMING, 0);
        return true;
    }
    MovelessStop();
    return true;
}

int CStateStandby::HandleCommandBegin(EventRobotState_t* payload) {
    return StartRun(payload, false);
}

int CStateStandby::HandleCommandCleanHere() {
    return StartRun(nullptr, true);
}

// The common path of an ordinary start and a clean-here start. The payload may be null, as it is
// for voice, recovery and clean-here; the sub-code is then not looked at.
int CStateStandby::StartRun(EventRobotState_t* payload, bool cleanHere) {
    CRobotDataManager* d = m_poRobotDataManager;
    // A reservation that reaches a macro selection does not start it.
    if (!cleanHere && payload != nullptr && payload->m_nSubCode == 5)
        return 0;
    if (LeaveOnError())
        return 0;
    // Recovery value 3 is left by a wheel drop during a macro sector, and a new start cancels it.
    // This comes before the battery check, so it is cleared even if that check then refuses the
    // run.
    if (!cleanHere && d->GetRecoveryRequired() == 3)
        d->SetRecoveryRequired(0);
    if (RefuseLowBattery("HandleCommandBegin"))
        return 0;
    // A macro sector goes on directly: the working command is sent and WORKING entered, without
    // the backward start manoeuvre that the other runs begin with.
    if (!cleanHere && d->GetModeCleaning() == eMODE_PLANNING_MACRO_SECTOR) {
        d->SetModePlanning(eMODE_PLANNING_MACRO_SECTOR);
        GeneralProcessCommandWorking(0, 0, 0);
        EnterState(eAPPSTATE_WORKING, 0);
        Acknowledge();
        return 0;
    }
    d->SetRobotState(3);
    d->SetModeCleaning(0);
    if (cleanHere) {
        // Clean-here overwrites the selected mode too, so a later ordinary start, which copies the
        // selection into the planning mode, will plan a spot clean until another mode is selected.
        d->SetModeSelection(eMODE_PLANNING_SPOT);
        d->SetModePlanning(eMODE_PLANNING_SPOT);
        d->SetRecoveryRequired(0);
    } else {
        d->SetModePlanning(d->GetModeSelection());
    }
    // An ordinary start after a failed recovery is a continuation, so it makes no starting sound.
    // Clean-here is a new request and sounds in either case.
    if (cleanHere || m_nEvent != eSTANDBY_RECOVERY_FAILURE)
        GeneralProcessSoundBeginWorking(0, 0, 0);
    CheckVoiceRecognitionEnable(0);
    Show();
    m_poEventServiceMessage->SendRequestBackMoving(START_MANOEUVRE_TURN);
    if (!cleanHere)
        d->SetBeginAtStation(0);
    EnterState(eAPPSTATE_BACKMOVING, 3);
    Acknowledge();
    return 0;
}

// The same key confirms the birth setting while that is waiting. FilterEvent calls this directly
// in that case, because the event never reaches Dispatch. Otherwise StartKeyActs decides whether
// this press counts as a start.
int CStateStandby::HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload) {
    if (m_nBirthMark == BIRTH_WAITING) {
        ConfirmBirthSetting();
        return 0;
    }
    return StartKeyActs(payload, false) ? HandleCommandBegin(payload) : 0;
}

int CStateStandby::HandleCommandPause(eSoundList_t sound) {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetModePlanning(eMODE_PLANNING_PAUSE);
    // Robot state 2 is shown when no cleaning mode is set, and 5 when one is still kept, so an
    // interrupted run looks different from plain rest.
    d->SetRobotState(d->GetModeCleaning() == 0 ? 2 : 5);
    Show();
    Play(sound);
    EnterState(eAPPSTATE_JOY, 1);
    Acknowledge();
    return 0;
}

int CStateStandby::HandleCommandHoming() {
    CRobotDataManager* d = m_poRobotDataManager;
    if (LeaveOnError())
        return 0;
    if (d->GetRecoveryRequired() == 3)
        d->SetRecoveryRequired(0);
    // Only levels 1 and 2 are refused. Level 3 must pass, since driving to the charger is just
    // what a low battery calls for.
    const int nLevel = d->GetBatteryLevel();
    if (IsMoveless(nLevel)) {
        printf("CStateStandby::HandleCommandHoming - Moveless(%d), Don't work\n", nLevel);
        MovelessStop();
        return 0;
    }
    // With no cleaning mode the robot starts fresh: turbo is switched off and the backward
    // manoeuvre comes first, through BACKMOVING. With a mode still set it skips that and enters
    // HOMING directly.
    if (d->GetModeCleaning() == 0) {
        d->SetRobotState(4);
        d->SetModePlanning(eMODE_PLANNING_HOMING);
        d->SetTurbo(0);
        d->SetCurrentTurboMode(0);
        GeneralProcessSoundBeginWorking(0, 0, 0);
        CheckVoiceRecognitionEnable(0);
        Show();
        m_poEventServiceMessage->SendRequestBackMoving(START_MANOEUVRE_TURN);
        EnterState(eAPPSTATE_BACKMOVING, 3);
        Acknowledge();
        return 0;
    }
    GeneralProcessHoming(
        m_nEvent == eSTANDBY_RECOVERY_FAILURE ? SND_SYSTEM_SILENCE : SND_HOMING_SEARCH_CHARGER, 0, 0);
    EnterState(eAPPSTATE_HOMING, 0);
    Acknowledge();
    return 0;
}

int CStateStandby::HandleCommandJoyPress(EventRobotState_t* payload) {
    // The error check runs first, and on an error the battery is not asked at all, so the change
    // to EMERGENCY is not followed by a battery prompt.
    if (LeaveOnError() || JoyPressRefusedForBattery(CLASS_NAME))
        return 0;
    GeneralProcessJoyPress(payload, true);
    EnterState(eAPPSTATE_JOY, 0);
    Acknowledge();
    return 0;
}

int CStateStandby::HandleCommandComeHere(EventRobotState_t* payload) {
    if (LeaveOnError())
        return 0;
    GeneralProcessComeHere(payload);
    EnterState(eAPPSTATE_WORKING, 0);
    Acknowledge();
    return 0;
}

int CStateStandby::HandleCommandPatrol() {
    if (LeaveOnError())
        return 0;
    m_poRobotDataManager->SetModePlanning(eMODE_PLANNING_PATROL);
    Show();
    EnterState(eAPPSTATE_WORKING, 0);
    return 0;
}

int CStateStandby::HandleCommandMacro() {
    CRobotDataManager* d = m_poRobotDataManager;
    if (LeaveOnError())
        return 0;
    const int nLevel = d->GetBatteryLevel();
    // Levels 1 to 3 are all refused with a prompt only. Unlike an ordinary start, level 3 does not
    // send the robot home from here.
    if (nLevel >= 1 && nLevel <= 3) {
        printf("CStateStandby::HandleCommandMacro - Low Battery(%d), Don't work\n", nLevel);
        Play(SND_BATTERY_LOW);
        return 0;
    }
    GeneralProcessMacro();
    EnterState(eAPPSTATE_INITIALIZING, 1);
    Acknowledge();
    return 0;
}

int CStateStandby::HandleCommandSetDate(EventRobotState_t* payload) {
    // A locked keypad ends the command before the date setting is prepared, so the state and the
    // clock edit stay untouched.
    if (GeneralProcessCheckKeyLock(payload, true) != 0) {
        printf("\n*** Key Locked !!! ***\n");
        return 0;
    }
    GeneralProcessSetDate();
    EnterState(eAPPSTATE_RESERVATION, 3);
    return 0;
}

// Returns the handler's result together with a label for the voice command. The label is null for
// a pause and for unknown commands. It is set even when the handler refused to act, because the
// handlers return 0 in that case as well.
AStateApp::VoiceOutcome_t CStateStandby::ActOnVoice(int nCommand, EventRobotState_t* payload) {
    int nResult = 0;
    const char* pcCount = nullptr;
    switch (nCommand) {
        case eROBOEVENT_COMMAND_HOMING:
            nResult = HandleCommandHoming();
            pcCount = "VOICE_HOMING";
            break;
        case eROBOEVENT_COMMAND_COMEHERE:
            nResult = HandleCommandComeHere(payload);
            pcCount = "VOICE_COMEHERE";
            break;
        case eROBOEVENT_COMMAND_SMARTVOICE:
            nResult = HandleCommandSmartVoice(payload);
            pcCount = "SMARTVOICE";
            break;
        case eROBOEVENT_COMMAND_PAUSE:
            // A spoken pause at rest only starts listening again; it does not go to JOY as the
            // pause key does.
            ListenAgain();
            break;
        case eROBOEVENT_COMMAND_BEGIN_OR_RESUME:
            nResult = HandleCommandBegin(nullptr);
            pcCount = "VOICE_START";
            break;
        default:
            break;
    }
    return {nResult, pcCount};
}

int CStateStandby::HandleCommandSmartVoice(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    // The battery is checked before errors here, the reverse of the other starts: at levels 1 and
    // 2 the robot stops even if an error is present. Level 3 is let through.
    if (IsMoveless(d->GetBatteryLevel())) {
        MovelessStop();
        return 0;
    }
    if (LeaveOnError())
        return 0;
    printf("CStateStandby::HandleCommandSmartVoice \n");
    GeneralPrceossSmartVoice(payload);
    EnterState(eAPPSTATE_WORKING, 0);
    Acknowledge();
    return 0;
}

int CStateStandby::HandleResponseWorkingComplete() {
    CRobotDataManager* d = m_poRobotDataManager;
    // Without a repeat and without the endless test run, the modes are cleared, the robot stops
    // and the run's log is closed. The state does not change, as the robot is already at rest.
    if (d->GetRepeat() == 0 && d->GetTestModeInfiniteRepeat() == 0) {
        d->SetModeCleaning(0);
        d->SetModePlanning(0);
        d->SetRobotState(2);
        GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
        BlackboxLoggingEnd("unexpected", eDIARY_RELEASE_DISCARD);
        return 0;
    }
    // For a repeat the finished run's mode becomes the plan again, and the old map is cleared
    // before the new working command.
    d->SetModePlanning(d->GetModeCleaning());
    Show();
    m_poNavigationServiceMessage->ClearMap();
    if (d->GetModePlanning() == eMODE_PLANNING_MACRO) {
        // A macro is started through its sectors, so the planning mode is MACRO_SECTOR only while
        // the working command is sent. Both modes then go back to MACRO; otherwise the test above
        // would not recognise the macro at its next repeat.
        d->SetModePlanning(eMODE_PLANNING_MACRO_SECTOR);
        GeneralProcessCommandWorking(1, 1, 0);
        d->SetModeCleaning(eMODE_PLANNING_MACRO);
        d->SetModePlanning(eMODE_PLANNING_MACRO);
        BlackboxLoggingStringSimple("Repeat Clean");
    } else {
        GeneralProcessCommandWorking(0, 1, 0);
    }
    EnterState(eAPPSTATE_WORKING, 0);
    return 0;
}

int CStateStandby::HandleResponseRecoveryFailure() {
    CRobotDataManager* d = m_poRobotDataManager;
    if (d->GetModeCleaning() == eMODE_PLANNING_HOMING || d->GetModeCleaning() == eMODE_PLANNING_DOCKING) {
        // Clearing the cleaning mode makes HandleCommandHoming take its fresh-start branch with
        // the backward manoeuvre. With HOMING or DOCKING left in place it would go straight to the
        // search.
        d->SetModeCleaning(0);
        return HandleCommandHoming();
    }
    return HandleCommandBegin(nullptr);
}

// Takes over the sensor values first, then lets the dock value decide: 0 is off the dock, 1 and 3
// lead to CHARGING, and 2 reports the power switch. Other values only refresh the display.
int CStateStandby::HandleResponseCurrentState(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetDustBin(static_cast<signed char>(payload->m_nDustBin));
    d->SetRobotLift(static_cast<signed char>(payload->m_nWheelDrop));
    d->SetWheelStuckLeft(static_cast<signed char>(payload->m_nWheelStuckLeft));
    d->SetWheelStuckRight(static_cast<signed char>(payload->m_nWheelStuckRight));
    d->SetAgitator(static_cast<signed char>(payload->m_nAgitator));
    d->SetSuction(static_cast<signed char>(payload->m_nSuction));
    d->SetMopAttached(static_cast<signed char>(payload->m_nMop));
    const int nDock = payload->m_nChargerContact;
    d->SetDockState(static_cast<signed char>(nDock));
    switch (nDock) {
        case 0:
            // A pending resume keeps the robot state and the display as they are, so the robot
            // does not appear to be idle before the resume.
            if (m_nPendingResume != 0)
                return 0;
            d->SetRobotState(2);
            break;
        case 1:
        case 3:
            d->SetRobotState(6);
            // Pauses the timer that HandleTimer answers with the exception handling, so it does
            // not fire once the robot is charging.
            RequestTimer(eROBOTIMER_END_SETTING, 1, 1, eROBOTIMER_PAUSE);
            // No charging sound without the start flag or with a negative pending resume. In this
            // silent case dock value 3 also gets its own robot state, 0x0D, while value 1 keeps 6.
            if (m_nStartFlag == 0 || m_nPendingResume < 0) {
                printf("CStateStandby::HandleResponseCurrentState - Excpetion, Don't play sound\n");
                d->SetRobotState(nDock == 3 ? 0x0D : 6);
            } else {
                Play(SND_BATTERY_CHARGING_BEGIN);
            }
            Show();
            EnterState(eAPPSTATE_CHARGING, 0);
            return 0;
        case 2:
            d->SetRobotState(11);
            // The selection is put in order before it is copied into the planning mode two lines
            // below; the other way round, the plan would keep the old selection.
            d->ArrangeModeSelection();
            d->SetModeCleaning(0);
            d->SetModePlanning(d->GetModeSelection());
            PlayEmergency(SND_ERROR_POWER_SWITCH);
            Show();
            EnterState(eAPPSTATE_CHARGING, 0);
            return 0;
        default:
            break;
    }
    Show();
    return 0;
}

int CStateStandby::HandleResponseAutoDocking(EventRobotState_t* payload) {
    // The result has three meanings: -1 is an error and leads to EMERGENCY, 0 stays at rest, and
    // anything else starts docking.
    const int nResult = GeneralProcessAutoDockingCall(payload, CLASS_NAME, false);
    if (nResult == -1)
        EnterState(eAPPSTATE_EMERGENCY, 1);
    else if (nResult != 0)
        EnterState(eAPPSTATE_DOCKING, 2);
    return 0;
}

int CStateStandby::HandleEmergencyDustBin(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    // The comparison needs the old value, so it comes before the store. A repeated notice with the
    // same value makes no sound.
    if (payload->m_nDustBin != d->GetDustBin())
        PlayEmergency(SND_SYSTEM_DDING);
    d->SetDustBin(static_cast<signed char>(payload->m_nDustBin));
    return 0;
}

int CStateStandby::HandleEmergencyWheelDrop(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetRobotLift(static_cast<signed char>(payload->m_nWheelDrop));
    // The lift value was stored just above, so 0 means the wheels are down again. If that happens
    // in a macro sector, the sector is given up: recovery is marked 3 and the cleaning mode
    // cleared, so the next start follows the ordinary path with the selected mode.
    if (d->GetRobotLift() == 0 && d->GetModeCleaning() == eMODE_PLANNING_MACRO_SECTOR) {
        Play(SND_SYSTEM_DDING);
        d->SetRecoveryRequired(3);
        d->SetRobotState(2);
        d->SetModeCleaning(0);
        d->SetModePlanning(d->GetModeSelection());
        Show();
    }
    // Runs for each wheel notice, lifted or set down, whether or not a macro sector was given up.
    GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
    return 0;
}

int CStateStandby::HandleNoticeChargerContact(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    // A nonzero result means the contact is to be followed by CHARGING; with 0 the robot stays
    // here.
    if (GeneralProcessChargerContact(payload, m_nStartFlag) != 0)
        EnterState(eAPPSTATE_CHARGING, 0);
    return 0;
}

int CStateStandby::HandleNoticeBatteryLevel(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    const int nLevel = GeneralProcessBatteryLevel(static_cast<signed char>(payload->m_nBatteryLevel));
    // Level 3 ends here without a further step. Other levels restart the no-input count, and 1 and
    // 2 add the low battery prompt.
    if (nLevel == 3)
        return 0;
    GeneralProcessSetNoInputTimer(0);
    if (IsMoveless(nLevel))
        Play(SND_BATTERY_LOW);
    return 0;
}

int CStateStandby::HandleTimer(int timer) {
    // During a shutdown or a waiting birth setting only the shutdown timer may act. FilterEvent
    // also passes its timers through here, so this line is what holds the others back.
    if ((m_nShutDownState > 0 || m_nBirthMark == BIRTH_WAITING) && timer != eROBOTIMER_SHUTDOWN)
        return 0;
    // Only the end-of-setting timer has a meaning special to this state; the rest go to the
    // handling shared by the resting states.
    if (timer != eROBOTIMER_END_SETTING)
        return DispatchRestingTimer(timer);
    HandleForExceptionState();
    return 0;
}
