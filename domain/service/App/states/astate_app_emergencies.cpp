/*
 * Reacts to fault and notice events from the robot: it records the reported value in the shared
 * CRobotDataManager, then stops the robot, plays a prompt, logs, counts a statistic or changes the
 * agitator and suction speed. Table-driven faults go through StopOnError, which sets robot state
 * 11 and ends in GeneralProcessStop. The dustbin value 2 and wheel encoder paths carry out their
 * own variant of that sequence. GeneralProcess methods return a value telling what happened,
 * GeneralProcessMovingEmergency turns it into a yes or no, and the thin Handle methods drop it.
 * Later steps read what earlier events stored, such as the lift value, the recovery level and the
 * encoder code.
 */
#include <cstdio>

#include "App/states/astate_app.h"
#include "catalog/application_events.h"
#include "catalog/black_box_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/smart_control_manager_service_message.h"

namespace {

// One row per fault: the prompt, the run-log line and the statistic key. Rows are picked by using
// the eAppError_t value as an index, so a new enumerator needs its row at the same position. Two
// rows may share a prompt, as the first and last do, and still log and count separately.
struct ErrorStop_t {
    eSoundList_t eSound;
    const char* pcLog;
    const char* pcCount;
};

// By AStateApp::eAppError_t.
const ErrorStop_t kErrors[] = {
    {SND_ERROR_WHEEL_DROP, "Wheeldrop Motion Fail", "ERR_WHEELDROP"},
    {SND_ERROR_WHEEL_STUCK_LEFT, "Left Wheel Stuck", "ERR_LWHEELSTUCK"},
    {SND_ERROR_WHEEL_STUCK_RIGHT, "Right Wheel Stuck", "ERR_RWHEELSTUCK"},
    {SND_ERROR_AGITATOR, "Agitator Error", "ERR_AGITATOR"},
    {SND_ERROR_SUCTION, "Suction Error", "ERR_SUCTION"},
    {SND_ERROR_DUSTBIN, "Dustbin Off", "ERR_DUSTBIN"},
    {SND_ERROR_STUCK, "Robot Stuck", "ERR_ROBOTSTUCK"},
    {SND_ERROR_WHEEL_DROP, "Robot Lifted", "ERR_ROBOTLIFT"},
};

}  // namespace

// Each call sets state 11, writes one log line, stops the robot and counts once. The how argument
// only moves or drops the prompt and the log line. With none of the special values the order is
// state, prompt, log, stop, count.
void AStateApp::StopOnError(eAppError_t error, eErrorStop_t how) {
    const ErrorStop_t& stError = kErrors[error];
    const bool bSilent = how == eERRSTOP_SILENT || how == eERRSTOP_SILENT_NO_POSE;
    if (how == eERRSTOP_LOG_FIRST)
        BlackboxLoggingWithPose(stError.pcLog);
    if (how == eERRSTOP_SOUND_FIRST)
        PlayEmergency(stError.eSound);
    // State 11 is stored before GeneralProcessStop because that call runs Show(), which should
    // find the new state in place.
    m_poRobotDataManager->SetRobotState(11);
    // The sound-first case has already played its prompt above, so it is excluded here to avoid
    // playing it twice.
    if (!bSilent && how != eERRSTOP_SOUND_FIRST)
        PlayEmergency(stError.eSound);
    // The log-first case matches neither branch, since its line was written at the top. Only the
    // silent case without pose uses the plain log call.
    if (how == eERRSTOP_SILENT_NO_POSE)
        BlackboxLoggingStringSimple(stError.pcLog);
    else if (how != eERRSTOP_LOG_FIRST)
        BlackboxLoggingWithPose(stError.pcLog);
    GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
    CountStatistic(stError.pcCount);
}

