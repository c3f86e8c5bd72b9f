#pragma once
// The node's debug collector ("/collector" + the node's name, "/" turned into "_"): opens the
// debug buffer of every service that announces one, empties them all every "HARVEST_PERIOD"
// ms and ships the records to the logger service named by a debug-control frame. Its own
// thread only ticks: each tick asks the service thread to harvest, so every buffer access runs
// there, in order with the frames that add and drop buffers.
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>

#include "osac/thread.h"
#include "service/iservice.h"

class CDebugBuffer;
class CDebugMessage;

class CDebugCollector : public IService, public OSAC::CThread {
public:
    CDebugCollector();
    ~CDebugCollector() override;
    CDebugCollector(const CDebugCollector&) = delete;
    CDebugCollector& operator=(const CDebugCollector&) = delete;

    // Reads "HARVEST_PERIOD"; 0.
    int Initialize() override;
    // Starts the harvest ticker, a thread named like the service; 0.
    int Start() override;
    // Ends the ticker and waits for its thread; 0.
    int Stop() override;
    int Finalize() override;
    // -1 after a finalize frame (the service thread ends), else 0.
    int OnReceive(AServiceMessage* message) override;
    void SetName(const char* name) override;
    const char* GetName() override;
    void SetParameterList(CParameterList* list) override;
    const char* GetParameterValue(const char* name) override;

    // Harvests once more, then stops the ticker.
    virtual int OnFinalize();
    // The harvest ticker.
    int Run(void* argument) override;

    // Opens the service's buffer and tells the logger of it: 0, or -1 when it cannot be opened.
    int AddDebugBuffer(const char* service);
    // Drops the first buffer of that service: 0, or -1 when there is none.
    int DeleteDebugBuffer(const char* service);
    // Empties every buffer into the shipping message and ships what they held; the number of
    // buffers that held records.
    int DoDebugHarvest();

    int GetHarvestPeriod() const { return m_nHarvestPeriod; }

private:
    // (Re)builds the shipping message to the logger known now, with room for the largest ring.
    void BuildShippingMessage();
    void HandleDebugControl(AServiceMessage* message);
    void SetLoggerName(const char* logger);

    CParameterList* m_poParameterList;
    int m_nHarvestPeriod;
    char* m_pcName;
    std::list<CDebugBuffer*> m_lstBuffers;
    // Written by the service thread, read by the ticker; the mutex lets Stop wake a ticker that
    // waits out its period.
    bool m_bStop;
    std::mutex m_oStopMutex;
    std::condition_variable m_oStopCondition;
    // 1 while a harvest request of the ticker waits in the mailbox: a collector that falls
    // behind then holds one request, not a mailbox full of them.
    std::atomic<int> m_nHarvestPending;
    int m_nLargestRing;
    CDebugMessage* m_poShippingMessage;
    char* m_pcLoggerName;
};
