/*
 * Keeps the robot's books as its state changes: battery and dock contact, the reservation, the
 * backup record exchanged with the watchdog, the black box log with its running times, and the
 * no-input timer. The methods share the robot data manager and the static message senders, and
 * they usually update the data manager first so that what is then shown or sent reflects the new
 * state. A cleaning log is opened by BlackboxLoggingStart, takes lines while
 * m_bBlackboxLoggingState is true, and is closed by BlackboxLoggingEnd. The backup path runs both
 * ways: GetBackupData packs settings into a record, and GeneralProcessSetBackuptData unpacks them
 * and then handles any exception code found in it.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "App/application.h"
#include "App/states/astate_app.h"
#include "catalog/application_events.h"
#include "catalog/black_box_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/smart_control_manager_service_message.h"
#include "driver/rtc_driver.h"
#include "message/service_message.h"
#include "osal/debug.h"
#include "osal/host.h"
#include "service/aservice.h"

namespace {

// Indexed by battery level, so the order must match the numbers tested below: 1 and 2 are the
// levels that stop the robot, 3 sends it home, 7 is full.
const char* const kBatteryName[] = {"Unknown", "Power Off", "Moveless", "Dock Level", "Low",
                                    "Middle",  "High",      "Full",     "Over"};
// Indexed by the planning mode in BlackboxLoggingStart, which checks the range 0 to 7 first; a new
// mode needs an entry here and a wider check there.
const char* const kPlanningName[] = {"UNKNOWN", "SB",           "ZZ",     "SPOT",
                                     "MACRO",   "MACRO_SECTOR", "HOMING", "DOCKING"};
constexpr int kMaxLogText = 511;
constexpr unsigned int kLowBatteryNoInputSeconds = 60;
constexpr const char* kLastErrorFile = "/usr/data/blackbox/LastMainboardError.txt";

// Levels outside 0 to 8 fall back to "Unknown", which keeps the index inside the nine entries.
const char* BatteryName(int level) {
    return level >= 0 && level <= 8 ? kBatteryName[level] : "Unknown";
}

// The reservation of the current slot is gone: its alarm, the phone's copy.
void ForgetReservation(CRobotDataManager* d) {
    // Cleared before the messages go out, because the reply to the phone is built from the data
    // manager's current reservation.
    d->SetReservationData(0, 0, 0, 0);
    AStateApp::m_poEventServiceMessage->SendRequestAlarm(0, -1, -1);
    AStateApp::m_poSmartControlManagerServiceMessage->SendResponseReservationData(d->GetReservationData(),
                                                                                  nullptr);
}

void ShowWithTime(int hour, int minute, signed char mark) {
    AStateApp::ShowPacket(AStateApp::m_poRobotDataManager->GetDashboardPacket(
        static_cast<signed char>(hour), static_cast<signed char>(minute), 1, mark));
}

void AddUpRunTime() {
    // The flag tells whether a start mark was written earlier. Without one there is no interval to
    // add, so the first call merely writes the start mark.
    if (AStateApp::m_nBlackboxWakeupBegin != 0)
        AStateApp::m_poBlackboxServiceMessage->WriteStatisticCummulateTime("TOTAL_RUNTIME");
    AStateApp::m_poBlackboxServiceMessage->WriteStatisticCummulateTimeStart("TOTAL_RUNTIME");
}

}  // namespace

// Acts on the change of level, not on the level itself, so a repeated report stays quiet. A fall
// from 4 to 3 announces the dock level once, and a second 3 does nothing more. A fall from 5
// straight to 2 skips the dock branch and stops the robot, while 2 to 1 triggers nothing because
// the old level must be above 2. The new level is stored and returned in each case.
signed char AStateApp::GeneralProcessBatteryLevel(signed char level) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nOld = d->GetBatteryLevel();
    if (nOld > 3 && level == 3) {
        printf("\n*** Dock Level Battery ***\n");
        Play(SND_BATTERY_LOW);
        BlackboxLoggingWithPose("Dock Level, Homing");
    } else if (nOld > 2 && (level == 1 || level == 2)) {
        GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
        printf("\n*** Moveless Battery ***\n");
        d->SetModeCleaning(0);
        d->SetModePlanning(d->GetModeSelection());
        // Must be cleared before BlackboxLoggingEnd below: with auto recleaning still at 1,
        // GetCurrentDiaryReleaseParam would answer eDIARY_RELEASE_NONE instead of keep or discard.
        d->SetAutoRecleaning(0);
        d->SetRobotState(2);
        Play(SND_BATTERY_LOW);
        BlackboxLoggingEnd("Moveless Battery", GetCurrentDiaryReleaseParam());
    } else if (nOld < 7 && level == 7) {
        printf("\n*** Full Battery ***\n");
    }
    // Stored after the branches, since they compare the incoming level with the previous one.
    d->SetBatteryLevel(level);
    Show();
    return level;
}

// Rewrites the payload in place for the two test modes, so it takes effect only if it runs before
// the payload is processed. Mode 2 pretends a full battery. Mode 3 pretends the dock level and
// turns contact 3 into 1, which GeneralProcessChargerContact handles as docked.
void AStateApp::CheckVirtualBatteryMode(EventRobotState_t* payload) {
    if (m_eTestModeFlag == 2) {
        payload->m_nBatteryLevel = 7;
    } else if (m_eTestModeFlag == 3) {
        payload->m_nBatteryLevel = 3;
        if (payload->m_nChargerContact == 3)
            payload->m_nChargerContact = 1;
    }
}

// Handles a change of charger contact and returns the contact value whether or not it changed.
// Contact 0 means off the dock, 1 docked and 2 the power switch error; another value is stored but
// starts no further action. A sound of 0 or less mutes the routine sounds, but not the power
// switch error.
int AStateApp::GeneralProcessChargerContact(EventRobotState_t* payload, int sound) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nValue = payload->m_nChargerContact;
    printf("\n*** AStateApp::Charger Contact = %d, prev = %d***\n", nValue, d->GetDockState());
    // A repeated report of the same contact must not stop the robot or close the log again.
    if (nValue == d->GetDockState())
        return nValue;
    // While auto recleaning is 1 the recovery request has to survive the dock visit; otherwise a
    // contact change drops it.
    if (d->GetAutoRecleaning() != 1)
        d->SetRecoveryRequired(0);
    d->SetDockState(static_cast<signed char>(nValue));
    if (nValue == 1 && d->GetRepeat() != 0)
        d->SetRepeat(0);
    switch (nValue) {
        case 0:
            d->SetRobotState(2);
            GeneralProcessCancelOnetimeReservation();
            Show();
            if (sound > 0)
                Play(SND_SYSTEM_DDING);
            break;
        case 1:
        case 2:
            d->SetTurbo(0);
            d->SetRobotState(nValue == 1 ? 6 : 11);
            // The selection is arranged first because the planning mode two lines down is copied
            // from it.
            d->ArrangeModeSelection();
            d->SetModeCleaning(0);
            d->SetModePlanning(d->GetModeSelection());
            if (nValue == 1) {
                if (sound > 0)
                    Play(SND_BATTERY_CHARGING_BEGIN);
            } else {
                // The power switch error also gives up a one-time reservation, as leaving the dock
                // does; a normal docking leaves it in place.
                GeneralProcessCancelOnetimeReservation();
                PlayEmergency(SND_ERROR_POWER_SWITCH);
            }
            GeneralProcessStop(1, eSPEED_NORMAL);
            // Closes the log after the stop. Contact 2 leaves an open log open.
            if (nValue == 1)
                BlackboxLoggingEnd("Docked", GetCurrentDiaryReleaseParam());
            break;
        default:
            break;
    }
    return nValue;
}

// Chooses what happens to the diary when the log is closed. During auto recleaning (value 1)
// neither keep nor discard is requested; otherwise a completed major clean is kept and an
// incomplete one discarded.
int AStateApp::GetCurrentDiaryReleaseParam() {
    if (m_poRobotDataManager->GetAutoRecleaning() == 1) {
        printf("\n*** GetCurrentDiaryReleaseParam eRECLEAN_ENABLE ***\n");
        return eDIARY_RELEASE_NONE;
    }
    return m_poRobotDataManager->GetMajorCleanIsCompleted() ? eDIARY_RELEASE_KEEP : eDIARY_RELEASE_DISCARD;
}

// Type 0 is the one-time reservation; a nonzero type is left alone. Returns 1 if something was
// cancelled, otherwise 0.
int AStateApp::GeneralProcessCancelOnetimeReservation() {
    CRobotDataManager* d = m_poRobotDataManager;
    if (!d->GetReservationIsExist() || d->GetReservationType())
        return 0;
    ForgetReservation(d);
    return 1;
}

// Looks at the reservation and tells the caller its kind: 1 for one-time, 2 for a repeating one, 0
// for none. The kind is reported only for sub code 5. A one-time reservation is used up by this
// call even with another sub code, when the answer is 0.
int AStateApp::GeneralProcessCheckReservation(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (!d->GetReservationIsExist())
        return 0;
    int nKind = 2;
    // The kind is noted in nKind since the type can no longer be read once the reservation is
    // forgotten.
    if (!d->GetReservationType()) {
        ForgetReservation(d);
        nKind = 1;
    }
    return payload->m_nSubCode == 5 ? nKind : 0;
}

// Interprets the reservation key. A click, or a release after fewer than 10 hold counts, opens the
// time setting and returns 0. A hold that reaches 30 cancels an existing reservation. Other input
// just sends the reservation data to the phone side, and these paths return 1.
int AStateApp::GeneralProcessSetReservation(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (payload->m_nInputType == eROBOINPUT_CLICK ||
        (payload->m_nInputType == eROBOINPUT_LONG_RELEASE && payload->m_nHoldCount < 10)) {
        // State 10 edits an existing reservation. Without one, a default is stored before state 7
        // is entered, so that the hour and minute read below have a starting value.
        if (d->GetReservationIsExist()) {
            d->SetRobotState(10);
        } else {
            d->SetReservationData(0, 0, 7, 0);
            d->SetRobotState(7);
        }
        // Elements 4 and 5 of the display time hold hour and minute, the same places the clock
        // uses, so the display is overwritten here until ReadClock runs again.
        m_stDisplayTimeData[4] = static_cast<unsigned char>(d->GetReservationHour());
        m_stDisplayTimeData[5] = static_cast<unsigned char>(d->GetReservationMinute());
        CheckVoiceRecognitionEnable(-1);
        ShowWithTime(m_stDisplayTimeData[4], m_stDisplayTimeData[5], 2);
        Play(SND_FUNCTION_RESERVATION_SET_START);
        return 0;
    }
    // Tests for exactly 30, not 30 or more, so that a key held longer does not cancel again on
    // later counts.
    if (payload->m_nInputType == eROBOINPUT_LONG_HELD && payload->m_nHoldCount == 30) {
        if (!d->GetReservationIsExist()) {
            Play(SND_SYSTEM_DDING);
            return 1;
        }
        CancelReservation();
    }
    m_poSmartControlManagerServiceMessage->SendResponseReservationData(d->GetReservationData(), nullptr);
    return 1;
}

void AStateApp::GeneralProcessSetDate() {
    // The clock must be read first: the hour and minute shown below come from the display time it
    // fills.
    ReadClock();
    CheckVoiceRecognitionEnable(-1);
    m_poRobotDataManager->SetRobotState(8);
    ShowWithTime(m_stDisplayTimeData[4], m_stDisplayTimeData[5], 0);
    Play(SND_FUNCTION_CLOCK_SET_BEGIN);
}

// Packs the current settings into a record and returns the slot count from GetReservationDataAll,
// or -1 for a null record. Callers use the count to decide whether the record is worth sending.
int AStateApp::GetBackupData(BackupDataFromWatchdogService_t* record, int withCleaningMode) {
    if (record == nullptr)
        return -1;
    CRobotDataManager* d = m_poRobotDataManager;
    // The same flags as the working state, with the sector bit taken from the selection.
    unsigned int nFlags = StateFlags(withCleaningMode) & ~0x1000u;
    // The selection is what gets restored, so it replaces the major cleaning mode that StateFlags
    // put in this bit.
    if (d->GetModeSelection() == 1)
        nFlags |= 0x1000;
    DEBG_Print(eDEBG_INFO, "GetAppStateData = 0x%02X\n", nFlags);
    // Zero means no exception; ProcessExceptionFromBackupData returns at once when it reads this
    // value back.
    record->m_nFirst = 0;
    record->m_nSecond = static_cast<uint16_t>(nFlags);
    unsigned short anWords[CRobotDataManager::MAX_RESERVATION_SLOTS] = {};
    const int nSlots = d->GetReservationDataAll(anWords);
    // Slot 0 goes in the low half and slot 1 in the high half. Words 0x0700 and 0x0012 give
    // 0x00120700, and the restoring code splits them the same way.
    record->m_nThird = static_cast<uint32_t>(anWords[0]) | (static_cast<uint32_t>(anWords[1]) << 16);
    // Copied here by the size of the record's field and on restoring by the size of the member, so
    // the two arrays must stay equally long.
    memcpy(record->m_anUniqueId, m_arunProductID, sizeof(record->m_anUniqueId));
    return nSlots;
}

// Restores the settings, then the reservation and its alarm, and leaves the exception code for
// last. Returns 0 after a normal start, a cleaning mode after an exception that may be resumed,
// and -1 for a refused record or an exception without such a mode.
int AStateApp::GeneralProcessSetBackuptData(AServiceMessage* message) {
    // A record of another length is not the watchdog's: nothing of it is used, so stale bytes
    // of the payload buffer cannot start a run.
    if (message->GetMessagePayloadLength() != static_cast<int>(sizeof(BackupDataFromWatchdogService_t)) ||
        message->GetPayload() == nullptr) {
        DEBG_Print(eDEBG_ERROR, "AStateApp::HandleSetBackupData - %d bytes, not a backup record\n",
                   message->GetMessagePayloadLength());
        return -1;
    }
    BackupDataFromWatchdogService_t stRecord;
    // Copied into a local record rather than read through a cast pointer, so the alignment of the
    // payload does not matter.
    memcpy(&stRecord, message->GetPayload(), sizeof(stRecord));
    CRobotDataManager* d = m_poRobotDataManager;
    printf("AStateApp::HandleSetBackupData - Get Backup Data (%d)\n", stRecord.m_nSecond);
    // One bit can tell only two selections apart: 1 comes back as 1, while 2 and 3 both come back
    // as 2.
    d->SetModeSelection((stRecord.m_nSecond & 0x1000) != 0 ? 1 : 2);
    d->SetModePlanning(d->GetModeSelection());
    // Repeat is restored only after an exception, that is with a nonzero first word. The check of
    // GetRepeat keeps the toggle from switching off a repeat that is already on.
    if ((stRecord.m_nSecond & 0x2000) != 0 && static_cast<int16_t>(stRecord.m_nFirst) != 0 &&
        d->GetRepeat() == 0)
        d->ToggleRepeat();
    const unsigned short anWords[CRobotDataManager::MAX_RESERVATION_SLOTS] = {
        static_cast<unsigned short>(stRecord.m_nThird & 0xFFFF),
        static_cast<unsigned short>(stRecord.m_nThird >> 16)};
    d->SetReservationDataAll(anWords);
    memcpy(m_arunProductID, stRecord.m_anUniqueId, sizeof(m_arunProductID));
    // A repeating reservation gets its alarm set again from the restored time. A one-time
    // reservation is not carried over: it is cleared and the removal reported.
    if (d->GetReservationIsExist() && d->GetReservationType()) {
        m_poEventServiceMessage->SendRequestAlarm(2, static_cast<short>(d->GetReservationHour()),
                                                  static_cast<short>(d->GetReservationMinute()));
    } else {
        if (d->GetReservationIsExist())
            d->SetReservationData(0, 0, 0, 0);
        m_poEventServiceMessage->SendResponseSmartReservationRemove();
    }
    // The run time start is written once; BlackboxLoggingStart sets the same flag, so whichever
    // comes first counts.
    if (m_nBlackboxWakeupBegin == 0) {
        ReadClock();
        printf("AStateApp - Start Run Time %d/%02d/%02d %02d:%02d:%02d\n", m_stDisplayTimeData[3] + 2000,
               m_stDisplayTimeData[1], m_stDisplayTimeData[2], m_stDisplayTimeData[4], m_stDisplayTimeData[5],
               m_stDisplayTimeData[6]);
        m_poBlackboxServiceMessage->WriteStatisticCummulateTimeStart("TOTAL_RUNTIME");
        m_nBlackboxWakeupBegin = 1;
    }
    // Runs after the settings are restored, since it may switch voice recognition on and returns
    // the mode to continue with.
    const int nResult = ProcessExceptionFromBackupData(&stRecord);
    m_nStartFlag = 1;
    Show();
    return nResult;
}

// Turns the exception code into a text for the error file and picks the mode to resume. Returns 0
// when there was no exception, the stored mode if it is 1, 2, 6 or 7, and -1 for other modes.
int AStateApp::ProcessExceptionFromBackupData(BackupDataFromWatchdogService_t* record) {
    // The field is read as signed, so a stored 0xFFFF becomes -1, the vision board reset.
    const int nCode = static_cast<int16_t>(record->m_nFirst);
    if (nCode == 0)
        return 0;
    CRobotDataManager* d = m_poRobotDataManager;
    // Bit 0x4000 says voice recognition was on, and 0x8000 adds the shop mode. Shop mode is set
    // first, so the toggle below runs only if recognition is still off.
    if ((record->m_nSecond & 0x4000) != 0) {
        printf("AStateApp - Voice Recog. On after 3 sec\n");
        if ((record->m_nSecond & 0x8000) != 0)
            d->SetVoiceRecognitionShopMode();
        if (d->GetVoiceRecognition() == 0)
            d->ToggleVoiceRecognition();
        d->SetVoiceRecognitionState(1);
        Play(SND_SYSTEM_SILENCE);
        d->SetVoiceRecognitionIsEnable(1);
        m_poEventServiceMessage->SendVoiceRecognitionEnable(d->GetVoiceRecognition());
    }
    char acText[64];
    static const char* const kTexts[] = {
        "Mainboard was asserted\n",          "Mainboard was Hard Fault\n",
        "Mainboard was MemMan Fault\n",      "Mainboard was Bus Fault\n",
        "Mainboard called SVC Handler\n",    "Mainboard called DebugMon Handler\n",
        "Mainboard called NMI Handler\n",    "Mainboard called PendSV Handler\n",
        "Mainboard called SysTick Handler\n"};
    // The order of the tests matters. -1 has bit 0x100 set too and would otherwise be reported as
    // an illegal exception. Codes 1 to 9 pick a fixed text, 259 gives "Illegal Exception (3)" as
    // 259 - 256, 120 gives "OS Error 120", and 50 ends in the last branch.
    if (nCode == -1)
        snprintf(acText, sizeof(acText), "Vision board was reset\n");
    else if (nCode >= 1 && nCode <= 9)
        snprintf(acText, sizeof(acText), "%s", kTexts[nCode - 1]);
    else if ((nCode & 0x100) != 0)
        snprintf(acText, sizeof(acText), "Mainboard Illegal Exception (%d)\n", nCode - 256);
    else if (nCode >= 100 && nCode <= 254)
        snprintf(acText, sizeof(acText), "Mainboard OS Error %d\n", nCode);
    else
        snprintf(acText, sizeof(acText), "Unkown Error %d\n", nCode);
    char acPath[256];
    if (HOST_ResolvePath(kLastErrorFile, acPath, sizeof(acPath)) != nullptr) {
        // Opened with "w", so the file holds just the latest error. If the path or the file cannot
        // be had, the restart is still counted and handled.
        FILE* poFile = fopen(acPath, "w");
        if (poFile != nullptr) {
            ReadClock();
            fputs(acText, poFile);
            fprintf(poFile, "%d/%d/%d %d:%d:%d\n", m_stDisplayTimeData[3] + 2000, m_stDisplayTimeData[1],
                    m_stDisplayTimeData[2], m_stDisplayTimeData[4], m_stDisplayTimeData[5],
                    m_stDisplayTimeData[6]);
            fclose(poFile);
        }
    }
    // The low byte is the cleaning mode that StateFlags adds when asked for it; the higher bits
    // are settings.
    const int nMode = record->m_nSecond & 0xFF;
    printf("AStateApp::HandleSetBackupData - Exception (%d)\n", nMode);
    CountStatistic("RESET_COUNT");
    return nMode == 1 || nMode == 2 || nMode == 6 || nMode == 7 ? nMode : -1;
}

// Opens a cleaning log, or puts a new heading in one already open. Returns 1 for a newly opened
// log and 0 when it was open. The create option depends on the kind of start, auto recleaning and
// the planning mode.
int AStateApp::BlackboxLoggingStart(eROBOBlackboxLogStartParam_t kind, ModePlanning mode) {
    CRobotDataManager* d = m_poRobotDataManager;
    const char* pcStart = kind == eBLACKBOX_LOG_MAPREUSE   ? "MapReuse"
                          : kind == eBLACKBOX_LOG_RESUME   ? "Resume"
                          : kind == eBLACKBOX_LOG_RECOVERY ? "Recovery"
                                                           : "Begin";
    int nOption = kind == eBLACKBOX_LOG_RESUME || kind == eBLACKBOX_LOG_RECOVERY ? 2 : 1;
    // Auto recleaning wins over the kind of start. After that, a mode other than SB or ZZ before
    // the major clean is done gets option 0, even for a resume: a resumed ZZ has 2, a resumed SPOT
    // has 0.
    if (d->GetAutoRecleaning() == 1 || d->GetAutoRecleaning() == 2)
        nOption = 3;
    else if (mode != eMODE_PLANNING_SB && mode != eMODE_PLANNING_ZZ && !d->GetMajorCleanIsCompleted())
        nOption = 0;
    // The black box carries 15 characters of a tag; "App_MACRO_SECTOR" is cut to fit.
    snprintf(m_szBlackboxLoggingTag, sizeof(m_szBlackboxLoggingTag), "App_%s",
             mode >= 0 && mode <= 7 ? kPlanningName[mode] : "UNKNOWN");
    if (!m_bBlackboxLoggingState)
        m_poBlackboxServiceMessage->LogCreate(static_cast<eDiaryCreateOption>(nOption));
    else if (nOption == 0 || nOption == 1)
        m_poBlackboxServiceMessage->DiaryLogOption(static_cast<eDiaryCreateOption>(nOption));
    // The old value is saved before the flag is set, because BlackboxLoggingString refuses text
    // while the flag is false and the timers below depend on the earlier state.
    const bool bWasOpen = m_bBlackboxLoggingState;
    m_bBlackboxLoggingState = true;  // the header lines go under the new tag
    BlackboxLoggingString("%s (%s%s)", pcStart, d->GetBeginAtStation() != 0 ? "Docked" : "Undocked",
                          d->GetMopAttached() != 0 ? " Mop" : "");
    const int nVersion = m_poApplication != nullptr ? m_poApplication->GetProgramVersion() : 0;
    if (m_nBlackboxLoggingExtraData == 1)
        BlackboxLoggingString("rev.%d Reservation Clean", nVersion);
    else
        BlackboxLoggingString("rev.%d", nVersion);
    // The times of a clean in progress must not be started a second time.
    if (bWasOpen)
        return 0;
    m_poBlackboxServiceMessage->WriteStatisticCummulateTimeStart("TOTAL_CLEANTIME");
    AService::Log("STOPWATCH_START", nullptr, 0);
    m_poBlackboxServiceMessage->WriteStatisticTime("LAST_CLEAN");
    AddUpRunTime();
    // Set after AddUpRunTime, which reads it to know whether an earlier interval exists.
    m_nBlackboxWakeupBegin = 1;
    if (d->GetFloorState() != 0)
        m_poBlackboxServiceMessage->WriteStatisticCummulateTimeStart("TOTAL_CARPET");
    return 1;
}

// Writes the closing line, asks for the map, releases the diary and adds up the times. Returns 0
// without doing anything if no log is open, so a second call is harmless to the totals.
int AStateApp::BlackboxLoggingEnd(const char* text, int option) {
    if (!m_bBlackboxLoggingState)
        return 0;
    CRobotDataManager* d = m_poRobotDataManager;
    if (text != nullptr)
        BlackboxLoggingString("End Cleaning (%s) - Battery (%s)", text, BatteryName(d->GetBatteryLevel()));
    else
        BlackboxLoggingString("End Cleaning - Battery (%s)", BatteryName(d->GetBatteryLevel()));
    // The map is requested before the release, while the diary is still open, unless the flag says
    // to end without one.
    if (!m_bEndingWithoutMap)
        m_poNavigationServiceMessage->SendMapLogging();
    m_poBlackboxServiceMessage->LogRelease(static_cast<eDiaryReleaseOption>(option));
    m_poBlackboxServiceMessage->WriteStatisticCummulateTime("TOTAL_CLEANTIME");
    AService::Log("STOPWATCH_STOP", nullptr, 0);
    // Adds the run time so far and starts the next interval, since the robot goes on running after
    // the clean ends.
    AddUpRunTime();
    if (d->GetFloorState() != 0)
        m_poBlackboxServiceMessage->WriteStatisticCummulateTime("TOTAL_CARPET");
    // Cleared near the end, because the closing line above is dropped if the flag is already
    // false.
    m_bBlackboxLoggingState = false;
    return 1;
}

// Formats one line under the current tag. Text beyond 511 characters is cut by vsnprintf, and with
// no open log the line is dropped and -1 returned.
int AStateApp::BlackboxLoggingString(const char* format, ...) {
    if (!m_bBlackboxLoggingState)
        return -1;
    char acText[kMaxLogText + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(acText, sizeof(acText), format, args);
    va_end(args);
    return m_poBlackboxServiceMessage->LogSimpleString(m_szBlackboxLoggingTag, acText);
}

// Passes the text on unformatted, so a percent sign in it stays as it is.
int AStateApp::BlackboxLoggingStringSimple(const char* text) {
    if (!m_bBlackboxLoggingState)
        return -1;
    return m_poBlackboxServiceMessage->LogSimpleString(m_szBlackboxLoggingTag, text);
}

void AStateApp::CountStatistic(const char* name) {
    m_poBlackboxServiceMessage->WriteStatisticIncrementCount(name, 1);
}

// Meant for periodic calls: it writes the running totals on the sixth call and then counts afresh,
// so calls 1 to 5 write nothing. A nonzero restart resets the count and writes new start marks for
// the times that are running now.
void AStateApp::BlackboxUpdateStatisticData(int restart) {
    // Static, so the count is shared by all states and survives a change of state.
    static int s_nCalls = 0;
    const bool bOnCarpet = m_poRobotDataManager->GetFloorState() != 0;
    if (restart != 0) {
        s_nCalls = 0;
        if (m_nBlackboxWakeupBegin != 0)
            m_poBlackboxServiceMessage->WriteStatisticCummulateTimeStart("TOTAL_RUNTIME");
        if (m_bBlackboxLoggingState) {
            m_poBlackboxServiceMessage->WriteStatisticCummulateTimeStart("TOTAL_CLEANTIME");
            if (bOnCarpet)
                m_poBlackboxServiceMessage->WriteStatisticCummulateTimeStart("TOTAL_CARPET");
        }
        return;
    }
    if (++s_nCalls < 6)
        return;
    s_nCalls = 0;
    // Run time depends on its own flag and is added even between cleans; clean and carpet time
    // need an open log.
    if (m_nBlackboxWakeupBegin != 0)
        m_poBlackboxServiceMessage->WriteStatisticCummulateTime("TOTAL_RUNTIME");
    if (m_bBlackboxLoggingState) {
        m_poBlackboxServiceMessage->WriteStatisticCummulateTime("TOTAL_CLEANTIME");
        if (bOnCarpet)
            m_poBlackboxServiceMessage->WriteStatisticCummulateTime("TOTAL_CARPET");
    }
}

// Starts, pauses or leaves alone the timer for missing input. It pauses when asked to or while on
// the dock, and a configured duration of 0 leaves it untouched.
void AStateApp::GeneralProcessSetNoInputTimer(int paused) {
    RequestTimer(eROBOTIMER_DISPLAYOFF_FULLCHARGE1MIN, 0, 0, eROBOTIMER_PAUSE);
    if (m_unSetNoInputEventDuration == 0) {
        printf("AStateApp::GeneralProcessSetNoInputTimer - Debugging mode, Don't Start No Input Timer\n");
        return;
    }
    CRobotDataManager* d = m_poRobotDataManager;
    if (paused != 0 || d->GetDockState() != 0) {
        printf("AStateApp::GeneralProcessSetNoInputTimer - Paused\n");
        RequestTimer(eROBOTIMER_NOINPUT, 0, 0, eROBOTIMER_PAUSE);
        return;
    }
    unsigned int nDuration = m_unSetNoInputEventDuration;
    if (d->GetBatteryLevel() == 1 || d->GetBatteryLevel() == 2) {
        // The flag marks that the short countdown has been started. Later calls return here, so
        // they do not begin the 60 seconds anew.
        if (m_nMovelessBatteryFlag != 0) {
            printf("AStateApp::GeneralProcessSetNoInputTimer - Already Low Battery\n");
            return;
        }
        printf("AStateApp::GeneralProcessSetNoInputTimer - Low Battery -> 60s for no input power off\n");
        nDuration = kLowBatteryNoInputSeconds;
        m_nMovelessBatteryFlag = 1;
    } else {
        // Leaving levels 1 and 2 clears the flag, so the next drop gets its own short countdown.
        m_nMovelessBatteryFlag = 0;
    }
    // With 600 configured, a battery at level 5 uses 600 and a drop to level 2 changes it to 60.
    // The stored value keeps the message to real changes.
    if (nDuration != m_unNoInputEventDuration) {
        m_unNoInputEventDuration = nDuration;
        printf("AStateApp::GeneralProcessSetNoInputTimer - %d sec\n", nDuration);
    }
    RequestTimer(eROBOTIMER_NOINPUT, m_unNoInputEventDuration, 1, eROBOTIMER_RESTART);
}