// Halts the agitator and suction, sends navigation a zero command and clears the joy state. It
// doesn't touch the robot state, so callers set that themselves. Pass show as 0 when the caller
// has more fields to update and will call Show() later.
void AStateApp::GeneralProcessStop(int show, eSetAgitatorAndSuctionSpeedOption_t option) {
    GeneralProcessControlAgitatorSuction(0, option);
    m_poNavigationServiceMessage->RequestCommandTransfer(0, 0);
    m_poRobotDataManager->SetJoyState(0);
    if (show != 0) {
        printf("\n--- AStateApp::GeneralProcessStop, UI Display ---\n");
        Show();
    }
}

// The line travels through the navigation service rather than straight to the black box. With
// logging off nothing is sent and -1 comes back; the callers here ignore the result.
int AStateApp::BlackboxLoggingWithPose(const char* text) {
    if (!m_bBlackboxLoggingState)
        return -1;
    m_poNavigationServiceMessage->RequestTransferLogToBlackbox(text);
    return 0;
}

// Raises the recovery level when the robot may have been moved during cleaning: 1 becomes 2 and 0
// becomes 3. Levels 2 and 3 are left alone, so calling it twice for one incident does no harm.
// Outside a cleaning mode it does nothing.
void AStateApp::MarkPositionLost() {
    CRobotDataManager* d = m_poRobotDataManager;
    if (d->GetModeCleaning() == 0)
        return;
    if (d->GetRecoveryRequired() == 1)
        d->SetRecoveryRequired(2);
    else if (d->GetRecoveryRequired() == 0)
        d->SetRecoveryRequired(3);
}

// The payload packs two things: the low four bits are the lift value and bit 0x10 asks for an
// immediate stop. For example, 0x11 stores lift 1, stops the robot and, if lift was not 1 before,
// starts the timer; 0x01 only stores and starts the timer.
int AStateApp::GeneralProcessEmergencyWheelDrop(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    // Must be read before the new value is stored, or the change to 1 below could not be detected.
    const int nPrevious = d->GetRobotLift();
    d->SetRobotLift(static_cast<signed char>(payload->m_nWheelDrop & 0x0F));
    printf("\n*** AStateApp::WheelDrop = 0x%X***\n", payload->m_nWheelDrop);
    if ((payload->m_nWheelDrop & 0x10) != 0)
        StopOnError(eAPPERROR_WHEEL_DROP);
    // Only the change to 1 starts the timer, so repeated reports of the same lift don't keep
    // restarting the delay.
    if (d->GetRobotLift() == 1 && nPrevious != 1)
        RequestTimer(
            eROBOTIMER_WHEEL_DROP,
            static_cast<unsigned int>(GetAppParameterValue("EMERGENCY_DELAY_SECOND", 3, 0x7FFFFFFF, 0)), 1,
            eROBOTIMER_RESTART);
    // The unmasked value is returned because GeneralProcessMovingEmergency tests bit 0x10 in it.
    return payload->m_nWheelDrop;
}

// The payload is not read, so a null pointer is acceptable here, as it is in the right-wheel
// counterpart.
int AStateApp::GeneralProcessEmergencyWheelStuckLeft(EventRobotState_t*) {
    printf("\n*** AStateApp::EmergencyWheelStuck Left ***\n");
    StopOnError(eAPPERROR_STUCK_LEFT);
    m_poRobotDataManager->SetWheelStuckLeft(1);
    return 1;
}

int AStateApp::GeneralProcessEmergencyWheelStuckRight(EventRobotState_t*) {
    printf("\n*** AStateApp::WheelStuck Right ***\n");
    StopOnError(eAPPERROR_STUCK_RIGHT);
    m_poRobotDataManager->SetWheelStuckRight(1);
    return 1;
}

// Each report is recorded, but only value 2 stops the robot. Suction follows the same rule.
int AStateApp::GeneralProcessEmergencyAgitator(EventRobotState_t* payload) {
    m_poRobotDataManager->SetAgitator(static_cast<signed char>(payload->m_nAgitator));
    printf("\n*** AStateApp::Agitator = %d***\n", payload->m_nAgitator);
    if (payload->m_nAgitator == 2)
        StopOnError(eAPPERROR_AGITATOR);
    return payload->m_nAgitator;
}

