/*
 * Decides what the robot may do while it sits on its charger, and how it leaves. Dispatch hands
 * each event to a handler; those that would drive the robot off first pass LeaveDockGate and a
 * battery check, then set the robot data, ask for the back-off and enter the next state. Two
 * marks, one for the power switch being off and one for a full charge, follow the dock state and
 * steer event filtering, timers and the display. When a contact-off delay is configured, a lost
 * contact is confirmed by a timer, unless a departure or reservation command finds it first and
 * settles it at once.
 */
#include "App/states/state_charging.h"

#include <cstdio>
#include <cstring>

#include "App/application.h"
#include "App/sound_list_manager.h"
#include "App/states/state_table.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/smart_control_manager_service_message.h"
#include "driver/rtc_driver.h"
#include "osac/socket.h"
#include "osal/host.h"

REGISTER_STATE(CStateCharging, eAPPSTATE_CHARGING);

namespace {

// Goes with each move to STANDBY here, including the voice back-off, which leaves the dock on
// command and not through a lost contact.
constexpr int kStandbyContactOff = 1;
constexpr int kBackMovingInput = 0;
constexpr int kBackMovingJoy = 1;
constexpr int kReservationInput = 2;
constexpr int kReservationSetDate = 5;
constexpr int kDiagnosisInput = 0;
constexpr int kEscapeSeconds = 10;
constexpr int kDisplayOffSeconds = 60;
constexpr int kShutdownSeconds = 5;
// Lowest battery level at which an update is accepted: level 4 is answered with 0, level 5 with 1.
constexpr int kUpdateLevel = 5;
// Sub code of a begin command that was raised by an alarm; HandleCommandBegin checks such a start
// against the stored reservation.
constexpr int kAlarmStart = 5;
constexpr int kJoyBackward = 2;
constexpr int kSmartVoiceBackward = 2;
constexpr int kDiagnosisBehavior = 8;
constexpr int kRobotStateCharged = 0x0D;
constexpr int kRobotStateDiagnosis = 0x0E;

// Dock states of the robot data.
constexpr int kDockOff = 0;
constexpr int kDockPowerSwitchOff = 2;
constexpr int kDockFull = 3;

// An angle brought into [-180, 180] by steps of 360.
int Normalise(int angle) {
    // Both ends of the range stay as they are: 180 and -180 are returned unchanged, 181 becomes
    // -179 and 540 becomes 180.
    while (angle > 180)
        angle -= 360;
    while (angle < -180)
        angle += 360;
    return angle;
}

}  // namespace

// The marks are cleared first because CheckBatteryFullState, further down, sets them again from
// the dock state; in the other order a switch-off or full charge already present on entry would be
// lost.
void CStateCharging::OnEnter(int) {
    m_nPowerSwitchMark = 0;
    m_nFullChargeMark = 0;
    m_nCleaningTimeCount = 0;
    m_poRobotDataManager->SetMajorCleanComplete(false);
    // A negative value means the delay has not been loaded yet, so the parameter is read on the
    // first entry and kept afterwards. A delay of 0 turns off the bridging of short contact losses
    // in HandleNoticeChargerContact.
    if (m_nContactOffDelay < 0) {
        m_nContactOffDelay = GetAppParameterValue("CONTACTOFF_DELAY", 1, 0x7FFFFFFF, 0);
        printf("CStateCharging - Set Contact Off Delay %d\n", m_nContactOffDelay);
    }
    CheckBatteryFullState();
    CancelWaitAMoment();
    CheckVoiceRecognitionEnable(1);
    RequestTimer(eROBOTIMER_COUNT_CLEANINGTIME, 1, 0x7FFFFFFF, eROBOTIMER_PAUSE);
}

void CStateCharging::StartNoInputTimer() {
    // The robot never powers itself off while charging.
    m_poRobotDataManager->SetModeCleaning(0);
    if (m_unSetNoInputEventDuration != 0) {
        RequestTimer(eROBOTIMER_NOINPUT, m_unNoInputEventDuration, 1, eROBOTIMER_PAUSE);
        m_nMovelessBatteryFlag = 0;
    }
}

// True marks an event to be dropped. Contact notices must pass because HandleNoticeChargerContact
// is what clears the mark again, and timers must pass because the repeated switch warning runs on
// one.
bool CStateCharging::FilterEvent(int event, EventRobotState_t*) {
    // With the power switch off only the contacts and the timers count.
    return m_nPowerSwitchMark != 0 && event != eROBOEVENT_NOTICE_CHARGER_CONTACT && event != eROBOEVENT_TIMER;
}

