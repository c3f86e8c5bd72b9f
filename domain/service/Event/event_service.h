#pragma once
// The event service "/Event": the application's one way in. It follows every notification
// topic that concerns the application (keys, sensor events, behaviour, planner, motion and SLAM
// results, voice codes, phone requests, the watchdog's backup data) and turns each into
// application events on topic "Event"; it carries out the application's requests to initialise
// the robot's services, back away, recover, run timers, keep the watchdog alive and keep the
// reserved cleaning alarms. Every message is handled to completion on the service thread.
//
// For each message the event record is cleared, the handlers write the fields that message
// concerns and publish it, so every other field of a published record is 0.
//
// The initialisation of the services has a time-out ("INIT_TIMEOUT_SECOND", default 10, checked
// on the keep-alive ticks): the lifecycle frames of the step under way go again to the services
// that have not answered, since a frame that found a full mailbox is lost. A reply that comes
// when its step is complete, or no initialisation runs, changes nothing.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "catalog/event_records.h"
#include "osac/time_stamp.h"
#include "service/aservice.h"

class CAlarmManager;
class CDataAccessServiceMessage;
class CEventServiceMessage;
class CNavigationServiceMessage;
class CScriptRunner;
class CSLAMServiceMessage;
class CSmartControlManagerServiceMessage;
class CSoundServiceMessage;
class CTimeServiceMessage;
class CWatchdogServiceMessage;
struct DasEvent_t;

// Function flags, each read from a parameter of its own name.
enum eEventFunction_t : uint32_t {
    eEVENTFUNC_VOICE_COMMAND = 0x0001,
    eEVENTFUNC_VOICE_USERPOSE_DISABLE = 0x0002,
    eEVENTFUNC_SLAM_DISABLE = 0x0004,
    eEVENTFUNC_SMARTTURBO_DISABLE = 0x0008,
    eEVENTFUNC_DIAGNOSIS_DISABLE = 0x0010,
    eEVENTFUNC_SNDCHANGE_ENABLE = 0x0020,
    eEVENTFUNC_REMOCONPAUSE_CONFIRM = 0x0040,
    eEVENTFUNC_SBCLEAN_DISABLE = 0x0080,
    eEVENTFUNC_ZZCLEAN_DISABLE = 0x0100,
    eEVENTFUNC_SPOTCLEAN_DISABLE = 0x0200,
    eEVENTFUNC_MACROCLEAN_DISABLE = 0x0400,
    eEVENTFUNC_RESERVATION_DISABLE = 0x0800,
    eEVENTFUNC_NOTICEREVERSE_DISABLE = 0x1000,
    eEVENTFUNC_SMARTCONTROL_ENABLE = 0x2000,
};

class CEventService : public AService {
public:
    // Timer ids at "/time": the keep-alive, then the application's timers from 0x130 on.
    static constexpr int KEEPALIVE_TIMER_ID = 0xFF;
    static constexpr int HIDDEN_KEYS = 6;
    // Reset and start reply masks of a complete initialisation.
    static constexpr uint32_t RESET_COMPLETE = 0x11F;
    static constexpr uint32_t START_COMPLETE = 0x12F;
    // Reply ids asked of the services' lifecycle frames during the initialisation.
    enum eInitializeReply_t {
        eREPLY_RESET_DAS = 0x111,
        eREPLY_RESET_SLAM = 0x112,
        eREPLY_RESET_NAVI = 0x114,
        eREPLY_RESET_MOTION = 0x118,
        eREPLY_START_DAS = 0x121,
        eREPLY_START_SLAM = 0x122,
        eREPLY_START_NAVI = 0x124,
        eREPLY_START_MOTION = 0x128,
    };

    CEventService();
    ~CEventService() override;

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;

    // Empties the alarm list and saves it: the save's result.
    int CancelAllReservation();

    uint32_t GetFunctionFlags() const { return m_nFunction; }
    // The clean-disable code of mode-change events, from the three clean-disable flags.
    static int CleanDisableCode(uint32_t functionFlags);

private:
    // Start-up and requests of the application (event_service.cpp, event_requests.cpp).
    void ReadFunctionFlags();
    void SubscribeAll(bool subscribe);
    bool SubscribeTo(const char* publisher, const char* topic, bool subscribe);
    int SendLifecycle(const char* service, int frameType, int replyId);
    void HandleRequestInitialize(int mode);
    void SendInitializeFrames(int frameType);
    void HandleInitializeReply(int id);
    void CheckInitializeTimeout();
    void HandleRequestBackMoving(int mode);
    void HandleRequestRecovery();
    void HandleRequestTimer(AServiceMessage* message);
    void HandleWorkingState(uint32_t state);
    void HandleVoiceRecognition(int mode);
    void HandleBackupDataToWatchdog(AServiceMessage* message);
    void HandleBackupDataFromWatchdog(AServiceMessage* message);
    void HandleRequestBackupData();
    void HandleKeepAliveTick();
    void HandleRequestAlarm(AServiceMessage* message);
    void HandleSmartControlReservation(AServiceMessage* message);
    void HandleResponseReservation(AServiceMessage* message);
    void SetKeepAliveTimer();
    void SendActuationState(bool cleaning);
    // The keyword controls that put the sound coordinator at rest.
    void RestVoice();
    void RequestBehavior(int behaviour, const void* data, size_t length);
    void SaveAlarms();

