/*
 * Lets the user edit the cleaning reservation or the clock, one field at a time. m_nStep names the
 * field being edited, and bytes 4 and 5 of m_stDisplayTimeData hold the hour and minute shown.
 * Keys come in through Dispatch, and their handlers change and redraw the field through
 * CommonProcessSetting. Completing stores the values, moves m_nStep to a final step and starts a
 * short timer; breaking off puts back the reservation OnEnter saved. Both ways then leave through
 * EscapeReservationState, which chooses CHARGING, JOY or STANDBY; a weak battery goes straight to
 * STANDBY.
 */
#include "App/states/state_reservation.h"

#include <cstdio>

#include "App/sound_list_manager.h"
#include "App/states/state_table.h"
#include "catalog/das_service_message.h"
#include "catalog/event_service_message.h"
#include "driver/rtc_driver.h"
#include "osal/debug.h"

REGISTER_STATE(CStateReservation, eAPPSTATE_RESERVATION);

namespace {

// Entry reasons. OnEnter tests them as two ranges, so the three reservation reasons and the three
// clock reasons must stay together and in order. On leaving, only the two JOY values are looked
// at; the dock state decides about CHARGING.
enum eReservationReason_t {
    eRESERVE_STANDBY = 0,
    eRESERVE_JOY = 1,
    eRESERVE_CHARGING = 2,
    eSETDATE_STANDBY = 3,
    eSETDATE_JOY = 4,
    eSETDATE_CHARGING = 5,
};

// Reasons of the states the edit returns to: completed, broken off.
constexpr int kChargingComplete = 6;
constexpr int kChargingBreak = 7;
constexpr int kStandbyComplete = 8;
constexpr int kStandbyBreak = 9;
constexpr int kJoyComplete = 20;
constexpr int kJoyBreak = 21;
// Equal to kJoyBreak without a clash, because a reason is read together with the state it is sent
// to.
constexpr int kStandbyMoveless = 21;

constexpr unsigned int kEscapeTicks = 10;
constexpr unsigned int kEndSettingTicks = 3;
// The remote's pause key confirms when the event service marks it so.
constexpr int kPauseConfirms = 10;
constexpr int kRobotMuteKey = 7;
constexpr int kMuteHoldCount = 30;
// A held up or down key moves by two once it has been held this long.
constexpr int kFastHoldCount = 30;
// Marks a reservation as daily within the packed value. Setting or clearing this bit leaves the
// other bits of the saved reservation as they are.
constexpr unsigned short kDailyBit = 0x4000;

// Robot states shown while editing.
constexpr int kShowPlain = 2;
constexpr int kShowNewReservation = 7;
constexpr int kShowHour = 8;
constexpr int kShowMinute = 9;
constexpr int kShowStored = 10;

// Each direction is one bit, but the joystick handler matches whole values: up and left together
// give 5, which is none of its cases and is ignored.
enum eJoyDirection_t { eJOY_NONE = 0, eJOY_UP = 1, eJOY_DOWN = 2, eJOY_LEFT = 4, eJOY_RIGHT = 8 };

}  // namespace

void CStateReservation::OnEnter(int reason) {
    m_nUntouched = 1;
    // Must be taken before the first key, because switching between once and daily writes to the
    // live reservation. Breaking off and a weak battery both restore from this copy.
    m_nSavedReservation = m_poRobotDataManager->GetReservationData();
    if (reason >= eRESERVE_STANDBY && reason <= eRESERVE_CHARGING)
        m_nStep = eSTEP_RESERVE_DAILY;
    else if (reason >= eSETDATE_STANDBY && reason <= eSETDATE_CHARGING)
        m_nStep = eSTEP_CLOCK_HOUR;
    CancelWaitAMoment();
    // Voice commands stay off while the user edits.
    CheckVoiceRecognitionEnable(-1);
}

void CStateReservation::StartNoInputTimer() {
    GeneralProcessSetNoInputTimer(1);
    RestartEscapeTimer();
}

