#pragma once
// Base of the twelve application states. The states are singletons; everything they share (the
// robot data record, the message objects towards the other services, the shutdown marks and
// the bookkeeping of the run) lives in static members, created by the first state constructed
// and destroyed by the first state destroyed. Every handler returns 0 when the event is dealt
// with, non-zero when the state now current must handle the same message again.
#include <cstdint>

#include "App/robot_data_manager.h"
#include "App/sound_list.h"
#include "catalog/event_records.h"
#include "library/geometry_types.h"
#include "message/watchdog_service_message.h"

class AServiceMessage;
class CBlackBoxServiceMessage;
class CDataAccessServiceMessage;
class CEventServiceMessage;
class CNavigationServiceMessage;
class CRTCDriver;
class CSLAMServiceMessage;
class CSmartControlManagerServiceMessage;
class IApplication;

// Option of GeneralProcessControlAgitatorSuction: which speeds apply.
enum eSetAgitatorAndSuctionSpeedOption_t {
    eSPEED_BY_TURBO_SETTING = 0,
    eSPEED_HALF = 1,
    eSPEED_NORMAL = 2,
    eSPEED_TURBO = 3,
};

// Kind of a run log's start.
enum eROBOBlackboxLogStartParam_t {
    eBLACKBOX_LOG_BEGIN = 0,
    eBLACKBOX_LOG_MAPREUSE = 1,
    eBLACKBOX_LOG_RESUME = 2,
    eBLACKBOX_LOG_RECOVERY = 3,
};

// The sub-code of COMMAND_CHANGE_MODE.
using EventResponse_t = int;

class AStateApp {
public:
    static constexpr int SHUTDOWN_MARKS = 30;
    static constexpr int SHUTDOWN_REPLY_FIRST = 0x3001;
    static constexpr int EVENT_MESSAGE_ID = 0x102;
    // A message handed on from state to state more often than this is dropped: the states hand
    // an event on only after a change, so a longer chain is a fault, not work.
    static constexpr int MAX_HANDOVERS = 16;
    static constexpr int TAG_SIZE = 16;

    AStateApp();
    virtual ~AStateApp();
    AStateApp(const AStateApp&) = delete;
    AStateApp& operator=(const AStateApp&) = delete;

    virtual const char* GetNameEvent() const = 0;
    virtual const char* GetNameState() const = 0;
    virtual int Run(AServiceMessage* message) = 0;
    virtual void SetEvent(int reason) = 0;

    // Commands.
    virtual int HandleCommandChangeMode(EventResponse_t code);
    virtual int HandleCommandHoming();
    virtual int HandleCommandHomingOrDown(EventRobotState_t* payload);
    virtual int HandleCommandToggleTurbo(EventRobotState_t* payload, int halfSpeed);
    virtual int HandleCommandToggleRepeat(EventRobotState_t* payload);
    virtual int HandleCommandToggleMute(EventRobotState_t* payload);
    virtual int HandleCommandToggleKeyLock(EventRobotState_t* payload);
    virtual int HandleCommandToggleVoiceRecognition(EventRobotState_t* payload);
    virtual int HandleCommandReservation(EventRobotState_t* payload);
    virtual int HandleCommandModeOrUp(EventRobotState_t* payload);
    virtual int HandleCommandDiagnosis(EventRobotState_t* payload);
    virtual int HandleCommandSNDChange(EventRobotState_t* payload);
    virtual int HandleCommandHidden(EventRobotState_t* payload);
    // The runs a user starts from where the robot rests and the clock keys: unknown unless the
    // state serves them.
    virtual int HandleCommandComeHere(EventRobotState_t* payload);
    virtual int HandleCommandCleanHere();
    virtual int HandleCommandPatrol();
    virtual int HandleCommandMacro();
    virtual int HandleCommandSetBirth(EventRobotState_t* payload);
    virtual int HandleCommandSetDate(EventRobotState_t* payload);
    // Emergencies and notices.
    virtual int HandleEmergencyWheelDrop(EventRobotState_t* payload);
    virtual int HandleEmergencyWheelStuckLeft(EventRobotState_t* payload);
    virtual int HandleEmergencyWheelStuckRight(EventRobotState_t* payload);
    virtual int HandleEmergencyAgitator(EventRobotState_t* payload);
    virtual int HandleEmergencySuction(EventRobotState_t* payload);
    virtual int HandleEmergencyDustBin(EventRobotState_t* payload);
    virtual int HandleNoticeChargerContact(EventRobotState_t* payload);
    virtual int HandleNoticeBatteryLevel(EventRobotState_t* payload);
    virtual int HandleNoticeMop(EventRobotState_t* payload);
    virtual int HandleNoticeRecoveryReady();
    virtual int HandleNoticeFloorState(EventRobotState_t* payload);
    virtual int HandleNoticeConnection(EventRobotState_t* payload);
    virtual int HandleNoticeRegisterMode(EventRobotState_t* payload);
    virtual int HandleNoticeRequestTotalRobotState(EventRobotState_t* payload);
    virtual int HandleNoticeMotionReverseState(EventNoticeMotionReverseStateInfo_t* info,
                                               bool halfSpeedWithoutTurbo);
    // Timers, shutdown and phone requests.
    virtual int HandleTimerShutDown();
    virtual int HandleTimerKeyLockBlink();
    virtual int HandleTimerShutDownAfter1Min();
    virtual int HandleExceptionalCondition(EventRobotState_t* payload);
    virtual int HandleSmartReservationComplete(EventSmartReservation_t* reservation);
    virtual int HandleTimer(int timer) = 0;
    virtual int HandleSmartUpdateRequest();
    virtual int HandleCleaningTimeRequest();
    virtual int HandleNickNameChanged();
    virtual int HandleSmartUpdateStart();
    virtual int HandleSmartUpdateStop();
    virtual const char* GetStateNameForResponseToSmartControl() { return GetNameState(); }

