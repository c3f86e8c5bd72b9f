/*
 * Gives the application's states their common base: it receives messages for the current state,
 * drops those that must not act, and routes the rest to handlers. RunFrame checks and copies an
 * event, then calls Dispatch; the other Dispatch functions are narrower tables for states that
 * rest, move or run. The robot data, the message senders and the shutdown state are static, so
 * they survive a change of state. Reports to "/SmartControl" depend on order:
 * ResetResponseDataToSmartControl takes a snapshot before an event is handled, and
 * ResponseToSmartControl afterwards sends what differs from it.
 */
#include "App/states/astate_app.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "App/application.h"
#include "App/sound_list_manager.h"
#include "App/states/state_table.h"
#include "catalog/application_events.h"
#include "catalog/black_box_service_message.h"
#include "catalog/das_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/slam_service_message.h"
#include "catalog/smart_control_manager_service_message.h"
#include "driver/rtc_driver.h"
#include "message/service_message.h"
#include "osal/debug.h"
#include "osal/host.h"
#include "service/aservice.h"

// Must be set before the first state is constructed: the constructor asserts it and takes from it
// the sender name for the message objects.
IApplication* AStateApp::m_poApplication = nullptr;
CRobotDataManager* AStateApp::m_poRobotDataManager = nullptr;
// The snapshot that the Response functions compare with the current data to decide what to send.
RobotData_t AStateApp::m_stPreviousRobotData = {};
const char* AStateApp::m_pszPreviousStateName = nullptr;
CNavigationServiceMessage* AStateApp::m_poNavigationServiceMessage = nullptr;
CDataAccessServiceMessage* AStateApp::m_poDASMessage = nullptr;
CEventServiceMessage* AStateApp::m_poEventServiceMessage = nullptr;
CSLAMServiceMessage* AStateApp::m_poSLAMServiceMessage = nullptr;
CBlackBoxServiceMessage* AStateApp::m_poBlackboxServiceMessage = nullptr;
CSmartControlManagerServiceMessage* AStateApp::m_poSmartControlManagerServiceMessage = nullptr;
CRTCDriver* AStateApp::m_pRTCDriver = nullptr;
unsigned char* AStateApp::m_pnShutDownInfo = nullptr;
int AStateApp::m_nShutDownState = 0;
bool AStateApp::m_bSmartUpdateFlag = false;
// In seconds, so 600 is ten minutes. SetNoInputEventDuration changes this and the next value
// together; 0 means no such timer.
unsigned int AStateApp::m_unNoInputEventDuration = 600;
unsigned int AStateApp::m_unSetNoInputEventDuration = 600;
unsigned char AStateApp::m_nMovelessBatteryFlag = 0;
unsigned char AStateApp::m_nCheckLogicalStuck = 0;
int AStateApp::m_eTestModeFlag = 0;
int AStateApp::m_nCleaningTimeCount = 0;
bool AStateApp::m_bBlackboxLoggingState = false;
// The destructor raises this just around its BlackboxLoggingEnd call, to end the log without
// asking for the map.
bool AStateApp::m_bEndingWithoutMap = false;
unsigned char AStateApp::m_nBlackboxWakeupBegin = 0;
unsigned char AStateApp::m_nBlackboxLoggingExtraData = 0;
char AStateApp::m_szBlackboxLoggingTag[AStateApp::TAG_SIZE] = {};
unsigned char AStateApp::m_nMopStateChanged = 0;
unsigned char AStateApp::m_nSmartRegState = 0;
int AStateApp::m_nStartFlag = 0;
unsigned char AStateApp::m_stDisplayTimeData[8] = {};
uint32_t AStateApp::m_arunProductID[3] = {};
// Holds 31 characters and the terminating zero; SetDiagnosisFilePath cuts longer paths.
char AStateApp::m_szDiagnosisFilePath[32] = {};

