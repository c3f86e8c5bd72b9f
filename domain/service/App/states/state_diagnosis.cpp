/*
 * Drives the robot's self-test from the first initialization to the spoken and written result.
 * m_nStage is the script: each completion event moves it one step through two initializations, two
 * test movements and the docking, while sensor notices collect their bits in m_nResult. The result
 * is announced either at once, when a notice carries a failure bit, or when the charger contact
 * arrives during docking. From then on keys can repeat it, and the escape timer ends the state
 * through the same handler as the pause key. The result text is built in m_acResultText before it
 * is written, so the order of those calls matters.
 */
#include "App/states/state_diagnosis.h"

#include <cstdio>
#include <cstring>

#include "App/sound_list_manager.h"
#include "App/states/state_table.h"
#include "catalog/navigation_service_message.h"
#include "catalog/smart_control_manager_service_message.h"
#include "driver/rtc_driver.h"
#include "message/service_message.h"
#include "osac/file.h"
#include "osal/debug.h"

REGISTER_STATE(CStateDiagnosis, eAPPSTATE_DIAGNOSIS);

namespace {

// Reasons passed as the second argument of EnterState; they say why the next state is entered and
// do not choose it.
constexpr int kStandbyFail = 11;
constexpr int kStandbyMoveless = 14;
constexpr int kChargingComplete = 9;
constexpr int kEmergencyDiagnosis = 10;
// Behavior numbers for RequestBehavior, whose first word selects the part: the test behavior runs
// with 1 and later with 2.
constexpr int kDiagnosisBehavior = 8;
constexpr int kDockingBehavior = 4;
// Ticks after the announcement, or after a key, before the state ends by itself.
constexpr int kAfterAnnouncementTicks = 61;
constexpr int kAfterKeyTicks = 60;
// The first item announced carries this play parameter, each further one one less.
constexpr int kFirstAnnouncement = 18;
// Values for SetRobotState, a separate range from the reasons above: 11 is the error here but
// kStandbyFail there.
constexpr int kRobotStateReady = 2;
constexpr int kRobotStateCharging = 6;
constexpr int kRobotStateError = 11;
// Kept out of the table because their sound depends on which files are installed; see
// CommonProcessPlayResultComment.
constexpr uint32_t kWheelMotorLeft = 0x04000000;
constexpr uint32_t kWheelMotorRight = 0x08000000;

// The items of the result word in the order they are announced (the wheel motors follow).
struct ResultItem_t {
    // One set bit out of the mask is enough to report the item, and several set bits still report
    // it once.
    uint32_t nBits;
    eSoundList_t eSound;
    const char* pcText;
};
// Sixteen rows and the two wheel motors make at most eighteen lines, so the play parameter runs
// from 18 down to 1 when all are reported. A new result bit needs a row here, or it is neither
// spoken nor written. The encoder rows share their sounds with the wheel drop rows, so the text
// alone tells those faults apart.
const ResultItem_t kResultItems[] = {
    {0x00000003, SND_SD_USS, "USS\n"},
    {0x0000000C, SND_SD_PSD, "PSD\n"},
    {0x00500000, SND_SD_WHEELLEFT, "WheelL\n"},
    {0x00040000, SND_SD_WHEELLEFTSENSOR, "WheelDropL\n"},
    {0x00A00000, SND_SD_WHEELRIGHT, "WheelR\n"},
    {0x00080000, SND_SD_WHEELRIGHTSENSOR, "WheelDropR\n"},
    {0x00000E00, SND_SD_CLIFF, "Cliff\n"},
    {0x00002000, SND_SD_OFS, "OFS\n"},
    {0x00030000, SND_SD_SUCTION, "Suction\n"},
    {0x0000C000, SND_SD_AGITATOR, "Agitator\n"},
    {0x00000100, SND_SD_ACC, "DACC\n"},
    {0x00001000, SND_SD_GYRO, "Gyro\n"},
    {0x000000F0, SND_SD_IR, "DIR\n"},
    {0x10000000, SND_SD_DUSTBIN, "DustBin\n"},
    {0x01000000, SND_SD_WHEELLEFTSENSOR, "EncoderL\n"},
    {0x02000000, SND_SD_WHEELRIGHTSENSOR, "EncoderR\n"},
};

// A length of zero or below counts as 0, so that it cannot shorten the sum from which the escape
// time is computed.
int LengthMs(eSoundList_t sound) {
    const int nLength = CSoundListManager::GetInstance()->GetSoundLengthMS(sound, 0);
    return nLength > 0 ? nLength : 0;
}

bool HasFile(eSoundList_t sound) {
    return (CSoundListManager::GetInstance()->GetVariantByte(sound) & CSoundListManager::MAIN_MISSING) == 0;
}

// The text must be a zero-terminated buffer of RESULT_TEXT_SIZE bytes, in practice m_acResultText.
// A line that does not fit is cut at the end of the buffer.
void Append(char* text, const char* line) {
    const size_t nUsed = strlen(text);
    snprintf(text + nUsed, CStateDiagnosis::RESULT_TEXT_SIZE - nUsed, "%s", line);
}

}  // namespace

