/*
 * Runs the robot while it cleans, drives to a macro area or comes to the user. Dispatch sends each
 * event to a handler, which usually works in three steps: it reads the current modes, has a
 * GeneralProcess function or StopHere change the motion, and then enters the next state. A pause
 * or joystick leads to JOY, a finished or failed run to HOMING or STANDBY, and charger contact to
 * CHARGING. The modes in the shared robot data decide between these paths, so a handler has to
 * read them before it stops or pauses the robot.
 */
#include "App/states/state_working.h"

#include <cstdio>

#include "App/sound_list_manager.h"
#include "App/states/state_table.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/slam_service_message.h"

// Without this registration StateTable::Create returns null for eAPPSTATE_WORKING.
REGISTER_STATE(CStateWorking, eAPPSTATE_WORKING);

namespace {

// Reasons of the states this one leads to.
constexpr int kEmergencyReason = 5;
// A reason has meaning only together with the state it is passed to: 7 is the pause for JOY and
// the emergency input for STANDBY.
constexpr int kJoyPressReason = 6;
constexpr int kJoyPauseReason = 7;
constexpr int kJoyWaitReason = 8;
constexpr int kHomingInputCommand = 2;
constexpr int kWorkingComplete = 3;
constexpr int kWorkingRepeat = 4;
constexpr int kHomingLowBattery = 5;
constexpr int kStandbyEmergencyInput = 7;
constexpr int kHomingTrapTimeout = 9;
constexpr int kStandbyMoveless = 13;
constexpr int kChargingContactOn = 2;
constexpr int kSlamStoreMaps = 0x807;
constexpr int kWaitSeconds = 20;

// Indexed by planning mode. HandleResponseWorkingComplete checks for SB to MACRO first, so the
// null entry is not reached, and the order here must follow the mode numbers.
const char* const kFinishCount[] = {nullptr, "FINISH_SB", "FINISH_ZZ", "FINISH_SPOT", "FINISH_MACRO"};

}  // namespace

void CStateWorking::OnEnter(int) {
    // A wait begun by HandleCommandWaitAMoment ends once the robot works again; its timer must not
    // fire into the resumed run.
    CancelWaitAMoment();
    CheckVoiceRecognitionEnable(1);
    const int nCleaning = m_poRobotDataManager->GetModeCleaning();
    // Time is counted for the cleaning modes only. A macro run still on its way to its area starts
    // the count in HandleResponseWorkingStatus. The huge repeat count makes the timer practically
    // endless.
    if (nCleaning >= eMODE_PLANNING_SB && nCleaning <= eMODE_PLANNING_MACRO)
        RequestTimer(eROBOTIMER_COUNT_CLEANINGTIME, 1, 0x7FFFFFFF, eROBOTIMER_RESTART);
}

// Handles the events that mean something special during a run and leaves the rest to DispatchRun,
// which is given the reason for EMERGENCY.
int CStateWorking::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_COMMAND_PAUSE:
            return HandleCommandPause();
        case eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME:
            return HandleCommandBeginOrPauseOrResume(payload);
        case eROBOEVENT_COMMAND_JOY_PRESS:
            return HandleCommandJoyPress(payload);
        case eROBOEVENT_COMMAND_WAIT_A_MOMENT:
            return HandleCommandWaitAMoment();
        case eROBOEVENT_COMMAND_FROM_SOUND:
            return HandleCommandFromSound(payload);
        case eROBOEVENT_RESPONSE_WORKING_COMPLETE:
            return HandleResponseWorkingComplete();
        case eROBOEVENT_RESPONSE_WORKING_EXCEPTION:
            return HandleResponseWorkingException();
        case eROBOEVENT_RESPONSE_WORKING_TRAP_TIMEOUT:
            GeneralProcessHoming(SND_SYSTEM_SILENCE, 6, 0);
            EnterState(eAPPSTATE_HOMING, kHomingTrapTimeout);
            return 0;
        case eROBOEVENT_RESPONSE_WORKING_STATUS:
            return HandleResponseWorkingStatus(payload);
        case eROBOEVENT_RESPONSE_COMEHERE_COMPLETE:
            return HandleResponseComeHereComplete();
        case eROBOEVENT_NOTICE_CHARGER_CONTACT:
            return HandleNoticeChargerContact(payload);
        case eROBOEVENT_NOTICE_BATTERY_LEVEL:
            return HandleNoticeBatteryLevel(payload);
        case eROBOEVENT_NOTICE_ROBOT_BACKWARD:
            // The brushes follow the motion's reverse state while the robot works.
            return AStateApp::Dispatch(event, payload, message);
        // Swallowed here so that they do not reach DispatchRun: these keys have no effect during a
        // run.
        case eROBOEVENT_COMMAND_CHANGE_MODE:
        case eROBOEVENT_COMMAND_RESERVATION:
        case eROBOEVENT_COMMAND_MODE_OR_UP:
        case eROBOEVENT_COMMAND_DIAGNOSIS:
        case eROBOEVENT_COMMAND_SNDCHANGE:
            return 0;
        default:
            return DispatchRun(event, payload, message, kEmergencyReason);
    }
}

