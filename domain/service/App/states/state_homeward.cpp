/*
 * Handles the events that the states on the way to the charger treat alike. DispatchHomeward first
 * drops what IsIgnored names, then runs the shared handlers and hands the rest to DispatchRun. The
 * concrete state supplies Reasons(), so one handler enters the next state under a different number
 * for each of them. CStateJoy later reads that number to tell a drive from a pause and to know
 * what a wait interrupted. The handlers that go to JOY do the pause or joystick work first, then
 * change the state and acknowledge last.
 */
#include "App/states/state_homeward.h"

#include <cstdio>

#include "App/sound_list_manager.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"
#include "osal/debug.h"

namespace {

constexpr int kWaitSeconds = 20;

}  // namespace

// The range tests depend on the numeric order of the event enum: an event inserted between two
// bounds is ignored as well. The "+ 1" also takes in the number right after the initialisation
// response. Because this runs before the switch of DispatchHomeward, a state that needs one of
// these events must catch it in its own Dispatch.
bool AStateHomeward::IsIgnored(int event) {
    switch (event) {
        case eROBOEVENT_COMMAND_RESUME:
        case eROBOEVENT_COMMAND_BEGIN_OR_RESUME:
        case eROBOEVENT_COMMAND_HOMING:
        case eROBOEVENT_COMMAND_SNDCHANGE:
        case eROBOEVENT_COMMAND_HIDDEN:
        case eROBOEVENT_NOTICE_DIAGNOSIS:
        case eROBOEVENT_EXTRADATA:
            return true;
        default:
            return (event >= eROBOEVENT_COMMAND_JOY_RELEASE && event <= eROBOEVENT_COMMAND_CHANGE_MODE) ||
                   (event >= eROBOEVENT_COMMAND_MACRO && event <= eROBOEVENT_COMMAND_SETDATE) ||
                   (event >= eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE &&
                    event <= eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE + 1) ||
                   (event >= eROBOEVENT_RESPONSE_RECOVERY_SUCCESS &&
                    event <= eROBOEVENT_RESPONSE_CURRENT_STATE);
    }
}

int AStateHomeward::DispatchHomeward(int event, EventRobotState_t* payload, AServiceMessage* message) {
    if (IsIgnored(event))
        return 0;
    switch (event) {
        case eROBOEVENT_COMMAND_PAUSE:
            return HandleCommandPause();
        case eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME:
            if (StartKeyRefused(payload, false))
                return 0;
            // Any touch of the key cancels a pending re-cleaning; a click or release pauses.
            GeneralProcessResetAutoRecleaning();
            return payload->m_nInputType == eROBOINPUT_CLICK ||
                           payload->m_nInputType == eROBOINPUT_LONG_RELEASE
                       ? HandleCommandPause()
                       : 0;
        case eROBOEVENT_NOTICE_SMART_UPDATE_START:
            // Only CHARGING lets a software update start.
            DEBG_Print(eDEBG_INFO, "%s : Unknown Event 0x%X\n", GetNameState(), event);
            return 0;
        case eROBOEVENT_COMMAND_JOY_PRESS:
            return HandleCommandJoyPress(payload);
        case eROBOEVENT_COMMAND_WAIT_A_MOMENT:
            return HandleCommandWaitAMoment();
        case eROBOEVENT_COMMAND_FROM_SOUND:
            return HandleCommandFromSound(payload);
        case eROBOEVENT_COMMAND_TOGGLE_TURBOMODE:
            return HandleCommandToggleTurbo(payload, Reasons().bDocking ? 1 : 0);
        case eROBOEVENT_NOTICE_CHARGER_CONTACT:
            return HandleNoticeChargerContact(payload);
        case eROBOEVENT_NOTICE_BATTERY_LEVEL:
            return HandleNoticeBatteryLevel(payload);
        case eROBOEVENT_NOTICE_FLOOR:
            // Only remembered: the brushes keep their homing speeds.
            m_poRobotDataManager->SetFloorState(payload->m_nFloor);
            return 0;
        // This event carries a different structure behind the common payload pointer, so the cast
        // holds for this case alone.
        case eROBOEVENT_NOTICE_ROBOT_BACKWARD:
            return HandleNoticeMotionReverseState(
                reinterpret_cast<EventNoticeMotionReverseStateInfo_t*>(payload), Reasons().bDocking);
        default:
            return DispatchRun(event, payload, message, Reasons().nEmergency);
    }
}

