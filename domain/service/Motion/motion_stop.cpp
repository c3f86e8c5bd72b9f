/*
 * Ramps v and w linearly to 0, one decrement per sensor packet. A command only stores the time and
 * raises a flag; the next packet turns the velocities passed with it into decrements, which stay
 * fixed until another command. The caller passes the current velocities in through v and w and
 * gets the reduced ones back there.
 */
#include "Motion/motion_stop.h"

#include <cmath>

#include "Motion/motion_payload.h"
#include "Motion/motion_table.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"

REGISTER_MOTION(CMotionStop, eMOTION_STOP);

const char* const CMotionStop::m_pcNameMotion = "Stop";

namespace {

constexpr int kDefaultStopTimeMs = 300;
constexpr int kShortestStopTimeMs = 150;

// The per-step decrement that brings `value` to 0 within `seconds`; never below 1 in size.
float Decrement(int value, float seconds) {
    // 300 within 0.15 s gives 40 per step; 10 within 0.5 s gives 0.4, raised to 1; 0 stays 0.
    float fStep = (static_cast<float>(value) / seconds) * MOTION_STEP_SECONDS;
    if (fStep != 0.0f && std::fabs(fStep) < 1.0f)
        fStep = fStep > 0.0f ? 1.0f : -1.0f;
    return fStep;
}

// `value` reduced by `step` when the step does not pass 0, else 0.
float Reduce(int value, float step) {
    const float fValue = static_cast<float>(value);
    // A step of opposite sign gives 0 instead of adding speed.
    if (std::fabs(step) <= std::fabs(fValue) && step * fValue >= 0.0f)
        return fValue - step;
    return 0.0f;
}

}  // namespace

int CMotionStop::Initialize() {
    m_nStopTime = kDefaultStopTimeMs;
    m_bNewCommand = false;
    m_fDv = 19.999998f;  // 300 mm/s within 300 ms
    m_fDw = 6.0f;
    return 0;
}

int CMotionStop::OnMessageHandler(AServiceMessage* message, const RobotStateData_t*, int* v, int* w) {
    const int nId = message->GetMessageType();
    if (nId == eMOTIONSERVICE_MOTION_COMMAND) {
        m_nStopTime = MOTION_PayloadI32(message, 0) / 2;
        // Also catches 1 ms, which halves to 0, and negative times.
        if (m_nStopTime < 1)
            m_nStopTime = kShortestStopTimeMs;
        m_bNewCommand = true;
        return eMOTION_STATE_RUNNING;
    }
    if (nId != eDASSERVICE_PUBLISH_SENSORDATA)
        return eMOTION_STATE_RUNNING;
    if (m_bNewCommand) {
        m_bNewCommand = false;
        const float fSeconds = static_cast<float>(m_nStopTime) * 0.001f;
        m_fDv = Decrement(*v, fSeconds);
        m_fDw = Decrement(*w, fSeconds);
    }
    const float fV = Reduce(*v, m_fDv);
    const float fW = Reduce(*w, m_fDw);
    *v = static_cast<int>(fV);
    *w = static_cast<int>(fW);
    // Tested before truncation: a remainder of 0.6 goes out as 0 but needs one more step to
    // complete.
    if ((fV == 0.0f && fW == 0.0f) || (m_fDv == 0.0f && m_fDw == 0.0f))
        return eMOTION_STATE_COMPLETE;
    return eMOTION_STATE_RUNNING;
}