int CStateCharging::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_SET_BACKUPDATA:
            return HandleSetBackupData(message);
        case eROBOEVENT_COMMAND_BEGIN:
        case eROBOEVENT_COMMAND_BEGIN_OR_RESUME:
            return HandleCommandBegin(payload);
        case eROBOEVENT_COMMAND_PAUSE:
            return HandleCommandPause();
        case eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME:
            // The key lock is tested before the input type, so a locked panel stops every kind of
            // press here, not only those that would start a run.
            if (GeneralProcessCheckKeyLock(payload, true) != 0) {
                printf("\n*** Key Locked !!! ***\n");
                return 0;
            }
            // A long press reports several input types; only its release, or a plain click, starts
            // the run, so one press does not start it twice.
            return payload->m_nInputType == eROBOINPUT_CLICK ||
                           payload->m_nInputType == eROBOINPUT_LONG_RELEASE
                       ? HandleCommandBegin(payload)
                       : 0;
        case eROBOEVENT_COMMAND_JOY_PRESS:
            return HandleCommandJoyPress(payload);
        case eROBOEVENT_COMMAND_FROM_SOUND:
            return HandleCommandFromSound(payload);
        case eROBOEVENT_COMMAND_SHUTDOWN:
            return HandleSmartCommandShutDown();
        case eROBOEVENT_RESPONSE_AUTODOCKING:
            BlackboxUpdateStatisticData(0);
            return 0;
        case eROBOEVENT_EMERGENCY_DUSTBIN:
            // The comparison has to come before the new value is stored: the sound marks a change,
            // and repeated notices with the same value stay silent.
            if (payload->m_nDustBin != m_poRobotDataManager->GetDustBin())
                PlayEmergency(SND_SYSTEM_DDING);
            m_poRobotDataManager->SetDustBin(static_cast<signed char>(payload->m_nDustBin));
            return 0;
        case eROBOEVENT_EMERGENCY_WHEEL_DROP:
            NoteWheelDrop(payload);
            return 0;
        // These faults are swallowed on the dock and do not reach the base class.
        case eROBOEVENT_EMERGENCY_WHEEL_STUCK_LEFT:
        case eROBOEVENT_EMERGENCY_WHEEL_STUCK_RIGHT:
        case eROBOEVENT_EMERGENCY_WHEEL_ENCODERERROR:
        case eROBOEVENT_EMERGENCY_AGITATOR:
        case eROBOEVENT_EMERGENCY_SUCTION:
            return 0;
        case eROBOEVENT_EMERGENCY_ROBOT_STUCK:
            GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
            return 0;
        case eROBOEVENT_NOTICE_ROBOT_BACKWARD:
            return KeepMotionReverseState(payload);
        // Listed so that they end here; without these cases they would fall to the default branch
        // and could be handled by the base class.
        case eROBOEVENT_COMMAND_RESUME:
        case eROBOEVENT_COMMAND_HOMING:
        case eROBOEVENT_COMMAND_JOY_RELEASE:
        case eROBOEVENT_COMMAND_CLEAN_HERE:
        case eROBOEVENT_COMMAND_MACRO:
        case eROBOEVENT_COMMAND_HOMING_OR_DOWN:
        case eROBOEVENT_COMMAND_SET_BIRTH:
        case eROBOEVENT_COMMAND_WAIT_A_MOMENT:
        case eROBOEVENT_NOTICE_DIAGNOSIS:
            return 0;
        default:
            // Two ranges of responses are ignored by their enum values, so the order of the
            // enumerators matters: a new one placed inside a range is silently dropped. Cases
            // above, such as the auto-docking response, are matched first and are not affected.
            if ((event >= eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE &&
                 event <= eROBOEVENT_RESPONSE_WORKING_COMPLETE) ||
                (event >= eROBOEVENT_RESPONSE_HOMING_COMPLETE && event <= eROBOEVENT_RESPONSE_CURRENT_STATE))
                return 0;
            return AStateApp::Dispatch(event, payload, message);
    }
}

int CStateCharging::HandleSetBackupData(AServiceMessage* message) {
    // Taken before the backup data is processed, so the test below sees the flag as it was when
    // the message arrived. The charging sound needs a flag of 0 and a result that is not negative;
    // otherwise the two values are only logged.
    const int nStart = m_nStartFlag;
    const int nCode = GeneralProcessSetBackuptData(message);
    if (nStart == 0 && nCode >= 0)
        Play(SND_BATTERY_CHARGING_BEGIN);
    else
        printf("CStateCharging::HandleSetBackupData - %d %d\n", nStart, nCode);
    m_poSmartControlManagerServiceMessage->SendRefreshNetworkSetting();
    return 0;
}

// The warning repeats because HandleTimer calls this again each time the timer expires while the
// power switch mark is set.
void CStateCharging::RestartEscapeTimer() {
    RequestTimer(eROBOTIMER_ESCAPE_STATE, kEscapeSeconds, 1, eROBOTIMER_RESTART);
}