void CStateReservation::RestartEscapeTimer() {
    // A restart gives the full ten ticks again, counted from the latest command.
    RequestTimer(eROBOTIMER_ESCAPE_STATE, kEscapeTicks, 1, eROBOTIMER_RESTART);
}

// Merely watches: the result is false, so the event still goes to its handler. In a final step the
// wait is no longer extended, as the end timer is about to leave the state.
bool CStateReservation::FilterEvent(int event, EventRobotState_t*) {
    // Ten ticks without a command cancel the setting.
    if (event >= eROBOEVENT_COMMAND_BEGIN && event <= eROBOEVENT_COMMAND_HIDDEN && !IsFinal())
        RestartEscapeTimer();
    return false;
}

int CStateReservation::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_COMMAND_PAUSE:
            return HandleCommandPause(payload);
        case eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME:
            return HandleCommandBeginOrPauseOrResume(payload);
        case eROBOEVENT_COMMAND_JOY_PRESS:
            return HandleCommandJoyPress(payload);
        case eROBOEVENT_COMMAND_JOY_RELEASE:
            return HandleCommandJoyRelease(payload);
        case eROBOEVENT_COMMAND_RESERVATION:
            return HandleCommandReservationComplete(payload);
        case eROBOEVENT_COMMAND_SETDATE:
            return HandleCommandSetDate();
        case eROBOEVENT_COMMAND_FROM_SOUND:
            GeneralProcessCommandFromSound(payload, 1);
            return 0;
        case eROBOEVENT_RESPONSE_AUTODOCKING:
        case eROBOEVENT_NOTICE_ROBOT_BACKWARD:
            // Passes -1 where RECOVERY passes its emergency reason.
            return DispatchRun(event, payload, message, -1);
        case eROBOEVENT_EMERGENCY_DUSTBIN:
            return HandleEmergencyDustBin(payload);
        case eROBOEVENT_EMERGENCY_ROBOT_STUCK:
            // A stuck robot is stopped, but the edit goes on.
            GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
            return 0;
        case eROBOEVENT_NOTICE_CHARGER_CONTACT:
            return HandleNoticeChargerContact(payload);
        case eROBOEVENT_NOTICE_BATTERY_LEVEL:
            return HandleNoticeBatteryLevel(payload);
        case eROBOEVENT_COMMAND_TOGGLE_MUTE:
        case eROBOEVENT_EMERGENCY_WHEEL_STUCK_LEFT:
        case eROBOEVENT_EMERGENCY_WHEEL_STUCK_RIGHT:
        case eROBOEVENT_EMERGENCY_AGITATOR:
        case eROBOEVENT_EMERGENCY_SUCTION:
            return AStateApp::Dispatch(event, payload, message);
        case eROBOEVENT_RESPONSE_WORKING_EXCEPTION:
        case eROBOEVENT_NOTICE_DIAGNOSIS_INNER_STATE_REQUEST:
        case eROBOEVENT_NOTICE_DIAGNOSIS_STOP:
            return ReportUnknownEvent(CLASS_NAME, event);
        default:
            return DispatchRemaining(CLASS_NAME, event, payload, message);
    }
}

int CStateReservation::HandleCommandPause(EventRobotState_t* payload) {
    // The same key has two meanings: with sub-code 10 it completes the setting, with another it
    // cancels it.
    if (payload->m_nSubCode != kPauseConfirms)
        return HandleCommandBreakReservation();
    if (IsClockStep())
        return HandleCommandSetDate();
    // The null payload skips the check of how the key was pressed, which has no bearing on a pause
    // key that confirms.
    if (IsReservationStep())
        return HandleCommandReservationComplete(nullptr);
    return 0;
}

int CStateReservation::HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload) {
    if (GeneralProcessCheckTouchPowerOff(payload) != 0) {
        printf("\n*** Now Power Off State !!! ***\n");
        return 0;
    }
    if (GeneralProcessCheckKeyLock(payload, false) != 0) {
        printf("\n*** Key Locked !!! ***\n");
        // Redraws the current field unchanged and without a sound, so the edit is back on the
        // display after the refused key.
        CommonProcessSetting(0, eKEY_PLAIN, false);
        return 0;
    }
    const int nType = payload->m_nInputType;
    // The start of a long press and its held repeats are passed over, so one press cancels once,
    // at its click or release.
    if (nType == eROBOINPUT_CLICK || nType == eROBOINPUT_LONG_RELEASE || nType == eROBOINPUT_PHONE)
        return HandleCommandBreakReservation();
    return 0;
}

