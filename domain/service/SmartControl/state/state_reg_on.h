#pragma once
// The state of the smart-control service in which a phone registers with the robot: the phone
// asks on port 4001 for the robot's access-point name, MAC address, nickname and pass phrase,
// and its COMPLETE (or 60 ticks without a request) returns the robot to the normal state. The
// registration port runs from the service's start; it answers only while this state is current.
#include <string>

#include "library/icommunication_worker_notify.h"
#include "SmartControl/state/astate_smart_control.h"

class CCommunicationWorker;

class CStateRegOn : public AStateSmartControl, public ICommunicationWorkerNotify {
public:
    static CStateRegOn* CreateInstance(int reason);
    static void DestroyInstance();

    const char* GetNameEvent() override { return "SMARTCONTROLMANAGER_REGON_STATE"; }
    const char* GetNameState() override { return "REGON"; }
    void SetEvent(int reason) override;
    int Run(AServiceMessage* message) override;

    int OnCWConnect() override;
    int OnCWDisconnect() override;
    int OnCWRecvNotify(void* frame, unsigned int size) override;

    void SendJSONMessageToClient(const std::string& text);
    // Leaves registration: reason 0 only reports that it goes on; 1 completed, 2 timed out or
    // failed return to the normal state. 0.
    int HandleRequestRegOff(int reason);
    // The registration answer; 0, or -1 when the access point's settings cannot be read or the
    // robot does not run its own access point.
    int ExtractRegInfo(std::string* out);

    static constexpr unsigned short REGISTRATION_PORT = 4001;

private:
    CStateRegOn();
    ~CStateRegOn() override;

    static CStateRegOn* m_poState;
    static CCommunicationWorker* m_poControlConector;
    int m_nReason;
};