int AStateApp::GeneralProcessEmergencySuction(EventRobotState_t* payload) {
    m_poRobotDataManager->SetSuction(static_cast<signed char>(payload->m_nSuction));
    printf("\n*** AStateApp::Suction = %d***\n", payload->m_nSuction);
    if (payload->m_nSuction == 2)
        StopOnError(eAPPERROR_SUCTION);
    return payload->m_nSuction;
}

int AStateApp::GeneralProcessEmergencyDustBin(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetDustBin(static_cast<signed char>(payload->m_nDustBin));
    // State 2 is provisional: the values 0 and 2 replace it with 11 below, while value 1 leaves it
    // standing.
    d->SetRobotState(2);
    printf("\n--- AStateApp::GeneralProcessEmergencyDustBin, nDustBin = %d\n", payload->m_nDustBin);
    if (payload->m_nDustBin == 0) {
        // The prompt is requested before the state changes to 11, unlike in the other stops from
        // this group.
        StopOnError(eAPPERROR_DUSTBIN, eERRSTOP_SOUND_FIRST);
    } else if (payload->m_nDustBin == 2) {
        // This branch stops the robot with a notice but, unlike value 0, writes no error line and
        // counts no statistic.
        PlayEmergency(SND_NOTICE_CLEAR_DUSTBIN);
        d->SetRobotState(11);
        GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
    }
    return payload->m_nDustBin;
}

int AStateApp::GeneralProcessEmergencyWheelEncoderError(EventRobotState_t* payload) {
    printf("\n*** AStateApp::Wheel EncoderError ***\n");
    const int nCode = payload->m_nWheelError;
    // Codes 3 and 4 leave the robot running and the stored encoder code unchanged; the 0 returned
    // tells the caller that nothing was stopped.
    if (nCode == 3 || nCode == 4)
        return 0;
    // Code 2 relies on this initial text; codes 1 and 5 replace it.
    const char* pcText = "Error Encoder Right";
    if (nCode == 1) {
        CountStatistic("ERR_ENCODER_L");
        pcText = "Error Encoder Left";
        PlayEmergency(SND_ERROR_WHEEL_ENCODER_LEFT);
    } else if (nCode == 2) {
        CountStatistic("ERR_ENCODER_R");
        PlayEmergency(SND_ERROR_WHEEL_ENCODER_RIGHT);
    } else if (nCode == 5) {
        CountStatistic("ERR_MOTOR_RCV");
        pcText = "Error Motor";
        PlayEmergency(SND_ERROR_WHEEL_MOTOR);
    }
    m_poRobotDataManager->SetRobotState(11);
    BlackboxLoggingWithPose(pcText);
    GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
    // ErrorPrompt reads this code back to choose the prompt for error 0x40.
    m_poRobotDataManager->SetWheelEncoderError(static_cast<signed char>(nCode));
    return 1;
}

int AStateApp::GeneralProcessEmergencyRobotStuck() {
    MarkPositionLost();
    m_poRobotDataManager->SetRobotStuck(1);
    StopOnError(eAPPERROR_ROBOT_STUCK);
    return 0;
}

// Checks the lift again after the delay. If it is no longer 1 the robot was put down or the value
// changed, and nothing is stopped; otherwise the position is marked lost and the stop follows.
int AStateApp::GeneralProcessTimerWheelDrop() {
    const int nLift = m_poRobotDataManager->GetRobotLift();
    printf("\n*** AStateApp::TimerWheelDrop = %d***\n", nLift);
    if (nLift != 1)
        return nLift;
    MarkPositionLost();
    // Logs before the state changes and the stop is sent, so the line goes out ahead of both.
    StopOnError(eAPPERROR_ROBOT_LIFT, eERRSTOP_LOG_FIRST);
    return nLift;
}