namespace {

constexpr const char* kDefaultBirthPath = "/usr/BIRTH.dat";
const char kBirthText[] = "Birth Mode is disable";
// The state value reported to the smart-control service for robot states 0 to 16.
const int kStateResponseValue[] = {0, 1, 2, 4, 8, 5, 3, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
// Indexed by clean mode 0 to 5. Entry 0 can be reached through the major cleaning mode alone, as
// the other two sources are accepted from 1 up.
const int kCleanModeResponseValue[] = {2, 1, 2, 3, 4, 5};

}  // namespace

// Creates the shared objects that do not exist yet. The first state makes them all, and later
// states find the pointers set and reuse them, so robot data and log state carry over from state
// to state.
AStateApp::AStateApp() {
    const char* pcName = nullptr;
    if (m_poApplication == nullptr) {
        printf("\n*** AStateApp::AStateApp, m_poApplication == 0 ***\n");
        DEBG_ASSERT(m_poApplication != nullptr);
    } else {
        pcName = m_poApplication->GetApplicationName();
    }
    if (m_poRobotDataManager == nullptr) {
        m_poRobotDataManager = new CRobotDataManager(2);
        m_poRobotDataManager->SetDefault();
        // The snapshot starts equal to the defaults, while the null state name makes the first
        // comparison in ResponseToSmartControl report the state.
        m_stPreviousRobotData = *m_poRobotDataManager->GetRobotData();
        m_pszPreviousStateName = nullptr;
    }
    if (m_poNavigationServiceMessage == nullptr)
        m_poNavigationServiceMessage = new CNavigationServiceMessage(pcName, "/Navi");
    if (m_poDASMessage == nullptr)
        m_poDASMessage = new CDataAccessServiceMessage(pcName, "/DAS");
    if (m_poEventServiceMessage == nullptr)
        m_poEventServiceMessage = new CEventServiceMessage(pcName, "/Event");
    if (m_poSLAMServiceMessage == nullptr)
        m_poSLAMServiceMessage = new CSLAMServiceMessage(pcName, "/SLAM");
    if (m_poBlackboxServiceMessage == nullptr)
        m_poBlackboxServiceMessage = new CBlackBoxServiceMessage(pcName, "/BlackBox");
    // The trailing parentheses zero the array, so no shutdown mark is set at the start.
    if (m_pnShutDownInfo == nullptr)
        m_pnShutDownInfo = new unsigned char[SHUTDOWN_MARKS]();
    if (m_pRTCDriver == nullptr)
        m_pRTCDriver = new CRTCDriver();
    if (m_poSmartControlManagerServiceMessage == nullptr)
        m_poSmartControlManagerServiceMessage =
            new CSmartControlManagerServiceMessage(pcName, "/SmartControl");
}

// Destroys the objects shared by all states, not just those of this one. No other state may use
// them afterwards, unless a newly constructed state has created them again.
AStateApp::~AStateApp() {
    // The node is ending: "/Navi" may have ended already and would never answer a request for
    // its map (the supervisor asks it for the map at a stop), so the run log ends without it.
    m_bEndingWithoutMap = true;
    // The log has to end before the deletes below, while the robot data and the message senders
    // still exist. Without robot data there is nothing to end.
    if (m_poRobotDataManager != nullptr)
        BlackboxLoggingEnd("Reset", eDIARY_RELEASE_DISCARD);
    m_bEndingWithoutMap = false;
    delete m_poRobotDataManager;
    // Cleared, like the pointers below, because the constructor creates an object only where it
    // finds null; a stale pointer would be reused.
    m_poRobotDataManager = nullptr;
    delete m_poNavigationServiceMessage;
    m_poNavigationServiceMessage = nullptr;
    delete m_poDASMessage;
    m_poDASMessage = nullptr;
    delete m_poEventServiceMessage;
    m_poEventServiceMessage = nullptr;
    delete m_poSLAMServiceMessage;
    m_poSLAMServiceMessage = nullptr;
    delete m_poBlackboxServiceMessage;
    m_poBlackboxServiceMessage = nullptr;
    delete m_poSmartControlManagerServiceMessage;
    m_poSmartControlManagerServiceMessage = nullptr;
    delete[] m_pnShutDownInfo;
    m_pnShutDownInfo = nullptr;
    delete m_pRTCDriver;
    m_pRTCDriver = nullptr;
}

// The stuck check restarts at zero with each change, so a value gathered in the old state does not
// count in the next.
void AStateApp::ChangeState(AStateApp* next) {
    m_nCheckLogicalStuck = 0;
    if (m_poApplication != nullptr)
        m_poApplication->ChangeState(next);
}

// When the table has no state for the number, the current state simply stays.
void AStateApp::EnterState(int state, int reason) {
    AStateApp* poNext = StateTable::Create(state, reason);
    if (poNext != nullptr)
        ChangeState(poNext);
}

const char* AStateApp::GetAppParameterText(const char* name) {
    return m_poApplication != nullptr ? m_poApplication->GetApplicationParameterValue(name) : nullptr;
}

// The default is returned as it is, unclamped, when the parameter is absent. A present value is
// clamped: with maximum 100 and minimum 10, "250" gives 100, and "abc" parses as 0 and gives 10,
// not the default. Note that the maximum comes before the minimum in the argument list.
int AStateApp::GetAppParameterValue(const char* name, int defaultValue, int maxValue, int minValue) {
    const char* pcValue = GetAppParameterText(name);
    if (pcValue == nullptr)
        return defaultValue;
    // Kept as long until it has been clamped, so text beyond the int range ends at a limit instead
    // of being cut when narrowed.
    const long nValue = strtol(pcValue, nullptr, 10);
    if (nValue >= maxValue)
        return maxValue;
    if (nValue <= minValue)
        return minValue;
    return static_cast<int>(nValue);
}

// Accepts 0 and values from 60 up. For 1 to 59 both durations stay as they were; 0 also stops a
// running timer.
void AStateApp::SetNoInputEventDuration(unsigned int seconds) {
    if (seconds >= 1 && seconds <= 59) {
        printf("AStateApp::SetNoInputEventDuration - Set default value, because 60 sec. under\n");
        return;
    }
    m_unNoInputEventDuration = seconds;
    m_unSetNoInputEventDuration = seconds;
    // The sender exists once the first state has been constructed; the check allows a call before
    // that.
    if (seconds == 0 && m_poEventServiceMessage != nullptr)
        RequestTimer(eROBOTIMER_NOINPUT, 0, 0, eROBOTIMER_STOP);
}

// Null keeps the path set earlier.
void AStateApp::SetDiagnosisFilePath(const char* path) {
    if (path == nullptr)
        return;
    snprintf(m_szDiagnosisFilePath, sizeof(m_szDiagnosisFilePath), "%s", path);
}

// The file's presence stands for the disabled mode: enabling removes it and disabling creates it.
// The result is 1 when the file was removed or created and 0 otherwise, so asking for the mode
// already in force returns 0: unlink finds no file, or O_EXCL refuses the existing one.
int AStateApp::SetBirthMode(bool enable) {
    const char* pcPath = GetAppParameterText("BIRTH_SETTING_PATH");
    char acPath[256];
    if (HOST_ResolvePath(pcPath != nullptr ? pcPath : kDefaultBirthPath, acPath, sizeof(acPath)) == nullptr)
        return 0;
    if (enable)
        return unlink(acPath) == 0 ? 1 : 0;
    // Only the application writes the file; others may read it.
    const int nFile = open(acPath, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (nFile < 0)
        return 0;
    // The size of the array includes the terminating zero, which is written too. An incomplete
    // write is logged, and the result is still 1 because the file was created.
    if (write(nFile, kBirthText, sizeof(kBirthText)) != static_cast<ssize_t>(sizeof(kBirthText)))
        DEBG_Print(eDEBG_ERROR, "AStateApp::SetBirthMode - %s was not written whole\n", acPath);
    close(nFile);
    return 1;
}

// Extra data goes to the black box log at any debug level, but only while logging is on. The other
// events are printed, and only at the level eDEBG_INFO.
void AStateApp::LogCurrentEvent(const char* stateName, int event, const EventRobotState_t* payload) {
    if (stateName == nullptr)
        return;
    if (payload != nullptr && event == eROBOEVENT_EXTRADATA) {
        if (m_bBlackboxLoggingState) {
            char acText[EVENT_EXTRADATA_SIZE];
            memcpy(acText, payload, sizeof(acText));
            // The text may fill the whole field without a terminator, so its last byte is given up
            // to end it.
            acText[sizeof(acText) - 1] = '\0';
            m_poBlackboxServiceMessage->LogSimpleString(m_szBlackboxLoggingTag, acText);
        }
        return;
    }
    if (debug_level != eDEBG_INFO)
        return;
    if (payload != nullptr && event == eROBOEVENT_TIMER) {
        int32_t nTimer = 0;
        // The timer number is the first four bytes of the payload. It is copied out because the
        // payload is declared as another type.
        memcpy(&nTimer, payload, sizeof(nTimer));
        const char* pcTimer = ROBOEVENT_GetTimerName(nTimer);
        printf("\n*** %s::Run, RoboEvent[0x%x] = %s (%s) ***\n", stateName, event, "TIMER",
               pcTimer != nullptr ? pcTimer : "?");
        AService::Print("\n*** %s::Run, RoboEvent[0x%x] = %s (%s) ***\n", stateName, event, "TIMER",
                        pcTimer != nullptr ? pcTimer : "?");
        return;
    }
    // A held key sends its event again and again; printing when the count is a multiple of ten,
    // such as 10 or 20, keeps the log readable.
    if (payload != nullptr && event >= eROBOEVENT_COMMAND_BEGIN && event <= eROBOEVENT_COMMAND_HIDDEN &&
        payload->m_nInputType == eROBOINPUT_LONG_HELD && payload->m_nHoldCount % 10 != 0)
        return;
    const char* pcName = ROBOEVENT_GetName(event);
    // Events without a name, and those numbered below the commands, are not printed.
    if (pcName == nullptr || event < eROBOEVENT_COMMAND_BEGIN)
        return;
    printf("\n*** %s::Run, RoboEvent[0x%x] = %s ***\n", stateName, event, pcName);
    AService::Print("\n*** %s::Run, RoboEvent[0x%x] = %s ***\n", stateName, event, pcName);
}

// Takes one message for the current state. Anything but an event is treated as a possible shutdown
// acknowledgement. An event must pass, in this order, the sender check, the shutdown and update
// gates and FilterEvent before it is logged and dispatched; a dropped event returns 0, like most
// handled ones.
int AStateApp::RunFrame(AServiceMessage* message) {
    if (message->GetMessageType() != EVENT_MESSAGE_ID) {
        DEBG_Print(eDEBG_INFO, "\n*** GeneralProcessShutDownAck, %d ***\n", message->GetMessageType());
        GeneralProcessShutDownAck(message->GetMessageType());
        return 0;
    }
    const int nEvent = message->GetMessageParam();
    // Application events come from the event service only; it alone takes the phone's
    // requests from "/SmartControl".
    const char* pcSender = message->GetMessageSenderName();
    if (pcSender == nullptr || strcmp(pcSender, "/Event") != 0) {
        DEBG_Print(eDEBG_ERROR, "%s : event 0x%X from %s refused\n", GetNameState(), nEvent,
                   pcSender != nullptr ? pcSender : "?");
        return 0;
    }
    // Short payloads are read as zeros beyond what came, as the event service's cleared record.
    EventRobotState_t stPayload = {};
    const int nLength = message->GetMessagePayloadLength();
    // A payload longer than the record is cut to its size, so the copy stays within stPayload.
    if (nLength > 0 && message->GetPayload() != nullptr)
        memcpy(
            &stPayload, message->GetPayload(),
            static_cast<size_t>(nLength < static_cast<int>(sizeof(stPayload)) ? nLength : sizeof(stPayload)));
    // Once shutdown has begun, timers alone may pass, because the shutdown itself goes on through
    // eROBOTIMER_SHUTDOWN.
    if (m_nShutDownState > 0 && nEvent != eROBOEVENT_TIMER)
        return 0;
    // During an update the shutdown command also gets through, so the robot can still be switched
    // off.
    if (m_bSmartUpdateFlag && nEvent != eROBOEVENT_TIMER && nEvent != eROBOEVENT_COMMAND_SHUTDOWN)
        return 0;
    // A true result means the event is used up; it is then neither logged nor dispatched.
    if (FilterEvent(nEvent, &stPayload))
        return 0;
    LogCurrentEvent(GetNameState(), nEvent, &stPayload);
    return Dispatch(nEvent, &stPayload, message);
}

// The full table from event to handler. Handlers get the zero-filled copy of the payload; the
// message itself is passed on for the backup data alone. States with a narrower table reach this
// one through DispatchRemaining or DispatchRun.
int AStateApp::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_SET_BACKUPDATA:
            GeneralProcessSetBackuptData(message);
            return 0;
        case eROBOEVENT_COMMAND_CHANGE_MODE:
            return HandleCommandChangeMode(payload->m_nSubCode);
        case eROBOEVENT_COMMAND_HOMING:
            return HandleCommandHoming();
        case eROBOEVENT_COMMAND_HOMING_OR_DOWN:
            return HandleCommandHomingOrDown(payload);
        case eROBOEVENT_COMMAND_TOGGLE_TURBOMODE:
            return HandleCommandToggleTurbo(payload, 0);
        case eROBOEVENT_COMMAND_TOGGLE_REPEAT:
            return HandleCommandToggleRepeat(payload);
        case eROBOEVENT_COMMAND_TOGGLE_MUTE:
            return HandleCommandToggleMute(payload);
        case eROBOEVENT_COMMAND_TOGGLE_KEYLOCK:
            return HandleCommandToggleKeyLock(payload);
        case eROBOEVENT_COMMAND_TOGGLE_VOICERECOGNITION:
            return HandleCommandToggleVoiceRecognition(payload);
        case eROBOEVENT_COMMAND_RESERVATION:
            return HandleCommandReservation(payload);
        case eROBOEVENT_COMMAND_MODE_OR_UP:
            return HandleCommandModeOrUp(payload);
        case eROBOEVENT_COMMAND_DIAGNOSIS:
            return HandleCommandDiagnosis(payload);
        case eROBOEVENT_COMMAND_SNDCHANGE:
            return HandleCommandSNDChange(payload);
        case eROBOEVENT_COMMAND_HIDDEN:
            return HandleCommandHidden(payload);
        case eROBOEVENT_COMMAND_COMEHERE:
            return HandleCommandComeHere(payload);
        case eROBOEVENT_COMMAND_CLEAN_HERE:
            return HandleCommandCleanHere();
        case eROBOEVENT_COMMAND_PATROL:
            return HandleCommandPatrol();
        case eROBOEVENT_COMMAND_MACRO:
            return HandleCommandMacro();
        case eROBOEVENT_COMMAND_SET_BIRTH:
            return HandleCommandSetBirth(payload);
        case eROBOEVENT_COMMAND_SETDATE:
            return HandleCommandSetDate(payload);
        case eROBOEVENT_COMMAND_UPDATE_REQUEST:
            return HandleSmartUpdateRequest();
        case eROBOEVENT_EMERGENCY_WHEEL_DROP:
            return HandleEmergencyWheelDrop(payload);
        case eROBOEVENT_EMERGENCY_WHEEL_STUCK_LEFT:
            return HandleEmergencyWheelStuckLeft(payload);
        case eROBOEVENT_EMERGENCY_WHEEL_STUCK_RIGHT:
            return HandleEmergencyWheelStuckRight(payload);
        case eROBOEVENT_EMERGENCY_AGITATOR:
            return HandleEmergencyAgitator(payload);
        case eROBOEVENT_EMERGENCY_SUCTION:
            return HandleEmergencySuction(payload);
        case eROBOEVENT_EMERGENCY_DUSTBIN:
            return HandleEmergencyDustBin(payload);
        // This event and the stuck robot go straight to the general processing, with no handler of
        // their own in between.
        case eROBOEVENT_EMERGENCY_WHEEL_ENCODERERROR:
            GeneralProcessEmergencyWheelEncoderError(payload);
            return 0;
        case eROBOEVENT_EMERGENCY_ROBOT_STUCK:
            GeneralProcessEmergencyRobotStuck();
            return 0;
        case eROBOEVENT_NOTICE_CHARGER_CONTACT:
            return HandleNoticeChargerContact(payload);
        case eROBOEVENT_NOTICE_BATTERY_LEVEL:
            return HandleNoticeBatteryLevel(payload);
        case eROBOEVENT_NOTICE_MOP:
            return HandleNoticeMop(payload);
        case eROBOEVENT_NOTICE_FLOOR:
            return HandleNoticeFloorState(payload);
        case eROBOEVENT_NOTICE_RECOVERY_READY:
            return HandleNoticeRecoveryReady();
        case eROBOEVENT_NOTICE_ROBOT_BACKWARD:
            return HandleNoticeMotionReverseState(
                reinterpret_cast<EventNoticeMotionReverseStateInfo_t*>(payload), false);
        case eROBOEVENT_NOTICE_CONNECTION:
            return HandleNoticeConnection(payload);
        case eROBOEVENT_NOTICE_REGISTERMODE:
            return HandleNoticeRegisterMode(payload);
        case eROBOEVENT_NOTICE_REQUEST_TOTAL_ROBOT_STATE:
            return HandleNoticeRequestTotalRobotState(payload);
        case eROBOEVENT_NOTICE_SMART_RESERVATION:
            return HandleSmartReservationComplete(reinterpret_cast<EventSmartReservation_t*>(payload));
        case eROBOEVENT_NOTICE_CLEANING_TIME_REQUEST:
            return HandleCleaningTimeRequest();
        case eROBOEVENT_NOTICE_NICKNAME_CHANGED:
            return HandleNickNameChanged();
        case eROBOEVENT_NOTICE_SMART_UPDATE_START:
            return HandleSmartUpdateStart();
        case eROBOEVENT_NOTICE_SMART_UPDATE_STOP:
            return HandleSmartUpdateStop();
        case eROBOEVENT_NOTICE_SMART_JIG: {
            int32_t nMessage = 0;
            memcpy(&nMessage, payload, sizeof(nMessage));
            GeneralProcessSmartJIGMessage(nMessage);
            return 0;
        }
        case eROBOEVENT_EXCEPTIONAL_CONDITION:
            return HandleExceptionalCondition(payload);
        case eROBOEVENT_TIMER: {
            int32_t nTimer = 0;
            memcpy(&nTimer, payload, sizeof(nTimer));
            return HandleTimer(nTimer);
        }
        // RunFrame has already passed this text to LogCurrentEvent, so nothing is left to do.
        case eROBOEVENT_EXTRADATA:
            return 0;
        default:
            DEBG_Print(eDEBG_INFO, "%s : Unknown Event 0x%X\n", GetNameState(), event);
            return 0;
    }
}

