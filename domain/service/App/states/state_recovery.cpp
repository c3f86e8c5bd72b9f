/*
 * Handles the events that arrive while the robot's position is being searched for. Dispatch sorts
 * them: some go to the handlers here, some to AStateApp, other commands are dropped, and the rest
 * reach DispatchRun. The cleaning mode in the robot data manager ties the handlers together: a
 * homing command merely rewrites it, and the success handler later reads it with the battery level
 * to pick the next state. Leaving goes through EnterState with a reason number, and a result of 1
 * lets the entered state act on the same event.
 */
#include "App/states/state_recovery.h"

#include <cstdio>

#include "App/states/state_table.h"
#include "catalog/black_box_service_message.h"
#include "catalog/navigation_service_message.h"

REGISTER_STATE(CStateRecovery, eAPPSTATE_RECOVERY);

namespace {

// Reasons of this state and of the states it leads to.
constexpr int kRecoverChangeMode = 2;
constexpr int kJoyPress = 15;
constexpr int kJoyPause = 16;
constexpr int kWorkingRecovered = 4;
constexpr int kHomingRecovered = 7;
constexpr int kDockingRecovered = 1;
constexpr int kStandbyFailure = 5;
constexpr int kStandbyMoveless = 20;
constexpr int kChargingContactOn = 3;
// One value serves the lift timer, DispatchRun and DispatchMovingTimer, so EMERGENCY gets the same
// reason from this state by each path.
constexpr int kEmergencyReason = 8;
// Recovery required: found again, or lost for good.
constexpr int kRecovered = 1;
constexpr int kPositionLost = 3;

// The modes a found position can resume as cleaning. Spot is not among them and ends in the assert
// branch of the success handler.
bool IsCleaning(int cleaning) {
    return cleaning == eMODE_PLANNING_SB || cleaning == eMODE_PLANNING_ZZ || cleaning == eMODE_PLANNING_MACRO;
}

}  // namespace

void CStateRecovery::OnEnter(int) {
    CancelWaitAMoment();
    CheckVoiceRecognitionEnable(0);
}

// Docking counts as homing here. Other modes, spot included, are told as working.
const char* CStateRecovery::GetStateNameForResponseToSmartControl() {
    const int nCleaning = m_poRobotDataManager->GetModeCleaning();
    return nCleaning == eMODE_PLANNING_HOMING || nCleaning == eMODE_PLANNING_DOCKING ? "RECOVERY_HOMING"
                                                                                     : "RECOVERY_WORKING";
}

int CStateRecovery::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_COMMAND_PAUSE:
            return HandleCommandPause();
        // The start key pauses only if StartKeyActs accepts this key event; otherwise the event is
        // used up without effect.
        case eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME:
            return StartKeyActs(payload, false) ? HandleCommandPause() : 0;
        case eROBOEVENT_COMMAND_JOY_PRESS:
            return HandleCommandJoyPress();
        case eROBOEVENT_COMMAND_FROM_SOUND:
            GeneralProcessCommandFromSound(payload, 1);
            return 0;
        case eROBOEVENT_RESPONSE_RECOVERY_SUCCESS:
            return HandleResponseRecoverySuccess();
        case eROBOEVENT_RESPONSE_RECOVERY_FAIL:
            return HandleResponseRecoveryFailure();
        case eROBOEVENT_NOTICE_CHARGER_CONTACT:
            return HandleNoticeChargerContact(payload);
        case eROBOEVENT_NOTICE_BATTERY_LEVEL:
            return HandleNoticeBatteryLevel(payload);
        // Commands that must work during a recovery need a case of their own: the default branch
        // drops whatever lies between COMMAND_BEGIN and COMMAND_HIDDEN. The homing command comes
        // back from the base class to HandleCommandHoming below.
        case eROBOEVENT_NOTICE_ROBOT_BACKWARD:
        case eROBOEVENT_COMMAND_TOGGLE_TURBOMODE:
        case eROBOEVENT_COMMAND_TOGGLE_REPEAT:
        case eROBOEVENT_COMMAND_TOGGLE_MUTE:
        case eROBOEVENT_COMMAND_TOGGLE_KEYLOCK:
        case eROBOEVENT_COMMAND_TOGGLE_VOICERECOGNITION:
        case eROBOEVENT_COMMAND_HOMING:
        case eROBOEVENT_COMMAND_HOMING_OR_DOWN:
        case eROBOEVENT_COMMAND_DIAGNOSIS:
        case eROBOEVENT_COMMAND_UPDATE_REQUEST:
            return AStateApp::Dispatch(event, payload, message);
        case eROBOEVENT_COMMAND_SMARTVOICE:
        case eROBOEVENT_COMMAND_SHUTDOWN:
        case eROBOEVENT_NOTICE_SMART_UPDATE_START:
            // Unknown here; only CHARGING lets a software update start.
            DEBG_Print(eDEBG_INFO, "%s : Unknown Event 0x%X\n", CLASS_NAME, event);
            return 0;
        default:
            // The other keys wait for the recovery's end.
            if ((event >= eROBOEVENT_COMMAND_BEGIN && event <= eROBOEVENT_COMMAND_HIDDEN) ||
                event == eROBOEVENT_NOTICE_DIAGNOSIS || IsResponseOfOtherWork(event))
                return 0;
            // The faults of a moving robot, the docking signal and what every state shares.
            return DispatchRun(event, payload, message, kEmergencyReason);
    }
}

