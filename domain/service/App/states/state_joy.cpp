/*
 * Holds a robot whose run was interrupted, either driven by joystick or paused; m_nSubMode tells
 * which. The entry reason in m_nEvent sets that mode and also tells the wait timer what to
 * continue. Start, resume and homing are refused while driving, and check battery and faults
 * before anything moves. The cleaning mode and the recovery value then choose between going on,
 * finding the position first and starting afresh. Helpers such as LeaveOnError and
 * RefuseLowBattery may change the state themselves, and their callers then return at once.
 */
#include "App/states/state_joy.h"

#include <cstdio>

#include "App/states/state_table.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"

REGISTER_STATE(CStateJoy, eAPPSTATE_JOY);

namespace {

// Reasons of the states this one leads to.
constexpr int kEmergencyJoyError = 4;
constexpr int kRecoveryJoyRecover = 1;
constexpr int kRecoveryChangeMode = 2;
constexpr int kHomingJoyInput = 1;
constexpr int kDockingHomingComplete = 0;
constexpr int kWorkingJoyResume = 1;
constexpr int kWorkingJoyInput = 2;
constexpr int kBackMovingJoyInput = 4;
constexpr int kChargingContactOn = 0;
constexpr int kStandbyMoveless = 18;
constexpr int kStartManoeuvreTurn = 2;
// Wait reasons: each is one above the matching pause reason.
constexpr int kWorkingWait = 8;
// Equals the wait reason in the table of CStateHoming, where 10 is the pause. HandleCommandPause
// relies on this distance of one.
constexpr int kHomingWait = 11;
constexpr int kDockingWait = 14;

// Reasons whose entry drives the robot by joystick.
bool IsDrivingReason(int reason) {
    // The numbers are those the other states pass to EnterState: 9 is a joystick press during
    // HOMING, while its 10 and 11 mean pause and wait. A new driving reason missing here would
    // make JOY start as paused.
    return reason == 0 || reason == 2 || reason == 4 || reason == 6 || reason == 9 || reason == 12 ||
           reason == 15 || reason == 17;
}

}  // namespace

void CStateJoy::OnEnter(int reason) {
    // Must come first, because IsDriving() reads this field in the lines below.
    m_nSubMode = IsDrivingReason(reason) ? DRIVING : PAUSED;
    CheckVoiceRecognitionEnable(IsDriving() ? 0 : 1);
    BlackboxLoggingEnd(IsDriving() ? "JoyDrive" : "Pause", eDIARY_RELEASE_NONE);
    RequestTimer(eROBOTIMER_COUNT_CLEANINGTIME, 1, 0x7FFFFFFF, eROBOTIMER_PAUSE);
}

const char* CStateJoy::GetStateNameForResponseToSmartControl() {
    // Robot state 2, which is also set when a run is abandoned, is reported under name 0; any
    // other state under name 1.
    return APPSTATE_GetResponseName(m_poRobotDataManager->GetRobotState() == 2 ? 0 : 1);
}

// Each command in this range, which follows the enum's numeric order, touches the no-input timer
// and ends a pending wait. A voice event is excepted, since what was said is not known yet. The
// result is false throughout, so nothing is filtered out here.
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
        case eROBOEVENT_COMMAND_JOY_PRESS:
            return HandleCommandJoyPress(payload);
        case eROBOEVENT_COMMAND_JOY_RELEASE:
            return HandleCommandJoyRelease();
        case eROBOEVENT_COMMAND_FROM_SOUND:
            return HandleCommandFromSound(payload);
        case eROBOEVENT_RESPONSE_AUTODOCKING:
            return HandleResponseAutoDocking(payload);
        case eROBOEVENT_EMERGENCY_WHEEL_STUCK_LEFT:
        case eROBOEVENT_EMERGENCY_WHEEL_STUCK_RIGHT:
        case eROBOEVENT_EMERGENCY_WHEEL_ENCODERERROR:
        case eROBOEVENT_EMERGENCY_AGITATOR:
        case eROBOEVENT_EMERGENCY_SUCTION:
        case eROBOEVENT_EMERGENCY_ROBOT_STUCK:
            // The general process judges the fault; when it returns false the robot stays in JOY.
            if (GeneralProcessMovingEmergency(event, payload))
                EnterState(eAPPSTATE_EMERGENCY, kEmergencyJoyError);
            return 0;
        case eROBOEVENT_NOTICE_ROBOT_BACKWARD:
            return KeepMotionReverseState(payload);
        case eROBOEVENT_COMMAND_WAIT_A_MOMENT:
        case eROBOEVENT_NOTICE_DIAGNOSIS:
            return 0;
        case eROBOEVENT_NOTICE_SMART_UPDATE_START:
            // Only CHARGING lets a software update start.
            DEBG_Print(eDEBG_INFO, "%s : Unknown Event 0x%X\n", CLASS_NAME, event);
            return 0;
        default:
            return IsResponseOfOtherWork(event) ? 0 : AStateApp::Dispatch(event, payload, message);
    }
}