// Sets the marks and timers from the stored dock state: -1 for power switch off, 1 for full, 0 for
// anything else. OnEnter and LeaveDockGate ignore the result and call it for these effects.
int CStateCharging::CheckBatteryFullState() {
    switch (m_poRobotDataManager->GetDockState()) {
        case kDockPowerSwitchOff:
            m_nPowerSwitchMark = 1;
            RestartEscapeTimer();
            return -1;
        case kDockFull:
            m_nFullChargeMark = 1;
            RequestTimer(eROBOTIMER_DISPLAYOFF_FULLCHARGE1MIN, kDisplayOffSeconds, 1, eROBOTIMER_RESTART);
            return 1;
        default:
            return 0;
    }
}

// Returns the error number, where 0 means the robot may leave. A negative prompt means the error
// has no sound, but it still blocks the departure.
int CStateCharging::ChargingProcessCheckError() {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nError = d->CheckErrorState();
    printf("\n*** CStateCharging::ChargingProcessCheckError = %d***\n", nError);
    // A battery too low to leave speaks only on the dock.
    const int nSound = nError == 6 ? SND_BATTERY_LOW_CHARGING : ErrorPrompt(nError);
    if (nSound >= 0)
        PlayEmergency(static_cast<eSoundList_t>(nSound));
    return nError;
}

void CStateCharging::ForgetContact() {
    CRobotDataManager* d = m_poRobotDataManager;
    // With the value 1 a full battery starts the re-cleaning by itself, so the recovery flag must
    // survive the lost contact; for other values it is cleared.
    if (d->GetAutoRecleaning() != 1)
        d->SetRecoveryRequired(0);
    d->SetRobotState(2);
    GeneralProcessCancelOnetimeReservation();
    m_nPowerSwitchMark = 0;
    m_nFullChargeMark = 0;
}

// Catches a contact loss that is still being bridged: HandleNoticeChargerContact has already
// stored the dock state as off, but the state is still CHARGING. Returns 1 in that case and leaves
// the move to STANDBY to the caller.
int CStateCharging::CheckContactOffBeforeWorking(int showDisplay) {
    if (m_poRobotDataManager->GetDockState() != kDockOff)
        return 0;
    printf("CStateCharging::CheckContactOffBeforeWorking - Contact Off detected\n");
    // Paused because the loss is settled here; otherwise the timer would still expire for a
    // contact that has already been given up.
    RequestTimer(eROBOTIMER_CHARGECONTACT_OFF, static_cast<unsigned int>(m_nContactOffDelay), 1,
                 eROBOTIMER_PAUSE);
    ForgetContact();
    if (showDisplay != 0)
        Show();
    return 1;
}

// Common check before a departure. 1 means the contact was gone and STANDBY has been entered, 0
// means an error keeps the robot on the dock, and -1 means it may go. Callers return any result of
// 0 or more as their own and must not touch the state afterwards.
int CStateCharging::LeaveDockGate(bool ack) {
    if (CheckContactOffBeforeWorking(0) != 0) {
        EnterState(eAPPSTATE_STANDBY, kStandbyContactOff);
        if (ack)
            Acknowledge();
        return 1;
    }
    if (ChargingProcessCheckError() != 0) {
        // The robot stays, so the marks are set again from the dock state; with a full battery
        // this also restarts the minute until the display changes.
        CheckBatteryFullState();
        return 0;
    }
    return -1;
}

// Refuses levels 1 to 3 with a spoken prompt. Levels of 4 and above pass, and so does 0.
bool CStateCharging::RefuseLowBattery(const char* handler) {
    const int nLevel = m_poRobotDataManager->GetBatteryLevel();
    if (nLevel < 1 || nLevel > 3)
        return false;
    printf("CStateCharging::%s - Low Battery(%d), Don't work\n", handler, nLevel);
    Play(SND_BATTERY_LOW_CHARGING);
    return true;
}

// The payload may be null, as when the hidden test mode starts a run, so each use of it here needs
// a check. The order is gate, alarm check, battery, then the changes to the robot data; a refusal
// returns before the mode and reservation are touched.
int CStateCharging::HandleCommandBegin(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nGate = LeaveDockGate(true);
    if (nGate >= 0)
        return nGate;
    // An alarm start without a stored reservation does not begin a run: an alarm request is sent
    // instead and the robot stays in CHARGING.
    if (payload != nullptr && payload->m_nSubCode == kAlarmStart && !d->GetReservationIsExist()) {
        printf("CStateCharging::HandleCommandBegin - Wrong Alarm\n");
        m_poEventServiceMessage->SendRequestAlarm(0, -1, -1);
        return 0;
    }
    if (RefuseLowBattery("HandleCommandBegin"))
        return 0;
    // A zeroed event gives the reservation check a valid pointer when the run was started without
    // a payload.
    EventRobotState_t stNone = {};
    const int nReservation = GeneralProcessCheckReservation(payload != nullptr ? payload : &stNone);
    d->SetRobotState(3);
    d->SetModeCleaning(0);
    d->SetModePlanning(d->GetModeSelection());
    GeneralProcessSoundBeginWorking(nReservation, 1, 0);
    CheckVoiceRecognitionEnable(0);
    Show();
    d->SetBeginAtStation(1);
    // An auto re-cleaning value of 2 asks for kind 4, which the joystick back-off also uses; any
    // other value asks for kind 1, as patrol does.
    m_poEventServiceMessage->SendRequestBackMoving(d->GetAutoRecleaning() == 2 ? 4 : 1);
    d->SetDockState(kDockOff);
    EnterState(eAPPSTATE_BACKMOVING, kBackMovingInput);
    Acknowledge();
    return 0;
}

