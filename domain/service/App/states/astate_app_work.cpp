// The processes the states share to carry out the robot's work: the start prompt, the start of
// a run, pause and resume, homing, docking, kidnap recovery, the joystick drive and the voice
// codes. The states decide when; these decide what is sent, played, shown and recorded.
#include <cstdio>
#include <cstdlib>

#include "App/sound_list_manager.h"
#include "App/states/astate_app.h"
#include "catalog/application_events.h"
#include "catalog/black_box_service_message.h"
#include "catalog/das_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "osal/debug.h"

namespace {

// Commands of "/Navi" and the behaviours the application asks for.
constexpr int kCommandSector = 2;
constexpr int kCommandZigzag = 1;
constexpr int kCommandHoming = 3;
constexpr int kCommandMacro = 4;
constexpr int kKindResume = 2;
constexpr int kBehaviorSpot = 2;
constexpr int kBehaviorDocking = 4;
constexpr int kBehaviorComeHere = 12;
constexpr int kSpotTurns = -1;
constexpr int kSpotRadius = 750;
// Sensors re-initialised after the mop was put on or taken off.
constexpr int kSensorInitMop = 0x80000;
// The value of m_eTestModeFlag at which TranslateCommandFromSound answers commands with a sound
// and passes none on.
constexpr int kVoiceTestMode = 4;

// A move of the come-here behaviour: degrees, millimetres, angular and linear speed.
struct Move_t {
    int nAngle;
    int nDistance;
    int nAngular;
    int nLinear;
};

// The four words mean what the behaviour makes of them: angle, distance and two speeds for
// come-here, turns and radius for the spot, all zero for docking. Words not set here go out as
// zero.
void SendBehavior(int behaviour, int a, int b, int c, int d) {
    NavigationServiceUserData_t stData = {};
    stData.anWord[0] = a;
    stData.anWord[1] = b;
    stData.anWord[2] = c;
    stData.anWord[3] = d;
    AStateApp::m_poNavigationServiceMessage->RequestBehaviorTransfer(behaviour, &stData);
}

void SendMove(const Move_t& move) {
    SendBehavior(kBehaviorComeHere, move.nAngle, move.nDistance, move.nAngular, move.nLinear);
}

void SendSpot() {
    SendBehavior(kBehaviorSpot, kSpotTurns, kSpotRadius, 0, 0);
}

void PlayVariant(eSoundList_t sound) {
    CSoundListManager::GetInstance()->PlaySound(sound, eSOUND_PLAY_EXTRA, 0);
}

// Clearing the flag after the request makes this happen once per mop change, whichever of resume,
// recovery or joystick drive comes first.
void ReinitialiseSensorsAfterMop() {
    if (AStateApp::m_nMopStateChanged == 0)
        return;
    AStateApp::m_poDASMessage->DasRequestSensorInit(kSensorInitMop, nullptr);
    AStateApp::m_nMopStateChanged = 0;
}

}  // namespace

// Clears the figures of the previous run before the request goes out, so the new run counts from
// zero. The parameter is passed on as it is, and the result is that of the send.
int AStateApp::GeneralProcessInitialize(int param) {
    m_nMopStateChanged = 0;
    m_nCleaningTimeCount = 0;
    m_poRobotDataManager->SetMajorCleanComplete(false);
    return m_poEventServiceMessage->SendRequestInitializeRobot(param);
}

