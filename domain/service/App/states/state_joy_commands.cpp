// JOY's other starts (come-here, clean-here, patrol, macro, the phone's voice control, docking
// on the dock's signal), the voice commands, the clock and birth keys and the hidden keys that
// answer by speaking digits.
#include <cstdio>
#include <cstring>

#include "App/application.h"
#include "App/sound_list_manager.h"
#include "App/states/state_joy.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"
#include "driver/rtc.h"
#include "driver/rtc_driver.h"
#include "osac/socket.h"

namespace {

// Takes the robot out of JOY into another application state. A start checks its guards, writes the
// run's settings into the shared robot data and leaves through EnterState, whose number tells the
// entered state how it was reached. Guards such as LeaveOnError and RefuseLowBattery may already
// have changed the state, so a handler returns at once when one of them answers true. Voice
// commands and hidden keys mostly call the same handlers as the ordinary commands, so those guards
// hold for them too.
constexpr int kEmergencyJoyError = 4;
constexpr int kEmergencyStandbyError = 1;
constexpr int kWorkingStandbyInput = 0;
// An input number has meaning only together with its state: 2 is passed to both WORKING and
// INITIALIZING.
constexpr int kWorkingJoyInput = 2;
constexpr int kInitializingJoyInput = 2;
constexpr int kBackMovingJoyInput = 4;
constexpr int kDockingJoyAutoDocking = 3;
constexpr int kStandbySetBirth = 19;
constexpr int kReservationSetDate = 4;
// Compared for equality, so one long hold fires at a single count: 29 does nothing and 30 hands
// over.
constexpr int kBirthHoldCount = 30;
// The digits a hidden key speaks: a text buffer and how much of it is spoken.
constexpr int kSpeakBufferSize = 56;
// Long enough for each answer formed here: a dotted IPv4 address has at most 15 characters, the
// clock 12.
constexpr int kSpeakLength = 18;
constexpr int kComeHereTestTurn = 30;

}  // namespace

int CStateJoy::HandleCommandComeHere(EventRobotState_t* payload) {
    // Driving is tested first, so while the joystick is in use the error check, which can leave
    // JOY, does not run at all.
    if (IsDriving() || LeaveOnError())
        return 0;
    GeneralProcessComeHere(payload);
    EnterState(eAPPSTATE_WORKING, kWorkingJoyInput);
    Acknowledge();
    return 0;
}

int CStateJoy::HandleCommandCleanHere() {
    CRobotDataManager* d = m_poRobotDataManager;
    // When RefuseLowBattery is true the robot is already homing, recovering or stopped; going on
    // would override that with a new run.
    if (IsDriving() || LeaveOnError() || RefuseLowBattery("HandleCommandBegin"))
        return 0;
    // A spot run from where the robot stands.
    d->SetModeSelection(eMODE_PLANNING_SPOT);
    // Drops any recovery still owed to the interrupted run, because the spot is cleaned around the
    // present position and needs no earlier one.
    d->SetRecoveryRequired(0);
    StartFromHere(3, eMODE_PLANNING_SPOT);
    EnterState(eAPPSTATE_BACKMOVING, kBackMovingJoyInput);
    return 0;
}

int CStateJoy::HandleCommandPatrol() {
    CRobotDataManager* d = m_poRobotDataManager;
    if (IsDriving() || LeaveOnError())
        return 0;
    // Patrol goes straight to WORKING without the back-moving manoeuvre, so robot state and
    // planning mode are set here and not through StartFromHere.
    d->SetRobotState(3);
    d->SetModePlanning(eMODE_PLANNING_PATROL);
    Show();
    EnterState(eAPPSTATE_WORKING, kWorkingJoyInput);
    return 0;
}