// Nothing is moving on the dock, so pause cancels a pending re-cleaning instead; a full battery
// then no longer starts one. The display is redrawn only if there was something to cancel, while
// the sound and the acknowledgement come in either case.
int CStateCharging::HandleCommandPause() {
    printf("CStateCharging::HandleCommandPause - Reset AutoRecleaning\n");
    if (m_poRobotDataManager->GetAutoRecleaning() != 0) {
        m_poRobotDataManager->SetAutoRecleaning(0);
        Show();
    }
    Play(SND_SYSTEM_DDING);
    Acknowledge();
    return 0;
}

int CStateCharging::HandleCommandComeHere(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nGate = LeaveDockGate(true);
    if (nGate >= 0)
        return nGate;
    if (RefuseLowBattery("HandleCommandComeHere"))
        return 0;
    GeneralProcessCancelOnetimeReservation();
    printf("CStateCharging::HandleCommandComeHere - Reset AutoRecleaning\n");
    d->SetAutoRecleaning(0);
    d->SetRobotState(3);
    d->SetModePlanning(eMODE_PLANNING_COMEHERE);
    GeneralProcessSoundBeginWorking(0, 0, 0);
    CheckVoiceRecognitionEnable(0);
    Show();
    // The angle arrives in an unsigned 16-bit field, and the cast restores its sign: 65446 is read
    // as -90. The brought-in value is also written back to the payload for whoever reads it next.
    const int nAngle = Normalise(static_cast<int16_t>(payload->m_nAngle));
    payload->m_nAngle = static_cast<uint16_t>(static_cast<int16_t>(nAngle));
    // The robot will face away from the dock.
    d->SetAngleComeHere(static_cast<short>(Normalise(nAngle >= 0 ? nAngle - 180 : nAngle + 180)));
    m_poEventServiceMessage->SendRequestBackMoving(0);
    EnterState(eAPPSTATE_BACKMOVING, kBackMovingInput);
    Acknowledge();
    return 0;
}

// Follows the pattern of the other departures but sends no acknowledgement, neither when the gate
// moves to STANDBY nor on success, and does not set the planning mode.
int CStateCharging::HandleCommandPatrol() {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nGate = LeaveDockGate(false);
    if (nGate >= 0)
        return nGate;
    if (RefuseLowBattery("HandleCommandPatrol"))
        return 0;
    GeneralProcessCancelOnetimeReservation();
    printf("CStateCharging::HandleCommandPatrol - Reset AutoRecleaning\n");
    d->SetAutoRecleaning(0);
    d->SetRobotState(3);
    CheckVoiceRecognitionEnable(0);
    Show();
    m_poEventServiceMessage->SendRequestBackMoving(1);
    EnterState(eAPPSTATE_BACKMOVING, kBackMovingInput);
    return 0;
}

// Shared preparation for the joystick and voice back-offs. It does not change the state: the
// caller must enter one afterwards, BACKMOVING for the joystick and STANDBY for voice.
void CStateCharging::BackOffByHand(int kind) {
    CRobotDataManager* d = m_poRobotDataManager;
    GeneralProcessCancelOnetimeReservation();
    d->SetAutoRecleaning(0);
    d->SetRobotState(2);
    d->SetModePlanning(eMODE_PLANNING_PAUSE);
    GeneralProcessSoundBeginWorking(0, 0, 0);
    CheckVoiceRecognitionEnable(0);
    Show();
    // The homing point comes from parameters and is set before the back-off is requested, while
    // the robot still stands on the dock.
    XYThetaInt32_t stBehind = PoseOfParameters("HOMING_X_MM_1", "HOMING_Y_MM_1", "HOMING_ANGLE_DEG_1");
    m_poNavigationServiceMessage->SetHomingPointRelative(1, &stBehind);
    m_poEventServiceMessage->SendRequestBackMoving(kind);
    d->SetDockState(kDockOff);
}

