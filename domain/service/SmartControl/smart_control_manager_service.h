#pragma once
// The smart-control service "/SmartControl": hosts the state machine of the phone and web control
// link (normal or registration state), hands every message it receives to the current state,
// and answers the connect handshake on port 4002, which tells a client whether it may open the
// control port 4000.
#include <atomic>

#include "library/icommunication_worker_notify.h"
#include "SmartControl/state/astate_smart_control.h"
#include "service/aservice.h"

class CCommunicationWorker;
struct SmartControlManagerMessage_t;

class CSmartControlManagerService : public AService,
                                    public ICommunicationWorkerNotify,
                                    public ISmartControlManager {
public:
    CSmartControlManagerService() = default;
    ~CSmartControlManagerService() override;

    static IService* CreateForName();

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;

    const char* GetNameState() override;
    int ChangeState(AStateSmartControl* next) override;
    const char* GetServiceParameterValue(const char* name) override;
    const char* GetServiceName() override;

    int OnCWConnect() override;
    int OnCWDisconnect() override;
    int OnCWRecvNotify(void* frame, unsigned int size) override;

    static constexpr unsigned short HANDSHAKE_PORT = 4002;

private:
    void CheckNameConnect(const SmartControlManagerMessage_t* request);
    void HandleConnectRequest();
    void HandleConnectBye();
    void SendJSONMessageToClient(const char* text);
    // Subscribes (or unsubscribes) the publications of the data link and the black box.
    void SubscribeOthers(bool subscribe);

    // Changed by the states on the service thread or a link thread.
    std::atomic<AStateSmartControl*> m_poState{nullptr};
    int m_nAliveMode = -1;
    CCommunicationWorker* m_poControlPreConnector = nullptr;
    AServiceMessage* m_poSubscriber = nullptr;
    std::atomic<int> m_nHandshakeCount{0};
};