// Logs at information level and returns 0, so an event a state has no use for ends like a handled
// one.
int AStateApp::ReportUnknownEvent(const char* className, int event) {
    DEBG_Print(eDEBG_INFO, "%s : Unknown Event 0x%X\n", className, event);
    return 0;
}

// This handler and those down to HandleCommandSetDate are defaults: the command is logged as
// unknown and has no effect. They leave the acknowledgement unset, so a phone command that ends
// here is answered with 0 if the snapshot was reset before it.
int AStateApp::HandleCommandComeHere(EventRobotState_t*) {
    return ReportUnknownEvent(GetNameState(), eROBOEVENT_COMMAND_COMEHERE);
}

int AStateApp::HandleCommandCleanHere() {
    return ReportUnknownEvent(GetNameState(), eROBOEVENT_COMMAND_CLEAN_HERE);
}

int AStateApp::HandleCommandPatrol() {
    return ReportUnknownEvent(GetNameState(), eROBOEVENT_COMMAND_PATROL);
}

int AStateApp::HandleCommandMacro() {
    return ReportUnknownEvent(GetNameState(), eROBOEVENT_COMMAND_MACRO);
}

int AStateApp::HandleCommandSetBirth(EventRobotState_t*) {
    return ReportUnknownEvent(GetNameState(), eROBOEVENT_COMMAND_SET_BIRTH);
}