// Returns 0, so JOY starts at rest; the joystick handler returns 1 instead and the robot drives at
// once.
int CStateRecovery::HandleCommandPause() {
    GeneralProcessPause(SND_SYSTEM_DDING);
    EnterState(eAPPSTATE_JOY, kJoyPause);
    Acknowledge();
    return 0;
}

int CStateRecovery::HandleCommandJoyPress() {
    EnterState(eAPPSTATE_JOY, kJoyPress);
    Acknowledge();
    // JOY drives by the same press.
    return 1;
}

// The state does not change here, as the position is still unknown. The range test relies on the
// cleaning modes lying between SB and MACRO in the enum; outside it, for example when already
// homing, the command gets neither prompt nor acknowledgement.
int CStateRecovery::HandleCommandHoming() {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nCleaning = d->GetModeCleaning();
    if (nCleaning < eMODE_PLANNING_SB || nCleaning > eMODE_PLANNING_MACRO)
        return 0;
    // A successful recovery then continues with homing.
    Play(SND_HOMING_SEARCH_CHARGER);
    // This is the whole hand-over to the success handler. The entry reason stays as it was, so a
    // recovery entered with reason 1 passes 2, not 0, to GeneralProcessHoming.
    d->SetModeCleaning(eMODE_PLANNING_HOMING);
    Acknowledge();
    return 0;
}

