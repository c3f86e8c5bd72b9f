/*
 * Carries out the commands that arrive from keys, remote requests and voice. A handler first
 * checks whether the command is allowed (emergency, joystick driving, key lock), then calls a
 * GeneralProcess method that changes the data manager, refreshes the display, plays a sound and
 * informs the other services. The guard lives in the handlers, so code that calls a GeneralProcess
 * method directly has to decide for itself whether the action is allowed. Mode, turbo, repeat and
 * voice settings also feed the flag word built by StateFlags, which is shared by the working state
 * message and the backup record.
 */
#include <cstdio>

#include "App/sound_list_manager.h"
#include "App/states/astate_app.h"
#include "catalog/application_events.h"
#include "catalog/das_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/smart_control_manager_service_message.h"
#include "osal/debug.h"

namespace {

// Indexed by the emergency status minus 1, because status 0 means no emergency.
const char* const kEmergencyText[] = {"Robot Lift",  "Left Stuck", "Right Stuck", "Encorder",
                                      "Robot Stuck", "Agitator",   "Suction"};
constexpr int kKeyLockKey = 5;
constexpr int kMuteKey = 7;
constexpr int kHoldToToggle = 30;

// The guard of the key commands; true refuses the command.
bool RefuseKeyCommand(EventRobotState_t* payload, bool checkEmergency) {
    if (checkEmergency && AStateApp::CheckEmergencyStatus() != 0)
        return true;
    if (AStateApp::m_poRobotDataManager->GetJoyState() == 1) {
        printf("\n*** Now Driving, Ignore touch key ***\n");
        return true;
    }
    if (AStateApp::GeneralProcessCheckKeyLock(payload, true) != 0) {
        printf("\n*** Key Locked !!! ***\n");
        return true;
    }
    return false;
}

// The key lock test alone, for commands that stay allowed during joystick driving.
bool KeyLocked(EventRobotState_t* payload) {
    if (AStateApp::GeneralProcessCheckKeyLock(payload, true) == 0)
        return false;
    printf("\n*** Key Locked !!! ***\n");
    return true;
}

// A release after a long press counts as a click too, so these commands act when the key is let
// go.
bool IsClick(const EventRobotState_t* payload) {
    return payload->m_nInputType == eROBOINPUT_CLICK || payload->m_nInputType == eROBOINPUT_LONG_RELEASE;
}

// Matches a single hold count, so a key that stays down past it does not trigger again.
bool IsHeldFor(const EventRobotState_t* payload, int count) {
    return payload->m_nInputType == eROBOINPUT_LONG_HELD && payload->m_nHoldCount == count;
}

}  // namespace

// Logs and returns the current status; nonzero tells the caller to refuse. The range check keeps
// the index inside the seven texts.
int AStateApp::CheckEmergencyStatus() {
    const int nStatus = m_poRobotDataManager->GetEmergencyStatus();
    if (nStatus != 0)
        printf("AStateApp::EmergencyStatus (%d) - %s\n", nStatus,
               nStatus >= 1 && nStatus <= 7 ? kEmergencyText[nStatus - 1] : "Unknown");
    return nStatus;
}

// Returns 1 if the key must be ignored. Key 5 gets through so that the lock can be undone, and
// input codes above 13 are not subject to it.
int AStateApp::GeneralProcessCheckKeyLock(EventRobotState_t* payload, bool show) {
    const int nCode = payload->m_nInputCode;
    if (nCode == kKeyLockKey || nCode > 13 || m_poRobotDataManager->GetKeyLock() == 0)
        return 0;
    // The start and the hold of a long press are refused silently; the feedback below comes with
    // the other input types, so one long press does not repeat it for each hold count.
    if (payload->m_nInputType == eROBOINPUT_LONG_BEGIN || payload->m_nInputType == eROBOINPUT_LONG_HELD)
        return 1;
    // The value 2 is still nonzero, so keys stay refused while the lock sign blinks.
    m_poRobotDataManager->SetKeyLock(2);
    if (show)
        Show();
    RequestTimer(eROBOTIMER_KEYLOCK_BLINK, 2, 1, eROBOTIMER_RESTART);
    PlayEmergency(SND_FUNCTION_KEYLOCK_SET);
    return 1;
}