int AStateApp::HandleCommandSetDate(EventRobotState_t*) {
    return ReportUnknownEvent(GetNameState(), eROBOEVENT_COMMAND_SETDATE);
}

int AStateApp::HandleEmergencyDustBin(EventRobotState_t* payload) {
    GeneralProcessEmergencyDustBin(payload);
    return 0;
}

int AStateApp::HandleNoticeChargerContact(EventRobotState_t* payload) {
    // Comes first and gets the same writable payload, so the charger processing sees anything it
    // changes there.
    CheckVirtualBatteryMode(payload);
    GeneralProcessChargerContact(payload, 1);
    return 0;
}

int AStateApp::HandleNoticeBatteryLevel(EventRobotState_t* payload) {
    CheckVirtualBatteryMode(payload);
    // The cast reads the byte as signed: 0xFF arrives as -1, not 255.
    GeneralProcessBatteryLevel(static_cast<signed char>(payload->m_nBatteryLevel));
    return 0;
}

int AStateApp::KeepMotionReverseState(EventRobotState_t* payload) {
    GeneralProcessNoticeMotionReverseState(reinterpret_cast<EventNoticeMotionReverseStateInfo_t*>(payload));
    return 0;
}

// The whole byte is recorded, but just bit 4 stops the robot: 0x13 records and stops, 0x03 only
// records.
void AStateApp::NoteWheelDrop(const EventRobotState_t* payload) {
    m_poRobotDataManager->SetRobotLift(static_cast<signed char>(payload->m_nWheelDrop));
    if ((payload->m_nWheelDrop & 0x10) != 0)
        GeneralProcessStop(0, eSPEED_BY_TURBO_SETTING);
}