// Besides playing the prompt this decides whether the run is new or continues an earlier one, so
// it has to run before the work is commanded. It returns 1 for patrol, pause and unlisted modes,
// and 0 for the modes that have a prompt of their own.
int AStateApp::GeneralProcessSoundBeginWorking(int reservation, int checkReclean, int avoidWall) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nPlanning = d->GetModePlanning();
    // A pending recovery is kept only while a recleaning is offered (state 1), because continuing
    // the earlier run may still need it.
    if (d->GetAutoRecleaning() != 1)
        d->SetRecoveryRequired(0);
    // Takes up the offered recleaning by moving its state from 1 to 2, which CStateBackMoving
    // later reads to continue the old run. Returning here leaves the cleaning time and the
    // completion flag as they were, so they carry on across the break.
    if (checkReclean != 0 && d->GetAutoRecleaning() == 1 && (nPlanning == 1 || nPlanning == 2)) {
        printf("\n*** AStateApp::GeneralProcessSoundBeginWorking, eRECLEAN_ENABLE -> DISABLE***\n");
        d->SetAutoRecleaning(2);
        Play(SND_CLEANING_CONTINUE_PRECEDING);
        return 0;
    }
    printf("\n*** AStateApp::GeneralProcessSoundBeginWorking, eRECLEAN = %d ***\n", d->GetAutoRecleaning());
    // From here on the run is a new one: the recleaning offer lapses and the counters start at
    // zero.
    d->SetAutoRecleaning(0);
    m_nCleaningTimeCount = 0;
    d->SetMajorCleanComplete(false);
    if (reservation != 0) {
        printf("\n*** AStateApp::GeneralProcessSoundBeginWorking, Reservation Clean ***\n");
        CountStatistic("START_RESERV");
        // Marks the run as started by a reservation; a start by other means sets this back to 0
        // below.
        m_nBlackboxLoggingExtraData = 1;
        Play(SND_CLEANING_RESERVATION);
        return 0;
    }
    m_nBlackboxLoggingExtraData = 0;
    // A result of 0 means that the extra sound set has already played a prompt, and a second one
    // must not follow. With 1 the standard prompts below take over.
    if (GeneralProcessExtraSoundBeginWorking(avoidWall) == 0)
        return 0;
    const bool bMop = d->GetMopAttached() != 0;
    switch (nPlanning) {
        case eMODE_PLANNING_SB:
            PlayVariant(bMop ? SND_CLEANING_SECTOR_MOP : SND_CLEANING_SECTOR);
            return 0;
        case eMODE_PLANNING_ZZ:
            PlayVariant(bMop ? SND_CLEANING_ZIGZAG_MOP : SND_CLEANING_ZIGZAG);
            return 0;
        case eMODE_PLANNING_SPOT:
            PlayVariant(SND_CLEANING_SPOT);
            return 0;
        case eMODE_PLANNING_MACRO:
            PlayVariant(SND_CLEANING_MACRO);
            return 0;
        case eMODE_PLANNING_HOMING:
            PlayVariant(SND_HOMING_SEARCH_CHARGER);
            return 0;
        case eMODE_PLANNING_COMEHERE:
            PlayVariant(avoidWall != 0 ? SND_VOICE_AVOID_WALL : SND_VOICE_MOVE_SOUND_SOURCE);
            return 0;
        case eMODE_PLANNING_PATROL:
            PlayVariant(SND_SYSTEM_SILENCE);
            return 1;
        case eMODE_PLANNING_PAUSE:
            PlayVariant(SND_SYSTEM_DDING);
            return 1;
        default:
            Play(SND_SYSTEM_DDING);
            return 1;
    }
}

// Returns 0 if it played a prompt and 1 if it did not, either because the extra set is off or
// because it has none for the mode. Macro mode, for instance, gives 1 and gets its prompt from the
// caller.
int AStateApp::GeneralProcessExtraSoundBeginWorking(int avoidWall) {
    if (CSoundListManager::GetInstance()->GetExtraSoundPlay() == 0)
        return 1;
    switch (m_poRobotDataManager->GetModePlanning()) {
        case eMODE_PLANNING_SB:
        case eMODE_PLANNING_ZZ:
            PlayVariant(SND_VOICE_CLEANING_START);
            return 0;
        case eMODE_PLANNING_SPOT:
            PlayVariant(SND_CLEANING_SPOT);
            return 0;
        case eMODE_PLANNING_HOMING:
            PlayVariant(SND_VOICE_HOMING_SEARCH_CHARGER);
            return 0;
        case eMODE_PLANNING_COMEHERE:
            PlayVariant(avoidWall != 0 ? SND_VOICE_AVOID_WALL : SND_VOICE_MOVE_SOUND_SOURCE);
            return 0;
        default:
            return 1;
    }
}