// True means that EMERGENCY has been entered already, so the caller must not go on.
bool CStateJoy::LeaveOnError() {
    if (GeneralProcessCheckError() == 0)
        return false;
    EnterState(eAPPSTATE_EMERGENCY, kEmergencyJoyError);
    return true;
}

// True means the command has been dealt with in another way. Levels 1 and 2 stop the robot; level
// 3 replaces the requested run by a trip to the charger, by way of RECOVERY if the position must
// first be found. Any other level returns false and the caller proceeds.
bool CStateJoy::RefuseLowBattery(const char* what) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nLevel = d->GetBatteryLevel();
    if (nLevel < 1 || nLevel > 3)
        return false;
    if (IsMoveless(nLevel)) {
        printf("CStateJoy::%s - Low Battery(%d), Don't work\n", what, nLevel);
        MovelessStop();
        return true;
    }
    printf("CStateJoy::%s - DockLevel Battery(%d)\n", what, nLevel);
    if (d->GetRecoveryRequired() == 2) {
        GeneralProcessRecovery();
        EnterState(eAPPSTATE_RECOVERY, kRecoveryJoyRecover);
    } else {
        GeneralProcessHoming(SND_BATTERY_LOW_SEARCH_CHARGER, 4, 20);
        EnterState(eAPPSTATE_HOMING, kHomingJoyInput);
    }
    return true;
}

// Prepares a new run that begins with a turning manoeuvre. Clearing the cleaning mode drops the
// interrupted run, while the planning mode keeps what is to follow. The caller still has to enter
// BACKMOVING.
void CStateJoy::StartFromHere(unsigned char robotState, signed char planning) {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetRobotState(robotState);
    d->SetModeCleaning(0);
    d->SetModePlanning(planning);
    GeneralProcessSoundBeginWorking(0, 0, 0);
    CheckVoiceRecognitionEnable(0);
    Show();
    m_poEventServiceMessage->SendRequestBackMoving(kStartManoeuvreTurn);
}

// The payload may be null, because the resume handlers pass nullptr when they fall back to a fresh
// start; the check before reading the sub-code is needed for that.
int CStateJoy::HandleCommandBegin(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    // A reservation alarm does not start a run from here.
    if (IsDriving() || (payload != nullptr && payload->m_nSubCode == 5))
        return 0;
    if (LeaveOnError() || RefuseLowBattery("HandleCommandBegin"))
        return 0;
    // A macro sector run goes straight to WORKING, without the manoeuvre and without clearing its
    // cleaning mode.
    if (d->GetModeCleaning() == eMODE_PLANNING_MACRO_SECTOR) {
        d->SetModePlanning(eMODE_PLANNING_MACRO_SECTOR);
        GeneralProcessCommandWorking(0, 0, 0);
        EnterState(eAPPSTATE_WORKING, kWorkingJoyInput);
        Acknowledge();
        return 0;
    }
    StartFromHere(3, d->GetModeSelection());
    d->SetBeginAtStation(0);
    EnterState(eAPPSTATE_BACKMOVING, kBackMovingJoyInput);
    Acknowledge();
    return 0;
}

int CStateJoy::HandleCommandResume() {
    CRobotDataManager* d = m_poRobotDataManager;
    // The battery is tested before the faults here, the reverse of HandleCommandBegin. With level
    // 3 and a recorded fault, a resume therefore takes the battery's way and a start goes to
    // EMERGENCY.
    if (IsDriving() || RefuseLowBattery("HandleCommandResume") || LeaveOnError())
        return 0;
    // A spot run, or a run whose position was lost, starts afresh.
    if (d->GetModeCleaning() == eMODE_PLANNING_SPOT || d->GetRecoveryRequired() == 3)
        return HandleCommandBegin(nullptr);
    // With value 2 the robot was lifted and must find its position before the run can continue.
    if (d->GetRecoveryRequired() == 2) {
        GeneralProcessRecovery();
        EnterState(eAPPSTATE_RECOVERY, kRecoveryJoyRecover);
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
    // Only these three modes are resumed. With a paused homing, for example, the same key starts a
    // new cleaning.
    if (nCleaning == eMODE_PLANNING_SB || nCleaning == eMODE_PLANNING_ZZ || nCleaning == eMODE_PLANNING_MACRO)
        return HandleCommandResume();
    return HandleCommandBegin(nullptr);
}

int CStateJoy::HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload) {
    return StartKeyActs(payload, true) ? HandleCommandBeginOrResume() : 0;
}

