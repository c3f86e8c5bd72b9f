/*
 * Turns the robot on the spot in phases of alternating direction until one passes without a
 * wheel-motor fault. A motion command starts phase 0, encoder events merely latch a fault flag,
 * and each sensor message runs one Step, which judges the flag when a phase ends. Initialize reads
 * phase length and turn speed, which later commands reuse.
 */
#include "Motion/motion_motor_error.h"

#include "Motion/motion_parameter.h"
#include "Motion/motion_print.h"
#include "Motion/motion_table.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"

REGISTER_MOTION(CMotionMotorError, eMOTION_MOTOR_ERROR);

const char* const CMotionMotorError::m_pcNameMotion = "MotorErrorMotion";

namespace {

constexpr uint32_t kMotorFaultBits = 0xC000;  // left 0x4000, right 0x8000

}  // namespace

int CMotionMotorError::Initialize() {
    m_nPhase = PHASE_IDLE;
    m_nStepCount = 0;
    m_nFaultSeen = 0;
    m_nPhaseSteps = MOTION_GetParameterInt("MOTORERRORMOTION_TIME_SEC", 2) * 1000 / MOTION_STEP_MS;
    m_nTurnSpeed = MOTION_GetParameterInt("MOTORERRORMOTION_SPEED", 60);
    return 0;
}

int CMotionMotorError::OnMessageHandler(AServiceMessage* message, const RobotStateData_t*, int* v, int* w) {
    if (message == nullptr)
        return eMOTION_STATE_RUNNING;
    switch (message->GetMessageType()) {
        case eMOTIONSERVICE_MOTION_COMMAND:
            m_nPhase = 0;
            m_nStepCount = 0;
            m_nFaultSeen = 0;
            MOTION_Print("[CMotionMotorError::OnMessageHandler] MotorErrorMotion starts.........\n");
            return eMOTION_STATE_RUNNING;
        case eDASSERVICE_PUBLISH_EVENT: {
            CDataAccessServiceMessage oEvent(message);
            const DasEvent_t* pstEvent = oEvent.DasGetEvent();
            if (pstEvent != nullptr && pstEvent->m_nEventType == eDASEVENT_WHEEL_ENCODER &&
                (pstEvent->m_nEventParam & kMotorFaultBits) != 0)
                m_nFaultSeen = 1;
            return eMOTION_STATE_RUNNING;
        }
        case eDASSERVICE_PUBLISH_SENSORDATA:
            return Step(v, w);
        default:
            return eMOTION_STATE_RUNNING;
    }
}

int CMotionMotorError::Step(int* v, int* w) {
    // With no phase running, v and w stay unwritten.
    if (m_nPhase < 0 || m_nPhase >= PHASE_COUNT) {
        m_nPhase = PHASE_IDLE;
        return eMOTION_STATE_RUNNING;
    }
    *v = 0;
    *w = m_nPhase % 2 == 0 ? m_nTurnSpeed : -m_nTurnSpeed;
    // Counts before comparing, so a phase lasts m_nPhaseSteps + 1 steps: with 100, the 101st call
    // ends it.
    if (++m_nStepCount <= m_nPhaseSteps)
        return eMOTION_STATE_RUNNING;
    m_nStepCount = 0;
    // Tested before the fault flag, so the last phase ends in failure even if it was itself free
    // of faults.
    if (m_nPhase == PHASE_COUNT - 1) {
        m_nPhase = PHASE_IDLE;
        return eMOTION_STATE_EMERGENCYMOTION_FAIL;
    }
    MOTION_Print("[CMotionMotorError] MotorErrorMotion: %d -> %d\n", m_nPhase, m_nPhase + 1);
    ++m_nPhase;
    if (!m_nFaultSeen) {
        m_nPhase = PHASE_IDLE;
        MOTION_Print("[CMotionMotorError] MotorErrorMotion ends......\n");
        return eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
    }
    // Each phase needs its own fault to continue: with faults in phases 0 and 2 only, the motion
    // completes after phase 1.
    m_nFaultSeen = 0;
    return eMOTION_STATE_RUNNING;
}
