#pragma once
// A service: created by its class name, run on its own thread by a CServiceActivity, which
// hands it every frame that arrives at its port.

class AServiceMessage;
class CParameterList;

class IService {
public:
    virtual ~IService() {}
    // Runs on the activating thread, before the service thread exists.
    virtual int Initialize() = 0;
    // Runs on the service thread, before the first frame.
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual int Finalize() = 0;
    // One received frame; -1 ends the service thread.
    virtual int OnReceive(AServiceMessage* message) = 0;
    virtual void SetName(const char* name) = 0;
    virtual const char* GetName() = 0;
    virtual void SetParameterList(CParameterList* list) = 0;
    // The parameter's value text, null when missing.
    virtual const char* GetParameterValue(const char* name) = 0;
};