// An emergency, joystick driving or the key lock refuses the key; otherwise a click or long
// release leads to the homing command. Returns 0 when it goes no further.
int AStateApp::HandleCommandHomingOrDown(EventRobotState_t* payload) {
    if (RefuseKeyCommand(payload, true))
        return 0;
    return IsClick(payload) ? HandleCommandHoming() : 0;
}

int AStateApp::HandleCommandHoming() {
    return 0;
}

int AStateApp::HandleCommandModeOrUp(EventRobotState_t* payload) {
    if (RefuseKeyCommand(payload, true))
        return 0;
    return IsClick(payload) ? HandleCommandChangeMode(payload->m_nSubCode) : 0;
}

// Tests the emergency itself, so a caller that has not gone through the key guard is covered as
// well.
int AStateApp::HandleCommandChangeMode(EventResponse_t code) {
    if (CheckEmergencyStatus() != 0)
        return 0;
    m_poRobotDataManager->SetAutoRecleaning(0);
    GeneralProcessChangeMode(code);
    return 0;
}

// Maps the request code to a selection. 0x0B and 0x11 choose 1, 0x0C and 0x12 choose 2, and 0x0D
// asks for 3. 0x0E, 0x0F and 0x10 step on but skip selection 1, 2 or 3, and another code takes a
// single step.
int AStateApp::ChangeModeSelection(EventResponse_t code) {
    CRobotDataManager* d = m_poRobotDataManager;
    int nSelection;
    if (code == 0x0B || code == 0x11) {
        nSelection = 1;
    } else if (code == 0x0C || code == 0x12) {
        nSelection = 2;
    } else if (code == 0x0D) {
        // Selection 3 is available only off the dock; on it the current major cleaning mode is
        // used instead.
        nSelection = d->GetDockState() == 0 ? 3 : d->GetModeMajorCleaning();
    } else {
        // With 0x0F the excluded value is 2, so a step that lands on 2 is followed by another. The
        // default 0 excludes nothing.
        const int nExcluded = code == 0x0E ? 1 : code == 0x0F ? 2 : code == 0x10 ? 3 : 0;
        nSelection = d->ChangeModeSelection();
        // Three steps visit every selection, so the loop ends.
        for (int i = 0; i < 3 && nSelection == nExcluded; ++i)
            nSelection = d->ChangeModeSelection();
        return nSelection;
    }
    d->SetModeSelection(static_cast<signed char>(nSelection));
    return nSelection;
}

// Switches the cleaning mode and forgets progress belonging to the old one: the time count, the
// completed major clean and a pending recovery.
void AStateApp::GeneralProcessChangeMode(EventResponse_t code) {
    CRobotDataManager* d = m_poRobotDataManager;
    m_nCleaningTimeCount = 0;
    d->SetMajorCleanComplete(false);
    const int nSelection = ChangeModeSelection(code);
    d->SetModePlanning(static_cast<signed char>(nSelection));
    d->SetModeCleaning(0);
    if (d->GetRobotState() == 5)
        d->SetRobotState(2);
    // Has to come before the recovery value is cleared below, since 2 and 3 are the values that
    // call for a reset of the homing point.
    if (d->GetRecoveryRequired() == 2 || d->GetRecoveryRequired() == 3)
        m_poNavigationServiceMessage->ResetHomingPoint();
    d->SetRecoveryRequired(0);
    BackupDataFromWatchdogService_t stBackup = {};
    bool bBackup = false;
    if (nSelection == 1) {
        printf("\n*** Cleaning Mode = SECTOR ***\n");
        // Taken after the selection is stored, because GetBackupData reads the sector bit from it.
        // Selection 3 makes no backup, so the last one sent still stands.
        GetBackupData(&stBackup, 0);
        bBackup = true;
        Play(SND_MODE_SB);
    } else if (nSelection == 2) {
        printf("\n*** Cleaning Mode = ZIGZAG ***\n");
        GetBackupData(&stBackup, 0);
        bBackup = true;
        Play(SND_MODE_ZZ);
    } else if (nSelection == 3) {
        printf("\n*** Cleaning Mode = SPOT ***\n");
        Play(SND_MODE_SPOT);
    }
    Show();
    if (bBackup)
        m_poEventServiceMessage->SendBackupData(&stBackup);
    Acknowledge();
}