// Ends the run on the spot. It clears both modes, so callers that still need them read them first,
// and it does not change the state: callers enter STANDBY themselves.
void CStateWorking::StopHere() {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetModeCleaning(0);
    d->SetModePlanning(0);
    d->SetRobotState(2);
    GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
}

bool CStateWorking::RepeatIsDue() const {
    return m_poRobotDataManager->GetRepeat() != 0 || m_poRobotDataManager->GetTestModeInfiniteRepeat() != 0;
}

// Unlike the other ways into STANDBY it does not call StopHere, so the modes are not cleared here.
// The reason kWorkingRepeat (4) tells this end apart from a plain completion (3), and the result
// is 1 where the other handlers return 0.
int CStateWorking::HandOverForRepeat(const char* text) {
    BlackboxLoggingEnd(text, GetCurrentDiaryReleaseParam());
    EnterState(eAPPSTATE_STANDBY, kWorkingRepeat);
    return 1;
}

int CStateWorking::HandleCommandPause() {
    // On the way to the macro area a pause is ignored and not acknowledged; HandleCommandJoyPress
    // keeps the same rule.
    if (m_poRobotDataManager->GetModeCleaning() == eMODE_PLANNING_MACRO_SECTOR)
        return 0;
    GeneralProcessPause(SND_SYSTEM_DDING);
    EnterState(eAPPSTATE_JOY, kJoyPauseReason);
    Acknowledge();
    return 0;
}

int CStateWorking::HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload) {
    return StartKeyActs(payload, false) ? HandleCommandPause() : 0;
}

int CStateWorking::HandleCommandHoming() {
    // A spot run cannot be sent home by command. The test looks at the planning mode, not the
    // cleaning mode.
    if (m_poRobotDataManager->GetModePlanning() == eMODE_PLANNING_SPOT)
        return 0;
    GeneralProcessHoming(SND_HOMING_SEARCH_CHARGER, 0, 0);
    EnterState(eAPPSTATE_HOMING, kHomingInputCommand);
    Acknowledge();
    return 0;
}

int CStateWorking::HandleCommandJoyPress(EventRobotState_t* payload) {
    if (m_poRobotDataManager->GetModeCleaning() == eMODE_PLANNING_MACRO_SECTOR)
        return 0;
    GeneralProcessJoyPress(payload, true);
    EnterState(eAPPSTATE_JOY, kJoyPressReason);
    Acknowledge();
    return 0;
}

int CStateWorking::HandleCommandWaitAMoment() {
    printf("*** Command Wait A Moment in Working State ***\n");
    const int nPlanning = m_poRobotDataManager->GetModePlanning();
    GeneralProcessPause(SND_VOICE_PAUSE_TEMPORARY);
    // The pause has set planning mode "paused": the job is the one that ran before it.
    const int nJob = nPlanning;
    // Only these three jobs get the flag and the 20-second timer for resuming by themselves.
    // Another job, a spot run for example, is paused in the ordinary way with kJoyPauseReason.
    if (nJob == eMODE_PLANNING_SB || nJob == eMODE_PLANNING_ZZ || nJob == eMODE_PLANNING_MACRO) {
        m_poRobotDataManager->SetWaitAMomentFlag(1);
        RequestTimer(eROBOTIMER_RESUME_FROM_WAIT, kWaitSeconds, 1, eROBOTIMER_RESTART);
        EnterState(eAPPSTATE_JOY, kJoyWaitReason);
    } else {
        EnterState(eAPPSTATE_JOY, kJoyPauseReason);
    }
    Acknowledge();
    return 0;
}

