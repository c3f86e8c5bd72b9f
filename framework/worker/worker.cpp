/*
 * Runs one job at a time on its own thread: DoWork claims the busy flag, copies the input and
 * posts the semaphore, and Run wakes, hands the buffer to the job and clears the flag. The flag
 * also guards the buffer and its length, which have no lock. DoFinalize sets the stop flag before
 * it asks the job to return, so that Run then leaves its loop.
 */
#include "worker/worker.h"

#include <cerrno>
#include <cstring>

#include "osal/host_lockstep.h"

CWorker::CWorker(const char* name, IWork* job, int priority, int bufferSize)
    : m_poWork(job),
      m_nStop(0),
      m_nBusy(0),
      m_nFollower(-1),
      m_nBufferSize(bufferSize > 0 ? bufferSize : 0),
      m_nLength(0),
      m_pcBuffer(new char[m_nBufferSize]) {
    sem_init(&m_oWakeUp, 0, 0);
    // Comes last, since the new thread may enter Run at once and use the members set above.
    Create(name, nullptr, priority, 0);
}

CWorker::~CWorker() {
    HOST_LockstepFollowerRelease(m_nFollower);
    sem_destroy(&m_oWakeUp);
    delete[] m_pcBuffer;
    delete m_poWork;
}

int CWorker::Run(void*) {
    while (!m_nStop) {
        while (sem_wait(&m_oWakeUp) != 0 && errno == EINTR) {
        }
        if (m_nStop) {
            // Woken by DoFinalize, or input that arrived together with it: end without it.
            HOST_LockstepFollowerBusy(m_nFollower, false);
            m_nBusy = 0;
            break;
        }
        HOST_LockstepFollowerBind(m_nFollower);
        m_poWork->DoProcess(m_pcBuffer, m_nLength);
        // Must precede the clearing of the busy flag: a DoWork accepted after that marks the
        // follower busy again, and a late release would undo it.
        HOST_LockstepFollowerBusy(m_nFollower, false);
        m_nBusy = 0;
    }
    return 0;
}

int CWorker::GetBusy() {
    return m_nBusy;
}

int CWorker::DoWork(const char* data, int length) {
    if (m_nBusy.exchange(1) != 0) {
        return -1;
    }
    m_nLength = length < 0 ? 0 : (length < m_nBufferSize ? length : m_nBufferSize);
    if (m_nLength > 0) {
        std::memcpy(m_pcBuffer, data, m_nLength);
    }
    // Counted before the thread can run: the job holds the clock from the frame that started it.
    HOST_LockstepFollowerBusy(m_nFollower, true);
    sem_post(&m_oWakeUp);
    return 0;
}

void CWorker::FollowData() {
    if (m_nFollower < 0) {
        m_nFollower = HOST_LockstepFollowerTake();
    }
}

int CWorker::DoFinalize() {
    m_nStop = 1;
    int result = m_poWork->DoFinalize();
    sem_post(&m_oWakeUp);
    return result;
}