// In a final step neither branch applies: nothing is restored and no cancel prompt sounds, so a
// completed setting survives a late cancel and is left as completed.
int CStateReservation::HandleCommandBreakReservation() {
    if (IsReservationStep()) {
        m_poRobotDataManager->SetReservationData(m_nSavedReservation);
        Play(SND_FUNCTION_CANCELED);
    } else if (IsClockStep()) {
        // The clock has not been written.
        Play(SND_FUNCTION_CANCELED);
    }
    return EscapeReservationState();
}

// The dock is looked at before the entry reason. Entered from JOY with reason 4 and off the dock,
// a completed edit returns to JOY with 20 and a broken-off one with 21; on the dock the same edit
// goes to CHARGING with 6 or 7.
int CStateReservation::EscapeReservationState() {
    CRobotDataManager* d = m_poRobotDataManager;
    const bool bCompleted = IsFinal();
    const int nDock = d->GetDockState();
    if (nDock == 1 || nDock == 3) {
        d->SetRobotState(nDock == 3 ? 13 : 6);
        // While auto recleaning is 1 the modes are kept. Otherwise the selection is arranged
        // first, because the planning mode is then copied from it.
        if (d->GetAutoRecleaning() != 1) {
            d->ArrangeModeSelection();
            d->SetModeCleaning(0);
            d->SetModePlanning(d->GetModeSelection());
        }
        Show();
        EnterState(eAPPSTATE_CHARGING, bCompleted ? kChargingComplete : kChargingBreak);
        return 0;
    }
    // The two tests are joined before the choice: a spot selection or no cleaning mode shows 2,
    // and a cleaning still on record shows 5.
    d->SetRobotState(d->GetModeSelection() == eMODE_PLANNING_SPOT || d->GetModeCleaning() == 0 ? 2 : 5);
    Show();
    if (m_nEvent == eRESERVE_JOY || m_nEvent == eSETDATE_JOY)
        EnterState(eAPPSTATE_JOY, bCompleted ? kJoyComplete : kJoyBreak);
    else
        EnterState(eAPPSTATE_STANDBY, bCompleted ? kStandbyComplete : kStandbyBreak);
    return 0;
}

// The common path for changing a field and redrawing it. A delta of 0 redraws without changing the
// time; in a final step nothing happens, so the completed display stays.
int CStateReservation::CommonProcessSetting(int delta, int kind, bool ding) {
    if (!IsReservationStep() && !IsClockStep())
        return 0;
    signed char nClockFlag = 1;
    // Tells the display what is being edited: 2 for the once/daily field, 1 for the other
    // reservation fields, 0 for the clock.
    const signed char nMark = m_nStep == eSTEP_RESERVE_DAILY ? 2 : IsReservationStep() ? 1 : 0;
    int nShow = kShowPlain;
    switch (m_nStep) {
        case eSTEP_RESERVE_DAILY:
            // A held key is ignored here, as each repeat would flip between once and daily again.
            // The AM/PM field below refuses repeats for the same reason.
            if (kind == eKEY_REPEAT)
                return 0;
            nShow = CommonProcessSettingDailyOrNot(delta, kind);
            break;
        case eSTEP_RESERVE_HOUR:
        case eSTEP_CLOCK_HOUR:
            nShow = CommonProcessSettingHour(delta);
            break;
        case eSTEP_RESERVE_MINUTE:
        case eSTEP_CLOCK_MINUTE:
            nShow = CommonProcessSettingMin(delta);
            break;
        default:
            if (kind == eKEY_REPEAT)
                return 0;
            nShow = CommonProcessSettingAMPM(delta);
            nClockFlag = 2;
            break;
    }
    // The once/daily field sounds only on a redraw: its change has a prompt of its own.
    const bool bSound = m_nStep == eSTEP_RESERVE_DAILY ? delta == 0 : true;
    if (bSound && kind != eKEY_RELEASE && ding)
        Play(SND_SYSTEM_DDING);
    // A held field is shown without its setting mark while it runs.
    const bool bRunning = kind == eKEY_REPEAT && (nShow == kShowHour || nShow == kShowMinute);
    // Holding up on the hour shows 2 instead of 8. The release then redraws with kind
    // eKEY_RELEASE, which is not a repeat, and brings the 8 back.
    m_poRobotDataManager->SetRobotState(static_cast<unsigned char>(bRunning ? kShowPlain : nShow));
    ShowPacket(m_poRobotDataManager->GetDashboardPacket(static_cast<signed char>(m_stDisplayTimeData[4]),
                                                        static_cast<signed char>(m_stDisplayTimeData[5]),
                                                        nClockFlag, nMark));
    Acknowledge();
    return 0;
}