// Each command that is acted on is logged before its handler runs, because the handler may already
// leave this state. The statistic's name goes back to the caller and stays null for commands that
// only make the robot listen again.
AStateApp::VoiceOutcome_t CStateWorking::ActOnVoice(int nCommand, EventRobotState_t*) {
    int nResult = 0;
    const char* pcText = nullptr;
    const char* pcCount = nullptr;
    switch (nCommand) {
        case eROBOEVENT_COMMAND_PAUSE:
            pcText = "Pause using Sound";
            pcCount = "VOICE_PAUSE";
            BlackboxLoggingStringSimple(pcText);
            nResult = HandleCommandPause();
            break;
        case eROBOEVENT_COMMAND_HOMING:
            pcText = "Homing using Sound";
            pcCount = "VOICE_HOMING";
            BlackboxLoggingStringSimple(pcText);
            nResult = HandleCommandHoming();
            break;
        case eROBOEVENT_COMMAND_WAIT_A_MOMENT:
            pcText = "Wait a Moment using Sound";
            pcCount = "VOICE_WAIT";
            BlackboxLoggingStringSimple(pcText);
            nResult = HandleCommandWaitAMoment();
            break;
        case eROBOEVENT_COMMAND_BEGIN_OR_RESUME:
        case eROBOEVENT_COMMAND_COMEHERE:
        case eROBOEVENT_COMMAND_CLEAN_HERE:
            // The robot keeps working and listens again.
            ListenAgain();
            break;
        default:
            break;
    }
    return {nResult, pcCount};
}

// The order of the steps carries the rules: maps and statistics come first, so a run that repeats
// is saved and counted too; the repeat comes next and takes precedence over homing; only then does
// the planning mode decide where the robot ends up.
int CStateWorking::HandleResponseWorkingComplete() {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nPlanning = d->GetModePlanning();
    printf("\n*** CStateWorking::HandleResponseWorkingComplete, nRepeat = %d***\n", d->GetRepeat());
    if (nPlanning == eMODE_PLANNING_SB || nPlanning == eMODE_PLANNING_ZZ) {
        d->SetMajorCleanComplete(true);
        if (d->GetBeginAtStation() == 1) {
            // A run from the charger leaves both maps for the next one.
            const char* pcVisual = GetAppParameterText("PATH_VMAP_REUSE");
            const char* pcGrid = GetAppParameterText("PATH_MAP_REUSE");
            printf("eSLAMSERVICE_REQUEST_MAP_STORAGE_MSG: %s\n", pcVisual != nullptr ? pcVisual : "");
            m_poSLAMServiceMessage->RequestSLAMEvent(kSlamStoreMaps, pcVisual);
            m_poNavigationServiceMessage->SendMapSave(pcGrid);
        }
    }
    if (nPlanning >= eMODE_PLANNING_SB && nPlanning <= eMODE_PLANNING_MACRO)
        CountStatistic(kFinishCount[nPlanning]);
    if (RepeatIsDue())
        return HandOverForRepeat("complete and repeat");
    // Spot and macro runs end where the robot stands. Other modes send it home, and the diary
    // entry stays open for the homing.
    if (nPlanning != eMODE_PLANNING_SPOT && nPlanning != eMODE_PLANNING_MACRO) {
        BlackboxLoggingStringSimple("End Cleaning and Homing");
        GeneralProcessHoming(SND_SYSTEM_SILENCE, 1, 0);
        EnterState(eAPPSTATE_HOMING, kWorkingComplete);
        return 0;
    }
    Play(SND_CLEANING_END);
    if (nPlanning == eMODE_PLANNING_MACRO)
        d->ArrangeModeSelection();
    StopHere();
    BlackboxLoggingEnd("complete", eDIARY_RELEASE_DISCARD);
    EnterState(eAPPSTATE_STANDBY, kWorkingComplete);
    return 0;
}

