#pragma once
// The thread of one service: receives every frame from the service's port, wraps it in a
// message and hands it to the service until the service answers -1 (after its finalize frame).
#include <atomic>
#include <string>

#include "osac/thread.h"

class AServiceMessage;
class CParameterList;
class IPort;
class IService;

class CServiceActivity : public OSAC::CThread {
public:
    CServiceActivity(IService* service, int priority);
    ~CServiceActivity() override;

    // The thread body: the service's Start, then the receive loop.
    int Run(void* argument) override;
    virtual int Create();
    // The service's Initialize, on the calling thread.
    virtual int Initialize();
    // Starts the thread, named after the service.
    virtual int Start();
    virtual int Stop();
    // Ends the loop: sets the end flag and sends a finalize frame to the service's own port,
    // which wakes the blocked receive and still reaches the service.
    virtual int Finalize();
    int RequestFinalize();

    // Also names the service.
    void SetName(const char* name);
    // Called once, after SetName: the port also receives the activity's own finalize frame.
    void SetServicePort(IPort* port);
    void SetParameterList(CParameterList* list);
    // Size of the receive buffer: the service's largest mail.
    void SetMessageSize(int size) { m_nMessageSize = size; }
    void SetStackSize(int size) { m_nStackSize = size; }
    IService* GetService() { return m_poService; }
    // Its service could not start (its Start failed) and took no frame.
    bool Failed() const { return m_bFailed; }

private:
    using OSAC::CThread::Create;

    IPort* m_poPort;
    // Set by the service thread, or by Finalize on another thread.
    std::atomic<int> m_nEnd;
    IService* m_poService;
    int m_nPriority;
    int m_nMessageSize;
    int m_nStackSize;
    std::string m_strName;
    AServiceMessage* m_poControlMessage;
    std::atomic<bool> m_bFailed;
};