int CStateReservation::CommonProcessSettingHour(int delta) {
    const int nHour = m_stDisplayTimeData[4];
    // The mask keeps the sum in one byte, so 0 - 1 becomes 255, not a negative number, and the
    // limits below have to catch it.
    int nNext = (nHour + delta) & 0xFF;
    // Morning hours run from 0 to 11 and wrap among themselves: 11 + 1 gives 0, and 0 - 1 gives
    // 11. Changing the half of the day is left to the AM/PM field.
    if (nHour < 12) {
        // The hour stays in its half of the day.
        if (nHour == 0 && delta < 0)
            nNext = 11;
        else if (nNext > 11)
            nNext = 0;
    } else if (nNext < 12) {
        // Afternoon hours run from 12 to 23: 12 - 1 gives 23, and a fast step from 13 to 11 gives
        // 23 as well.
        nNext = 23;
    } else if (nNext > 23) {
        // The upper edge: both 23 + 1 and 22 + 2 come to 24 and give 12.
        nNext = 12;
    }
    m_stDisplayTimeData[4] = static_cast<unsigned char>(nNext);
    m_nUntouched = 0;
    return kShowHour;
}

// Stepping below 0 wraps through 255 to 59, and stepping above 59 gives 0. A fast step stops at
// the edge too: 59 + 2 gives 0, not 1. The hour is not carried along.
int CStateReservation::CommonProcessSettingMin(int delta) {
    int nNext = (m_stDisplayTimeData[5] + delta) & 0xFF;
    if (nNext > 59)
        nNext = delta <= 0 ? 59 : 0;
    m_stDisplayTimeData[5] = static_cast<unsigned char>(nNext);
    m_nUntouched = 0;
    return kShowMinute;
}

int CStateReservation::CommonProcessSettingAMPM(int delta) {
    // Either direction switches the half of the day: 15 becomes 3, 3 becomes 15, and 0 becomes 12.
    // The minute stays.
    if (delta != 0) {
        const int nHour = m_stDisplayTimeData[4];
        m_stDisplayTimeData[4] = static_cast<unsigned char>(nHour >= 12 ? nHour - 12 : nHour + 12);
    }
    m_nUntouched = 0;
    return kShowPlain;
}

int CStateReservation::CommonProcessSettingDailyOrNot(int delta, int) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (delta != 0) {
        // The present type decides which way to switch, but the new value is built from the saved
        // reservation, so repeated switching changes nothing except the daily bit. The result is
        // live at once, which is why breaking off has to restore it.
        if (d->GetReservationType()) {
            d->SetReservationData(static_cast<unsigned short>(m_nSavedReservation & ~kDailyBit));
            Play(SND_FUNCTION_RESERVATION_ONCE_SELECTED);
        } else {
            d->SetReservationData(static_cast<unsigned short>(m_nSavedReservation | kDailyBit));
            Play(SND_FUNCTION_RESERVATION_DAILY_SELECTED);
        }
    }
    // Stays 1 until an hour, minute or AM/PM field is processed, even for a mere redraw. Coming
    // back to once/daily afterwards shows the plain state.
    if (m_nUntouched == 1)
        return d->GetReservationIsExist() ? kShowStored : kShowNewReservation;
    return kShowPlain;
}

