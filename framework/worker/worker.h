#pragma once
// A named thread that runs one IWork job at a time on a copy of its input. A busy worker
// refuses new input; the owner does not queue. Shutdown: DoFinalize(), Join(), delete.
#include <semaphore.h>

#include <atomic>

#include "osac/thread.h"
#include "worker/work.h"

class CWorker : public OSAC::CThread {
public:
    // Takes ownership of `job` and starts the thread named `name`, which waits for input.
    CWorker(const char* name, IWork* job, int priority, int bufferSize);
    ~CWorker() override;

    int Run(void* argument) override;

    // 1 from an accepted DoWork until the job's DoProcess has returned.
    int GetBusy();
    // Copies the input, cut to the buffer size, and wakes the worker: 0; -1 while busy.
    int DoWork(const char* data, int length);
    // Stops the worker: a running DoProcess is asked to return through the job, and a worker
    // waiting for input wakes and ends without running the job. The job's result.
    int DoFinalize();
    // Its jobs take their input from memory other threads fill and wait for it only through
    // HOST_LockstepAwaitNews: in a counting run they hold robot time back from an accepted DoWork
    // until they wait with nothing new to look at (osal/host_lockstep.h). Before the first DoWork.
    void FollowData();

private:
    IWork* m_poWork;
    std::atomic<int> m_nStop;
    // Given by DoWork and DoFinalize, taken by the worker thread. Private to the process:
    // nothing else opens it.
    sem_t m_oWakeUp;
    std::atomic<int> m_nBusy;
    std::atomic<int> m_nFollower;  // its lockstep follower slot; -1 none
    int m_nBufferSize;
    int m_nLength;
    char* m_pcBuffer;
};