// Chooses by the cleaning mode, in order: a macro run not yet at its area, a come-here or
// smart-voice drive, a due repeat, a spot run, and last the way home. A macro run that was already
// cleaning therefore goes home here, although it stays in place after a normal completion.
int CStateWorking::HandleResponseWorkingException() {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nCleaning = d->GetModeCleaning();
    printf("\n*** CStateWorking::HandleResponseWorkingException, ModeSelection = %d***\n",
           d->GetModeSelection());
    if (nCleaning == eMODE_PLANNING_MACRO_SECTOR) {
        // The robot was still on its way to the area: the macro run waits to be started again.
        GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
        Play(SND_CLEANING_MACRO_RETRY);
        // StopHere would clear these modes. Here both stay at the macro sector, with robot state
        // 5, so that STANDBY finds the macro run still selected.
        d->SetModeCleaning(eMODE_PLANNING_MACRO_SECTOR);
        d->SetRobotState(5);
        d->SetModePlanning(eMODE_PLANNING_MACRO_SECTOR);
        Show();
        BlackboxLoggingEnd("macro sector fail", eDIARY_RELEASE_DISCARD);
        EnterState(eAPPSTATE_STANDBY, kStandbyEmergencyInput);
        return 0;
    }
    if (nCleaning == eMODE_PLANNING_COMEHERE || nCleaning == eMODE_PLANNING_SMARTVOICE) {
        // A failure with the robot lifted is treated as a wheel drop at once: the timer is put on
        // pause and its handler called directly. If that handler does not confirm the drop, the
        // state does not change.
        if (d->GetRobotLift() == 1) {
            RequestTimer(
                eROBOTIMER_WHEEL_DROP,
                static_cast<unsigned int>(GetAppParameterValue("EMERGENCY_DELAY_SECOND", 3, 0x7FFFFFFF, 0)),
                1, eROBOTIMER_PAUSE);
            return HandleTimerWheelDrop();
        }
        StopHere();
        CSoundListManager::GetInstance()->PlayEmergencySound(SND_VOICE_MOVE_ERROR, 0);
        EnterState(eAPPSTATE_STANDBY, kWorkingComplete);
        return 0;
    }
    if (RepeatIsDue())
        return HandOverForRepeat("exception and repeat");
    if (nCleaning == eMODE_PLANNING_SPOT) {
        Play(SND_CLEANING_END);
        StopHere();
        EnterState(eAPPSTATE_STANDBY, kWorkingComplete);
        return 0;
    }
    BlackboxLoggingStringSimple("Cleaning Exception and Homing");
    GeneralProcessHoming(SND_SYSTEM_SILENCE, 1, 0);
    EnterState(eAPPSTATE_HOMING, kWorkingComplete);
    return 0;
}

// For a come-here or smart-voice drive a status report ends the drive, whatever its sub-code. For
// a macro run only sub-code 0 counts, and only before the area is reached; later reports change
// nothing.
int CStateWorking::HandleResponseWorkingStatus(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nCleaning = d->GetModeCleaning();
    if (nCleaning == eMODE_PLANNING_COMEHERE || nCleaning == eMODE_PLANNING_SMARTVOICE) {
        StopHere();
        if (nCleaning == eMODE_PLANNING_COMEHERE)
            Play(SND_VOICE_SPEAK_COMMAND);
        else
            PlayEmergency(SND_VOICE_MOVE_ERROR);
        EnterState(eAPPSTATE_STANDBY, kWorkingComplete);
        return 0;
    }
    if (payload->m_nSubCode == 0 && nCleaning == eMODE_PLANNING_MACRO_SECTOR) {
        // The macro area is reached: cleaning inside it begins.
        d->SetRobotState(3);
        d->SetModeCleaning(eMODE_PLANNING_MACRO);
        d->SetModePlanning(eMODE_PLANNING_MACRO);
        GeneralProcessSoundBeginWorking(0, 0, 0);
        // OnEnter did not start this count, because the cleaning mode becomes MACRO only now.
        RequestTimer(eROBOTIMER_COUNT_CLEANINGTIME, 1, 0x7FFFFFFF, eROBOTIMER_RESTART);
        Show();
    }
    return 0;
}