// Returns 0 with no side effects when there is no error. Otherwise it stops the robot and returns
// the error code, without logging or counting it.
int AStateApp::GeneralProcessCheckError() {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nError = d->CheckErrorState();
    if (nError == 0)
        return 0;
    // Show is suppressed here because the state, agitator and suction fields are updated
    // afterwards; the Show() at the end covers them.
    GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
    d->SetRobotState(11);
    d->SetAgitator(0);
    d->SetSuction(0);
    // Error 7 still stops the robot, but skips both the prompt and the display refresh.
    if (nError == 7)
        return nError;
    const int nSound = ErrorPrompt(nError);
    if (nSound >= 0)
        PlayEmergency(static_cast<eSoundList_t>(nSound));
    Show();
    return nError;
}

// Maps an error code to a sound, with -1 meaning no prompt. Callers must check for -1 before
// casting to eSoundList_t.
int AStateApp::ErrorPrompt(int error) {
    int nSound = -1;
    switch (error) {
        case 1:
            nSound = SND_ERROR_WHEEL_DROP;
            break;
        case 2:
            nSound = SND_ERROR_AGITATOR;
            break;
        case 3:
            nSound = SND_ERROR_SUCTION;
            break;
        case 4:
            nSound = SND_ERROR_DUSTBIN;
            break;
        case 5:
            nSound = SND_NOTICE_CLEAR_DUSTBIN;
            break;
        case 0x10:
            nSound = SND_ERROR_WHEEL_STUCK_LEFT;
            break;
        case 0x20:
            nSound = SND_ERROR_WHEEL_STUCK_RIGHT;
            break;
        case 0x40: {
            // Error 0x40 covers several encoder and motor faults, so the stored code picks the
            // sound: 5 gives the motor prompt, and 3 gives -1.
            const int nCode = m_poRobotDataManager->GetWheelEncoderError();
            nSound = nCode == 1   ? SND_ERROR_WHEEL_ENCODER_LEFT
                     : nCode == 2 ? SND_ERROR_WHEEL_ENCODER_RIGHT
                     : nCode == 5 ? SND_ERROR_WHEEL_MOTOR
                                  : -1;
            break;
        }
        default:
            break;
    }
    return nSound;
}

int AStateApp::HandleEmergencyWheelDrop(EventRobotState_t* payload) {
    GeneralProcessEmergencyWheelDrop(payload);
    return 0;
}

int AStateApp::HandleEmergencyWheelStuckLeft(EventRobotState_t* payload) {
    GeneralProcessEmergencyWheelStuckLeft(payload);
    return 0;
}

int AStateApp::HandleEmergencyWheelStuckRight(EventRobotState_t* payload) {
    GeneralProcessEmergencyWheelStuckRight(payload);
    return 0;
}

int AStateApp::HandleEmergencyAgitator(EventRobotState_t* payload) {
    GeneralProcessEmergencyAgitator(payload);
    return 0;
}

int AStateApp::HandleEmergencySuction(EventRobotState_t* payload) {
    GeneralProcessEmergencySuction(payload);
    return 0;
}

int AStateApp::HandleNoticeMop(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    // Compared before the store below, which would otherwise hide the change. The flag is only
    // raised here, never cleared.
    if (d->GetMopAttached() != payload->m_nMop)
        m_nMopStateChanged = 1;
    d->SetMopAttached(static_cast<signed char>(payload->m_nMop));
    BlackboxLoggingString("Mop %d", payload->m_nMop);
    PlayEmergency(payload->m_nMop != 0 ? SND_DEBUG_MOP_ATTACHED : SND_DEBUG_MOP_DETACHED);
    return 0;
}

int AStateApp::HandleNoticeRecoveryReady() {
    printf("\n*** AStateApp::HandleNoticeRecoveryReady   KIDNAP RECOVERY_READY !!!***\n");
    // From level 1, a later MarkPositionLost moves to 2 instead of 3.
    m_poRobotDataManager->SetRecoveryRequired(1);
    PlayEmergency(SND_DEBUG_RECOVERY_READY);
    return 0;
}