// m_nResult must start at zero because notices are only ever ORed into it; a bit left from an
// earlier run would turn up in the new result. The first completion event is then taken as the end
// of eSTAGE_PHASE0.
void CStateDiagnosis::OnEnter(int) {
    m_nStage = eSTAGE_PHASE0;
    m_nResult = 0;
    m_nPresenting = 0;
    CancelWaitAMoment();
    // No voice commands during the run.
    CheckVoiceRecognitionEnable(0);
}

// The escape timer is requested paused here, since the length of the run is not known;
// RestartEscapeTimer sets it going once there is a result or a reason to stop.
void CStateDiagnosis::StartNoInputTimer() {
    GeneralProcessSetNoInputTimer(1);
    RequestTimer(eROBOTIMER_ESCAPE_STATE, 10, 1, eROBOTIMER_PAUSE);
}

void CStateDiagnosis::RestartEscapeTimer(int ticks) {
    RequestTimer(eROBOTIMER_ESCAPE_STATE, static_cast<unsigned int>(ticks), 1, eROBOTIMER_RESTART);
}

// The test relies on the order of the event enumeration: a command placed outside the range from
// BEGIN to HIDDEN does not prolong the state. The result is false on both paths, as the key still
// has to reach its handler.
bool CStateDiagnosis::FilterEvent(int event, EventRobotState_t*) {
    // Each key after the result gives the user another minute.
    if (event >= eROBOEVENT_COMMAND_BEGIN && event <= eROBOEVENT_COMMAND_HIDDEN && IsAnnounced())
        RestartEscapeTimer(kAfterKeyTicks);
    return false;
}