int CStateJoy::HandleCommandMacro() {
    if (IsDriving() || LeaveOnError())
        return 0;
    const int nLevel = m_poRobotDataManager->GetBatteryLevel();
    // Level 3 is refused here as well, although IsMoveless covers only 1 and 2. The robot just
    // speaks and stays in JOY, and does not go homing.
    if (nLevel >= 1 && nLevel <= 3) {
        printf("CStateJoy::HandleCommandMacro - Low Battery(%d), Don't work\n", nLevel);
        Play(SND_BATTERY_LOW);
        return 0;
    }
    GeneralProcessMacro();
    EnterState(eAPPSTATE_INITIALIZING, kInitializingJoyInput);
    Acknowledge();
    return 0;
}

int CStateJoy::HandleCommandSetBirth(EventRobotState_t* payload) {
    // All four conditions must hold: a held key, exactly the 30th count, no driving, and robot
    // state 2. Otherwise the key is ignored with 0.
    if (payload->m_nInputType != eROBOINPUT_LONG_HELD || payload->m_nHoldCount != kBirthHoldCount ||
        IsDriving() || m_poRobotDataManager->GetRobotState() != 2)
        return 0;
    Acknowledge();
    // STANDBY runs the birth setting with the same key.
    EnterState(eAPPSTATE_STANDBY, kStandbySetBirth);
    return 1;
}

int CStateJoy::HandleCommandSetDate(EventRobotState_t*) {
    GeneralProcessSetDate();
    Acknowledge();
    EnterState(eAPPSTATE_RESERVATION, kReservationSetDate);
    return 0;
}

// Returns the handler's result with the name to count the command under. The name is null when the
// robot merely listens again or the command is not one of these.
AStateApp::VoiceOutcome_t CStateJoy::ActOnVoice(int nCommand, EventRobotState_t* payload) {
    int nResult = 0;
    const char* pcCount = nullptr;
    switch (nCommand) {
        case eROBOEVENT_COMMAND_COMEHERE:
            nResult = HandleCommandComeHere(payload);
            pcCount = "VOICE_COMEHERE";
            break;
        case eROBOEVENT_COMMAND_PAUSE:
            // Only a pending wait-a-moment is paused for good; otherwise the robot listens again.
            if (m_poRobotDataManager->GetWaitAMomentFlag() > 0) {
                // The flag has to be read before the CancelWaitAMoment below the switch, since it
                // decides between a real pause and listening again.
                nResult = HandleCommandPause(SND_VOICE_STOP);
                pcCount = "VOICE_PAUSE";
            } else {
                ListenAgain();
            }
            break;
        case eROBOEVENT_COMMAND_BEGIN_OR_RESUME:
            nResult = HandleCommandBeginOrResume();
            pcCount = "VOICE_START";
            break;
        case eROBOEVENT_COMMAND_HOMING:
            nResult = ProcessHoming(SND_VOICE_HOMING_SEARCH_CHARGER);
            pcCount = "VOICE_HOMING";
            break;
        case eROBOEVENT_COMMAND_WAIT_A_MOMENT:
            // Leaves the count name null, but still falls through to the cancel, so a wait already
            // pending ends.
            ListenAgain();
            break;
        case eROBOEVENT_COMMAND_SMARTVOICE:
            nResult = HandleCommandSmartVoice(payload);
            pcCount = "SMARTVOICE";
            break;
        default:
            // Returns ahead of the cancel, so a command not handled here leaves a pending wait
            // running.
            return {0, nullptr};
    }
    // A voice command the state acts on ends the wait of a wait-a-moment.
    CancelWaitAMoment();
    return {nResult, pcCount};
}

int CStateJoy::HandleCommandSmartVoice(EventRobotState_t* payload) {
    if (IsDriving())
        return 0;
    // Only levels 1 and 2 stop this start; level 3 passes.
    if (IsMoveless(m_poRobotDataManager->GetBatteryLevel())) {
        MovelessStop();
        return 0;
    }
    if (GeneralProcessCheckError() != 0) {
        EnterState(eAPPSTATE_EMERGENCY, kEmergencyStandbyError);
        return 0;
    }
    printf("CStateJoy::HandleCommandSmartVoice \n");
    GeneralPrceossSmartVoice(payload);
    // Enters WORKING with input 0, the number named for STANDBY, unlike come-here and patrol,
    // which pass 2.
    EnterState(eAPPSTATE_WORKING, kWorkingStandbyInput);
    Acknowledge();
    return 0;
}

