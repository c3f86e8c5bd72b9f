#pragma once
// The time limit of a motion command, counted in sensor steps: a limit of t ms has expired
// once more than t / 20 steps have run since the command (t = 0: no limit).
#include "Motion/imotion.h"

class CMotionTimeOut {
public:
    void Start(int timeOutMs) {
        m_nTimeOutMs = timeOutMs;
        m_nStepCount = 0;
    }
    // Counts one step; 1 when the limit has expired, else 0.
    int CheckTimeOut() {
        if (m_nTimeOutMs == 0)
            return 0;
        ++m_nStepCount;
        return m_nTimeOutMs / MOTION_STEP_MS < m_nStepCount ? 1 : 0;
    }
    // Applies the limit to a step's result: rest and state 11 once it has expired.
    int Apply(int state, int* v, int* w) {
        if (CheckTimeOut() == 0)
            return state;
        *v = 0;
        *w = 0;
        return eMOTION_STATE_TIMEOUT;
    }

private:
    int m_nTimeOutMs = 0;
    int m_nStepCount = 0;
};