// Sets turbo mode and speeds and sends them to the motors. An "on" of 0 or 1 also changes the
// working condition and reports it; 2 changes speeds and leaves the condition as it is, which the
// turbo methods rely on.
void AStateApp::GeneralProcessControlAgitatorSuction(short on, eSetAgitatorAndSuctionSpeedOption_t option) {
    CRobotDataManager* d = m_poRobotDataManager;
    int nAgitator = GetAppParameterValue("SPEED_AGITATOR_NORMAL", 1000, 32767, 0);
    int nSuction = GetAppParameterValue("SPEED_SUCTION_NORMAL", 8500, 32767, 0);
    switch (option) {
        case eSPEED_BY_TURBO_SETTING:
            // Copies the user's setting into the current mode; the other options fix the current
            // mode without touching that setting.
            d->SetCurrentTurboMode(d->GetTurbo() != 0 ? 1 : 0);
            break;
        case eSPEED_HALF:
            // Turbo is switched off here so that the block after the switch does not replace the
            // halved values. With parameters of 1000 and 8500 the result is 500 and 4250.
            d->SetCurrentTurboMode(0);
            nAgitator /= 2;
            nSuction /= 2;
            break;
        case eSPEED_NORMAL:
            d->SetCurrentTurboMode(0);
            break;
        case eSPEED_TURBO:
            d->SetCurrentTurboMode(1);
            break;
    }
    if (d->GetCurrentTurboMode() == 1) {
        nAgitator = GetAppParameterValue("SPEED_AGITATOR_TURBO", 1200, 32767, 0);
        nSuction = GetAppParameterValue("SPEED_SUCTION_TURBO", 10000, 32767, 0);
    }
    // Comes after the speeds are chosen so that a dynamic agitator stop overrides turbo too;
    // suction keeps its speed.
    if (d->GetDynamicAgitatorStopState())
        nAgitator = 0;
    if (on == 0 || on == 1) {
        d->SetWorkingCondition(static_cast<signed char>(on));
        // Sent after the condition is stored. The "on" value also decides whether the cleaning
        // mode goes into the word.
        m_poEventServiceMessage->SendWorkingState(GetAppStateData(on));
    }
    m_poDASMessage->DasSendAgitatorAndSuctionCommand(on, static_cast<short>(nAgitator), on,
                                                     static_cast<short>(nSuction));
}

// Builds the flag word: 0x1000 sector, 0x2000 repeat, 0x4000 voice recognition, 0x8000 its shop
// mode, and the cleaning mode in the low byte if asked for. Sector, repeat, voice 1 and cleaning
// mode 2 give 0x7002. The restoring code tests the same bits, so both must change together.
unsigned int AStateApp::StateFlags(int withCleaningMode) {
    CRobotDataManager* d = m_poRobotDataManager;
    unsigned int nFlags = 0;
    if (d->GetModeMajorCleaning() == 1)
        nFlags |= 0x1000;
    if (d->GetRepeat() != 0)
        nFlags |= 0x2000;
    if (d->GetVoiceRecognition() != 0)
        nFlags |= 0x4000;
    if (d->GetVoiceRecognition() == 2)
        nFlags |= 0xC000;
    if (withCleaningMode != 0)
        nFlags |= static_cast<unsigned char>(d->GetModeCleaning());
    return nFlags;
}