// Lowering a wait reason by one turns it into the matching pause reason, for example 11 into 10.
// HandleTimerResumeFromWait then no longer recognises a wait and does nothing when the timer
// fires.
int CStateJoy::HandleCommandPause(eSoundList_t sound) {
    // The resume-from-wait timer no longer acts.
    if (m_nEvent == kWorkingWait || m_nEvent == kHomingWait || m_nEvent == kDockingWait)
        --m_nEvent;
    m_nSubMode = PAUSED;
    CheckVoiceRecognitionEnable(1);
    GeneralProcessPause(sound);
    Acknowledge();
    return 0;
}

int CStateJoy::HandleCommandHoming() {
    return ProcessHoming(SND_HOMING_SEARCH_CHARGER);
}

int CStateJoy::ProcessHoming(eSoundList_t sound) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (IsDriving())
        return 0;
    // Only a moveless battery prevents the homing; at level 3 the charger is just where the robot
    // should go.
    if (IsMoveless(d->GetBatteryLevel())) {
        printf("CStateJoy::ProcessHoming - Moveless(%d), Don't work\n", d->GetBatteryLevel());
        MovelessStop();
        return 0;
    }
    if (LeaveOnError())
        return 0;
    const int nCleaning = d->GetModeCleaning();
    // Acknowledged once here, since every branch below carries the command out.
    Acknowledge();
    if (d->GetRecoveryRequired() == 2) {
        // The position is found first; the homing follows.
        d->SetModeCleaning(eMODE_PLANNING_HOMING);
        GeneralProcessRecovery();
        EnterState(eAPPSTATE_RECOVERY, kRecoveryChangeMode);
        return 0;
    }
    // The mode of the interrupted run decides. A paused homing or docking is resumed in its own
    // state, which is also how a wait begun in HOMING continues. Any other run is given up for a
    // new homing.
    switch (nCleaning) {
        case 0:
            // Nothing interrupted: the robot heads home from where it stands.
            d->SetTurbo(0);
            d->SetCurrentTurboMode(0);
            StartFromHere(4, eMODE_PLANNING_HOMING);
            EnterState(eAPPSTATE_BACKMOVING, kBackMovingJoyInput);
            return 0;
        case eMODE_PLANNING_HOMING:
            GeneralProcessResume(0, sound);
            EnterState(eAPPSTATE_HOMING, kHomingJoyInput);
            return 0;
        case eMODE_PLANNING_DOCKING:
            GeneralProcessResume(0, sound);
            EnterState(eAPPSTATE_DOCKING, kDockingHomingComplete);
            return 0;
        default:
            GeneralProcessHoming(sound, 0, 0);
            EnterState(eAPPSTATE_HOMING, kHomingJoyInput);
            return 0;
    }
}

int CStateJoy::HandleCommandJoyPress(EventRobotState_t* payload) {
    if (LeaveOnError() || JoyPressRefusedForBattery(CLASS_NAME))
        return 0;
    // Only the first press of a drive beeps.
    const bool bBeep = !IsDriving();
    // Set only after bBeep has been taken, because IsDriving() reads this field.
    m_nSubMode = DRIVING;
    CheckVoiceRecognitionEnable(0);
    GeneralProcessJoyPress(payload, bBeep);
    Acknowledge();
    return 0;
}

int CStateJoy::HandleCommandJoyRelease() {
    m_nSubMode = PAUSED;
    CheckVoiceRecognitionEnable(1);
    GeneralProcessJoyRelease(1);
    Acknowledge();
    return 0;
}

int CStateJoy::HandleEmergencyDustBin(EventRobotState_t* payload) {
    m_poRobotDataManager->SetDustBin(static_cast<signed char>(payload->m_nDustBin));
    // The value 1 means the bin is in place again. Any other value cancels the wait, so that its
    // timer does not restart the robot without a bin.
    if (payload->m_nDustBin == 1)
        GeneralProcessPause(SND_SYSTEM_DDING);
    else
        CancelWaitAMoment();
    return 0;
}