// The gate runs before the direction is looked at, so a press in any direction moves to STANDBY
// when the contact is gone, or speaks a pending error. On the dock only backward leads to a
// movement.
int CStateCharging::HandleCommandJoyPress(EventRobotState_t* payload) {
    const int nGate = LeaveDockGate(false);
    if (nGate >= 0)
        return nGate;
    if (payload->m_nJoystick != kJoyBackward || RefuseLowBattery("HandleCommandJoyPress"))
        return 0;
    printf("CStateCharging::HandleCommandJoyPress - Reset AutoRecleaning\n");
    BackOffByHand(4);
    EnterState(eAPPSTATE_BACKMOVING, kBackMovingJoy);
    Acknowledge();
    return 0;
}

int CStateCharging::HandleCommandSmartVoice(EventRobotState_t* payload) {
    const int nGate = LeaveDockGate(true);
    if (nGate >= 0)
        return nGate;
    if (payload->m_nSmartVoiceCommand != kSmartVoiceBackward) {
        printf("CStateCharging::HandleCommandSmartVoice - Only Backward Command Can Be Excuted\n");
        return 0;
    }
    if (RefuseLowBattery("HandleCommandSmartVoice"))
        return 0;
    printf("CStateCharging::HandleCommandSmartVoice - Reset AutoRecleaning\n");
    // Backing off by 300 mm without a turn; its end reaches STANDBY, which ignores it.
    BackOffByHand(5);
    EnterState(eAPPSTATE_STANDBY, kStandbyContactOff);
    Acknowledge();
    return 0;
}

// Returns the handler's result with a name for the statistics. The name is set even if the handler
// refused, for instance on low battery, and stays null for commands that have no effect here.
AStateApp::VoiceOutcome_t CStateCharging::ActOnVoice(int nCommand, EventRobotState_t* payload) {
    int nResult = 0;
    const char* pcCount = nullptr;
    switch (nCommand) {
        case eROBOEVENT_COMMAND_BEGIN_OR_RESUME:
            nResult = HandleCommandBegin(payload);
            pcCount = "VOICE_START";
            break;
        case eROBOEVENT_COMMAND_SMARTVOICE:
            nResult = HandleCommandSmartVoice(payload);
            pcCount = "SMARTVOICE";
            break;
        case eROBOEVENT_COMMAND_PAUSE:
        case eROBOEVENT_COMMAND_HOMING:
        case eROBOEVENT_COMMAND_COMEHERE:
            ListenAgain();
            break;
        default:
            break;
    }
    return {nResult, pcCount};
}

// The robot does not drive off, so errors and battery level are not checked; a lost contact still
// has to be settled first. RESERVATION is entered only when GeneralProcessSetReservation returns
// 0.
int CStateCharging::HandleCommandReservation(EventRobotState_t* payload) {
    if (CheckContactOffBeforeWorking(1) != 0) {
        EnterState(eAPPSTATE_STANDBY, kStandbyContactOff);
        return 1;
    }
    if (GeneralProcessCheckKeyLock(payload, true) != 0) {
        printf("\n*** Key Locked !!! ***\n");
        return 0;
    }
    if (GeneralProcessSetReservation(payload) == 0) {
        EnterState(eAPPSTATE_RESERVATION, kReservationInput);
        Acknowledge();
    }
    return 0;
}

int CStateCharging::HandleCommandSetDate(EventRobotState_t* payload) {
    if (CheckContactOffBeforeWorking(1) != 0) {
        EnterState(eAPPSTATE_STANDBY, kStandbyContactOff);
        Acknowledge();
        return 1;
    }
    if (GeneralProcessCheckKeyLock(payload, true) != 0) {
        printf("\n*** Key Locked !!! ***\n");
        return 0;
    }
    GeneralProcessSetDate();
    EnterState(eAPPSTATE_RESERVATION, kReservationSetDate);
    Acknowledge();
    return 0;
}

