/*
 * Drives a signed straight distance in one of two ways: measured against the pose at the first
 * step, or timed by counting steps. A command stores the parameters and clears the started flag;
 * the first sensor step after it captures the start values. Results from the message handler pass
 * through the time limit, while the public raw-message steps bypass it. The obstacle and timed-run
 * counters are file-level state, so motions of this type share them.
 */
#include "Motion/motion_move_forward.h"

#include <cmath>
#include <cstdlib>

#include "Motion/motion_angle.h"
#include "Motion/motion_dispatch.h"
#include "Motion/motion_parameter.h"
#include "Motion/motion_payload.h"
#include "Motion/motion_print.h"
#include "Motion/motion_sensor.h"
#include "Motion/motion_table.h"

REGISTER_MOTION(CMotionMoveForward, eMOTION_MOVE_FORWARD);

const char* const CMotionMoveForward::m_pcNameMotion = "MoveForward";

namespace {

constexpr int kCreepFrommm = 100;  // the last 100 mm at the remaining distance in mm/s
constexpr int kNearEndmm = 50;
constexpr int kNearEndSteps = 10;
constexpr int kArrivedmm = 10;
constexpr int kHeadingDriftDegrees = 15;
constexpr int kTimedRunSteps = 117;
constexpr int kTimedRampSteps = 40;

// Shared by every move forward of the service; only one motion runs at a time.
int s_nObstacleCount = 0;
int s_nTimedRunSteps = 0;

}  // namespace

int CMotionMoveForward::Initialize() {
    // The fallbacks repeat the member defaults in the class; keep the two in step.
    m_nPSDStopDistance = MOTION_GetParameterInt("JOY_STOP_DISTANCE_PSDOBSTACLE_VALUE", 40);
    m_nUSStopDistance1 = MOTION_GetParameterInt("JOY_STOP_DISTANCE_USSOBSTACLE1_VALUE", 85);
    m_nUSStopDistance2 = MOTION_GetParameterInt("JOY_STOP_DISTANCE_USSOBSTACLE2_VALUE", 90);
    m_nUSStopDistance3 = MOTION_GetParameterInt("JOY_STOP_DISTANCE_USSOBSTACLE3_VALUE", 95);
    m_nSpeedReductionDistance = MOTION_GetParameterInt("JOY_SPEEDREDUCTION_DISTANCE_VALUE", 200);
    m_nSpeedReductionRate = MOTION_GetParameterInt("MOVE_FORWARD_SPEEDREDUCTION_RATE_VALUE", 3);
    m_nUSStopCount3 = MOTION_GetParameterInt("JOY_STOP_COUNT_USSOBSTACLE3_VALUE", 15);
    // A rate of 0 from a parameter file would divide by zero; 1 means no slow-down.
    if (m_nSpeedReductionRate < 1)
        m_nSpeedReductionRate = 1;
    return 0;
}

void CMotionMoveForward::SetBasicMoveParameter(int distance, int speed) {
    m_nDistance = distance;
    m_nSpeed = speed;
    // Start pose and odometer are not touched here; clearing the flag makes the next step take
    // them afresh.
    m_bStarted = false;
    m_nNearEndCount = 0;
    m_nOneSidedCount = 0;
}

int CMotionMoveForward::OnMessageHandler(AServiceMessage* message, const RobotStateData_t*, int* v, int* w) {
    return MOTION_Dispatch(
        message,
        [this](AServiceMessage* m) {
            SetBasicMoveParameter(MOTION_PayloadI32(m, 4), MOTION_PayloadI32(m, 0));
            m_oTimeOut.Start(MOTION_PayloadI32(m, 8));
            m_nDisabledEmergencyMotion = MOTION_PayloadI32(m, 12);
            m_nAvoidanceMode = MOTION_PayloadI32(m, 16);
            m_nTimedRun = MOTION_PayloadI32(m, 20);
            MOTION_Print("[CMotionMoveForward] parameter setting: %d, %d\n", m_nDistance, m_nSpeed);
        },
        [&](const SensorData_t& s) {
            const int nState = m_nTimedRun == 1 ? MoveForwardUsingCounts(s, v, w) : MoveForward(s, v, w);
            return m_oTimeOut.Apply(nState, v, w);
        });
}

int CMotionMoveForward::MoveForward(AServiceMessage* sensor, int* v, int* w) {
    return MOTION_StepSensor(sensor, [&](const SensorData_t& s) { return MoveForward(s, v, w); });
}

int CMotionMoveForward::MoveForwardUsingCounts(AServiceMessage* sensor, int* v, int* w) {
    return MOTION_StepSensor(sensor, [&](const SensorData_t& s) { return MoveForwardUsingCounts(s, v, w); });
}