    // Translations of notifications (event_translation.cpp, event_translation_sensor.cpp).
    void HandleUserInput(AServiceMessage* message);
    void TranslateTouch(uint8_t code, uint8_t kind, uint16_t count);
    void TranslateRemote(uint8_t code, uint8_t kind, uint16_t count);
    void HandleSmartControl(AServiceMessage* message);
    void HandleSmartControlSystem(int command);
    void HandleSmartControlCommand(int command);
    void HandleSmartControlJoy(AServiceMessage* message);
    void HandleSmartControlTimeset(AServiceMessage* message);
    void HandleDasEvent(AServiceMessage* message);
    void HandleDasBumper(uint32_t param);
    void HandleDasSensorInit(uint32_t param);
    void HandleDasCurrentState(uint32_t state);
    void HandleBehavior(AServiceMessage* message);
    void HandleBehaviorBackMoving(int status, int step);
    void HandleRecoveryFailure();
    void HandlePlanAndNavigation(AServiceMessage* message);
    void HandleMotion(AServiceMessage* message);
    void HandleSLAM(AServiceMessage* message);
    void HandleSound(AServiceMessage* message);
    bool VoiceExceptionHolds() const;
    bool VoiceExceptionHoldsAt(const OSAC::CTimeStamp& now) const;

    // Publication with the record (the first 28 bytes) or without it.
    void Publish(int eventId);
    void PublishBare(int eventId);
    EventRobotState_t& Record() { return *reinterpret_cast<EventRobotState_t*>(m_anEventUserData); }
    const EventRobotState_t& PrevRecord() const {
        return *reinterpret_cast<const EventRobotState_t*>(m_anPrevUserData);
    }
    bool Has(uint32_t flag) const { return (m_nFunction & flag) != 0; }
    int ParameterInt(const char* name, int defaultValue);

    uint32_t m_nResponseReset = 0;
    uint32_t m_nResponseStart = 0;
    int32_t m_nMapReuse = 0;
    int32_t m_nBackMovingMode = 0;
    int32_t m_nInitializeMode = 0;
    uint32_t m_nWheelDrop = 0;
    int32_t m_nKeepAliveMiss = 0;
    uint32_t m_nWorkingState = 0;
    int16_t m_nVoiceMode = 0;
    int16_t m_nBackupState = 0;
    uint32_t m_nFunction = 0;
    int32_t m_nNoWatchdog = 0;
    int32_t m_nKeepAlivePeriod = 5;
    int32_t m_nLastMotion = 0;
    OSAC::CTimeStamp m_oAccBumpTime;
    int32_t m_nVoiceExceptionMode = 3;
    uint32_t m_nVoiceIgnoreMarginUs = 1600000;
    int32_t m_nFloor = 0;
    // Initialisation in progress, and the keep-alive ticks it may still take.
    bool m_bInitializing = false;
    int32_t m_nInitializeTicks = 0;
    int32_t m_nInitializeTimeoutTicks = 2;

    std::unique_ptr<CEventServiceMessage> m_poEventServiceMessage;
    std::unique_ptr<CDataAccessServiceMessage> m_poDASMessage;
    std::unique_ptr<CSLAMServiceMessage> m_poSLAMServiceMessage;
    std::unique_ptr<CNavigationServiceMessage> m_poNavigationServiceMessage;
    std::unique_ptr<CTimeServiceMessage> m_poTimeServiceMessage;
    std::unique_ptr<CWatchdogServiceMessage> m_poWatchdogServiceMessage;
    std::unique_ptr<CSoundServiceMessage> m_poSoundServiceMessage;
    std::unique_ptr<CSmartControlManagerServiceMessage> m_poSmartControlManagerServiceMessage;
    std::unique_ptr<CAlarmManager> m_poAlarmManager;
    std::unique_ptr<CScriptRunner> m_poScripts;

    uint8_t m_anEventUserData[32] = {};
    uint8_t m_anPrevUserData[32] = {};
    uint8_t m_nLastBatteryLevel = 0;
    uint8_t m_nLastDockState = 0;
    const char* m_apcHiddenScript[HIDDEN_KEYS] = {};
    const char* m_apcHiddenPrint[HIDDEN_KEYS] = {};
    const char* m_pcAlarmPath = nullptr;
};