int CStateJoy::HandleResponseAutoDocking(EventRobotState_t* payload) {
    // Driving is handed to the helper and not tested here. Its answer picks the way out: -1 is an
    // error, 0 stays in JOY, anything else starts docking.
    const int nResult = GeneralProcessAutoDockingCall(payload, CLASS_NAME, IsDriving());
    if (nResult == -1)
        EnterState(eAPPSTATE_EMERGENCY, kEmergencyJoyError);
    else if (nResult != 0)
        EnterState(eAPPSTATE_DOCKING, kDockingJoyAutoDocking);
    return 0;
}

void CStateJoy::SpeakDigits(const char* text) {
    // The length is fixed and not measured from the text, so callers pass a zero-filled buffer
    // longer than 18.
    CSoundListManager::GetInstance()->PlayNumberString(text, kSpeakLength);
}

int CStateJoy::HandleCommandHidden(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nKey = payload->m_nSubCode;
    printf("\n*** CStateJoy::HandleCommandHidden, hidden = %d ***\n", nKey);
    char acText[kSpeakBufferSize] = {};
    switch (nKey) {
        case 1:
            return 0;
        case 2: {
            printf("\n*** CStateJoy::HandleCommandHidden, HIDDEN = 2 eMODE_PLANNING_COMEHERE");
            int nAngle = d->GetAngleComeHere() + kComeHereTestTurn;
            // A sum beyond either end becomes -180: an angle of 150 gives 180 and stays, 160 gives
            // 190 and turns into -180.
            if (nAngle < -180 || nAngle > 180)
                nAngle = -180;
            // Going through int16_t keeps the sign's bit pattern in the unsigned value: -180 is
            // passed on as 65356.
            payload->m_nAngle = static_cast<uint16_t>(static_cast<int16_t>(nAngle));
            return HandleCommandComeHere(payload);
        }
        case 4:
            StartShopVoice(payload);
            SpeakDigits(acText);
            return 0;
        case 7:
            // Clears the buffer on failure so that a partly written address is not spoken.
            if (OSAC::CSocket::GetCurrentIPAddress(acText, sizeof(acText)) < 0)
                memset(acText, 0, sizeof(acText));
            SpeakDigits(acText);
            return 0;
        case 8:
            snprintf(acText, sizeof(acText), "%d", m_poApplication->GetProgramVersion());
            DEBG_Print(eDEBG_INFO, "revision %s\n", acText);
            SpeakDigits(acText);
            return 0;
        case 9:
            d->SetTestModeInfiniteRepeat(1);
            // Passes no payload, so HandleCommandBegin has to cope with null. The repeat flag is
            // set first so that it is in place when the run starts.
            return HandleCommandBegin(nullptr);
        case 10: {
            RTC_DATETIME_T stClock = {};
            // Without a driver or a successful read nothing is spoken, as a zeroed clock would
            // sound like a real date.
            if (m_pRTCDriver == nullptr ||
                m_pRTCDriver->Read(reinterpret_cast<char*>(&stClock), sizeof(stClock), 0) < 0)
                return 0;
            // The clock keeps years from 2000: year 24, month 3, day 5, 07:09 becomes
            // "202403050709".
            snprintf(acText, sizeof(acText), "%04d%02d%02d%02d%02d", stClock.nYear + 2000, stClock.nMonth,
                     stClock.nDay, stClock.nHour, stClock.nMinute);
            DEBG_Print(eDEBG_INFO, "clock date %s\n", acText);
            SpeakDigits(acText);
            return 0;
        }
        case 11:
            // The battery level is handled anew only if a virtual battery was really ended.
            return EndVirtualBattery() ? HandleNoticeBatteryLevel(payload) : 0;
        default:
            GeneralProcessTouchHiddenInput(payload);
            return 0;
    }
}