// Reads the planning mode from the data manager, so callers must set it first. The kind goes to
// navigation unchanged. The last argument depends on the mode: for come-here it is a flag for a
// wall, for smart voice the number of the move. Both of these modes return before the redraw, the
// statistics and the start of the log.
void AStateApp::GeneralProcessCommandWorking(int kind, int keepActuators, int extra) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nPlanning = d->GetModePlanning();
    // Stored as the cleaning mode because a pause overwrites the planning mode;
    // GeneralProcessResume takes the work to continue from here.
    d->SetModeCleaning(static_cast<signed char>(nPlanning));
    if (keepActuators == 0)
        GeneralProcessControlAgitatorSuction(1, eSPEED_BY_TURBO_SETTING);
    if (nPlanning == eMODE_PLANNING_COMEHERE) {
        Move_t stMove = {d->GetAngleComeHere(), 1500, 60, 350};
        if (extra != 0) {
            // With the wall flag set, an angle of 90 gives a turn of 90 and only 200 mm forward,
            // while 150 gives no turn and 200 mm backwards at the lower speed. The limit of 120
            // counts for both sides, as the absolute value is compared. Without the flag the move
            // is the full 1500 mm.
            if (abs(stMove.nAngle) <= 120) {
                stMove.nDistance = 200;
            } else {
                // Back away from the wall the caller stands behind.
                stMove.nAngle = 0;
                stMove.nDistance = -200;
                stMove.nLinear = 250;
            }
        }
        SendMove(stMove);
        return;
    }
    if (nPlanning == eMODE_PLANNING_SMARTVOICE) {
        ProcessSmartVoiceCommand(extra);
        return;
    }
    Show();
    printf("\n*** AStateApp::GeneralProcessCommandWorking ModePlanning = %d ***", nPlanning);
    switch (nPlanning) {
        case eMODE_PLANNING_SB:
            m_poNavigationServiceMessage->RequestCommandTransfer(kCommandSector, kind);
            CountStatistic("START_SB");
            printf("\n*** StartSBPlanning ***\n");
            break;
        case eMODE_PLANNING_ZZ:
            m_poNavigationServiceMessage->RequestCommandTransfer(kCommandZigzag, kind);
            CountStatistic("START_ZZ");
            printf("\n*** StartZigzagPlanning ***\n");
            break;
        case eMODE_PLANNING_SPOT:
            SendSpot();
            CountStatistic("START_SPOT");
            printf("\n*** StartSpotBehavior***\n");
            break;
        case eMODE_PLANNING_MACRO_SECTOR:
            m_poNavigationServiceMessage->RequestCommandTransfer(kCommandMacro, kind);
            CountStatistic("START_MACRO");
            printf("\n*** StartMacroPlanning ***\n");
            break;
        case eMODE_PLANNING_HOMING:
            m_poNavigationServiceMessage->RequestCommandTransfer(kCommandHoming, kind);
            break;
        default:
            printf("\n*** wrong planning mode = %d***\n", nPlanning);
            break;
    }
    // Kind 5 is logged as a run on a reused map; other kinds open an ordinary one.
    BlackboxLoggingStart(kind == 5 ? eBLACKBOX_LOG_MAPREUSE : eBLACKBOX_LOG_BEGIN,
                         static_cast<ModePlanning>(nPlanning));
}

// Commands count from 1 while the table counts from 0: command 4 takes entry 3, a turn of -45 on
// the spot. The range check comes before the lookup, so 0 or 6 sends no move.
void AStateApp::ProcessSmartVoiceCommand(int command) {
    static const Move_t kMoves[] = {
        {0, 1500, 0, 350}, {0, -1500, 0, 350}, {45, 0, 60, 0}, {-45, 0, 60, 0}, {180, 0, 120, 0}};
    if (command < 1 || command > 5)
        return;
    SendMove(kMoves[command - 1]);
}

// State, mode and angle are stored before GeneralProcessCommandWorking is called, since it takes
// the mode from the data manager instead of its arguments.
void AStateApp::GeneralPrceossSmartVoice(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetRobotState(3);
    d->SetModePlanning(eMODE_PLANNING_SMARTVOICE);
    d->SetAngleComeHere(static_cast<short>(payload->m_nAngle));
    Show();
    if (payload->m_nSubCode == 9) {
        Play(SND_VOICE_AVOID_WALL);
        // 6 lies outside the table of moves, so after the prompt ProcessSmartVoiceCommand sends
        // nothing to navigation.
        GeneralProcessCommandWorking(0, 0, 6);
        return;
    }
    PlayVariant(SND_VOICE_MOVE_SOUND_SOURCE);
    GeneralProcessCommandWorking(0, 0, payload->m_nSmartVoiceCommand);
}