// Keys that would change a setting elsewhere, such as turbo, mute or key lock, are routed to
// CommonProcessInputCommand, so they change nothing during the run. Events without a case go to
// DispatchRemaining.
int CStateDiagnosis::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_COMMAND_PAUSE:
        case eROBOEVENT_NOTICE_DIAGNOSIS_STOP:
            return HandleCommandPause();
        case eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME:
            return HandleCommandBeginOrPauseOrResume(payload);
        case eROBOEVENT_COMMAND_HOMING:
            return HandleCommandHoming(payload);
        case eROBOEVENT_COMMAND_BEGIN_OR_RESUME:
        case eROBOEVENT_COMMAND_JOY_PRESS:
        case eROBOEVENT_COMMAND_CHANGE_MODE:
        case eROBOEVENT_COMMAND_TOGGLE_TURBOMODE:
        case eROBOEVENT_COMMAND_TOGGLE_REPEAT:
        case eROBOEVENT_COMMAND_TOGGLE_MUTE:
        case eROBOEVENT_COMMAND_TOGGLE_KEYLOCK:
        case eROBOEVENT_COMMAND_TOGGLE_VOICERECOGNITION:
        case eROBOEVENT_COMMAND_MACRO:
        case eROBOEVENT_COMMAND_MODE_OR_UP:
        case eROBOEVENT_COMMAND_DIAGNOSIS:
            return CommonProcessInputCommand(payload);
        case eROBOEVENT_COMMAND_FROM_SOUND:
            GeneralProcessCommandFromSound(payload, 1);
            return 0;
        // Initializations and movements report their end by different events, but the stage alone
        // decides what follows, so both take the same path.
        case eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE:
        case eROBOEVENT_RESPONSE_WORKING_COMPLETE:
            return HandleResponseWorkingComplete();
        case eROBOEVENT_RESPONSE_WORKING_EXCEPTION:
        case eROBOEVENT_RESPONSE_NEED_SEARCH:
            return HandleResponseWorkingException(1);
        case eROBOEVENT_RESPONSE_AUTODOCKING:
        case eROBOEVENT_NOTICE_ROBOT_BACKWARD:
            return DispatchRun(event, payload, message, -1);
        case eROBOEVENT_EMERGENCY_DUSTBIN:
            return HandleEmergencyDustBin(payload);
        case eROBOEVENT_NOTICE_CHARGER_CONTACT:
            return HandleNoticeChargerContact(payload);
        case eROBOEVENT_NOTICE_BATTERY_LEVEL:
            return HandleNoticeBatteryLevel(payload);
        case eROBOEVENT_NOTICE_DIAGNOSIS:
            return HandleResponseDiagnosisResult(message);
        case eROBOEVENT_NOTICE_DIAGNOSIS_INNER_STATE_REQUEST:
            return HandleNoticeRequestDiagnosisInnerStateRequest();
        case eROBOEVENT_COMMAND_HOMING_OR_DOWN:
            return HandleCommandHomingOrDown(payload);
        default:
            return DispatchRemaining(CLASS_NAME, event, payload, message);
    }
}

int CStateDiagnosis::HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload) {
    // No power-off gesture or key lock during the run: the key ends it.
    if (payload->m_nInputType == eROBOINPUT_CLICK || payload->m_nInputType == eROBOINPUT_LONG_RELEASE)
        return HandleCommandPause();
    return 0;
}

// Acts on the beginning of a long press, whereas the start key waits for its release. The null
// payload marks a key on the robot, which HandleCommandHoming does not turn away as it does the
// phone.
int CStateDiagnosis::HandleCommandHomingOrDown(EventRobotState_t* payload) {
    if (payload->m_nInputType == eROBOINPUT_CLICK || payload->m_nInputType == eROBOINPUT_LONG_BEGIN)
        return HandleCommandHoming(nullptr);
    return 0;
}

int CStateDiagnosis::CommonProcessInputCommand(EventRobotState_t* payload) {
    // Tells how to hear the result again.
    if ((payload->m_nInputType == eROBOINPUT_CLICK || payload->m_nInputType == eROBOINPUT_LONG_BEGIN) &&
        IsAnnounced())
        PlayEmergency(SND_SD_REPEAT);
    return 0;
}

// The remaining words of the user data stay zero.
void CStateDiagnosis::RequestBehavior(int behavior, int firstWord) {
    NavigationServiceUserData_t stData = {};
    stData.anWord[0] = firstWord;
    m_poNavigationServiceMessage->RequestBehaviorTransfer(behavior, &stData);
}

