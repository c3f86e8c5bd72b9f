/*
 * Sits out the initialisation of a new run and then decides how it starts. Wheel, agitator,
 * suction and stuck faults stop the robot silently and leave a record in the robot data or in
 * m_nWheelDropFailed. The completion response checks those records first, then sends the homing
 * points and finally weighs the battery and the planned mode. From there the way leads to
 * EMERGENCY, STANDBY, HOMING or WORKING.
 */
#include "App/states/state_initializing.h"

#include <cstdio>

#include "App/sound_list_manager.h"
#include "App/states/state_table.h"
#include "catalog/black_box_service_message.h"
#include "catalog/navigation_service_message.h"

REGISTER_STATE(CStateInitializing, eAPPSTATE_INITIALIZING);

namespace {

constexpr int kEmergencyReason = 3;
constexpr int kFaultState = 2;
// Kinds of initialisation in the completion's sub-code.
constexpr int kFullReset = 0;
constexpr int kMapReuse = 4;
constexpr int kMacroReset = 7;
constexpr int kWorkingKindMapReuse = 5;
// The cells around the start that the map keeps free.
constexpr int kStartCellValue = 0x41;
// A grid of three by three points, x from 0 to 200 and y from -100 to 100. Both SendMapEdit calls
// pass the count 9 as a literal, which must follow any change of this table.
XYInt32_t g_astStartCells[] = {{0, 0},     {100, 0},  {200, 0},    {0, 100},   {100, 100},
                               {200, 100}, {0, -100}, {100, -100}, {200, -100}};

}  // namespace

void CStateInitializing::OnEnter(int) {
    // Cleared on entry, so that a lift during an earlier initialisation does not fail this one.
    m_nWheelDropFailed = 0;
    CancelWaitAMoment();
    SwitchVoiceCommandsOff();
    RequestTimer(eROBOTIMER_WHEEL_DROP, 2, 1, eROBOTIMER_PAUSE);
}

int CStateInitializing::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME:
            // The initialisation cannot be paused.
            StartKeyActs(payload, false);
            return 0;
        case eROBOEVENT_COMMAND_FROM_SOUND:
            GeneralProcessCommandFromSound(payload, 1);
            return 0;
        case eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE:
            return HandleResponseInitializeComplete(payload);
        case eROBOEVENT_EMERGENCY_DUSTBIN:
            m_poRobotDataManager->SetDustBin(static_cast<signed char>(payload->m_nDustBin));
            return 0;
        case eROBOEVENT_EMERGENCY_WHEEL_ENCODERERROR:
            // Unlike the faults that wait for the completion, an encoder error can leave the state
            // at once.
            if (GeneralProcessEmergencyWheelEncoderError(payload) != 0)
                EnterState(eAPPSTATE_EMERGENCY, kEmergencyReason);
            return 0;
        case eROBOEVENT_EMERGENCY_ROBOT_STUCK:
            return HandleEmergencyRobotStuck();
        case eROBOEVENT_NOTICE_BATTERY_LEVEL:
            CheckVirtualBatteryMode(payload);
            // The level is only stored here; HandleResponseInitializeComplete decides whether it
            // allows the run.
            m_poRobotDataManager->SetBatteryLevel(static_cast<signed char>(payload->m_nBatteryLevel));
            return 0;
        // These events are dropped, not queued: a homing command given now has no effect after the
        // completion.
        case eROBOEVENT_NOTICE_CHARGER_CONTACT:
        case eROBOEVENT_COMMAND_CHANGE_MODE:
        case eROBOEVENT_COMMAND_HOMING:
        case eROBOEVENT_COMMAND_HIDDEN:
        case eROBOEVENT_COMMAND_RESERVATION:
        case eROBOEVENT_COMMAND_MODE_OR_UP:
        case eROBOEVENT_COMMAND_HOMING_OR_DOWN:
        case eROBOEVENT_COMMAND_DIAGNOSIS:
        case eROBOEVENT_COMMAND_SNDCHANGE:
            return 0;
        default:
            return DispatchRun(event, payload, message, -1);
    }
}