// The fallback for a state that has handled its own events first. The first group goes to the
// common handlers, the second is logged as unknown, and the remaining events within the known
// range are dropped without a log line. Adding an event means choosing one of these three
// outcomes.
int AStateApp::DispatchRemaining(const char* className, int event, EventRobotState_t* payload,
                                 AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_SET_BACKUPDATA:
        case eROBOEVENT_COMMAND_UPDATE_REQUEST:
        case eROBOEVENT_EMERGENCY_WHEEL_DROP:
        case eROBOEVENT_NOTICE_MOP:
        case eROBOEVENT_NOTICE_FLOOR:
        case eROBOEVENT_NOTICE_RECOVERY_READY:
        case eROBOEVENT_NOTICE_CONNECTION:
        case eROBOEVENT_NOTICE_REGISTERMODE:
        case eROBOEVENT_NOTICE_REQUEST_TOTAL_ROBOT_STATE:
        case eROBOEVENT_NOTICE_SMART_RESERVATION:
        case eROBOEVENT_NOTICE_CLEANING_TIME_REQUEST:
        case eROBOEVENT_NOTICE_NICKNAME_CHANGED:
        case eROBOEVENT_NOTICE_SMART_UPDATE_STOP:
        case eROBOEVENT_NOTICE_SMART_JIG:
        case eROBOEVENT_EXCEPTIONAL_CONDITION:
        case eROBOEVENT_TIMER:
            // The qualified name calls this class's own table. An unqualified call could land in a
            // derived state's table, and from there come back here without end.
            return AStateApp::Dispatch(event, payload, message);
        case eROBOEVENT_COMMAND_SMARTVOICE:
        case eROBOEVENT_COMMAND_SHUTDOWN:
        case eROBOEVENT_RESPONSE_WORKING_TRAP_TIMEOUT:
        case eROBOEVENT_RESPONSE_WORKING_STATUS:
        case eROBOEVENT_RESPONSE_COMEHERE_COMPLETE:
        case eROBOEVENT_NOTICE_SMART_UPDATE_START:
            return ReportUnknownEvent(className, event);
        default:
            // Events outside the range from eROBOEVENT_SET_BACKUPDATA to eROBOEVENT_TIMER are
            // unknown everywhere and logged; one inside it has merely no meaning for this state.
            return event < eROBOEVENT_SET_BACKUPDATA || event > eROBOEVENT_TIMER
                       ? ReportUnknownEvent(className, event)
                       : 0;
    }
}