// Puts the flags in the upper half of the word and leaves the lower half zero: 0x7002 becomes
// 0x70020000.
int AStateApp::GetAppStateData(int withCleaningMode) {
    const unsigned int nFlags = StateFlags(withCleaningMode);
    const int nWord = static_cast<int>(nFlags << 16);
    DEBG_Print(eDEBG_INFO, "GetAppStateData = 0x%02X / return = 0x%02X\n", nFlags,
               static_cast<unsigned int>(nWord));
    return nWord;
}

int AStateApp::HandleCommandToggleTurbo(EventRobotState_t* payload, int halfSpeed) {
    if (payload->m_nInputCode != 0x20 && KeyLocked(payload))
        return 0;
    if (CheckEmergencyStatus() != 0)
        return 0;
    // Request 1 means off and 2 means on; another value toggles. Repeat uses the same coding.
    if (payload->m_nTurboRequest == 1)
        GeneralProcessSetTurbo(halfSpeed, 0);
    else if (payload->m_nTurboRequest == 2)
        GeneralProcessSetTurbo(halfSpeed, 1);
    else
        GeneralProcessToggleTurbo(halfSpeed);
    Acknowledge();
    return 0;
}

// Half speed applies only when turbo goes off; switching turbo on ignores it.
int AStateApp::GeneralProcessSetTurbo(int halfSpeed, int on) {
    m_poRobotDataManager->SetTurbo(static_cast<signed char>(on));
    Play(on != 0 ? SND_FUNCTION_TURBO_ENABLED : SND_FUNCTION_TURBO_DISABLED);
    if (halfSpeed == 0 || on != 0) {
        GeneralProcessControlAgitatorSuction(2, eSPEED_BY_TURBO_SETTING);
        BlackboxLoggingString("Turbo %d", on);
    } else {
        GeneralProcessControlAgitatorSuction(2, eSPEED_HALF);
        BlackboxLoggingStringSimple("1/2 agitator speed");
    }
    Show();
    // Checked last, because turbo affects whether listening is possible and the current turbo mode
    // has been updated by then.
    return CheckVoiceRecognitionEnable(1);
}

int AStateApp::GeneralProcessToggleTurbo(int halfSpeed) {
    // Toggles from the turbo mode in force, not from the stored setting; the two can differ after
    // a fixed speed option was used.
    return GeneralProcessSetTurbo(halfSpeed, m_poRobotDataManager->GetCurrentTurboMode() < 1 ? 1 : 0);
}

int AStateApp::HandleCommandToggleRepeat(EventRobotState_t* payload) {
    if (CheckEmergencyStatus() != 0)
        return 0;
    if (payload->m_nRepeatRequest == 1)
        GeneralProcessSetRepeat(0);
    else if (payload->m_nRepeatRequest == 2)
        GeneralProcessSetRepeat(1);
    else
        GeneralProcessToggleRepeat();
    Acknowledge();
    return 0;
}

void AStateApp::GeneralProcessToggleRepeat() {
    // Relies on repeat being 0 or 1, so that 1 minus it gives the other value.
    GeneralProcessSetRepeat(static_cast<signed char>(1 - m_poRobotDataManager->GetRepeat()));
}

void AStateApp::GeneralProcessSetRepeat(signed char on) {
    m_poRobotDataManager->SetRepeat(on);
    Show();
    BlackboxLoggingString("Repeat Clean %d", on);
    Play(on != 0 ? SND_FUNCTION_REPEAT_ENABLED : SND_FUNCTION_REPEAT_DISABLED);
}

// The mute key must be unlocked and held to count 30. A command with another input code skips both
// conditions and acts at once, unless there is an emergency.
int AStateApp::HandleCommandToggleMute(EventRobotState_t* payload) {
    if (payload->m_nInputCode == kMuteKey) {
        if (KeyLocked(payload) || !IsHeldFor(payload, kHoldToToggle))
            return 0;
    }
    if (CheckEmergencyStatus() != 0)
        return 0;
    GeneralProcessToggleMute();
    Acknowledge();
    return 0;
}