// Replaces the planning mode with pause but leaves the cleaning mode alone, which is what lets
// GeneralProcessResume find the interrupted work.
void AStateApp::GeneralProcessPause(eSoundList_t sound) {
    CRobotDataManager* d = m_poRobotDataManager;
    if (d->GetRobotState() == 11)
        PlayEmergency(sound);
    else
        Play(sound);
    const int nCleaning = d->GetModeCleaning();
    // State 5 is for work that can be taken up again; with no cleaning mode, or after a spot, the
    // robot goes to state 2 instead. GeneralProcessJoyPress applies the same rule.
    d->SetRobotState(nCleaning != 0 && nCleaning != eMODE_PLANNING_SPOT ? 5 : 2);
    d->SetModePlanning(eMODE_PLANNING_PAUSE);
    GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
    BlackboxLoggingEnd("Paused", eDIARY_RELEASE_NONE);
}

// Turns the stored cleaning mode back into the planning mode and sends the matching command with
// the resume kind. A mode that can't be resumed returns before the robot state, the sound, the
// display and the log are touched.
void AStateApp::GeneralProcessResume(int playParam, eSoundList_t sound) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nMode = d->GetModeCleaning();
    d->SetModePlanning(static_cast<signed char>(nMode));
    ReinitialiseSensorsAfterMop();
    // Docking is a behaviour and not a command with a kind, so it is started afresh. It returns
    // early because GeneralProcessDocking sets its own state and suction speed, and it plays the
    // charger prompt in place of the caller's sound.
    if (nMode == eMODE_PLANNING_DOCKING) {
        CSoundListManager::GetInstance()->PlaySound(SND_HOMING_SEARCH_CHARGER, eSOUND_PLAY_MAIN, playParam);
        GeneralProcessDocking(true);
        BlackboxLoggingStart(eBLACKBOX_LOG_RESUME, eMODE_PLANNING_DOCKING);
        return;
    }
    GeneralProcessControlAgitatorSuction(1, eSPEED_BY_TURBO_SETTING);
    switch (nMode) {
        case eMODE_PLANNING_SB:
            m_poNavigationServiceMessage->RequestCommandTransfer(kCommandSector, kKindResume);
            break;
        case eMODE_PLANNING_ZZ:
            m_poNavigationServiceMessage->RequestCommandTransfer(kCommandZigzag, kKindResume);
            break;
        // The spot is sent again as a whole, from its beginning, as it has no resume kind here.
        case eMODE_PLANNING_SPOT:
            SendSpot();
            break;
        case eMODE_PLANNING_MACRO:
            m_poNavigationServiceMessage->RequestCommandTransfer(kCommandMacro, kKindResume);
            break;
        case eMODE_PLANNING_HOMING:
            m_poNavigationServiceMessage->RequestCommandTransfer(kCommandHoming, kKindResume);
            break;
        default:
            printf("\n*** can't resume, wrong planning mode = %d***\n", nMode);
            return;
    }
    d->SetRobotState(nMode == eMODE_PLANNING_HOMING ? 4 : 3);
    CSoundListManager::GetInstance()->PlaySound(sound, eSOUND_PLAY_MAIN, playParam);
    Show();
    BlackboxLoggingStart(eBLACKBOX_LOG_RESUME, static_cast<ModePlanning>(nMode));
}