// The low four bits hold the lift state, and bit 0x10 asks for the stop. A value of 0x01 only
// records lift 1, while 0x11 records the same lift, stops the robot and marks the position lost.
// The failure flag stays set even if the wheels touch the floor again before the completion.
int CStateInitializing::HandleEmergencyWheelDrop(EventRobotState_t* payload) {
    m_poRobotDataManager->SetRobotLift(static_cast<signed char>(payload->m_nWheelDrop & 0x0F));
    printf("\n*** CStateInitializing::WheelDrop = 0x%X***\n", payload->m_nWheelDrop);
    if ((payload->m_nWheelDrop & 0x10) == 0)
        return 0;
    StopOnError(eAPPERROR_WHEEL_DROP, eERRSTOP_SILENT);
    MarkPositionLost();
    m_nWheelDropFailed = 1;
    return 0;
}

int CStateInitializing::HandleEmergencyWheelStuckLeft(EventRobotState_t*) {
    printf("\n*** CStateInitializing::EmergencyWheelStuck Left ***\n");
    StopOnError(eAPPERROR_STUCK_LEFT, eERRSTOP_SILENT_NO_POSE);
    m_poRobotDataManager->SetWheelStuckLeft(1);
    return 0;
}

int CStateInitializing::HandleEmergencyWheelStuckRight(EventRobotState_t*) {
    printf("\n*** CStateInitializing::WheelStuck Right ***\n");
    StopOnError(eAPPERROR_STUCK_RIGHT, eERRSTOP_SILENT_NO_POSE);
    m_poRobotDataManager->SetWheelStuckRight(1);
    return 0;
}

// Each report overwrites the stored value, and only 2 stops the robot. The completion handler
// looks at the last value stored.
int CStateInitializing::HandleEmergencyAgitator(EventRobotState_t* payload) {
    m_poRobotDataManager->SetAgitator(static_cast<signed char>(payload->m_nAgitator));
    printf("\n*** CStateInitializing::Agitator = %d***\n", payload->m_nAgitator);
    if (payload->m_nAgitator == kFaultState)
        StopOnError(eAPPERROR_AGITATOR, eERRSTOP_SILENT);
    return 0;
}

int CStateInitializing::HandleEmergencySuction(EventRobotState_t* payload) {
    m_poRobotDataManager->SetSuction(static_cast<signed char>(payload->m_nSuction));
    printf("\n*** CStateInitializing::Suction = %d***\n", payload->m_nSuction);
    if (payload->m_nSuction == kFaultState)
        StopOnError(eAPPERROR_SUCTION, eERRSTOP_SILENT);
    return 0;
}

int CStateInitializing::HandleEmergencyRobotStuck() {
    MarkPositionLost();
    m_poRobotDataManager->SetRobotStuck(1);
    StopOnError(eAPPERROR_ROBOT_STUCK, eERRSTOP_SILENT);
    return 0;
}

// Plays the prompt that the silent stops held back and enters EMERGENCY. The state has changed on
// return, so a caller must leave its handler at once.
void CStateInitializing::FailWith(eSoundList_t sound) {
    m_poRobotDataManager->SetRobotState(11);
    PlayEmergency(sound);
    GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
    EnterState(eAPPSTATE_EMERGENCY, kEmergencyReason);
}

// Point 0 is the charger and point 3 the origin. The result is passed on to
// GeneralProcessCommandWorking: 5 for a reused map, otherwise 0. A phase without a case sends
// nothing and also yields 0.
int CStateInitializing::SetHomingPoints(int phase) {
    XYThetaInt32_t stOrigin = PoseOfParameters("ORIGIN_X_MM", "ORIGIN_Y_MM", "ORIGIN_ANGLE_DEG");
    switch (phase) {
        case kFullReset: {
            XYThetaInt32_t stCharger =
                PoseOfParameters("HOMING_X_MM_0", "HOMING_Y_MM_0", "HOMING_ANGLE_DEG_0");
            m_poNavigationServiceMessage->SetHomingPointAbsolute(0, &stCharger);
            m_poNavigationServiceMessage->SetHomingPointAbsolute(3, &stOrigin);
            m_poNavigationServiceMessage->SendMapEdit(g_astStartCells, kStartCellValue, 9);
            return 0;
        }
        case kMapReuse: {
            // The charger 300 mm behind the robot, facing it.
            XYThetaInt32_t stCharger = {300, 0, 18000};
            XYThetaInt32_t stHere = {0, 0, 0};
            // The points are relative to where the robot stands now, whereas a full reset takes
            // absolute ones from the parameters.
            m_poNavigationServiceMessage->SetHomingPointRelative(0, &stCharger);
            m_poNavigationServiceMessage->SetHomingPointRelative(3, &stHere);
            m_poNavigationServiceMessage->SendMapEdit(g_astStartCells, kStartCellValue, 9);
            CSoundListManager::GetInstance()->PlaySound(SND_LEARNING_ACTIVATED, eSOUND_PLAY_MAIN, 1);
            return kWorkingKindMapReuse;
        }
        case kMacroReset:
            // Only the origin is sent; neither the charger nor the cells around the start are
            // touched.
            m_poNavigationServiceMessage->SetHomingPointAbsolute(3, &stOrigin);
            return 0;
        default:
            return 0;
    }
}