// The widest timer table; DispatchRestingTimer and DispatchMovingTimer let a part of it through.
int AStateApp::DispatchTimer(int timer) {
    switch (timer) {
        case eROBOTIMER_WHEEL_DROP:
            GeneralProcessTimerWheelDrop();
            return 0;
        case eROBOTIMER_KEYLOCK_BLINK:
            return HandleTimerKeyLockBlink();
        case eROBOTIMER_SHUTDOWN:
            return HandleTimerShutDown();
        case eROBOTIMER_SHUTDOWN_AFTER1MIN:
        case eROBOTIMER_NOINPUT:
            // Both timers lead to the same shutdown step. It is skipped once shutdown is under
            // way, so that it does not begin a second time.
            return m_nShutDownState > 0 ? 0 : HandleTimerShutDownAfter1Min();
        case eROBOTIMER_COUNT_CLEANINGTIME:
            GeneralProcessTimerCleaningTimeCount();
            return 0;
        default:
            return 0;
    }
}

// For states in which the robot rests: wheel drop and cleaning time timers are ignored, while the
// no-input timer may still lead to shutdown.
int AStateApp::DispatchRestingTimer(int timer) {
    switch (timer) {
        case eROBOTIMER_KEYLOCK_BLINK:
        case eROBOTIMER_SHUTDOWN:
        case eROBOTIMER_SHUTDOWN_AFTER1MIN:
        case eROBOTIMER_NOINPUT:
            return DispatchTimer(timer);
        default:
            return 0;
    }
}

// For states in which the robot moves. The no-input timer is not passed on here, so a lack of key
// presses does not shut down a moving robot.
int AStateApp::DispatchMovingTimer(int timer, int emergencyReason, bool anyLift) {
    // RunFrame lets every timer through during shutdown, so the ones that could start something
    // new are stopped here.
    if (m_nShutDownState > 0 && timer != eROBOTIMER_SHUTDOWN)
        return 0;
    switch (timer) {
        case eROBOTIMER_WHEEL_DROP: {
            const int nLift = GeneralProcessTimerWheelDrop();
            // With anyLift, any non-zero result leads to the emergency state; without it only 1
            // does. A result of 2 therefore changes state in the first case and is ignored in the
            // second.
            if (anyLift ? nLift != 0 : nLift == 1)
                EnterState(eAPPSTATE_EMERGENCY, emergencyReason);
            return 0;
        }
        case eROBOTIMER_KEYLOCK_BLINK:
        case eROBOTIMER_SHUTDOWN:
        case eROBOTIMER_SHUTDOWN_AFTER1MIN:
            return DispatchTimer(timer);
        default:
            return 0;
    }
}

// The table for a run in progress. A reason of 0 or more makes this function decide on emergency
// events itself and names the cause for the emergency state; a negative reason leaves them to the
// ordinary handlers in Dispatch.
int AStateApp::DispatchRun(int event, EventRobotState_t* payload, AServiceMessage* message,
                           int emergencyReason) {
    if (emergencyReason >= 0 && event >= eROBOEVENT_EMERGENCY_DUSTBIN &&
        event <= eROBOEVENT_EMERGENCY_ROBOT_STUCK) {
        // False means the emergency does not end the run. The event is used up either way and does
        // not reach Dispatch.
        if (GeneralProcessMovingEmergency(event, payload))
            EnterState(eAPPSTATE_EMERGENCY, emergencyReason);
        return 0;
    }
    switch (event) {
        case eROBOEVENT_COMMAND_BEGIN:
            GeneralProcessCheckReservation(payload);
            return 0;
        case eROBOEVENT_RESPONSE_AUTODOCKING:
            BlackboxUpdateStatisticData(0);
            return 0;
        case eROBOEVENT_NOTICE_ROBOT_BACKWARD:
            // During a run the reverse state is only kept; the general table would call
            // HandleNoticeMotionReverseState instead.
            return KeepMotionReverseState(payload);
        default:
            return AStateApp::Dispatch(event, payload, message);
    }
}