    // Framework.
    static void ChangeState(AStateApp* next);
    // Creates (or re-enters) the state `state` with `reason` and makes it current.
    static void EnterState(int state, int reason);
    static int GetAppParameterValue(const char* name, int defaultValue, int maxValue, int minValue);
    // The application parameter's text; null when it is not set.
    static const char* GetAppParameterText(const char* name);
    static void SetNoInputEventDuration(unsigned int seconds);
    static void SetDiagnosisFilePath(const char* path);
    static int SetBirthMode(bool enable);
    static void LogCurrentEvent(const char* stateName, int event, const EventRobotState_t* payload);
    void ResetResponseDataToSmartControl();
    int ResponseToSmartControl(AServiceMessage* message);
    static const char* GetInitStateNameForResponseToSmartControl();
    int GetStateResponseValueToSmartControl() const;
    static int GetErrorResponseValueToSmartControl();
    static int GetCleanModeResponseValueToSmartControl(signed char a, signed char b);
    static int GetBatteryLevelResponseValueToSmartControl(const RobotData_t* data);
    static int GetTurboResponseValueToSmartControl(const RobotData_t* data);
    static int GetRepeatResponseValueToSmartControl(const RobotData_t* data);
    static void ResponseBatteryLevelToSmartControl();
    static void ResponseRepeatModeToSmartControl();
    static void ResponseTurboModeToSmartControl();
    static void ResponseCleanModeToSmartControl();
    void ResponseRobotStateToSmartControl();

    // Commands and settings.
    static int CheckEmergencyStatus();
    static int GeneralProcessCheckKeyLock(EventRobotState_t* payload, bool show);
    static int ChangeModeSelection(EventResponse_t code);
    static void GeneralProcessChangeMode(EventResponse_t code);
    static void GeneralProcessControlAgitatorSuction(short on, eSetAgitatorAndSuctionSpeedOption_t option);
    static int GeneralProcessSetTurbo(int halfSpeed, int on);
    static int GeneralProcessToggleTurbo(int halfSpeed);
    static void GeneralProcessToggleRepeat();
    static void GeneralProcessSetRepeat(signed char on);
    static void GeneralProcessToggleMute();
    static void GeneralProcessToggleKeyLock();
    static void GeneralProcessToggleVoiceRecognition(bool onlyOn);
    static int CheckVoiceRecognitionEnable(int wanted);
    static int GetAppStateData(int withCleaningMode);
    static int GetVoiceModeResponseValueToSmartControl();
    static void ResponseVoiceModeToSmartControl();