// The kind is sent to navigation and also chooses the log entry. Kind 1 adds a line to the log
// without starting a new one, while the others open a record, 2 as a resume and the rest as a
// beginning.
void AStateApp::GeneralProcessHoming(eSoundList_t sound, int kind, int playParam) {
    CRobotDataManager* d = m_poRobotDataManager;
    m_poNavigationServiceMessage->RequestCommandTransfer(kCommandHoming, kind);
    d->SetRobotState(4);
    d->SetModeCleaning(eMODE_PLANNING_HOMING);
    d->SetModePlanning(eMODE_PLANNING_HOMING);
    switch (kind) {
        case 0:
            BlackboxLoggingStart(eBLACKBOX_LOG_BEGIN, eMODE_PLANNING_HOMING);
            BlackboxLoggingStringSimple("Input Homing Command");
            break;
        case 1:
            BlackboxLoggingStringSimple("go to Homing state");
            break;
        case 2:
            BlackboxLoggingStart(eBLACKBOX_LOG_RESUME, eMODE_PLANNING_HOMING);
            BlackboxLoggingStringSimple("Resume Homing Command");
            break;
        case 4:
            BlackboxLoggingStart(eBLACKBOX_LOG_BEGIN, eMODE_PLANNING_HOMING);
            BlackboxLoggingStringSimple("Low battery Homing");
            break;
        case 6:
            BlackboxLoggingStart(eBLACKBOX_LOG_BEGIN, eMODE_PLANNING_HOMING);
            BlackboxLoggingStringSimple("Trap Timeout Homing");
            break;
        default:
            BlackboxLoggingStart(eBLACKBOX_LOG_BEGIN, eMODE_PLANNING_HOMING);
            BlackboxLoggingString("Invalid Command Type(%d)", kind);
            break;
    }
    CSoundListManager::GetInstance()->PlaySound(sound, eSOUND_PLAY_MAIN, playParam);
    // Turbo is dropped before the suction is set, and the speed is given outright as normal
    // instead of being taken from the turbo setting.
    d->SetTurbo(0);
    GeneralProcessControlAgitatorSuction(1, eSPEED_NORMAL);
    Show();
}

// Sends the behaviour with no parameters and lowers the suction to half speed for the approach. A
// caller that redraws the display itself passes false.
void AStateApp::GeneralProcessDocking(bool show) {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetRobotState(4);
    d->SetModeCleaning(eMODE_PLANNING_DOCKING);
    d->SetModePlanning(eMODE_PLANNING_DOCKING);
    d->SetTurbo(0);
    SendBehavior(kBehaviorDocking, 0, 0, 0, 0);
    GeneralProcessControlAgitatorSuction(1, eSPEED_HALF);
    if (show)
        Show();
}

// Returns 0 if the call doesn't apply, that is outside state 2 or without the docking flag, -1 if
// an error forbids it and 1 once docking has begun.
int AStateApp::GeneralProcessResponseAutoDocking(EventRobotState_t* payload) {
    if (m_poRobotDataManager->GetRobotState() != 2 || payload->m_nAutoDocking != 1)
        return 0;
    if (GeneralProcessCheckError() != 0)
        return -1;
    GeneralProcessDocking(true);
    return 1;
}

void AStateApp::GeneralProcessRecovery() {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetRobotState(12);
    Play(SND_KIDNAP_RECOVERING);
    m_poEventServiceMessage->SendRequestRecovery();
    GeneralProcessControlAgitatorSuction(1, eSPEED_BY_TURBO_SETTING);
    ReinitialiseSensorsAfterMop();
    Show();
    CountStatistic("KIDNAP_COUNT");
    BlackboxLoggingWithPose("Doing Kidnap Recovery");
    // If a log is already open, the recovery stays part of it; opening another would split the run
    // in two.
    if (!m_bBlackboxLoggingState)
        BlackboxLoggingStart(eBLACKBOX_LOG_RECOVERY, static_cast<ModePlanning>(d->GetModeCleaning()));
}

// Acts on the beginning of a long press or on the phone and ignores other input types, held ones
// included. The cleaning mode is kept, so the interrupted work can be resumed after the drive.
void AStateApp::GeneralProcessJoyPress(EventRobotState_t* payload, bool beep) {
    if (payload->m_nInputType != eROBOINPUT_LONG_BEGIN && payload->m_nInputType != eROBOINPUT_PHONE)
        return;
    CRobotDataManager* d = m_poRobotDataManager;
    const int nCleaning = d->GetModeCleaning();
    d->SetModePlanning(eMODE_PLANNING_PAUSE);
    d->SetRobotState(nCleaning == 0 || nCleaning == eMODE_PLANNING_SPOT ? 2 : 5);
    const int nDirection = payload->m_nJoystick;
    BlackboxLoggingString("Input Joy Press %d", nDirection);
    GeneralProcessControlAgitatorSuction(1, eSPEED_BY_TURBO_SETTING);
    ReinitialiseSensorsAfterMop();
    Show();
    // The lower limit is -0x7FFFFFFF, one above the smallest int, so that a speed within the
    // limits can be negated below without overflow. The default of 0 leaves the robot standing if
    // the parameter is not set.
    const int v = GetAppParameterValue("JOYDRIVE_VSPEED", 0, 0x7FFFFFFF, -0x7FFFFFFF);
    const int w = GetAppParameterValue("JOYDRIVE_WSPEED", 0, 0x7FFFFFFF, -0x7FFFFFFF);
    int nLinear = 0;
    int nAngular = 0;
    // The direction is a set of bits: 1 forward, 2 back, 4 and 8 the two turns. Backwards the sign
    // of the turn is reversed: 5 (1 + 4) gives v and w, but 6 (2 + 4) gives -v and -w. Values not
    // listed, such as 0 or 3, keep both speeds at zero.
    switch (nDirection) {
        case 1:
            nLinear = v;
            break;
        case 2:
            nLinear = -v;
            break;
        case 4:
            nAngular = w;
            break;
        case 5:
            nLinear = v;
            nAngular = w;
            break;
        case 6:
            nLinear = -v;
            nAngular = -w;
            break;
        case 8:
            nAngular = -w;
            break;
        case 9:
            nLinear = v;
            nAngular = -w;
            break;
        case 10:
            nLinear = -v;
            nAngular = w;
            break;
        default:
            break;
    }
    m_poNavigationServiceMessage->RequestJoyDriveMotionInstantly(nLinear, nAngular);
    // Directions 0 and 16 carry no movement, so they don't mark the joystick as driving.
    if (nDirection != 0 && nDirection != 16)
        d->SetJoyState(1);
    if (beep)
        Play(SND_SYSTEM_DDING);
}