// The battery is judged before the mode, but not for a robot already on its way to the charger.
// Zigzag on level 3 goes to HOMING and on level 2 to STANDBY, while homing on level 3 simply goes
// on homing. Level 0 matches neither battery test, so the cleaning resumes.
int CStateRecovery::HandleResponseRecoverySuccess() {
    CRobotDataManager* d = m_poRobotDataManager;
    // Set ahead of the branches, so the position counts as found whichever state follows.
    d->SetRecoveryRequired(kRecovered);
    CountStatistic("RECOVERY_OK");
    BlackboxLoggingWithPose("Kidnap Recovery Success");
    const int nLevel = d->GetBatteryLevel();
    const int nCleaning = d->GetModeCleaning();
    const bool bHomeward = nCleaning == eMODE_PLANNING_HOMING || nCleaning == eMODE_PLANNING_DOCKING;
    if (!bHomeward && nLevel == 3) {
        printf("\n CStateRecovery::HandleResponseRecoverySuccess - DockLevel Battery(%d)\n", nLevel);
        GeneralProcessHoming(SND_BATTERY_LOW_SEARCH_CHARGER, 4, 20);
        EnterState(eAPPSTATE_HOMING, kHomingRecovered);
        BlackboxLoggingWithPose("Dock Level, Homing");
        return 0;
    }
    if (!bHomeward && (nLevel == 1 || nLevel == 2)) {
        printf("\n CStateRecovery::HandleResponseRecoverySuccess - Moveless Battery(%d)\n", nLevel);
        MovelessStop();
        EnterState(eAPPSTATE_STANDBY, kStandbyMoveless);
        BlackboxLoggingEnd("Moveless Battery", eDIARY_RELEASE_DISCARD);
        return 0;
    }
    if (IsCleaning(nCleaning)) {
        GeneralProcessResume(-1, SND_CLEANING_RESUME);
        EnterState(eAPPSTATE_WORKING, kWorkingRecovered);
    } else if (nCleaning == eMODE_PLANNING_HOMING) {
        // A homing the user asked for during the recovery starts afresh.
        GeneralProcessHoming(SND_KIDNAP_RECOVERED_CONTINUE_HOMING, m_nEvent == kRecoverChangeMode ? 0 : 2,
                             -1);
        EnterState(eAPPSTATE_HOMING, kHomingRecovered);
    } else if (nCleaning == eMODE_PLANNING_DOCKING) {
        // The docking call is given no sound, unlike the resume and homing calls, so the prompt is
        // played separately.
        Play(SND_KIDNAP_RECOVERED_CONTINUE_HOMING);
        GeneralProcessDocking(true);
        EnterState(eAPPSTATE_DOCKING, kDockingRecovered);
    } else {
        printf("\nCStateRecovery::HandleResponseRecoverySuccess Assert\n");
        DEBG_ASSERT(IsCleaning(nCleaning));
    }
    return 0;
}

int CStateRecovery::HandleResponseRecoveryFailure() {
    CRobotDataManager* d = m_poRobotDataManager;
    // The lost position, the cleared recleaning and the forgotten homing point must be in place
    // before STANDBY is entered, because STANDBY acts on this same event and begins a new run from
    // them.
    d->SetRecoveryRequired(kPositionLost);
    d->SetAutoRecleaning(0);
    m_poNavigationServiceMessage->ResetHomingPoint();
    CountStatistic("RECOVERY_FAIL");
    BlackboxLoggingWithPose("Kidnap Recovery Fail");
    EnterState(eAPPSTATE_STANDBY, kStandbyFailure);
    // STANDBY starts the run afresh.
    return 1;
}

int CStateRecovery::HandleNoticeChargerContact(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    // A zero result from the contact processing means no move to CHARGING; the recovery goes on.
    if (GeneralProcessChargerContact(payload, 1) != 0)
        EnterState(eAPPSTATE_CHARGING, kChargingContactOn);
    return 0;
}

int CStateRecovery::HandleNoticeBatteryLevel(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    const int nLevel = GeneralProcessBatteryLevel(static_cast<signed char>(payload->m_nBatteryLevel));
    // Acts in each cleaning mode, homing included. Level 3 changes nothing yet: the success
    // handler sends the robot home once its position is known.
    if (nLevel == 1 || nLevel == 2)
        EnterState(eAPPSTATE_STANDBY, kStandbyMoveless);
    return 0;
}

int CStateRecovery::HandleTimerWheelDrop() {
    // The drop itself only arms the timer, so a short lift does not end the recovery. A result
    // other than 1 leaves the state and the recovery mark untouched.
    if (GeneralProcessTimerWheelDrop() == 1) {
        // Still off the floor: the position is lost.
        m_poRobotDataManager->SetRecoveryRequired(kPositionLost);
        EnterState(eAPPSTATE_EMERGENCY, kEmergencyReason);
    }
    return 0;
}

int CStateRecovery::HandleTimer(int timer) {
    // With a shutdown under way, the lift timer goes to DispatchMovingTimer like the other timers
    // and cannot lead to EMERGENCY through the handler above.
    if (timer == eROBOTIMER_WHEEL_DROP && m_nShutDownState == 0)
        return HandleTimerWheelDrop();
    return DispatchMovingTimer(timer, kEmergencyReason, false);
}