int CStateCharging::HandleCommandDiagnosis(EventRobotState_t*) {
    CRobotDataManager* d = m_poRobotDataManager;
    int nCode = 0;
    eSoundList_t eSound = SND_SD_LOWBATTERY;
    // The first condition that matches wins and only its code is reported: at level 2 with a dust
    // bin value of 0, the answer is 1. The sound set above belongs to this first code.
    if (d->GetBatteryLevel() >= 1 && d->GetBatteryLevel() <= 3) {
        nCode = 1;
    } else if (d->GetDustBin() == 0) {
        nCode = 2;
        eSound = SND_SD_DUSTBIN;
    } else if (d->GetMopAttached() == 1) {
        nCode = 3;
        eSound = SND_SD_MOP;
    }
    if (nCode != 0) {
        m_poSmartControlManagerServiceMessage->SendResponseDiagnosisError(nCode);
        PlayEmergency(eSound);
        return 0;
    }
    const int nLift = d->GetRobotLift();
    if (nLift != 0) {
        CSoundListManager* poSounds = CSoundListManager::GetInstance();
        // The lift value is a bit field: 2 selects the left prompt and 4 the right one. 6 has both
        // bits, and any odd value is treated the same way, so 3 plays both prompts while 2 plays
        // only the left. Each case is reported as code 4.
        if (nLift == 6 || (nLift & 1) != 0) {
            poSounds->PlayEmergencySound(SND_SD_WHEELLEFT, 2);
            poSounds->PlayEmergencySound(SND_SD_WHEELRIGHT, 1);
        } else if ((nLift & 2) != 0) {
            PlayEmergency(SND_SD_WHEELLEFT);
        } else if ((nLift & 4) != 0) {
            PlayEmergency(SND_SD_WHEELRIGHT);
        }
        m_poSmartControlManagerServiceMessage->SendResponseDiagnosisError(4);
        return 0;
    }
    const int nCancelled = GeneralProcessCancelOnetimeReservation();
    printf("CStateCharging::HandleCommandDiagnosis - Reset AutoRecleaning\n");
    d->SetAutoRecleaning(0);
    d->SetRobotState(kRobotStateDiagnosis);
    // A result other than 0 means that a one-time reservation was dropped, and the user is told so
    // in the opening prompt.
    PlayEmergency(nCancelled == 0 ? SND_SD_BEGIN : SND_SD_BEGIN_RESERVATION_CANCELED);
    d->SetTurbo(0);
    Show();
    NavigationServiceUserData_t stData = {};
    m_poNavigationServiceMessage->RequestBehaviorTransfer(kDiagnosisBehavior, &stData);
    // Stopped so that its expiry does not fall into the diagnosis.
    RequestTimer(eROBOTIMER_DISPLAYOFF_FULLCHARGE1MIN, kDisplayOffSeconds, 1, eROBOTIMER_PAUSE);
    EnterState(eAPPSTATE_DIAGNOSIS, kDiagnosisInput);
    Acknowledge();
    return 0;
}

// Only prepares the reboot: the sound, birth mode and display packet come at once, and the rest
// follows when the shutdown timer expires after 5 seconds and HandleTimer passes it to
// DispatchTimer.
int CStateCharging::HandleSmartCommandShutDown() {
    Play(SND_SMART_UPDATE_REBOOT);
    printf("CStateCharging::HandleSmartCommandShutDown - Set Birth Mode and Reboot now!!\n");
    SetBirthMode(true);
    signed char acPacket[13] = {};
    acPacket[10] = 0x10;
    ShowPacket(acPacket);
    RequestTimer(eROBOTIMER_SHUTDOWN, kShutdownSeconds, 1, eROBOTIMER_START);
    return 0;
}

int CStateCharging::HandleSmartUpdateRequest() {
    if (m_poRobotDataManager->GetBatteryLevel() < kUpdateLevel) {
        m_poSmartControlManagerServiceMessage->SendResponseUpdate(0);
        return 0;
    }
    m_poSmartControlManagerServiceMessage->SendResponseUpdate(1);
    Play(SND_SMART_UPDATE_START);
    return 0;
}

// A reservation made on the phone while the robot sits on its dock is stored at once: the
// alarm list takes it (a new one or an edit of the one there), and the display shows its time.
int CStateCharging::HandleSmartReservationComplete(EventSmartReservation_t* reservation) {
    const EventSmartReservation_t& r = *reservation;
    // Cancellations and plain requests carry nothing to store and are left to the base class.
    if (r.m_nCancel == 1 || r.m_nRequest == 1)
        return AStateApp::HandleSmartReservationComplete(reservation);
    // The phone's text is not trusted to end in a zero.
    char acText[EVENT_RESERVATION_TEXT_SIZE + 1] = {};
    // The buffer is zeroed and one byte longer than the text size, so the last byte stays 0 even
    // when the phone fills the whole field. The buffer and the field must keep sharing that size.
    memcpy(acText, r.m_acText, sizeof(r.m_acText));
    CRobotDataManager* d = m_poRobotDataManager;
    // Must be asked before SetReservationData below, since the answer decides between adding and
    // editing. Only an edit carries the index.
    if (!d->GetReservationIsExist())
        m_poEventServiceMessage->SendResponseSmartReservationAdd(r.m_nEnable, r.m_nDaily, r.m_nHour,
                                                                 r.m_nMinute, r.m_nDayMask, acText);
    else
        m_poEventServiceMessage->SendResponseSmartReservationEdit(
            r.m_nIndex, r.m_nEnable, r.m_nDaily, r.m_nHour, r.m_nMinute, r.m_nDayMask, acText);
    d->SetReservationData(r.m_nEnable, r.m_nDaily, r.m_nHour, r.m_nMinute);
    Play(r.m_nDaily == 0 ? SND_FUNCTION_RESERVATION_SET_END : SND_FUNCTION_RESERVATION_DAILY_SET_END);
    ShowPacket(d->GetDashboardPacket(static_cast<signed char>(r.m_nHour),
                                     static_cast<signed char>(r.m_nMinute), 1, 1));
    ResponseReservationDataToSmartControl(acText);
    return 0;
}