int CStateWorking::HandleResponseComeHereComplete() {
    printf("\n*** CStateWorking::HandleResponseComeHereComplete***\n");
    StopHere();
    EnterState(eAPPSTATE_STANDBY, kWorkingComplete);
    return 0;
}

int CStateWorking::HandleNoticeChargerContact(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    // The contact alone does not change the state; GeneralProcessChargerContact decides whether it
    // counts.
    if (GeneralProcessChargerContact(payload, 1) != 0)
        EnterState(eAPPSTATE_CHARGING, kChargingContactOn);
    return 0;
}

// Acts on crossing a threshold, not on the level itself, so repeated reports of one level do
// nothing new. From 4 to 3 the robot goes home, from 3 to 2 it stops, and from 4 straight to 2
// only the stop applies. From 2 to 1 nothing more happens than storing and showing the level.
int CStateWorking::HandleNoticeBatteryLevel(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    CheckVirtualBatteryMode(payload);
    const int nOld = d->GetBatteryLevel();
    const int nNew = payload->m_nBatteryLevel;
    // The next state is only remembered here. ChangeState comes last, after the new level has been
    // stored and shown.
    AStateApp* poNext = nullptr;
    if (nOld > 3 && nNew == 3) {
        printf("\n*** Dock Level Battery ***\n");
        const int nPlanning = d->GetModePlanning();
        // Only SB and ZZ runs are marked for continuation; a spot or macro run goes home without
        // the mark.
        if (d->GetAutoRecleaning() != 1 &&
            (nPlanning == eMODE_PLANNING_SB || nPlanning == eMODE_PLANNING_ZZ)) {
            // The run is to be continued after charging, a run that is itself a continuation
            // (2) as well: its plan still holds the floor left to clean.
            d->SetAutoRecleaning(1);
            BlackboxLoggingStringSimple("Set Auto recleaning");
        }
        GeneralProcessHoming(SND_BATTERY_LOW_SEARCH_CHARGER, 4, 20);
        BlackboxLoggingWithPose("Dock Level, Homing");
        poNext = StateTable::Create(eAPPSTATE_HOMING, kHomingLowBattery);
    }
    if (nOld > 2 && (nNew == 1 || nNew == 2)) {
        GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
        printf("\n*** Moveless Battery ***\n");
        d->SetRobotState(2);
        Play(SND_BATTERY_LOW);
        BlackboxLoggingEnd("Moveless Battery", eDIARY_RELEASE_DISCARD);
        poNext = StateTable::Create(eAPPSTATE_STANDBY, kStandbyMoveless);
    }
    if (nOld < 7 && nNew == 7) {
        printf("\n*** Full Battery ***\n");
        d->SetRobotState(0x0D);
    }
    d->SetBatteryLevel(static_cast<signed char>(nNew));
    Show();
    if (poNext != nullptr)
        ChangeState(poNext);
    return 0;
}

// Key 11 fakes a battery report: it overwrites the payload with level 3 and no charger contact and
// passes it to the normal handler. The robot goes home only if the stored level was above 3. In
// STANDBY the same key ends the simulation.
int CStateWorking::HandleCommandHidden(EventRobotState_t* payload) {
    if (payload->m_nSubCode != 11)
        return 0;
    printf("\n\n**** VIRTUAL BATTERY MODE - DOCKLV ***\n\n");
    m_eTestModeFlag = 3;
    payload->m_nBatteryLevel = 3;
    payload->m_nChargerContact = 0;
    return HandleNoticeBatteryLevel(payload);
}

int CStateWorking::HandleTimerWheelDrop() {
    // Only a result of 1 confirms the drop and leads to EMERGENCY; otherwise the run goes on.
    if (GeneralProcessTimerWheelDrop() == 1)
        EnterState(eAPPSTATE_EMERGENCY, kEmergencyReason);
    return 0;
}

int CStateWorking::HandleTimer(int timer) {
    // Once a shutdown has begun only its own timer still counts, so no other timer can set the
    // robot moving or change the state.
    if (m_nShutDownState > 0 && timer != eROBOTIMER_SHUTDOWN)
        return 0;
    if (timer == eROBOTIMER_COUNT_CLEANINGTIME) {
        GeneralProcessTimerCleaningTimeCount();
        return 0;
    }
    return DispatchMovingTimer(timer, kEmergencyReason, false);
}
