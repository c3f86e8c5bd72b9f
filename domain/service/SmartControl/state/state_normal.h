#pragma once
// The state of the smart-control service in which the phone application or the web control
// server controls the robot: it runs the control port 4000, logs a client in and out, keeps it
// alive, turns its requests into publications, messages and answers (state_normal.cpp), and
// turns the robot's reports into JSON texts for it (state_normal_reports.cpp). A singleton that
// also creates the registration state.
#include <atomic>
#include <string>

#include "SmartControl/state/astate_smart_control.h"
#include "library/icommunication_worker_notify.h"

class CBlackBoxHandler;
class CCommandHandler;
class CCommunicationWorker;
class CJSONSynthesizer;
class CNFCWriter;
class CReservationHandler;

class CStateNormal : public AStateSmartControl, public ICommunicationWorkerNotify {
public:
    static CStateNormal* CreateInstance(int reason);
    static void DestroyInstance();
    static CStateNormal* GetInstance() { return m_poState; }

    const char* GetNameEvent() override;
    const char* GetNameState() override { return "NORMAL"; }
    void SetEvent(int reason) override;
    int Run(AServiceMessage* message) override;

    int GetConnectivity() const { return m_nConnectivity; }
    void SendJSONMessageToClient(const std::string& text);

    int OnCWConnect() override;
    int OnCWDisconnect() override;
    int OnCWRecvNotify(void* frame, unsigned int size) override;

    // The port of the control server.
    static constexpr unsigned short CONTROL_PORT = 4000;

private:
    CStateNormal();
    ~CStateNormal() override;

    void HandleRequest();
    void LoginRoutine();
    void LogoutRoutine();
    void CheckNameJoy(int code);
    void CheckNameSession(int code);
    void CheckNameNickname(int code, const char* name);
    void CheckNameDiagnosis(int code);
    // A ROBO_REG of the client: only a logged-in client may ask to register the robot.
    void CheckRegisterRequest();
    std::string DiagnosisAnswer(bool* recent);
    bool HasRecentDiagnosis();
    // Flag file and link of the installed update program, then the shutdown request; with
    // `answerClient` the client is told the outcome before the shutdown.
    void DoFirmwareUpdate(bool answerClient);
    void DropClient();
    std::string Nickname();

    // Reports (state_normal_reports.cpp).
    void SendConnectInit(AServiceMessage* message);
    void SendRecentBlackBox(const char* text);
    void SwitchToRegistration();

    static CStateNormal* m_poState;

    CCommunicationWorker* m_poControlConnector;
    CNFCWriter* m_poNFCWriter;
    int m_nReason;
    std::atomic<int> m_nConnectivity;
    CJSONSynthesizer* m_poSynthesizer;
    CCommandHandler* m_poCommandHandler;
    CBlackBoxHandler* m_poBlackBoxHandler;
    CReservationHandler* m_poReservationHandler;
    std::string m_strRecentBlackBox;
    int m_nLastJoyCode;
    bool m_bUpdateChecked;
    // Set when the logged-in client itself asked for registration, so that the switch does not
    // refuse it for being logged in.
    bool m_bClientAskedRegistration;
};