// Tests power off, driving and key lock in that order and stops at the first that refuses. The
// later checks are then not called at all, so a touch taken as power off never reaches the key
// lock processing.
bool AStateApp::StartKeyRefused(EventRobotState_t* payload, bool refuseWhileDriving) {
    if (GeneralProcessCheckTouchPowerOff(payload) != 0) {
        printf("\n*** Now Power Off State !!! ***\n");
        return true;
    }
    if (refuseWhileDriving && m_poRobotDataManager->GetJoyState() == 1) {
        printf("\n*** Now Driving, Ignore touch key ***\n");
        return true;
    }
    if (GeneralProcessCheckKeyLock(payload, true) != 0) {
        printf("\n*** Key Locked !!! ***\n");
        return true;
    }
    return false;
}

// A short click or the release of a long press starts something; the repeats of a held key do not.
// The refusal checks come first and so run for those repeats too, which lets them follow a key
// while it is held.
bool AStateApp::StartKeyActs(EventRobotState_t* payload, bool refuseWhileDriving) {
    return !StartKeyRefused(payload, refuseWhileDriving) &&
           (payload->m_nInputType == eROBOINPUT_CLICK || payload->m_nInputType == eROBOINPUT_LONG_RELEASE);
}

// To be called before an event is handled. It stores the data and state name to compare with later
// and clears the acknowledgement, so a phone command counts as refused until a handler calls
// Acknowledge.
void AStateApp::ResetResponseDataToSmartControl() {
    m_stPreviousRobotData = *m_poRobotDataManager->GetRobotData();
    m_pszPreviousStateName = GetStateNameForResponseToSmartControl();
    m_poRobotDataManager->SetAckAvailable(0);
}

const char* AStateApp::GetInitStateNameForResponseToSmartControl() {
    switch (m_poRobotDataManager->GetModePlanning()) {
        case 5:
        case 10:
            return "BACKMOVING_JOY";
        case 6:
            return "HOMING";
        case 7:
            return "DOCKING";
        default:
            return "BACKMOVING_INIT";
    }
}

// Looks at the robot state first: state 3 gives 4, state 6 gives 3, and 0xF0 gives 19. The
// planning mode counts only for a state outside the table, where patrol gives 7 and the rest 0.
int AStateApp::GetStateResponseValueToSmartControl() const {
    // Unsigned, so a negative state becomes a large number and fails the range check instead of
    // indexing before the table.
    const unsigned int nState = m_poRobotDataManager->GetRobotState();
    if (nState <= 16)
        return kStateResponseValue[nState];
    if (nState == 0xF0)
        return 19;
    return m_poRobotDataManager->GetModePlanning() == eMODE_PLANNING_PATROL ? 7 : 0;
}

// Passes on the codes listed here and reports any other, such as 8 or 0x30, as 0.
int AStateApp::GetErrorResponseValueToSmartControl() {
    const int nError = m_poRobotDataManager->CheckErrorState();
    return (nError >= 1 && nError <= 7) || nError == 0x10 || nError == 0x20 || nError == 0x40 ? nError : 0;
}

// The first usable source wins: a, then b, each from 1 to 5, then the major cleaning mode from 0
// to 5. With a = 0 and b = 3 the result is 3; with both 0 and major mode 0 it is 2. If none fits,
// the result is 0.
int AStateApp::GetCleanModeResponseValueToSmartControl(signed char a, signed char b) {
    if (a >= 1 && a <= 5)
        return kCleanModeResponseValue[a];
    if (b >= 1 && b <= 5)
        return kCleanModeResponseValue[b];
    const int nMajor = m_poRobotDataManager->GetModeMajorCleaning();
    return nMajor >= 0 && nMajor <= 5 ? kCleanModeResponseValue[nMajor] : 0;
}

// Dock state 3 hides the measured level and is reported as 7.
int AStateApp::GetBatteryLevelResponseValueToSmartControl(const RobotData_t* data) {
    return data->nDockState == 3 ? 7 : data->nBatteryLevel;
}

int AStateApp::GetTurboResponseValueToSmartControl(const RobotData_t* data) {
    return data->nCurrentTurboMode > 0 ? 2 : 1;
}

int AStateApp::GetRepeatResponseValueToSmartControl(const RobotData_t* data) {
    return data->nRepeat > 0 ? 2 : 1;
}

// Compares the reported values, not the raw ones. Reaching dock state 3 sends 7 even at an
// unchanged level, and level changes during that state send nothing.
void AStateApp::ResponseBatteryLevelToSmartControl() {
    const int nNow = GetBatteryLevelResponseValueToSmartControl(m_poRobotDataManager->GetRobotData());
    if (nNow != GetBatteryLevelResponseValueToSmartControl(&m_stPreviousRobotData))
        m_poSmartControlManagerServiceMessage->SendResponseBatteryLevel(static_cast<signed char>(nNow));
}

void AStateApp::ResponseRepeatModeToSmartControl() {
    const RobotData_t* pstNow = m_poRobotDataManager->GetRobotData();
    // Compares the raw values, unlike the battery report, so a change from 1 to 2 sends the value
    // 2 again.
    if (pstNow->nRepeat != m_stPreviousRobotData.nRepeat)
        m_poSmartControlManagerServiceMessage->SendResponseRepeatMode(
            static_cast<short>(GetRepeatResponseValueToSmartControl(pstNow)));
}