    // Emergencies and errors.
    static void GeneralProcessStop(int show, eSetAgitatorAndSuctionSpeedOption_t option);
    static int BlackboxLoggingWithPose(const char* text);
    static int GeneralProcessEmergencyWheelDrop(EventRobotState_t* payload);
    static int GeneralProcessEmergencyWheelStuckLeft(EventRobotState_t* payload);
    static int GeneralProcessEmergencyWheelStuckRight(EventRobotState_t* payload);
    static int GeneralProcessEmergencyAgitator(EventRobotState_t* payload);
    static int GeneralProcessEmergencySuction(EventRobotState_t* payload);
    static int GeneralProcessEmergencyDustBin(EventRobotState_t* payload);
    static int GeneralProcessEmergencyWheelEncoderError(EventRobotState_t* payload);
    static int GeneralProcessEmergencyRobotStuck();
    static int GeneralProcessTimerWheelDrop();
    static int GeneralProcessCheckError();
    // The errors that stop the robot, each with its prompt, log line and statistic.
    enum eAppError_t {
        eAPPERROR_WHEEL_DROP,
        eAPPERROR_STUCK_LEFT,
        eAPPERROR_STUCK_RIGHT,
        eAPPERROR_AGITATOR,
        eAPPERROR_SUCTION,
        eAPPERROR_DUSTBIN,
        eAPPERROR_ROBOT_STUCK,
        eAPPERROR_ROBOT_LIFT,
    };
    // How an error stops the robot: by default the error state, the prompt, the log line with
    // the pose; the prompt or the log line may come before the error state; while the services
    // restart there is no prompt, and the wheels' own errors log without the pose.
    enum eErrorStop_t {
        eERRSTOP_STATE_FIRST,
        eERRSTOP_SOUND_FIRST,
        eERRSTOP_LOG_FIRST,
        eERRSTOP_SILENT,
        eERRSTOP_SILENT_NO_POSE,
    };
    // The robot stops on an error: error state, prompt, log line, the stop, then its count.
    static void StopOnError(eAppError_t error, eErrorStop_t how = eERRSTOP_STATE_FIRST);
    // The prompt of an error code of the robot data (CheckErrorState); -1 for none.
    static int ErrorPrompt(int error);
    static void GeneralProcessNoticeMotionReverseState(EventNoticeMotionReverseStateInfo_t* info);
    // The emergencies of a moving robot: the base process of `event`; true when it calls for
    // EMERGENCY.
    static bool GeneralProcessMovingEmergency(int event, EventRobotState_t* payload);
    // While a cleaning runs, the position is lost and must be found before resuming.
    static void MarkPositionLost();

    // Shutdown and phone requests.
    static void GeneralProcessShutDown(int mode);
    static void GeneralProcessShutDownAck(int messageId);
    static void GeneralProcessShutDownSound();
    static int GeneralProcessCheckTouchPowerOff(EventRobotState_t* payload);
    static void GeneralProcessTimerCleaningTimeCount() { ++m_nCleaningTimeCount; }
    static void ResponseCleaningTimeToSmartControl();
    static void ResponseReservationDataToSmartControl(char* modeText);
    static void GeneralProcessSmartJIGMessage(int message);
    static void GeneralProcessTouchHiddenInput(EventRobotState_t* payload);