int CStateCharging::HandleCommandHidden(EventRobotState_t* payload) {
    const int nHidden = payload->m_nSubCode;
    printf("\n*** CStateCharging::HandleCommandHidden, hidden = %d ***\n", nHidden);
    switch (nHidden) {
        case 1:
            return 0;
        case 2:
            printf("\n*** CStateCharging::HandleCommandHidden, HIDDEN = 2 eMODE_PLANNING_PATROL");
            // Wi-Fi protected setup in the background; its result is not read.
            HOST_RunCommand("/usr/rscript/wps_start.sh &");
            return 0;
        case 7: {
            // The robot speaks its IPv4 address, digits and dots.
            char acText[56] = {};
            // On failure the text is emptied, so leftovers in the buffer are not spoken as an
            // address.
            if (OSAC::CSocket::GetCurrentIPAddress(acText, sizeof(acText)) < 0)
                acText[0] = '\0';
            CSoundListManager::GetInstance()->PlayNumberString(acText, 18);
            return 0;
        }
        case 10:
            SpeakClock();
            return 0;
        case 4:
            // One press can bring more than one event; acting only on a click or the start of a
            // long press keeps its release from toggling voice recognition back.
            if (payload->m_nInputType == eROBOINPUT_LONG_BEGIN || payload->m_nInputType == eROBOINPUT_CLICK) {
                m_poRobotDataManager->SetVoiceRecognitionShopMode();
                GeneralProcessToggleVoiceRecognition(true);
            }
            return 0;
        case 8: {
            char acText[16] = {};
            // The longest 32-bit number takes 11 characters with its sign, so 16 bytes are enough.
            snprintf(acText, sizeof(acText), "%d",
                     m_poApplication != nullptr ? m_poApplication->GetProgramVersion() : 0);
            printf("%s\n", acText);
            CSoundListManager::GetInstance()->PlayNumberString(acText, 18);
            return 0;
        }
        case 9:
            // With this set, HandleNoticeChargerContact starts a run again each time it accepts a
            // notice of a full battery.
            m_poRobotDataManager->SetTestModeInfiniteRepeat(1);
            return HandleCommandBegin(nullptr);
        case 11:
            printf("\n\n**** VIRTUAL BATTERY MODE - FULL ***\n\n");
            m_eTestModeFlag = 2;
            payload->m_nBatteryLevel = 7;
            payload->m_nChargerContact = kDockFull;
            // A full-charge notice is acted on only while this mark is 0, so it is cleared before
            // the virtual level is applied.
            m_nFullChargeMark = 0;
            return HandleNoticeBatteryLevel(payload);
        default:
            GeneralProcessTouchHiddenInput(payload);
            return 0;
    }
}

// Speaks the clock as one row of digits, or stays silent if there is no driver or the read fails.
// Byte 3 counts years from 2000: bytes 0, 3, 9, 24, 14, 5 give 202403091405.
void CStateCharging::SpeakClock() {
    unsigned char acClock[8] = {};
    if (m_pRTCDriver == nullptr ||
        m_pRTCDriver->Read(reinterpret_cast<char*>(acClock), sizeof(acClock), 0) < 0)
        return;
    char acText[24] = {};
    snprintf(acText, sizeof(acText), "%04d%02d%02d%02d%02d", acClock[3] + 2000, acClock[1], acClock[2],
             acClock[4], acClock[5]);
    printf("%s\n", acText);
    CSoundListManager::GetInstance()->PlayNumberString(acText, 18);
}