void AStateApp::ResponseTurboModeToSmartControl() {
    const RobotData_t* pstNow = m_poRobotDataManager->GetRobotData();
    if (pstNow->nCurrentTurboMode != m_stPreviousRobotData.nCurrentTurboMode)
        m_poSmartControlManagerServiceMessage->SendResponseTurboMode(
            static_cast<short>(GetTurboResponseValueToSmartControl(pstNow)));
}

// With the selection unchanged, the active cleaning mode comes first and a report goes out only if
// the mapped value differs. A changed selection is reported at once, even if it maps to the same
// value, and then takes precedence over the cleaning mode.
void AStateApp::ResponseCleanModeToSmartControl() {
    const RobotData_t* pstNow = m_poRobotDataManager->GetRobotData();
    if (pstNow->nModeSelection == m_stPreviousRobotData.nModeSelection) {
        const int nNow =
            GetCleanModeResponseValueToSmartControl(pstNow->nModeCleaning, pstNow->nModeSelection);
        if (nNow != GetCleanModeResponseValueToSmartControl(m_stPreviousRobotData.nModeCleaning,
                                                            m_stPreviousRobotData.nModeSelection))
            m_poSmartControlManagerServiceMessage->SendResponseCleanMode(nNow);
        return;
    }
    m_poSmartControlManagerServiceMessage->SendResponseCleanMode(
        GetCleanModeResponseValueToSmartControl(pstNow->nModeSelection, pstNow->nModeSelMajor));
}

void AStateApp::ResponseRobotStateToSmartControl() {
    m_poSmartControlManagerServiceMessage->SendResponseRobotState(
        GetStateResponseValueToSmartControl(),
        static_cast<signed char>(GetErrorResponseValueToSmartControl()),
        GetStateNameForResponseToSmartControl());
}

// Called after an event was handled. It sends the changes since the snapshot first, then answers
// the phone if the event was a command from it. Returns 1 when such an answer was sent and 0
// otherwise; a null message just sends the changes.
int AStateApp::ResponseToSmartControl(AServiceMessage* message) {
    if (m_poSmartControlManagerServiceMessage == nullptr)
        return 0;
    const char* pcState = GetStateNameForResponseToSmartControl();
    // Names are compared by content. A null previous name, as before the first snapshot, counts as
    // a change; a null current name suppresses the state report.
    if (pcState != nullptr &&
        (m_pszPreviousStateName == nullptr || strcmp(pcState, m_pszPreviousStateName) != 0))
        ResponseRobotStateToSmartControl();
    ResponseCleanModeToSmartControl();
    ResponseTurboModeToSmartControl();
    ResponseRepeatModeToSmartControl();
    ResponseBatteryLevelToSmartControl();
    if (message == nullptr || message->GetMessageType() != EVENT_MESSAGE_ID)
        return 0;
    const int nEvent = message->GetMessageParam();
    const signed char* pcPayload = message->GetPayload();
    // Byte 13 tells where the input came from. It is read from the raw message, not from a
    // zero-filled copy, so at least 14 bytes must be present.
    if (nEvent < eROBOEVENT_COMMAND_BEGIN || nEvent > eROBOEVENT_COMMAND_HIDDEN || pcPayload == nullptr ||
        message->GetMessagePayloadLength() <= 13 || pcPayload[13] != eROBOINPUT_PHONE)
        return 0;
    // 1 if a handler called Acknowledge since the last reset, 0 if the command was not taken up.
    const int nAnswer = m_poRobotDataManager->GetAckAvailable() != 0 ? 1 : 0;
    DEBG_Print(eDEBG_INFO, "AStateApp::ResponseToSmartControlManager 0x%X - %d\n", nEvent, nAnswer);
    m_poSmartControlManagerServiceMessage->SendResponse(nAnswer);
    return 1;
}

void AStateApp::Show() {
    ShowPacket(m_poRobotDataManager->GetDashboardPacket(-1, -1, 0, -1));
}

void AStateApp::ShowPacket(const signed char* packet) {
    m_poDASMessage->DasSendPacketToDashboard(packet, 0);
}

// Asks for the main file, yet the catalogue may still choose a variant if extra sounds are on or
// the main file is missing. The result is ignored, so a muted or absent prompt passes in silence.
void AStateApp::Play(eSoundList_t sound) {
    CSoundListManager::GetInstance()->PlaySound(sound, eSOUND_PLAY_MAIN, 0);
}

// Unlike Play, this is heard even when the robot is muted.
void AStateApp::PlayEmergency(eSoundList_t sound) {
    CSoundListManager::GetInstance()->PlayEmergencySound(sound, 0);
}

// For handlers that carry out a command: it turns the phone's answer from 0 to 1, and has to run
// before ResponseToSmartControl.
void AStateApp::Acknowledge() {
    m_poRobotDataManager->SetAckAvailable(1);
}

// Uses the event sender without a check, so a state must have been constructed first;
// SetNoInputEventDuration tests for that itself.
void AStateApp::RequestTimer(int timer, unsigned int period, unsigned int count, unsigned int operation) {
    m_poEventServiceMessage->SendRequestTimer(timer, period, count, operation);
}

// Without a driver the time buffer keeps its previous content, which is all zeros at the start.
void AStateApp::ReadClock() {
    if (m_pRTCDriver != nullptr)
        m_pRTCDriver->Read(reinterpret_cast<char*>(m_stDisplayTimeData), sizeof(m_stDisplayTimeData), 0);
}