void AStateApp::GeneralProcessToggleMute() {
    const int nMute = m_poRobotDataManager->ToggleMute();
    // The sound list keeps its own mute state, which must follow the one in the data manager.
    CSoundListManager::GetInstance()->SetMute(nMute);
    Show();
    BlackboxLoggingString("Mute %d", nMute);
    PlayEmergency(nMute != 0 ? SND_FUNCTION_MUTE_ENABLED : SND_FUNCTION_MUTE_DISABLED);
}

// Makes no key lock test, since the same hold must also release the lock. An input that is not the
// full hold is just acknowledged.
int AStateApp::HandleCommandToggleKeyLock(EventRobotState_t* payload) {
    if (IsHeldFor(payload, kHoldToToggle))
        GeneralProcessToggleKeyLock();
    Acknowledge();
    return 0;
}

void AStateApp::GeneralProcessToggleKeyLock() {
    const int nLock = m_poRobotDataManager->ToggleKeyLock();
    Show();
    BlackboxLoggingString("Key Lock %d", nLock);
    Play(nLock != 0 ? SND_FUNCTION_KEYLOCK_ENABLED : SND_FUNCTION_KEYLOCK_DISABLED);
}

int AStateApp::HandleCommandToggleVoiceRecognition(EventRobotState_t* payload) {
    // Only input code 1 is subject to the key lock here.
    if (payload->m_nInputCode == 1 && KeyLocked(payload))
        return 0;
    if (CheckEmergencyStatus() != 0)
        return 0;
    GeneralProcessToggleVoiceRecognition(false);
    Acknowledge();
    return 0;
}

// With onlyOn set, recognition that is already on is left alone, so a repeated request cannot
// switch it off.
void AStateApp::GeneralProcessToggleVoiceRecognition(bool onlyOn) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (onlyOn && d->GetVoiceRecognition() != 0)
        return;
    const int nOn = d->ToggleVoiceRecognition();
    BlackboxLoggingString("Voice Recognition %d", nOn);
    Play(nOn != 0 ? SND_FUNCTION_VOICE_ENABLED : SND_FUNCTION_VOICE_DISABLED);
    // The toggle may return a mode other than 1, so it is reduced to 0 or 1 before being passed
    // on.
    CheckVoiceRecognitionEnable(nOn != 0 ? 1 : 0);
    Show();
    m_poEventServiceMessage->SendWorkingState(GetAppStateData(d->GetWorkingCondition()));
}

// Decides whether listening is on and tells the event service when that changes. Recognition that
// is off, or turbo while working, forces 0 whatever was wanted. Returns the value after this rule.
int AStateApp::CheckVoiceRecognitionEnable(int wanted) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (d->GetVoiceRecognition() == 0 || (d->GetCurrentTurboMode() != 0 && d->GetWorkingCondition() != 0))
        wanted = 0;
    if (wanted != d->GetVoiceRecognitionIsEnable()) {
        d->SetVoiceRecognitionIsEnable(static_cast<short>(wanted));
        // The service gets the recognition mode itself, so shop mode goes out as 2. A wanted value
        // of 0 or -1 sends 0; -1 is what the clock and reservation setting pass in.
        m_poEventServiceMessage->SendVoiceRecognitionEnable(wanted == 1 ? d->GetVoiceRecognition() : 0);
    }
    return wanted;
}

// Cancels the reservation when the hold reaches 30. A long release before that plays the error
// sound, and other input is simply acknowledged.
int AStateApp::HandleCommandReservation(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (payload->m_nHoldCount < kHoldToToggle) {
        if (payload->m_nInputType == eROBOINPUT_LONG_RELEASE)
            Play(SND_ERROR_RESERVATION);
        Acknowledge();
        return 0;
    }
    if (!IsHeldFor(payload, kHoldToToggle)) {
        Acknowledge();
        return 0;
    }
    printf("AStateApp : Cancel Reservation\n");
    if (!d->GetReservationIsExist()) {
        printf("AStateApp : Reservation is not exist\n");
        return 0;
    }
    CancelReservation();
    Acknowledge();
    return 0;
}