// Each step sets the stage before it sends the next request, so the answer is judged against the
// new stage. The chain is PHASE0, INIT1, PHASE1, INIT2, PHASE2, DOCKING. A completion in a later
// stage changes nothing: docking ends with the charger contact, and an announced or failed run
// cannot be started again by a late event.
int CStateDiagnosis::HandleResponseWorkingComplete() {
    printf("\n*** CStateDiagnosis::HandleResponseWorkingComplete ***\n");
    static const char* const kDone = "CStateDiagnosis::HandleResponseWorkingComplete - ";
    switch (m_nStage) {
        case eSTAGE_PHASE0:
            printf("%seDIAGNOSIS_STATE_GYRO_INIT\n", kDone);
            m_nStage = eSTAGE_INIT1;
            GeneralProcessInitialize(0);
            break;
        case eSTAGE_INIT1:
            printf("%seDIAGNOSIS_STATE_BACKMOVE_COMPLETE\n", kDone);
            m_nStage = eSTAGE_PHASE1;
            RequestBehavior(kDiagnosisBehavior, 1);
            break;
        case eSTAGE_PHASE1:
            printf("%seDIAGNOSIS_STATE_SENSOR_INIT\n", kDone);
            m_nStage = eSTAGE_INIT2;
            GeneralProcessInitialize(0);
            break;
        case eSTAGE_INIT2:
            printf("%seDIAGNOSIS_STATE_BEHAVIOR_WORKING\n", kDone);
            m_nStage = eSTAGE_PHASE2;
            // The second movement is tested with agitator and suction at normal speed; the step to
            // docking lowers them to half.
            GeneralProcessControlAgitatorSuction(1, eSPEED_NORMAL);
            RequestBehavior(kDiagnosisBehavior, 2);
            break;
        case eSTAGE_PHASE2:
            printf("%seDIAGNOSIS_STATE_DOCKING_START\n", kDone);
            m_nStage = eSTAGE_DOCKING;
            RequestBehavior(kDockingBehavior, 1);
            GeneralProcessControlAgitatorSuction(2, eSPEED_HALF);
            break;
        default:
            break;
    }
    return 0;
}

// The bits are collected over the whole run, but only those of the present notice are checked
// against FAILURE_MASK, so an earlier failure does not set off a new announcement with each
// harmless notice. Bits outside the mask wait in m_nResult until the dock is reached. A missing or
// short payload counts as 0.
int CStateDiagnosis::HandleResponseDiagnosisResult(AServiceMessage* message) {
    uint32_t nNotice = 0;
    if (message->GetPayload() != nullptr &&
        message->GetMessagePayloadLength() >= static_cast<int>(sizeof(nNotice)))
        memcpy(&nNotice, message->GetPayload(), sizeof(nNotice));
    m_nResult |= nNotice;
    printf("CStateDiagnosis::HandleResponseDiagnosisResult - 0x%08X\n", m_nResult);
    if ((nNotice & FAILURE_MASK) == 0)
        return 0;
    // Leaving the chain of stages here also keeps a later charger contact from announcing the
    // result a second time.
    m_nStage = eSTAGE_FAILURE_ANNOUNCED;
    m_nPresenting = 1;
    GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
    const int nLength = CommonProcessPlayResultComment();
    CSoundListManager::GetInstance()->PlayEmergencySound(SND_SD_REPEAT, 1);
    // The sounds are in milliseconds and the timer in seconds. With 7400 ms of results and 2500 ms
    // for the hint, 9900 / 1000 gives 9, and 9 + 61 = 70 ticks; the extra tick over a minute makes
    // up for the fraction dropped by the division.
    RestartEscapeTimer((nLength + LengthMs(SND_SD_REPEAT)) / 1000 + kAfterAnnouncementTicks);
    // Must follow CommonProcessPlayResultComment, which fills m_acResultText, and comes before the
    // message that reports the result.
    WriteResultText("HandleResponseDiagnosisResult");
    m_poSmartControlManagerServiceMessage->SendSmartControlManagerMessage(
        eSMARTCONTROLMANAGER_RESPONSE_DIAGNOSIS_RESULT);
    return 0;
}