int AStateApp::HandleNoticeFloorState(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetFloorState(payload->m_nFloor);
    const int nMode = d->GetModeCleaning();
    // Turbo on carpet needs a battery level of at least 4 and a mode other than 6 or 7. At level 3
    // carpet is handled like bare floor for speed and voice recognition, yet is still logged and
    // timed as carpet.
    if (payload->m_nFloor != 0 && d->GetBatteryLevel() > 3 && nMode != 6 && nMode != 7) {
        GeneralProcessControlAgitatorSuction(2, eSPEED_TURBO);
        CheckVoiceRecognitionEnable(0);
    } else {
        GeneralProcessControlAgitatorSuction(2, eSPEED_BY_TURBO_SETTING);
        CheckVoiceRecognitionEnable(1);
    }
    Show();
    BlackboxLoggingWithPose(payload->m_nFloor != 0 ? "Carpet" : "Floor");
    if (m_bBlackboxLoggingState) {
        // Carpet starts the TOTAL_CARPET timing and leaving it writes the accumulated time, so the
        // two calls work as a pair.
        if (payload->m_nFloor != 0)
            m_poBlackboxServiceMessage->WriteStatisticCummulateTimeStart("TOTAL_CARPET");
        else
            m_poBlackboxServiceMessage->WriteStatisticCummulateTime("TOTAL_CARPET");
    }
    return 0;
}

int AStateApp::HandleNoticeConnection(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nValue = payload->m_nNetworkConnection;
    // A repeated value returns early, so neither the black box notification nor the sound is
    // repeated.
    if (nValue == d->GetNetworkConnection()) {
        printf("*** HandleNoticeConnection, same connection(%d) noticed\n", nValue);
        return 0;
    }
    d->SetNetworkConnection(static_cast<signed char>(nValue));
    m_poBlackboxServiceMessage->NotifyConnectionState(nValue);
    if (nValue == 1)
        Play(SND_SMART_CONNECT);
    else if (nValue == 0)
        Play(SND_SMART_DISCONNECT);
    return 0;
}

int AStateApp::HandleNoticeRegisterMode(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nMode = payload->m_nRegisterMode;
    // Only a repeated mode 1 is ignored. Other modes, such as a second failure, are processed and
    // announced again.
    if (nMode == 1 && d->GetRegisterMode() == 1) {
        printf("*** HandleNoticeRegisterMode, same registration mode(%d) noticed\n", nMode);
        return 0;
    }
    d->SetRegisterMode(static_cast<signed char>(nMode));
    eSoundList_t eSound = SND_SYSTEM_SILENCE;
    switch (nMode) {
        case 0:
            eSound = SND_SMART_REG_COMPLETE;
            m_nSmartRegState = 0;
            break;
        case 1:
            eSound = SND_SMART_REG_START;
            m_nSmartRegState = 1;
            break;
        case 3:
            eSound = SND_SMART_REG_FAIL;
            m_nSmartRegState = 0;
            break;
        case 4:
            eSound = SND_SMART_REG_CANCEL;
            m_nSmartRegState = 0;
            break;
        case 5:
            eSound = SND_SMART_REG_IMPOSSIBLE;
            m_nSmartRegState = 0;
            break;
        case 6:
            eSound = SND_SMART_REG_RETRY;
            m_nSmartRegState = 1;
            break;
        // An unlisted mode, such as 2, is stored but keeps m_nSmartRegState and plays
        // SND_SYSTEM_SILENCE.
        default:
            break;
    }
    Play(eSound);
    return 0;
}

int AStateApp::HandleNoticeRequestTotalRobotState(EventRobotState_t*) {
    CRobotDataManager* d = m_poRobotDataManager;
    const RobotData_t* pstNow = d->GetRobotData();
    m_poSmartControlManagerServiceMessage->SendResponseTotalRobotState(
        GetStateResponseValueToSmartControl(),
        GetCleanModeResponseValueToSmartControl(d->GetModeSelection(), d->GetModeMajorCleaning()),
        static_cast<short>(GetTurboResponseValueToSmartControl(pstNow)),
        static_cast<short>(GetRepeatResponseValueToSmartControl(pstNow)),
        static_cast<signed char>(GetBatteryLevelResponseValueToSmartControl(pstNow)), d->GetReservationData(),
        m_nCleaningTimeCount, d->GetModeMajorCleaning(),
        static_cast<signed char>(GetErrorResponseValueToSmartControl()),
        GetVoiceModeResponseValueToSmartControl(), GetStateNameForResponseToSmartControl());
    return 0;
}