// The faults with a prompt of their own are tested before the general check, and the first match
// wins: with a failed agitator and a lift, only the agitator is announced. Homing points go out
// only after every error check has passed.
int CStateInitializing::HandleResponseInitializeComplete(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (d->GetAgitator() == kFaultState) {
        FailWith(SND_ERROR_AGITATOR);
        return 0;
    }
    if (d->GetSuction() == kFaultState) {
        FailWith(SND_ERROR_SUCTION);
        return 0;
    }
    if (m_nWheelDropFailed != 0) {
        FailWith(SND_ERROR_WHEEL_DROP);
        return 0;
    }
    if (GeneralProcessCheckError() != 0) {
        EnterState(eAPPSTATE_EMERGENCY, kEmergencyReason);
        return 0;
    }
    const int nPhase = payload->m_nSubCode;
    const int nKind = SetHomingPoints(nPhase);
    // A reused map gives 1, other phases 0. CStateJoy later looks for 2, position to be recovered,
    // and 3, run to be restarted, so neither value makes it do so.
    d->SetRecoveryRequired(nPhase == kMapReuse ? 1 : 0);
    d->SetDockState(0);
    // A macro sector run does not start by itself: the homing points are set, but the robot rests
    // in STANDBY.
    if (d->GetModeCleaning() == eMODE_PLANNING_MACRO_SECTOR) {
        EnterState(eAPPSTATE_STANDBY, 10);
        return 0;
    }
    const int nLevel = d->GetBatteryLevel();
    const int nPlanning = d->GetModePlanning();
    // Levels 1 to 3 prevent a cleaning run, but not a run that is itself planned as homing or
    // docking.
    if (nLevel >= 1 && nLevel <= 3 && nPlanning != eMODE_PLANNING_HOMING &&
        nPlanning != eMODE_PLANNING_DOCKING) {
        printf("CStateInitializing::HandleResponseInitializeComplete - Low Battery(%d), Don't work\n",
               nLevel);
        // Levels 1 and 2 end in EMERGENCY with the battery prompt. Level 3 still suffices to
        // search for the charger; reason 6 is not the one for a completed cleaning, so HOMING will
        // not add the end-of-cleaning prompt.
        if (nLevel != 3) {
            Play(SND_BATTERY_LOW);
            EnterState(eAPPSTATE_EMERGENCY, kEmergencyReason);
        } else if (GeneralProcessCheckError() != 0) {
            EnterState(eAPPSTATE_EMERGENCY, kEmergencyReason);
        } else {
            GeneralProcessHoming(SND_BATTERY_LOW_SEARCH_CHARGER, 4, 20);
            EnterState(eAPPSTATE_HOMING, 6);
        }
        return 0;
    }
    GeneralProcessCommandWorking(nKind, 0, 0);
    // Tests the planning mode read before the run was commanded, so a change made by that call
    // does not alter the choice.
    if (nPlanning == eMODE_PLANNING_HOMING)
        EnterState(eAPPSTATE_HOMING, 8);
    else
        EnterState(eAPPSTATE_WORKING, 3);
    return 0;
}

int CStateInitializing::HandleTimer(int timer) {
    return DispatchMovingTimer(timer, kEmergencyReason, false);
}