// Wraps within the fields being edited: left from once/daily leads to the reservation's AM/PM
// field. It needs consecutive step values in the enum and must not be called in a final step,
// which would be taken for a clock step.
void CStateReservation::MoveField(int direction) {
    const int nFirst = IsReservationStep() ? eSTEP_RESERVE_DAILY : eSTEP_CLOCK_HOUR;
    const int nLast = IsReservationStep() ? eSTEP_RESERVE_AMPM : eSTEP_CLOCK_AMPM;
    int nNext = m_nStep + direction;
    if (nNext < nFirst)
        nNext = nLast;
    else if (nNext > nLast)
        nNext = nFirst;
    m_nStep = nNext;
}

int CStateReservation::HandleCommandJoyPress(EventRobotState_t* payload) {
    if (IsFinal())
        return 0;
    const int nType = payload->m_nInputType;
    int nDelta = 0;
    switch (payload->m_nJoystick) {
        case eJOY_UP:
        case eJOY_DOWN:
            // Letting go changes no value; the redraw brings back the setting mark hidden during
            // the repeats.
            if (nType == eROBOINPUT_LONG_RELEASE)
                return CommonProcessSetting(0, eKEY_RELEASE, true);
            nDelta = payload->m_nJoystick == eJOY_UP ? 1 : -1;
            break;
        case eJOY_NONE:
            break;
        case eJOY_LEFT:
        case eJOY_RIGHT:
            // Sideways moves act once, at the start of the press, so holding the stick does not
            // run through the fields. The shared call at the end then draws the new field with a
            // delta of 0.
            if (nType != eROBOINPUT_LONG_BEGIN)
                return 0;
            if (IsReservationStep() || IsClockStep())
                MoveField(payload->m_nJoystick == eJOY_LEFT ? -1 : 1);
            break;
        default:
            return 0;
    }
    int nKind = eKEY_PLAIN;
    if (nType == eROBOINPUT_LONG_HELD && nDelta != 0) {
        nKind = eKEY_REPEAT;
        // At a hold count of 30 the step is still 1; from 31 on it is 2, so an hour of 14 goes
        // straight to 16.
        if (payload->m_nHoldCount > kFastHoldCount)
            nDelta *= 2;
    }
    return CommonProcessSetting(nDelta, nKind, true);
}

int CStateReservation::HandleCommandJoyRelease(EventRobotState_t*) {
    if (IsFinal())
        return 0;
    // Same redraw as for a long release of up or down, for a release that arrives as an event of
    // its own.
    return CommonProcessSetting(0, eKEY_RELEASE, true);
}

int CStateReservation::HandleCommandToggleMute(EventRobotState_t* payload) {
    if (payload->m_nInputCode == kRobotMuteKey) {
        if (GeneralProcessCheckKeyLock(payload, false) != 0) {
            printf("\n*** Key Locked !!! ***\n");
            CommonProcessSetting(0, eKEY_PLAIN, false);
            return 0;
        }
        // The robot's own key has to be held until the count is exactly 30. Testing for equality
        // makes one long hold toggle once instead of at each further repeat. Other key codes
        // toggle at once.
        if (payload->m_nInputType != eROBOINPUT_LONG_HELD || payload->m_nHoldCount != kMuteHoldCount)
            return 0;
    }
    const int nMute = m_poRobotDataManager->ToggleMute();
    CSoundListManager::GetInstance()->SetMute(nMute);
    // Redraws silently, so the prompt for the new mute setting is the one sound this handler asks
    // for.
    CommonProcessSetting(0, eKEY_PLAIN, false);
    PlayEmergency(nMute != 0 ? SND_FUNCTION_MUTE_ENABLED : SND_FUNCTION_MUTE_DISABLED);
    Acknowledge();
    return 0;
}