int AStateHomeward::DispatchHomewardTimer(int timer) {
    return DispatchMovingTimer(timer, Reasons().nEmergency, Reasons().bDocking);
}

// Pausing also gives up a pending re-cleaning. In HOMING the reason is 10, which CStateJoy does
// not count as driving, so JOY begins paused.
int AStateHomeward::HandleCommandPause() {
    GeneralProcessResetAutoRecleaning();
    GeneralProcessPause(SND_SYSTEM_DDING);
    EnterState(eAPPSTATE_JOY, Reasons().nJoyPause);
    Acknowledge();
    return 0;
}

// The reason decides how JOY starts: 9 from HOMING is in its list of driving reasons, so the
// joystick keeps control after the change.
int AStateHomeward::HandleCommandJoyPress(EventRobotState_t* payload) {
    if (Reasons().bDocking)
        GeneralProcessResetAutoRecleaning();
    GeneralProcessJoyPress(payload, true);
    EnterState(eAPPSTATE_JOY, Reasons().nJoyPress);
    Acknowledge();
    return 0;
}

// The timer is requested before the change to JOY and must outlive it, which works because
// CStateJoy::OnEnter does not cancel the wait. When it fires, JOY looks at its entry reason: 11
// from HOMING is a wait reason and sends the robot home again.
int AStateHomeward::HandleCommandWaitAMoment() {
    printf("*** Command Wait A Moment in %s State ***\n", Reasons().pcStateWord);
    m_poRobotDataManager->SetWaitAMomentFlag(1);
    GeneralProcessResetAutoRecleaning();
    GeneralProcessPause(SND_VOICE_PAUSE_TEMPORARY);
    RequestTimer(eROBOTIMER_RESUME_FROM_WAIT, kWaitSeconds, 1, eROBOTIMER_RESTART);
    EnterState(eAPPSTATE_JOY, Reasons().nJoyWait);
    Acknowledge();
    return 0;
}

AStateApp::VoiceOutcome_t AStateHomeward::ActOnVoice(int nCommand, EventRobotState_t*) {
    int nResult = 0;
    const char* pcCount = nullptr;
    if (nCommand == eROBOEVENT_COMMAND_WAIT_A_MOMENT) {
        nResult = HandleCommandWaitAMoment();
        pcCount = "VOICE_WAIT";
    } else if (nCommand == eROBOEVENT_COMMAND_PAUSE) {
        nResult = HandleCommandPause();
        pcCount = "VOICE_PAUSE";
    } else if (nCommand != 0) {
        // The robot goes on home and listens again.
        ListenAgain();
    }
    // The count name stays null unless a wait or a pause was carried out; command 0 does nothing
    // and does not listen again.
    return {nResult, pcCount};
}

// The state changes only when the general process returns nonzero; otherwise the robot stays on
// its way home.
int AStateHomeward::HandleNoticeChargerContact(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    if (GeneralProcessChargerContact(payload, 1) != 0)
        EnterState(eAPPSTATE_CHARGING, Reasons().nCharging);
    return 0;
}

int AStateHomeward::HandleNoticeBatteryLevel(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    const int nLevel = payload->m_nBatteryLevel;
    // Levels 1 and 2 are moveless and end the trip in STANDBY, under reason 17 from HOMING. Level
    // 3 falls through and is just stored.
    if (nLevel == 1 || nLevel == 2) {
        GeneralProcessBatteryLevel(static_cast<signed char>(nLevel));
        EnterState(eAPPSTATE_STANDBY, Reasons().nStandbyMoveless);
        return 0;
    }
    // A dock-level battery changes nothing: the robot already heads for the charger.
    m_poRobotDataManager->SetBatteryLevel(static_cast<signed char>(nLevel));
    Show();
    return 0;
}
