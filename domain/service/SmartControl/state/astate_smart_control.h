#pragma once
// Base of the two states of the smart-control service (normal and registration): the message
// objects every state talks through, the owning service, the path parameters, the nickname file,
// the Wi-Fi switch between normal and registration mode, and the link's timers.
//
// The link threads and the service thread share the message objects, timers and flags; every
// handler of a state runs whole under HandlerLock(), so their steps never interleave.
#include <mutex>

#include "SmartControl/json/smart_control_manager_message.h"

class AServiceMessage;
class AStateSmartControl;
class CSmartControlManagerServiceMessage;
class CSmartDataManagerServiceMessage;
class CTimeServiceMessage;

class ISmartControlManager {
public:
    virtual ~ISmartControlManager() {}
    virtual const char* GetNameState() = 0;
    virtual int ChangeState(AStateSmartControl* next) = 0;
    virtual const char* GetServiceParameterValue(const char* name) = 0;
    virtual const char* GetServiceName() = 0;
};

enum SmartControlSSIDState_t { eSSID_NORMAL_AP = 0, eSSID_REGISTRATION = 1, eSSID_ERROR = 2 };
enum eSmartControlTimerAction_t { eTIMER_START = 0, eTIMER_STOP = 1, eTIMER_RESTART = 2, eTIMER_PAUSE = 3 };

// The link's timers, in time-service ticks, each re-armed by a restart.
enum eSmartControlTimer_t {
    eSMARTCONTROL_TIMER_JOYSTICK = 0x1747,
    eSMARTCONTROL_TIMER_LINK_TICK = 0x1748,
    eSMARTCONTROL_TIMER_ALIVE = 0x1749,
    eSMARTCONTROL_TIMER_REGISTRATION = 0x174A,
};

constexpr int SMARTCONTROL_NICKNAME_SIZE = 36;
constexpr const char* SMARTCONTROL_DEFAULT_NICKNAME = "DUSTRELL";
constexpr int SMARTCONTROL_SOFTWARE_VERSION = 11128;

class AStateSmartControl {
public:
    AStateSmartControl();
    virtual ~AStateSmartControl();
    AStateSmartControl(const AStateSmartControl&) = delete;
    AStateSmartControl& operator=(const AStateSmartControl&) = delete;

    virtual const char* GetNameEvent() = 0;
    virtual const char* GetNameState() = 0;
    virtual void SetEvent(int reason) = 0;
    virtual int Run(AServiceMessage* message) = 0;

    static void SetManager(ISmartControlManager* manager) { m_poSmartControlManager = manager; }
    static std::mutex& HandlerLock();

    int ChangeState(AStateSmartControl* next);
    const char* GetNameCurrentState();
    int GetCommunicationWorkerPriority();
    const char* GetNicknamePath();
    const char* GetDiagnosisFilePath();
    const char* GetDiaryFilePath();
    const char* GetFirmwareUpdateFilePath();
    const char* GetPartNumberFilePath();
    const char* GetUsrDataPath();
    const char* GetUpdateFlagFileName();

    // Runs the Wi-Fi mode script: normal access point (0) or registration (1).
    void CChangeSSID(SmartControlSSIDState_t state);
    // 1 when the nickname file holds `name`; 0 without a path or when it cannot be written.
    int SetNickname(const char* name);
    // The first line of the nickname file (at most size - 1 characters); a missing file is
    // recreated with the default name. 0 without a path or for a size below 7.
    int GetNickname(char* buffer, int size);
    void HandleRequestTimer(unsigned int period, unsigned int repeat, unsigned int id, unsigned int action);

protected:
    SmartControlManagerMessage_t m_stRequest;

    static ISmartControlManager* m_poSmartControlManager;
    static CSmartControlManagerServiceMessage* m_poSmartControlManagerServiceMessage;
    static CSmartDataManagerServiceMessage* m_poSmartDataManagerServiceMessage;
    static CTimeServiceMessage* m_poTimeServiceMessage;
    static char m_szCurrentCleanMode[16];
    static int m_eCurrentState;
    static const char* const m_SSID_mode[3];
};