int CStateReservation::HandleCommandReservationComplete(EventRobotState_t* payload) {
    if (!IsReservationStep())
        return 0;
    // Held repeats and releases are turned away; a click, the start of a long press and the phone
    // complete the setting.
    if (payload != nullptr && payload->m_nInputType != eROBOINPUT_CLICK &&
        payload->m_nInputType != eROBOINPUT_LONG_BEGIN && payload->m_nInputType != eROBOINPUT_PHONE)
        return 0;
    CRobotDataManager* d = m_poRobotDataManager;
    // Read before the write below, which needs the type as an argument and replaces the whole
    // reservation.
    const int nDaily = d->GetReservationType();
    const unsigned char nHour = m_stDisplayTimeData[4];
    const unsigned char nMinute = m_stDisplayTimeData[5];
    d->SetReservationData(1, static_cast<unsigned char>(nDaily), nHour, nMinute);
    // The alarm list keeps it: 1 once, 2 daily.
    m_poEventServiceMessage->SendRequestAlarm(static_cast<short>(nDaily + 1), nHour, nMinute);
    d->SetRobotState(kShowStored);
    // From here on the step is final: further joystick commands are ignored, a cancel no longer
    // restores the old reservation, and the end timer may leave the state.
    m_nStep = eSTEP_RESERVE_STORED;
    ShowPacket(
        d->GetDashboardPacket(static_cast<signed char>(nHour), static_cast<signed char>(nMinute), 2, 2));
    BackupDataFromWatchdogService_t stBackup = {};
    // The backup is passed on only if it was filled, which a positive result tells.
    if (GetBackupData(&stBackup, 0) > 0)
        m_poEventServiceMessage->SendBackupData(&stBackup);
    // Keeps the finished setting on the display for three ticks before HandleTimerEndSetting
    // leaves.
    RequestTimer(eROBOTIMER_END_SETTING, kEndSettingTicks, 1, eROBOTIMER_START);
    Play(nDaily != 0 ? SND_FUNCTION_RESERVATION_DAILY_SET_END : SND_FUNCTION_RESERVATION_SET_END);
    ResponseReservationDataToSmartControl(nullptr);
    Acknowledge();
    return 0;
}

int CStateReservation::HandleCommandSetDate() {
    if (!IsClockStep())
        return 0;
    // Moved on first, so a second confirmation finds no clock step and the clock is not written
    // twice.
    m_nStep = eSTEP_CLOCK_SET;
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetRobotState(kShowStored);
    // The whole array goes to the driver, not just the edited hour and minute, so this byte is
    // cleared ahead of the write.
    m_stDisplayTimeData[6] = 0;
    // The host build moves the robot clock's offset, never the machine's clock.
    if (m_pRTCDriver->Write(reinterpret_cast<char*>(m_stDisplayTimeData), sizeof(m_stDisplayTimeData), 0) !=
        0)
        DEBG_Print(eDEBG_ERROR, "CStateReservation::HandleCommandSetDate - the clock was not set\n");
    m_poDASMessage->DasSendPacketToDashboard(
        d->GetDashboardPacket(static_cast<signed char>(m_stDisplayTimeData[4]),
                              static_cast<signed char>(m_stDisplayTimeData[5]), 2, 0),
        1);
    Play(SND_FUNCTION_CLOCK_SET_END);
    RequestTimer(eROBOTIMER_END_SETTING, kEndSettingTicks, 1, eROBOTIMER_START);
    BlackboxUpdateStatisticData(1);
    Acknowledge();
    return 0;
}

int CStateReservation::HandleTimer(int timer) {
    // During a shutdown the other timers are ignored, so neither the escape nor the end timer can
    // enter another state.
    if (m_nShutDownState > 0 && timer != eROBOTIMER_SHUTDOWN)
        return 0;
    switch (timer) {
        case eROBOTIMER_KEYLOCK_BLINK:
            m_poRobotDataManager->SetKeyLock(1);
            // The redraw follows the lock being set again, so the display shows the present lock
            // state along with the edited field.
            CommonProcessSetting(0, eKEY_PLAIN, false);
            return 0;
        case eROBOTIMER_END_SETTING:
            return HandleTimerEndSetting();
        case eROBOTIMER_SHUTDOWN:
            return HandleTimerShutDown();
        case eROBOTIMER_SHUTDOWN_AFTER1MIN:
            return HandleTimerShutDownAfter1Min();
        case eROBOTIMER_ESCAPE_STATE:
            return HandleCommandBreakReservation();
        default:
            return 0;
    }
}

