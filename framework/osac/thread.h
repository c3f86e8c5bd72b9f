#pragma once
// A thread of the program. Derive and override Run, or hand another runnable to the
// constructor. Join a thread before destroying its object: the destructor cancels a thread
// that was not joined.
#include "osac/runnable.h"
#include "osal/task.h"

namespace OSAC {

class CThread : public IRunnable {
public:
    explicit CThread(IRunnable* runnable = nullptr);
    ~CThread() override;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    int Run(void* argument) override;

    // Starts the thread running the runnable's Run(argument). 0, or -1 (null name, or the
    // thread could not start; no name is kept then). The stack size is not used.
    int Create(const char* name, void* argument, int priority, int stackSize);
    // The value Run returned; a negative result means the join failed and the thread is kept.
    int Join();
    // Cancels the thread and frees the name.
    int Delete();

    const char* GetName() const { return m_pcApplicationName; }
    static int GetId();
    int SetPriority(int priority);
    int GetPriority();
    static int Delay(int ms, int us);

private:
    static void* Start(void* self);

    TASK_HANDLE m_hTask;
    char* m_pcApplicationName;
    IRunnable* m_poRunnable;
    void* m_pvArgument;
    // Run's result travels here rather than through the thread's exit value, so that a
    // negative result of Run cannot be taken for a failed join.
    int m_nResult;
};

}  // namespace OSAC