// Undoes GeneralProcessJoyPress: suction off, motion stopped, joystick state cleared.
// CStateBackMoving passes 0 because it redraws after setting its own state.
void AStateApp::GeneralProcessJoyRelease(int show) {
    GeneralProcessControlAgitatorSuction(0, eSPEED_BY_TURBO_SETTING);
    m_poNavigationServiceMessage->StopBehavior(1);
    m_poRobotDataManager->SetJoyState(0);
    if (show != 0)
        Show();
}

// Levels 1 and 2 are refused in any mode, level 3 only in the macro sector mode. Level 0 and
// levels above 3 let the press through. The state's name is used for the trace alone.
bool AStateApp::JoyPressRefusedForBattery(const char* state) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nLevel = d->GetBatteryLevel();
    if (nLevel < 1 || nLevel > 3 || (nLevel == 3 && d->GetModeCleaning() != eMODE_PLANNING_MACRO_SECTOR))
        return false;
    printf("%s::HandleCommandJoyPress - Low Battery(%d), Don't work\n", state, nLevel);
    Play(SND_BATTERY_LOW);
    return true;
}

void AStateApp::MovelessStop() {
    Play(SND_BATTERY_LOW);
    MovelessRest();
}

// Clearing the cleaning mode drops the interrupted work, so there is nothing left for a resume to
// continue.
void AStateApp::MovelessRest() {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetRobotState(2);
    d->SetModeCleaning(0);
    Show();
}

// Levels 1 and 2 put the robot to rest even if the caller asked to hold. With hold set and enough
// charge the call is ignored; otherwise the result is that of GeneralProcessResponseAutoDocking.
int AStateApp::GeneralProcessAutoDockingCall(EventRobotState_t* payload, const char* state, bool hold) {
    CRobotDataManager* d = m_poRobotDataManager;
    BlackboxUpdateStatisticData(0);
    const int nLevel = d->GetBatteryLevel();
    if (nLevel == 1 || nLevel == 2) {
        printf("%s::HandleResponseAutoDocking - Moveless(%d), Don't work\n", state, nLevel);
        MovelessRest();
        return 0;
    }
    return hold ? 0 : GeneralProcessResponseAutoDocking(payload);
}

// True means that test mode 2 or 3 was on and has just been ended. The voice test and other modes
// are left running.
bool AStateApp::EndVirtualBattery() {
    if (m_eTestModeFlag != 2 && m_eTestModeFlag != 3)
        return false;
    printf("\n\n**** VIRTUAL BATTERY MODE DISABLE ***\n\n");
    m_eTestModeFlag = 0;
    Play(SND_SYSTEM_DDING);
    return true;
}

// Reacts to a click or the start of a long press. Held input is passed over, so keeping the key
// down doesn't toggle the recognition back.
void AStateApp::StartShopVoice(EventRobotState_t* payload) {
    if (payload->m_nInputType != eROBOINPUT_CLICK && payload->m_nInputType != eROBOINPUT_LONG_BEGIN)
        return;
    m_poRobotDataManager->SetVoiceRecognitionShopMode();
    GeneralProcessToggleVoiceRecognition(true);
}