int CStateReservation::HandleTimerEndSetting() {
    // Does nothing outside a final step, so this timer cannot end an edit still in progress.
    return IsFinal() ? EscapeReservationState() : 0;
}

// The fault handlers from here to the dust bin take note of the new value and return 0. None of
// them enters another state, so a fault does not lose the user's edit.
int CStateReservation::HandleEmergencyWheelDrop(EventRobotState_t* payload) {
    NoteWheelDrop(payload);
    return 0;
}

int CStateReservation::HandleEmergencyWheelStuckLeft(EventRobotState_t* payload) {
    m_poRobotDataManager->SetWheelStuckLeft(static_cast<signed char>(payload->m_nWheelStuckLeft));
    return 0;
}

int CStateReservation::HandleEmergencyWheelStuckRight(EventRobotState_t* payload) {
    m_poRobotDataManager->SetWheelStuckRight(static_cast<signed char>(payload->m_nWheelStuckRight));
    return 0;
}

int CStateReservation::HandleEmergencyAgitator(EventRobotState_t* payload) {
    m_poRobotDataManager->SetAgitator(static_cast<signed char>(payload->m_nAgitator));
    return 0;
}

int CStateReservation::HandleEmergencySuction(EventRobotState_t* payload) {
    m_poRobotDataManager->SetSuction(static_cast<signed char>(payload->m_nSuction));
    return 0;
}

int CStateReservation::HandleEmergencyDustBin(EventRobotState_t* payload) {
    // Compared before the new value is stored; the other way round the two would be equal and the
    // sound would never come.
    if (m_poRobotDataManager->GetDustBin() != payload->m_nDustBin)
        PlayEmergency(SND_SYSTEM_DDING);
    m_poRobotDataManager->SetDustBin(static_cast<signed char>(payload->m_nDustBin));
    return 0;
}

int CStateReservation::HandleNoticeChargerContact(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    CheckVirtualBatteryMode(payload);
    d->SetRecoveryRequired(0);
    const int nDock = payload->m_nChargerContact;
    // Must be stored before the edit is broken off below, since EscapeReservationState reads it.
    // With 0 or 2 it then picks JOY or STANDBY, not CHARGING.
    d->SetDockState(static_cast<signed char>(nDock));
    // Contact 1 switches turbo and repeat off, and the edit goes on. Contact 3 only updates the
    // recovery mark and the dock state.
    if (nDock == 1) {
        d->SetTurbo(0);
        d->SetCurrentTurboMode(0);
        // ToggleRepeat flips the setting, so it is called only while repeat is on; otherwise
        // docking would switch it on.
        if (d->GetRepeat() != 0)
            d->ToggleRepeat();
    } else if (nDock == 0 || nDock == 2) {
        // Taken off the charger: the edit is broken off first, so that the reservation it
        // restores is the one a one-time cancel then clears with its alarm.
        HandleCommandBreakReservation();
        GeneralProcessCancelOnetimeReservation();
    }
    return 0;
}

int CStateReservation::HandleNoticeBatteryLevel(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    const int nLevel = GeneralProcessBatteryLevel(static_cast<signed char>(payload->m_nBatteryLevel));
    // Only levels 1 and 2 end the edit. Level 3, on which RECOVERY turns homeward, is not acted on
    // here.
    if (nLevel != 1 && nLevel != 2)
        return 0;
    // Too low to work: the edit is dropped and the reservation stays as it was.
    if (IsReservationStep())
        m_poRobotDataManager->SetReservationData(m_nSavedReservation);
    // The state is left directly rather than through EscapeReservationState, so the pending escape
    // timer is paused first.
    RequestTimer(eROBOTIMER_ESCAPE_STATE, kEscapeTicks, 1, eROBOTIMER_PAUSE);
    EnterState(eAPPSTATE_STANDBY, kStandbyMoveless);
    return 0;
}