int CStateDiagnosis::HandleNoticeChargerContact(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    CheckVirtualBatteryMode(payload);
    const int nDock = payload->m_nChargerContact;
    if (nDock == 1) {
        d->SetTurbo(0);
        // Repeat can only be toggled here, so it is checked first; toggling it unasked would
        // switch it on.
        if (d->GetRepeat() != 0)
            d->ToggleRepeat();
    }
    d->SetRecoveryRequired(0);
    d->SetDockState(static_cast<signed char>(nDock));
    // The dock data above are stored in any stage, but the contact ends the run only while
    // docking. Contact values other than 1 and 3 leave the robot in that stage.
    if (m_nStage != eSTAGE_DOCKING || (nDock != 1 && nDock != 3))
        return 0;
    // Set before the announcement, so that a further contact notice returns above and does not
    // repeat it.
    m_nStage = eSTAGE_DOCKED_ANNOUNCED;
    m_nPresenting = 1;
    GeneralProcessStop(0, eSPEED_NORMAL);
    CSoundListManager* poSounds = CSoundListManager::GetInstance();
    int nLength = 0;
    // A bit of FAILURE_MASK would already have left the docking stage, so a nonzero result here
    // consists of bits outside that mask.
    if (m_nResult == 0) {
        poSounds->PlayEmergencySound(SND_SD_RESULTOK, 1);
        CommonProcessDiagnosisFileResultOKWrite();
        nLength = LengthMs(SND_SD_RESULTOK);
    } else {
        nLength = CommonProcessPlayResultComment();
        WriteResultText("HandleNoticeChargerContact");
    }
    m_poSmartControlManagerServiceMessage->SendSmartControlManagerMessage(
        eSMARTCONTROLMANAGER_RESPONSE_DIAGNOSIS_RESULT);
    poSounds->PlayEmergencySound(SND_SD_REPEAT, 1);
    RestartEscapeTimer((nLength + LengthMs(SND_SD_REPEAT)) / 1000 + kAfterAnnouncementTicks);
    return 0;
}

// Starts the text afresh with the time as its first line, in the byte order of the clock: year at
// 3, month at 1, day at 2, hour at 4, minute at 5. Year 24, month 3, day 9, 14:05 gives
// 202403091405. Without a clock driver the zeroed bytes give 200000000000, and the result is still
// written.
void CStateDiagnosis::BeginResultText() {
    unsigned char acClock[8] = {};
    if (m_pRTCDriver == nullptr ||
        m_pRTCDriver->Read(reinterpret_cast<char*>(acClock), sizeof(acClock), 0) != 0)
        DEBG_Print(eDEBG_ERROR, "CStateDiagnosis - the clock was not read\n");
    snprintf(m_acResultText, 256, "%04d%02d%02d%02d%02d\n", acClock[3] + 2000, acClock[1], acClock[2],
             acClock[4], acClock[5]);
}

// Speaks the items found in m_nResult, writes the matching lines to m_acResultText and returns the
// total length in milliseconds for the escape timer. A result of 0x00001003 announces USS with 18
// and Gyro with 17, then the retry line with 16. The file itself is left to the caller.
int CStateDiagnosis::CommonProcessPlayResultComment() {
    CSoundListManager* poSounds = CSoundListManager::GetInstance();
    // Cuts what is playing.
    poSounds->PlayEmergencySound(SND_SYSTEM_SILENCE, 0);
    BeginResultText();
    int nTotal = 0;
    int nNext = kFirstAnnouncement;
    const auto announce = [&](eSoundList_t sound, const char* text) {
        poSounds->PlayEmergencySound(sound, nNext--);
        nTotal += LengthMs(sound);
        Append(m_acResultText, text);
    };
    for (const ResultItem_t& item : kResultItems)
        if ((m_nResult & item.nBits) != 0)
            announce(item.eSound, item.pcText);
    if ((m_nResult & (kWheelMotorLeft | kWheelMotorRight)) != 0) {
        // Both files must exist even if one motor failed; otherwise the common motor line is used,
        // once, and the text no longer names the side.
        if (HasFile(SND_ERROR_WHEEL_MOTOR_LEFT) && HasFile(SND_ERROR_WHEEL_MOTOR_RIGHT)) {
            if ((m_nResult & kWheelMotorLeft) != 0)
                announce(SND_ERROR_WHEEL_MOTOR_LEFT, "MotorL\n");
            if ((m_nResult & kWheelMotorRight) != 0)
                announce(SND_ERROR_WHEEL_MOTOR_RIGHT, "MotorR\n");
        } else {
            announce(SND_ERROR_WHEEL_MOTOR, "Motor\n");
        }
    }
    // An unchanged counter means that nothing was announced, so the retry request is left out.
    if (nNext == kFirstAnnouncement) {
        Append(m_acResultText, "RESULTOK\n");
    } else {
        poSounds->PlayEmergencySound(SND_SD_RETRY, nNext);
        nTotal += LengthMs(SND_SD_RETRY);
    }
    return nTotal;
}