// Lift 1 is a raised robot and 0 one set down; other values change nothing beyond the record.
// Without an interrupted run there is no position worth keeping, so the handler ends early.
int CStateJoy::HandleEmergencyWheelDrop(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    NoteWheelDrop(payload);
    const int nCleaning = d->GetModeCleaning();
    if (nCleaning == 0)
        return 0;
    if (d->GetRobotLift() == 1) {
        CancelWaitAMoment();
        // The position must be found again, or it is lost.
        MarkPositionLost();
        // Only a driven robot can go to EMERGENCY here; one lifted while paused stays in JOY.
        if (IsDriving() && GeneralProcessTimerWheelDrop() != 0)
            EnterState(eAPPSTATE_EMERGENCY, kEmergencyJoyError);
        return 0;
    }
    if (d->GetRobotLift() != 0)
        return 0;
    Play(SND_SYSTEM_DDING);
    if (d->GetRecoveryRequired() == 2) {
        // Spot and macro runs cannot go on after a recovery.
        if (nCleaning == eMODE_PLANNING_SPOT || nCleaning == eMODE_PLANNING_MACRO ||
            nCleaning == eMODE_PLANNING_MACRO_SECTOR) {
            d->SetRecoveryRequired(3);
        } else {
            d->SetRobotState(5);
            Show();
        }
    }
    // A separate test rather than an else, so that it also catches the 3 set just above. A spot
    // run with value 2 becomes 3 and is abandoned in the same call; a zigzag run keeps 2 and gets
    // robot state 5. The 3 is left standing, which makes HandleCommandResume start afresh.
    if (d->GetRecoveryRequired() == 3) {
        // The run is abandoned: a resume starts afresh.
        d->SetRobotState(2);
        d->SetModeCleaning(0);
        d->SetModePlanning(d->GetModeSelection());
        Show();
    }
    return 0;
}

int CStateJoy::HandleNoticeChargerContact(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    CheckVirtualBatteryMode(payload);
    // Losing the contact clears the recovery value and the dock state, but does not leave JOY.
    if (payload->m_nChargerContact == 0) {
        d->SetRecoveryRequired(0);
        d->SetDockState(0);
        return 0;
    }
    if (GeneralProcessChargerContact(payload, 1) != 0)
        EnterState(eAPPSTATE_CHARGING, kChargingContactOn);
    return 0;
}

int CStateJoy::HandleNoticeBatteryLevel(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    // The decisions below use the level returned by the general process, not the one in the
    // payload.
    const int nLevel = GeneralProcessBatteryLevel(static_cast<signed char>(payload->m_nBatteryLevel));
    if (nLevel == 3)
        return 0;
    // Levels 1 and 2 go on to STANDBY. Level 3 has returned already without touching the no-input
    // timer, which is set only for the remaining levels.
    if (!IsMoveless(nLevel)) {
        GeneralProcessSetNoInputTimer(0);
        return 0;
    }
    Play(SND_BATTERY_LOW);
    EnterState(eAPPSTATE_STANDBY, kStandbyMoveless);
    return 0;
}

int CStateJoy::HandleCleaningTimeRequest() {
    if (!IsDriving())
        ResponseCleaningTimeToSmartControl();
    return 0;
}

int CStateJoy::HandleTimer(int timer) {
    // Once a shutdown is under way, only its own timer is still served; a wait that runs out
    // meanwhile cannot start the robot.
    if (m_nShutDownState > 0 && timer != eROBOTIMER_SHUTDOWN)
        return 0;
    return timer == eROBOTIMER_RESUME_FROM_WAIT ? HandleTimerResumeFromWait() : DispatchRestingTimer(timer);
}

// The entry reason tells what the wait interrupted: 8 resumes the cleaning, 11 and 14 go on
// towards the charger. Both ways pass through the command handlers, so their battery and fault
// checks apply here too.
int CStateJoy::HandleTimerResumeFromWait() {
    if (m_nEvent == kWorkingWait) {
        printf("*** HandleTimerResumeFromWait - Homing Accept ***\n");
        return HandleCommandResume();
    }
    if (m_nEvent == kHomingWait || m_nEvent == kDockingWait) {
        printf("*** HandleTimerResumeFromWait - Homing Accept ***\n");
        return HandleCommandHoming();
    }
    printf("*** HandleTimerResumeFromWait - Wrong event ***\n");
    return 0;
}
