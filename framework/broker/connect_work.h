#pragma once
// The link worker of a broker instance: connects the link, receives frames from it, restores a
// lost link every 1000 ms and writes every whole frame that arrives into the instance's own
// mailbox, where the instance's service thread routes it.
#include <atomic>
#include <string>

#include "osac/semaphore.h"
#include "worker/work.h"

class IConnect;
class IService;

class CConnectWork : public IWork {
public:
    // `link` belongs to the port map; `broker` is the instance whose parameters the job reads.
    // Creates the connected lock named `workerName`, taken until the link is first connected.
    CConnectWork(IConnect* link, int receiveSize, IService* broker, const char* workerName);
    // Closes and removes the connected lock.
    ~CConnectWork() override;
    CConnectWork(const CConnectWork&) = delete;
    CConnectWork& operator=(const CConnectWork&) = delete;

    // The link loop for the broker instance named `name`; returns when stopped, after closing
    // the link.
    void DoProcess(const char* name, int length) override;
    // The loop returns within one receive time-out (or one 10 ms step of a reconnection wait).
    int DoFinalize() override;
    // Blocks until the link has been connected, or the job stopped before it could be.
    int WaitConnected();

private:
    int ReadParameter(const char* suffix, int fallback, const char* report);
    void ConnectLink();
    void ReconnectLink();
    // Sleeps `ms`, or less when the job is stopped meanwhile; whether it is still running.
    bool Sleep(int ms);

    IConnect* m_poLink;
    int m_nReceiveSize;
    std::atomic<int> m_nStop;
    std::string m_strWorkerName;
    // A semaphore rather than a mutex: the worker releases what the activating thread holds,
    // which a mutex allows only to the thread that locked it.
    OSAC::CSemaphore m_oConnected;
    IService* m_poBroker;
};