// Builds its own text, unlike WriteResultText, and replaces the previous file. A failure to open
// or write is printed and goes no further; the run ends as usual.
void CStateDiagnosis::CommonProcessDiagnosisFileResultOKWrite() {
    OSAC::CFile oFile;
    if (oFile.Open(m_szDiagnosisFilePath, eFILE_WRITE | eFILE_CREATE_TRUNCATE) != 0) {
        printf("\n CStateDiagnosis::CommonProcessDiagnosisFileResultOKWrite(void) - File Open Error!!\n");
        return;
    }
    printf("\n CStateDiagnosis::CommonProcessDiagnosisFileResultOKWrite(void) -Write Start\n");
    BeginResultText();
    Append(m_acResultText, "RESULTOK\n");
    const int nLength = static_cast<int>(strlen(m_acResultText));
    if (oFile.Write(m_acResultText, nLength) != nLength)
        printf("\n CStateDiagnosis::CommonProcessDiagnosisFileResultOKWrite(void) -Write Failed!\n");
    oFile.Close();
}

// Writes m_acResultText as it stands, so the text must have been built before; the name passed in
// serves the printed lines only.
void CStateDiagnosis::WriteResultText(const char* where) {
    OSAC::CFile oFile;
    if (oFile.Open(m_szDiagnosisFilePath, eFILE_WRITE | eFILE_CREATE_TRUNCATE) != 0) {
        printf("\n CStateDiagnosis::%s(void) - File Open Error!!\n", where);
        return;
    }
    printf("\n CStateDiagnosis::%s(void) -Write Start\n", where);
    const int nLength = static_cast<int>(strlen(m_acResultText));
    if (oFile.Write(m_acResultText, nLength) != nLength)
        printf("\n CStateDiagnosis::%s(void) -Write Failed!\n", where);
    oFile.Close();
}

// Repeats the result on request, and does nothing before there is one. A good result is also
// written again with the present time; a bad one is spoken, and its file stays as first written.
// The timer is restarted for the length of the repetition: 4200 ms gives 4 + 61 = 65 ticks.
int CStateDiagnosis::HandleCommandHoming(EventRobotState_t* payload) {
    if ((payload != nullptr && payload->m_nInputType == eROBOINPUT_PHONE) || !IsAnnounced())
        return 0;
    int nLength = 0;
    if (m_nResult == 0) {
        PlayEmergency(SND_SD_RESULTOK);
        CommonProcessDiagnosisFileResultOKWrite();
        nLength = LengthMs(SND_SD_RESULTOK);
    } else {
        nLength = CommonProcessPlayResultComment();
    }
    RestartEscapeTimer(nLength / 1000 + kAfterAnnouncementTicks);
    return 0;
}

// The common end of the state, reached by the pause and start keys, the stop notice and the
// expired escape timer. What follows depends on the stage, the dust bin and the dock.
int CStateDiagnosis::HandleCommandPause() {
    CRobotDataManager* d = m_poRobotDataManager;
    // The second initialization is not interrupted; the request is dropped, not kept for later.
    if (m_nStage == eSTAGE_INIT2)
        return 0;
    // Checked before the stage, so a missing bin leads to the emergency state even after a result.
    // The 0 suppresses the general failure line, as the bin's own line has just been played.
    if (d->GetDustBin() == 0) {
        PlayEmergency(SND_SD_DUSTBIN);
        return HandleResponseWorkingException(0);
    }
    GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
    PlayEmergency(d->GetMopAttached() != 0 ? SND_SD_MOP : SND_SD_END);
    if (m_nStage == eSTAGE_PHASE0 || m_nStage == eSTAGE_PHASE2 || m_nStage == eSTAGE_DOCKING) {
        // The run did not get to its result.
        d->SetRobotState(kRobotStateReady);
        Show();
        Acknowledge();
        EnterState(eAPPSTATE_STANDBY, kStandbyFail);
        return 0;
    }
    // In the stages left over, the announced ones among them, the dock decides where the robot
    // goes on.
    if (d->GetDockState() == 1) {
        d->SetRobotState(kRobotStateCharging);
        Show();
        EnterState(eAPPSTATE_CHARGING, kChargingComplete);
    } else {
        d->SetRobotState(kRobotStateReady);
        Show();
        EnterState(eAPPSTATE_STANDBY, kStandbyFail);
    }
    Acknowledge();
    return 0;
}