// Depends on the order of the event enumeration: an event added between the two bounds counts as a
// response of other work unless it is excluded here like the three below.
bool AStateApp::IsResponseOfOtherWork(int event) {
    return event >= eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE && event <= eROBOEVENT_RESPONSE_CURRENT_STATE &&
           event != eROBOEVENT_RESPONSE_WORKING_EXCEPTION &&
           event != eROBOEVENT_RESPONSE_WORKING_TRAP_TIMEOUT && event != eROBOEVENT_RESPONSE_WORKING_STATUS;
}

// Sub-code 9 passes the wall flag, which shortens the move or turns it into a step back in
// GeneralProcessCommandWorking.
void AStateApp::GeneralProcessComeHere(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetRobotState(3);
    d->SetModePlanning(eMODE_PLANNING_COMEHERE);
    d->SetAngleComeHere(static_cast<short>(payload->m_nAngle));
    Show();
    if (payload->m_nSubCode == 9) {
        Play(SND_VOICE_AVOID_WALL);
        GeneralProcessCommandWorking(0, 0, 1);
        return;
    }
    PlayVariant(SND_VOICE_MOVE_SOUND_SOURCE);
    GeneralProcessCommandWorking(0, 0, 0);
}

// Prepares the macro run but doesn't command it: the robot waits in state 2 while the
// initialization requested at the end is carried out.
void AStateApp::GeneralProcessMacro() {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetRobotState(2);
    d->SetModeCleaning(eMODE_PLANNING_MACRO_SECTOR);
    d->SetModePlanning(eMODE_PLANNING_MACRO_SECTOR);
    CheckVoiceRecognitionEnable(0);
    Show();
    Play(SND_CLEANING_MACRO_SECTOR);
    GeneralProcessInitialize(2);
}

// Turns a voice code into an event and returns it for the calling state to act on. 0 means that
// there is nothing to do, be it another input type, a code without a command or the voice test.
int AStateApp::GeneralProcessCommandFromSound(EventRobotState_t* payload, int quiet) {
    if (payload->m_nInputType != eROBOINPUT_VOICE && payload->m_nInputType != eROBOINPUT_PHONE)
        return 0;
    CRobotDataManager* d = m_poRobotDataManager;
    const int nCode = payload->m_nInputCode;
    // With recognition off, or in turbo during work, commands are not obeyed. Code 2 is the
    // exception; 8, 9 and 10 still update the recognition state, but without a sound or a redraw.
    const bool bListeningOnly =
        d->GetVoiceRecognition() == 0 || (d->GetCurrentTurboMode() != 0 && d->GetWorkingCondition() != 0);
    if (bListeningOnly && nCode != 2) {
        if (nCode == 9)
            d->SetVoiceRecognitionState(1);
        else if (nCode == 8)
            d->SetVoiceRecognitionState(2);
        else if (nCode == 10)
            d->SetVoiceRecognitionState(0);
        return 0;
    }
    struct VoiceCommand_t {
        int nEvent;
        const char* pcText;
    };
    // Indexed by the voice code, so the order must stay as it is. Codes 0 and 5 have no command,
    // and their event of 0 keeps them out of the lookup below.
    static const VoiceCommand_t kCommands[] = {{0, nullptr},
                                               {eROBOEVENT_COMMAND_COMEHERE, "COMEHERE"},
                                               {eROBOEVENT_COMMAND_SMARTVOICE, "SMARTVC"},
                                               {eROBOEVENT_COMMAND_BEGIN_OR_RESUME, "START"},
                                               {eROBOEVENT_COMMAND_HOMING, "HOMING"},
                                               {0, nullptr},
                                               {eROBOEVENT_COMMAND_PAUSE, "PAUSE"},
                                               {eROBOEVENT_COMMAND_WAIT_A_MOMENT, "WAIT"}};
    int nEvent = 0;
    const char* pcText = nullptr;
    int nState = d->GetVoiceRecognitionState();
    // A recognised command ends the listening by setting the state to 0. A code with no case here,
    // such as 5 or 10, leaves the state unchanged and yields event 0.
    if (nCode >= 1 && nCode <= 7 && kCommands[nCode].nEvent != 0) {
        nEvent = kCommands[nCode].nEvent;
        pcText = kCommands[nCode].pcText;
        nState = 0;
    } else if (nCode == 8) {
        nState = 2;
        if (d->GetDockState() == 0 && quiet == 0)
            Play(SND_VOICE_RECOG_START);
    } else if (nCode == 9) {
        nState = 1;
    }
    printf("AStateApp::GeneralProcessCommandFromSound %d - (%d)\n", nCode, nEvent);
    d->SetVoiceRecognitionState(static_cast<signed char>(nState));
    Show();
    return TranslateCommandFromSound(nEvent, quiet, pcText);
}