// Recomputed in full on each notice: carpet, reversing and motion 11 or 12 must all hold, so a
// notice failing one of them clears the state.
void AStateApp::GeneralProcessNoticeMotionReverseState(EventNoticeMotionReverseStateInfo_t* info) {
    m_poRobotDataManager->SetDynamicAgitatorStopState(info->m_nFloor == eEVENTFLOOR_CARPET &&
                                                      info->m_nReverse != 0 &&
                                                      (info->m_nMotion == 11 || info->m_nMotion == 12));
}

int AStateApp::HandleNoticeMotionReverseState(EventNoticeMotionReverseStateInfo_t* info,
                                              bool halfSpeedWithoutTurbo) {
    CRobotDataManager* d = m_poRobotDataManager;
    const bool bBefore = d->GetDynamicAgitatorStopState();
    GeneralProcessNoticeMotionReverseState(info);
    // Speed is only set again when the stop state flips, so a stream of equal notices sends no
    // further commands.
    if (bBefore == d->GetDynamicAgitatorStopState())
        return 0;
    printf("AStateApp::HandleNoticeStopAgitator - Change State (%d)\n",
           d->GetDynamicAgitatorStopState() ? 1 : 0);
    eSetAgitatorAndSuctionSpeedOption_t eOption = eSPEED_BY_TURBO_SETTING;
    // Half speed wins over the current turbo mode when the caller allows it and the turbo setting
    // is 0.
    if (halfSpeedWithoutTurbo && d->GetTurbo() == 0)
        eOption = eSPEED_HALF;
    else if (d->GetCurrentTurboMode() != 0)
        eOption = eSPEED_TURBO;
    GeneralProcessControlAgitatorSuction(2, eOption);
    return 0;
}

// Runs the matching emergency step and reports whether it interrupts the movement. Dustbin value
// 1, encoder codes 3 and 4, and agitator or suction values other than 2 give false, as do unlisted
// events.
bool AStateApp::GeneralProcessMovingEmergency(int event, EventRobotState_t* payload) {
    switch (event) {
        case eROBOEVENT_EMERGENCY_DUSTBIN:
            return GeneralProcessEmergencyDustBin(payload) != 1;
        case eROBOEVENT_EMERGENCY_WHEEL_DROP:
            if ((GeneralProcessEmergencyWheelDrop(payload) & 0x10) == 0)
                return false;
            // Needed here because the wheel drop step doesn't mark the position itself, whereas
            // the robot stuck step below does.
            MarkPositionLost();
            return true;
        case eROBOEVENT_EMERGENCY_WHEEL_STUCK_LEFT:
            return GeneralProcessEmergencyWheelStuckLeft(payload) == 1;
        case eROBOEVENT_EMERGENCY_WHEEL_STUCK_RIGHT:
            return GeneralProcessEmergencyWheelStuckRight(payload) == 1;
        case eROBOEVENT_EMERGENCY_WHEEL_ENCODERERROR:
            return GeneralProcessEmergencyWheelEncoderError(payload) != 0;
        case eROBOEVENT_EMERGENCY_AGITATOR:
            return GeneralProcessEmergencyAgitator(payload) == 2;
        case eROBOEVENT_EMERGENCY_SUCTION:
            return GeneralProcessEmergencySuction(payload) == 2;
        case eROBOEVENT_EMERGENCY_ROBOT_STUCK:
            GeneralProcessEmergencyRobotStuck();
            return true;
        default:
            return false;
    }
}