int CStateCharging::HandleNoticeChargerContact(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    CheckVirtualBatteryMode(payload);
    const int nNew = payload->m_nChargerContact;
    // A repeated notice changes nothing, except that a switch still off renews the warning. During
    // bridging the stored state is already off, so further contact-off notices end here and do not
    // stretch the delay.
    if (nNew == d->GetDockState()) {
        if (nNew == kDockPowerSwitchOff) {
            m_nPowerSwitchMark = 1;
            RestartEscapeTimer();
            PlayEmergency(SND_ERROR_POWER_SWITCH);
        }
        return 0;
    }
    // With a delay of 0 this block is skipped and a contact loss goes straight on to STANDBY
    // below. With a delay, a contact that returns in time stops the timer and is then processed as
    // a normal change.
    if (m_nContactOffDelay > 0) {
        if (nNew == kDockOff) {
            // A short loss of contact is bridged: the timer decides.
            d->SetDockState(kDockOff);
            RequestTimer(eROBOTIMER_CHARGECONTACT_OFF, static_cast<unsigned int>(m_nContactOffDelay), 1,
                         eROBOTIMER_RESTART);
            return 0;
        }
        RequestTimer(eROBOTIMER_CHARGECONTACT_OFF, static_cast<unsigned int>(m_nContactOffDelay), 1,
                     eROBOTIMER_PAUSE);
    }
    const int nResult = GeneralProcessChargerContact(payload, 1);
    if (nResult == kDockPowerSwitchOff) {
        m_nPowerSwitchMark = 1;
        m_nFullChargeMark = 0;
        CheckVoiceRecognitionEnable(0);
        RestartEscapeTimer();
        Show();
        return 0;
    }
    // Any result other than switch-off ends the warning: the mark opens the event filter again and
    // the timer is stopped.
    m_nPowerSwitchMark = 0;
    RequestTimer(eROBOTIMER_ESCAPE_STATE, kEscapeSeconds, 1, eROBOTIMER_PAUSE);
    if (nResult == kDockOff) {
        printf("\n*** CStateCharging::HandleNoticeChargerContact, eEVENT_DOCKED_OFF***\n");
        m_nFullChargeMark = 0;
        EnterState(eAPPSTATE_STANDBY, kStandbyContactOff);
        return 0;
    }
    // A full battery starts a pending re-cleaning or the endless test run; only if neither is set
    // does the robot stay, take the mark and begin the minute until the display changes.
    if (nResult == kDockFull && m_nFullChargeMark == 0) {
        printf("\n*** Full Battery - ");
        if (d->GetAutoRecleaning() == 1) {
            printf("Begin Recleaning ***\n");
            return HandleCommandBegin(payload);
        }
        if (d->GetTestModeInfiniteRepeat() == 1) {
            printf("Begin TestModeInfiniteRepeat ***\n");
            return HandleCommandBegin(payload);
        }
        printf("after 1min display off ***\n");
        m_nFullChargeMark = 1;
        RequestTimer(eROBOTIMER_DISPLAYOFF_FULLCHARGE1MIN, kDisplayOffSeconds, 1, eROBOTIMER_RESTART);
    }
    CheckVoiceRecognitionEnable(1);
    return 0;
}

int CStateCharging::HandleNoticeBatteryLevel(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    m_poRobotDataManager->SetBatteryLevel(static_cast<signed char>(payload->m_nBatteryLevel));
    Show();
    return 0;
}

void CStateCharging::HandleTimerDisplayOffFullCharge1Min() {
    CRobotDataManager* d = m_poRobotDataManager;
    RequestTimer(eROBOTIMER_DISPLAYOFF_FULLCHARGE1MIN, kDisplayOffSeconds, 1, eROBOTIMER_PAUSE);
    // The mark may have been cleared since the timer was started, for example by the power switch
    // being turned off, so it is checked again before the robot is shown as charged. The
    // application state remains CHARGING.
    if (m_nFullChargeMark == 0) {
        printf("CStateCharging::HandleTimerDisplayOffFullCharge1Min - It is not Full Battery Level (%d)\n",
               d->GetBatteryLevel());
        return;
    }
    d->SetRobotState(kRobotStateCharged);
    d->SetModePlanning(0);
    Show();
}

void CStateCharging::HandleTimerContactOff() {
    // A dock state other than off means the contact came back during the delay, and the loss is
    // forgotten.
    if (m_poRobotDataManager->GetDockState() != kDockOff)
        return;
    ForgetContact();
    Show();
    Play(SND_SYSTEM_DDING);
    RequestTimer(eROBOTIMER_ESCAPE_STATE, kEscapeSeconds, 1, eROBOTIMER_PAUSE);
    printf("\n*** CStateCharging::HandleNoticeChargerContact, eEVENT_DOCKED_OFF***\n");
    EnterState(eAPPSTATE_STANDBY, kStandbyContactOff);
}

int CStateCharging::HandleTimer(int timer) {
    // Once a shutdown is under way, only its own timer still counts.
    if (m_nShutDownState > 0 && timer != eROBOTIMER_SHUTDOWN)
        return 0;
    // With the switch off, every timer but the warning's is dropped, including those for contact
    // loss and the display.
    if (m_nPowerSwitchMark != 0) {
        if (timer == eROBOTIMER_ESCAPE_STATE) {
            // The warning repeats until the switch is turned on.
            RestartEscapeTimer();
            PlayEmergency(SND_ERROR_POWER_SWITCH);
        }
        return 0;
    }
    switch (timer) {
        case eROBOTIMER_KEYLOCK_BLINK:
        case eROBOTIMER_SHUTDOWN:
        case eROBOTIMER_SHUTDOWN_AFTER1MIN:
            return DispatchTimer(timer);
        case eROBOTIMER_DISPLAYOFF_FULLCHARGE1MIN:
            HandleTimerDisplayOffFullCharge1Min();
            return 0;
        case eROBOTIMER_CHARGECONTACT_OFF:
            HandleTimerContactOff();
            return 0;
        // Other timers have no effect on the dock; the no-input timer is among them, which fits
        // the rule that the robot does not power itself off here.
        default:
            return 0;
    }
}
