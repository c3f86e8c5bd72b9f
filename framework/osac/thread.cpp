/*
 * Runs a runnable on a task of the TASK_ layer: Create launches Start, which stores Run's result
 * in the object for Join to return. A nonzero m_hTask means a task still to be joined or
 * cancelled, so Join and Delete set it to zero. The runnable is only borrowed and must outlive the
 * thread.
 */
#include "osac/thread.h"

#include "osac/name_copy.h"

namespace OSAC {

CThread::CThread(IRunnable* runnable)
    : m_hTask(0),
      m_pcApplicationName(nullptr),
      m_poRunnable(runnable != nullptr ? runnable : this),
      m_pvArgument(nullptr),
      m_nResult(0) {}

// Members of a derived class are already destroyed here, so a thread that uses them must be joined
// earlier.
CThread::~CThread() {
    FreeName(m_pcApplicationName);
    if (m_hTask != 0) {
        TASK_Delete(m_hTask);
    }
}

int CThread::Run(void*) {
    return 0;
}

void* CThread::Start(void* self) {
    CThread* thread = static_cast<CThread*>(self);
    thread->m_nResult = thread->m_poRunnable->Run(thread->m_pvArgument);
    return nullptr;
}

int CThread::Create(const char* name, void* argument, int priority, int stackSize) {
    if (name == nullptr) {
        return -1;
    }
    m_pcApplicationName = CopyName(name, "m_pcApplicationName", "Create", 57);
    // Set before TASK_Create, because the new thread may read the argument and store its result at
    // once.
    m_pvArgument = argument;
    m_nResult = 0;
    m_hTask = TASK_Create(name, &CThread::Start, this, priority, stackSize);
    if (m_hTask == 0) {
        FreeName(m_pcApplicationName);
        return -1;
    }
    return 0;
}

int CThread::Join() {
    if (m_hTask == 0) {
        return -1;
    }
    int result = TASK_Join(m_hTask);
    if (result < 0) {
        return result;
    }
    m_hTask = 0;
    return m_nResult;
}

int CThread::Delete() {
    FreeName(m_pcApplicationName);
    int result = TASK_Delete(m_hTask);
    // The layer freed the handle: never cancel it again from the destructor.
    m_hTask = 0;
    return result;
}

int CThread::GetId() {
    return TASK_GetId();
}

int CThread::SetPriority(int priority) {
    return TASK_SetPriority(m_hTask, priority);
}

int CThread::GetPriority() {
    int priority = 0;
    if (TASK_GetPriority(m_hTask, &priority) != 0) {
        return 0;
    }
    return priority;
}

int CThread::Delay(int ms, int us) {
    return TASK_Delay(ms, us);
}

}  // namespace OSAC