// Picks the ultrasonic stop distance for this step. The one-sided count is tested first, so once
// it exceeds its limit the third distance wins even if a state word reads 2.
bool CMotionMoveForward::IsObstacleAhead(const SensorData_t& data) const {
    const int nStateLeft = data.m_anUltrasonic[ULTRASONIC_STATE_LEFT];
    const int nStateRight = data.m_anUltrasonic[ULTRASONIC_STATE_RIGHT];
    int nStop = m_nUSStopDistance1;
    if (m_nOneSidedCount > m_nUSStopCount3)
        nStop = m_nUSStopDistance3;
    else if (nStateLeft == 2 || nStateRight == 2)
        nStop = m_nUSStopDistance2;
    return MOTION_UltrasonicBelow(data, nStop) || MOTION_PSDBelow(data, m_nPSDStopDistance);
}

int CMotionMoveForward::MoveForward(const SensorData_t& data, int* v, int* w) {
    if (!m_bStarted) {
        m_nStartX = data.m_nPoseXmm;
        m_nStartY = data.m_nPoseYmm;
        m_nStartHeading = data.m_nPoseTheta;
        m_bStarted = true;
    }
    const double dDx = static_cast<double>(m_nStartX) - data.m_nPoseXmm;
    const double dDy = static_cast<double>(m_nStartY) - data.m_nPoseYmm;
    // Straight-line distance from the start, so sideways drift counts as progress too. With a
    // distance of -300 and 120 mm covered, 180 remain.
    const int nRemaining = std::abs(m_nDistance) - static_cast<int>(std::sqrt(dDx * dDx + dDy * dDy));
    const bool bForward = m_nDistance >= 1;
    int nV = bForward ? m_nSpeed : -m_nSpeed;
    *w = 0;
    if (nRemaining < kCreepFrommm)
        nV = bForward ? nRemaining : -nRemaining;
    if (nRemaining < kNearEndmm)
        ++m_nNearEndCount;
    // The near-end count is not reset during a move, so the eleventh step with less than 50 mm
    // left ends it. A distance of 0 leaves 0 mm and completes on the first step.
    if (m_nNearEndCount > kNearEndSteps || nRemaining < kArrivedmm) {
        *v = 0;
        s_nObstacleCount = 0;
        return eMOTION_STATE_COMPLETE;
    }
    if (m_nDistance > 0 && (MOTION_UltrasonicBelow(data, m_nSpeedReductionDistance) ||
                            MOTION_PSDBelow(data, m_nPSDStopDistance)))
        nV /= m_nSpeedReductionRate;
    const int nStateLeft = data.m_anUltrasonic[ULTRASONIC_STATE_LEFT];
    const int nStateRight = data.m_anUltrasonic[ULTRASONIC_STATE_RIGHT];
    // Exactly one ultrasonic sensor reports something.
    if (nStateLeft * nStateRight == 0 && nStateLeft + nStateRight > 0)
        ++m_nOneSidedCount;
    else
        m_nOneSidedCount = 0;
    // The one-sided count was updated just above, so this test includes the current step. A single
    // obstacle step only raises the counter; the second in a row stops, which lets one stray
    // reading pass.
    if (m_nDistance > 0 && IsObstacleAhead(data)) {
        ++s_nObstacleCount;
        if (s_nObstacleCount > 1) {
            *v = 0;
            s_nObstacleCount = 0;
            return eMOTION_STATE_EXCEPTION_OBSTACLE;
        }
    } else {
        s_nObstacleCount = 0;
    }
    // Both headings are in hundredths and the division truncates: a difference of 1599 gives 15
    // and drives on, 1600 gives 16 and ends the move.
    const int nDrift = MOTION_WrapDegrees((m_nStartHeading - data.m_nPoseTheta) / 100);
    if (std::abs(nDrift) <= kHeadingDriftDegrees) {
        *v = nV;
        return eMOTION_STATE_RUNNING;
    }
    *v = 0;
    return m_nDistance < 0 ? eMOTION_STATE_COMPLETE : eMOTION_STATE_EXCEPTION_OBSTACLE;
}

int CMotionMoveForward::MoveForwardUsingCounts(const SensorData_t& data, int* v, int* w) {
    ++s_nTimedRunSteps;
    if (!m_bStarted) {
        MOTION_Print("\nMoveForwardUsingTimer Starts\n");
        // Resetting after the increment makes the first step number 0, so steps 0 to 116 drive and
        // the 118th call completes.
        s_nTimedRunSteps = 0;
        m_nStartOdometer = data.m_nDistancemm;
        m_bStarted = true;
    }
    *v = 0;
    *w = 0;
    if (s_nTimedRunSteps < kTimedRunSteps) {
        // With 39 steps left the ramp gives 39 * (3 + 1) = 156, with 10 left 20 and with 9 left 9;
        // the integer division makes the factor drop in stages of ten steps.
        const int nLeft = kTimedRunSteps - s_nTimedRunSteps;
        const int nSign = m_nDistance < 0 ? -1 : 1;
        *v = m_nSpeed * nSign;
        // A fixed ramp down over the last steps.
        if (nLeft < kTimedRampSteps)
            *v = nLeft * nSign * (nLeft / 10 + 1);
        return eMOTION_STATE_RUNNING;
    }
    MOTION_Print("%%%%\nMoveForwardTimer terminates by TimerCounts. (%d mm) moved %%%%\n",
                 std::abs(data.m_nDistancemm - m_nStartOdometer));
    return eMOTION_STATE_COMPLETE;
}