// Any failure that stops the run ends here in the emergency state. Callers that have already
// played a more exact line pass 0 for the sound.
int CStateDiagnosis::HandleResponseWorkingException(int sound) {
    m_nStage = eSTAGE_FAILED;
    m_poRobotDataManager->SetRobotState(kRobotStateError);
    if (sound != 0)
        PlayEmergency(SND_SD_FAIL);
    GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
    EnterState(eAPPSTATE_EMERGENCY, kEmergencyDiagnosis);
    return 0;
}

// The bin state has to be stored before the timer expires: one tick later HandleCommandPause reads
// it, plays the dust bin line and goes to the emergency state.
int CStateDiagnosis::HandleEmergencyDustBin(EventRobotState_t* payload) {
    m_poRobotDataManager->SetDustBin(static_cast<signed char>(payload->m_nDustBin));
    // A removed bin ends the run at once.
    if (payload->m_nDustBin == 0)
        RestartEscapeTimer(1);
    return 0;
}

// Just bit 0x10 ends the run; a value such as 0x01 is stored and the test goes on.
int CStateDiagnosis::HandleEmergencyWheelDrop(EventRobotState_t* payload) {
    m_poRobotDataManager->SetRobotLift(static_cast<signed char>(payload->m_nWheelDrop));
    if ((payload->m_nWheelDrop & 0x10) != 0)
        return HandleResponseWorkingException(1);
    return 0;
}

// Ends the run by way of the timer as the dust bin does; the stored value makes HandleCommandPause
// play the mop line in place of the usual end.
int CStateDiagnosis::HandleNoticeMop(EventRobotState_t* payload) {
    m_poRobotDataManager->SetMopAttached(static_cast<signed char>(payload->m_nMop));
    if (payload->m_nMop == 1)
        RestartEscapeTimer(1);
    return 0;
}

int CStateDiagnosis::HandleNoticeFloorState(EventRobotState_t* payload) {
    // The brushes keep the speeds of the test.
    m_poRobotDataManager->SetFloorState(payload->m_nFloor);
    return 0;
}

int CStateDiagnosis::HandleNoticeBatteryLevel(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    // The decision rests on the level returned here, not on the one in the payload.
    const int nLevel = GeneralProcessBatteryLevel(static_cast<signed char>(payload->m_nBatteryLevel));
    if (nLevel == 1 || nLevel == 2)
        EnterState(eAPPSTATE_STANDBY, kStandbyMoveless);
    return 0;
}

// A record with m_nRequest 1 and m_nCancel 0 takes the common way; a cancel, or a record that is
// not a request, is answered with 0 and stores nothing here.
int CStateDiagnosis::HandleSmartReservationComplete(EventSmartReservation_t* reservation) {
    // The phone may ask for the reservation, not cancel it, during the run.
    if (reservation->m_nCancel != 1 && reservation->m_nRequest == 1)
        return AStateApp::HandleSmartReservationComplete(reservation);
    m_poSmartControlManagerServiceMessage->SendResponse(0);
    return 0;
}

// Answers 1 from the first announcement until the state is entered again, and 0 before that.
int CStateDiagnosis::HandleNoticeRequestDiagnosisInnerStateRequest() {
    m_poSmartControlManagerServiceMessage->SendResponseDiagnosisInnerState(m_nPresenting != 0 ? 1 : 0);
    return 0;
}

int CStateDiagnosis::HandleTimer(int timer) {
    // A shutdown under way (the power-off announcement, a factory reset from the jig) must
    // end in the shutdown whatever the run is doing.
    if (timer == eROBOTIMER_SHUTDOWN)
        return HandleTimerShutDown();
    // Without this an escape timer still running could move the robot to another state in the
    // middle of the shutdown.
    if (m_nShutDownState > 0)
        return 0;
    return timer == eROBOTIMER_ESCAPE_STATE ? HandleCommandPause() : 0;
}