// Outside the voice test the event is logged and handed back unchanged. In the test its sound is
// played and 0 is returned, so the caller starts nothing.
int AStateApp::TranslateCommandFromSound(int event, int resendVoice, const char* text) {
    if (event == 0)
        return 0;
    CRobotDataManager* d = m_poRobotDataManager;
    if (resendVoice != 0)
        m_poEventServiceMessage->SendVoiceRecognitionEnable(d->GetVoiceRecognition());
    if (m_eTestModeFlag != kVoiceTestMode) {
        BlackboxLoggingString("Voice Command %s", text != nullptr ? text : "");
        return event;
    }
    // The voice test: every command is only heard, nothing moves.
    const int nDock = d->GetDockState();
    // In dock states 1 and 3 the test answers just come-here and start; the other commands stay
    // silent.
    if ((nDock == 1 || nDock == 3) && event != eROBOEVENT_COMMAND_COMEHERE &&
        event != eROBOEVENT_COMMAND_BEGIN_OR_RESUME)
        event = 0;
    switch (event) {
        case eROBOEVENT_COMMAND_PAUSE:
            Play(SND_SYSTEM_DDING);
            break;
        case eROBOEVENT_COMMAND_BEGIN_OR_RESUME:
            GeneralProcessSoundBeginWorking(0, 0, 0);
            break;
        case eROBOEVENT_COMMAND_HOMING:
            Play(SND_HOMING_SEARCH_CHARGER);
            break;
        case eROBOEVENT_COMMAND_COMEHERE:
            Play(SND_VOICE_MOVE_SOUND_SOURCE);
            break;
        case eROBOEVENT_COMMAND_CLEAN_HERE:
            Play(SND_CLEANING_SPOT);
            break;
        default:
            break;
    }
    return 0;
}

// The timer is paused only if a wait was pending, and the flag is cleared with it so that a second
// call does nothing.
void AStateApp::CancelWaitAMoment() {
    if (m_poRobotDataManager->GetWaitAMomentFlag() <= 0)
        return;
    m_poRobotDataManager->SetWaitAMomentFlag(0);
    RequestTimer(eROBOTIMER_RESUME_FROM_WAIT, 20, 1, eROBOTIMER_PAUSE);
}

// Withdraws an offer that is still open (state 1). State 2 is left alone, as it marks a
// continuation already accepted that CStateBackMoving has yet to carry out.
void AStateApp::GeneralProcessResetAutoRecleaning() {
    if (m_poRobotDataManager->GetAutoRecleaning() != 1)
        return;
    m_poRobotDataManager->SetAutoRecleaning(0);
    printf("\n*** AutoRecleaning is reset ***\n");
}

// The message goes out only on the change from on to off, so repeated calls send nothing.
void AStateApp::SwitchVoiceCommandsOff() {
    if (m_poRobotDataManager->GetVoiceRecognitionIsEnable() == 0)
        return;
    m_poRobotDataManager->SetVoiceRecognitionIsEnable(0);
    m_poEventServiceMessage->SendVoiceRecognitionEnable(0);
}

// Coordinates are used as read, but the angle is scaled by 100: a parameter of 180 becomes 18000,
// the unit of the charger pose in CStateBackMoving. Parameters that are not set give 0.
XYThetaInt32_t AStateApp::PoseOfParameters(const char* x, const char* y, const char* angle) {
    const int nMin = -0x7FFFFFFF - 1;
    return {GetAppParameterValue(x, 0, 0x7FFFFFFF, nMin), GetAppParameterValue(y, 0, 0x7FFFFFFF, nMin),
            GetAppParameterValue(angle, 0, 0x7FFFFFFF, nMin) * 100};
}