// Clears the reservation first, so that the backup taken below no longer contains it. Then the
// removal is reported, the alarm cancelled, and the display and sound follow.
void AStateApp::CancelReservation() {
    m_poRobotDataManager->SetReservationData(0, 0, 0, 0);
    m_poEventServiceMessage->SendResponseSmartReservationRemove();
    BackupDataFromWatchdogService_t stBackup = {};
    // A record without filled slots is not sent: GetBackupData returns the slot count, and -1 on
    // failure.
    if (GetBackupData(&stBackup, 0) > 0)
        m_poEventServiceMessage->SendBackupData(&stBackup);
    m_poEventServiceMessage->SendRequestAlarm(0, -1, -1);
    Show();
    Play(SND_FUNCTION_RESERVATION_CANCEL);
}

int AStateApp::HandleCommandDiagnosis(EventRobotState_t*) {
    if (CheckEmergencyStatus() != 0)
        return 0;
    Play(SND_SD_BEGIN_ERROR);
    m_poSmartControlManagerServiceMessage->SendResponseDiagnosisError(5);
    return 0;
}

int AStateApp::HandleCommandSNDChange(EventRobotState_t* payload) {
    printf("\n*** AStateApp::HandleCommandSNDChange ***\n");
    // Called without the emergency check, so the voice can be changed even during an emergency.
    if (RefuseKeyCommand(payload, false))
        return 0;
    // A negative result means the list was not changed, so nothing is announced or reported.
    if (CSoundListManager::GetInstance()->ChangeSoundList(payload->m_nSoundSetRequest) < 0)
        return 0;
    PlayEmergency(SND_FUNCTION_VOICE_CHANGE);
    ResponseVoiceModeToSmartControl();
    Acknowledge();
    return 0;
}

// The phone side counts voices from 1: list 0 is sent as 1, list 1 as 2, and other lists as 3.
int AStateApp::GetVoiceModeResponseValueToSmartControl() {
    const int nSet = CSoundListManager::GetInstance()->GetSelectedSoundList();
    return nSet == 0 ? 1 : nSet == 1 ? 2 : 3;
}

void AStateApp::ResponseVoiceModeToSmartControl() {
    m_poSmartControlManagerServiceMessage->SendResponseVoiceMode(GetVoiceModeResponseValueToSmartControl());
}

int AStateApp::HandleCommandHidden(EventRobotState_t* payload) {
    printf("\n*** AStateApp::HandleCommandHidden, hidden = %d ***\n", payload->m_nSubCode);
    return 0;
}

// Works out the spoken command, acts on it, and counts it if the outcome names a statistic.
int AStateApp::HandleCommandFromSound(EventRobotState_t* payload) {
    const int nCommand = GeneralProcessCommandFromSound(payload, 0);
    CSoundListManager* poSounds = CSoundListManager::GetInstance();
    // Extra sound play stays on just while the command is carried out. A return added before the
    // reset would leave it on.
    poSounds->SetExtraSoundPlay(1);
    const VoiceOutcome_t stOutcome = ActOnVoice(nCommand, payload);
    if (stOutcome.pcCount != nullptr)
        CountStatistic(stOutcome.pcCount);
    poSounds->SetExtraSoundPlay(0);
    return stOutcome.nResult;
}

// Sends the recognition mode directly. CheckVoiceRecognitionEnable would stay silent if the enable
// value had not changed, so it cannot be used to repeat the message.
void AStateApp::ListenAgain() {
    m_poEventServiceMessage->SendVoiceRecognitionEnable(m_poRobotDataManager->GetVoiceRecognition());
}