    // Bookkeeping.
    static signed char GeneralProcessBatteryLevel(signed char level);
    static int GeneralProcessChargerContact(EventRobotState_t* payload, int sound);
    static int GetCurrentDiaryReleaseParam();
    static int GeneralProcessCancelOnetimeReservation();
    static int GeneralProcessSetReservation(EventRobotState_t* payload);
    static int GeneralProcessCheckReservation(EventRobotState_t* payload);
    static void GeneralProcessSetDate();
    static int GetBackupData(BackupDataFromWatchdogService_t* record, int withCleaningMode);
    static int GeneralProcessSetBackuptData(AServiceMessage* message);
    static int ProcessExceptionFromBackupData(BackupDataFromWatchdogService_t* record);
    static void CheckVirtualBatteryMode(EventRobotState_t* payload);
    static int BlackboxLoggingStart(eROBOBlackboxLogStartParam_t kind, ModePlanning mode);
    static int BlackboxLoggingEnd(const char* text, int option);
    static int BlackboxLoggingString(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static int BlackboxLoggingStringSimple(const char* text);
    static void BlackboxUpdateStatisticData(int restart);
    // One more of the black box's statistic counter `name`.
    static void CountStatistic(const char* name);
    static void GeneralProcessSetNoInputTimer(int paused);

    // Starting, pausing and resuming work.
    static int GeneralProcessInitialize(int param);
    // 0 when a voice prompt was played, 1 otherwise.
    static int GeneralProcessSoundBeginWorking(int reservation, int checkReclean, int avoidWall);
    static int GeneralProcessExtraSoundBeginWorking(int avoidWall);
    static void GeneralProcessCommandWorking(int kind, int keepActuators, int extra);
    static void ProcessSmartVoiceCommand(int command);
    static void GeneralPrceossSmartVoice(EventRobotState_t* payload);
    static void GeneralProcessPause(eSoundList_t sound);
    static void GeneralProcessResume(int playParam, eSoundList_t sound);
    static void GeneralProcessHoming(eSoundList_t sound, int kind, int playParam);
    static void GeneralProcessDocking(bool show);
    static int GeneralProcessResponseAutoDocking(EventRobotState_t* payload);
    static void GeneralProcessRecovery();
    static void GeneralProcessJoyPress(EventRobotState_t* payload, bool beep);
    static void GeneralProcessJoyRelease(int show);
    // A joystick press refused for the battery (levels 1 and 2, and 3 on the way to a macro
    // area): the low-battery prompt and a line naming `state`; true when it was refused.
    static bool JoyPressRefusedForBattery(const char* state);
    // A start refused for a battery too low to move: the prompt, the robot ready, nothing to
    // resume.
    static void MovelessStop();
    // The same without the prompt.
    static void MovelessRest();
    // The docking signal's call for docking, in a state that rests: the statistics' time, then,
    // unless the battery cannot move the robot (a line naming `state`, the robot ready) or
    // `hold`, the docking. 1 when it docks, -1 for an error that stops it, else 0.
    static int GeneralProcessAutoDockingCall(EventRobotState_t* payload, const char* state, bool hold);
    // The hidden key of the virtual battery's test modes: true when it ended one (with its beep).
    static bool EndVirtualBattery();
    // The hidden key of the shop's voice mode, pressed (click or long press): voice commands on.
    static void StartShopVoice(EventRobotState_t* payload);
    // Responses to work that a resting state does not run; the working state's own outcomes
    // excepted, which are reported as unknown.
    static bool IsResponseOfOtherWork(int event);
    // A come-here run towards the payload's angle (sub-code 9: away from the wall first).
    static void GeneralProcessComeHere(EventRobotState_t* payload);
    // A macro run: its prompt, then the services are initialised before the robot heads for the
    // area.
    static void GeneralProcessMacro();
    // The application event a voice code stands for; 0 for none.
    static int GeneralProcessCommandFromSound(EventRobotState_t* payload, int quiet);
    static int TranslateCommandFromSound(int event, int resendVoice, const char* text);
    static void CancelWaitAMoment();
    // A pose from three application parameters: millimetres and degrees (absent ones are 0).
    static XYThetaInt32_t PoseOfParameters(const char* x, const char* y, const char* angle);
    static void GeneralProcessResetAutoRecleaning();
    // Voice commands stay off while the robot starts a run.
    static void SwitchVoiceCommandsOff();

    // Shared by the handlers: the display, a prompt, the acknowledgement of a phone command.
    static void Show();
    static void ShowPacket(const signed char* packet);
    static void Play(eSoundList_t sound);
    static void PlayEmergency(eSoundList_t sound);
    static void Acknowledge();
    static void RequestTimer(int timer, unsigned int period, unsigned int count, unsigned int operation);
    // Clears the current slot's reservation with its alarm, backup copy, display and prompt.
    static void CancelReservation();

    static IApplication* m_poApplication;
    static CRobotDataManager* m_poRobotDataManager;
    static RobotData_t m_stPreviousRobotData;
    static const char* m_pszPreviousStateName;
    static CNavigationServiceMessage* m_poNavigationServiceMessage;
    static CDataAccessServiceMessage* m_poDASMessage;
    static CEventServiceMessage* m_poEventServiceMessage;
    static CSLAMServiceMessage* m_poSLAMServiceMessage;
    static CBlackBoxServiceMessage* m_poBlackboxServiceMessage;
    static CSmartControlManagerServiceMessage* m_poSmartControlManagerServiceMessage;
    static CRTCDriver* m_pRTCDriver;
    static unsigned char* m_pnShutDownInfo;
    static int m_nShutDownState;
    static bool m_bSmartUpdateFlag;
    static unsigned int m_unNoInputEventDuration;
    static unsigned int m_unSetNoInputEventDuration;
    static unsigned char m_nMovelessBatteryFlag;
    static unsigned char m_nCheckLogicalStuck;
    static int m_eTestModeFlag;
    static int m_nCleaningTimeCount;
    static bool m_bBlackboxLoggingState;
    // While set, ending the run log does not ask "/Navi" for its map.
    static bool m_bEndingWithoutMap;
    static unsigned char m_nBlackboxWakeupBegin;
    static unsigned char m_nBlackboxLoggingExtraData;
    static char m_szBlackboxLoggingTag[TAG_SIZE];
    static unsigned char m_nMopStateChanged;
    static unsigned char m_nSmartRegState;
    static int m_nStartFlag;
    static unsigned char m_stDisplayTimeData[8];
    static uint32_t m_arunProductID[3];
    static char m_szDiagnosisFilePath[32];

protected:
    // The frame every state's Run follows: non-event messages go to the shutdown
    // acknowledgement, the shutdown and update gates, the event log, then Dispatch.
    int RunFrame(AServiceMessage* message);
    // A state's own filter before the log; true drops the event.
    virtual bool FilterEvent(int /*event*/, EventRobotState_t* /*payload*/) { return false; }
    // The handlers every state shares; a state overrides it for its own events and hands the
    // rest back here.
    virtual int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message);
    // The timers every state shares.
    int DispatchTimer(int timer);
    // What a state did with a voice command: its handler's result and the statistic the command
    // counts (null for none).
    struct VoiceOutcome_t {
        int nResult;
        const char* pcCount;
    };
    // The frame of the states' voice commands: the command the payload stands for goes to
    // ActOnVoice with the extra prompts on, then its statistic is counted.
    int HandleCommandFromSound(EventRobotState_t* payload);
    // A state's own voice commands; none by default.
    virtual VoiceOutcome_t ActOnVoice(int /*command*/, EventRobotState_t* /*payload*/) {
        return {0, nullptr};
    }
    // Voice recognition back as the user set it, for a command the state lets pass.
    static void ListenAgain();
    // What a state that only records and waits does with the events it has no case for: the
    // shared ones (backup data, the update request, the notices of the robot and the phone
    // link, the jig, the exceptional condition, the timers) go to Dispatch, whose handlers may
    // be the state's own; the requests it cannot serve and ids outside the application's are
    // reported under `className`; the rest is ignored.
    int DispatchRemaining(const char* className, int event, EventRobotState_t* payload,
                          AServiceMessage* message);
    static int ReportUnknownEvent(const char* className, int event);
    // What the states of a run share: a reservation alarm only uses up a one-time reservation,
    // the docking signal counts the statistics' time, the motion's reverse state is kept; with
    // `emergencyReason` not negative, the emergencies of a moving robot lead to EMERGENCY with
    // it. The rest goes to Dispatch.
    int DispatchRun(int event, EventRobotState_t* payload, AServiceMessage* message, int emergencyReason);
    // The gate of the start key: a touch power-off, a joystick drive (with `refuseWhileDriving`)
    // and a locked key refuse it with a line; true when a click or release is to act.
    static bool StartKeyActs(EventRobotState_t* payload, bool refuseWhileDriving);
    // The gates of StartKeyActs alone: true (with its line) when the key is refused.
    static bool StartKeyRefused(EventRobotState_t* payload, bool refuseWhileDriving);
    // The timers a state that holds the robot still shares: the key lock's blink, the shutdowns
    // and the no-input power-off; any other is ignored.
    int DispatchRestingTimer(int timer);
    // The motion's reverse state is kept (the brushes as they are).
    static int KeepMotionReverseState(EventRobotState_t* payload);
    // The wheels' drop into the robot data; a lift of the whole robot (0x10) stops it.
    static void NoteWheelDrop(const EventRobotState_t* payload);
    // The timers of a moving robot: a confirmed lift leads to EMERGENCY with `emergencyReason`
    // (any lift when `anyLift`, else a lift of 1, the wheels dropped).
    int DispatchMovingTimer(int timer, int emergencyReason, bool anyLift);

private:
    static void ReadClock();
    // Flags of the working state and the backup record: sector, repeat, voice, shop mode.
    static unsigned int StateFlags(int withCleaningMode);
};
