#pragma once
// Base of the application services. Turns the framework frames into calls of six hooks, keeps
// the running flag that holds user messages back while the service is stopped, records the
// subscriptions to its topics, answers synchronous calls and lifecycle requests and owns the
// service's debug buffer.
#include "service/iservice.h"

class CDebugBuffer;
class ILoggable;

class AService : public IService {
public:
    AService();
    ~AService() override;
    AService(const AService&) = delete;
    AService& operator=(const AService&) = delete;

    int Initialize() override;
    // On the service thread: makes this the thread's current service, then OnInitialize and
    // OnStart; -1 without OnStart when OnInitialize failed (negative): the service cannot run.
    int Start() override;
    int Stop() override;
    int Finalize() override;
    // -1 after a finalize frame (the service thread ends), else 0.
    int OnReceive(AServiceMessage* message) override;
    void SetName(const char* name) override;
    const char* GetName() override;
    void SetParameterList(CParameterList* list) override;
    const char* GetParameterValue(const char* name) override;

    virtual int OnInitialize() { return 0; }
    virtual int OnStart() { return 0; }
    virtual int OnStop() { return 0; }
    virtual int OnReset() { return 0; }
    virtual int OnFinalize() { return 0; }
    // A user, publish or synchronous-call frame; the result answers a synchronous call.
    virtual int OnMessage(AServiceMessage* message) = 0;

    // Write into the debug buffer of the calling thread's service: -1 without a current
    // service, 0 without a debug buffer, else the buffer's result. Print keeps at most 510
    // characters and logs them with their zero under "DBGPRNT".
    static int Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static int Log(const char* tag, const signed char* data, int length);
    static int Log(ILoggable* object);

    // A positive size creates the debug buffer (once); 0 or less deletes it.
    void SetDebugBufferSize(int size);
    CDebugBuffer** GetDebugBufferPtr() { return &m_poDebugBuffer; }

private:
    // A frame that cannot be trusted (size or checksum); true when it was refused.
    bool RefuseDamagedFrame(AServiceMessage* message);
    // Runs `hook` framed by the debug buffer's start and end records.
    int RunLogged(AServiceMessage* message, int (AService::*hook)());
    void HandleUserFrame(AServiceMessage* message, int type);
    void HandleSubscription(AServiceMessage* message, int type);
    void HandleDebugControl(AServiceMessage* message);
    // Answers a lifecycle frame whose parameter asks for a reply.
    void ReplyLifecycle(AServiceMessage* message);

    char* m_pcName;
    CParameterList* m_poParameterList;
    CDebugBuffer* m_poDebugBuffer;
    int m_nRunning;
};
