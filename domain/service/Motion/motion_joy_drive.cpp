/*
 * Turns joystick commands into ramped wheel speeds, one step per sensor packet. A command only
 * stores the targets and clears the obstacle counters; the speeds are written when the next packet
 * arrives. A step first finishes a running back-off, then picks the stop distance, updates the
 * counts of consecutive close readings, and finally either starts a back-off or ramps towards the
 * targets. The slow-down divides the output and leaves the ramp itself alone.
 */
#include "Motion/motion_joy_drive.h"

#include "Motion/motion_dispatch.h"
#include "Motion/motion_parameter.h"
#include "Motion/motion_payload.h"
#include "Motion/motion_print.h"
#include "Motion/motion_ramp.h"
#include "Motion/motion_sensor.h"
#include "Motion/motion_table.h"

REGISTER_MOTION(CMotionJoyDrive, eMOTION_JOY_DRIVE);

const char* const CMotionJoyDrive::m_pcNameMotion = "JoyDrive";

namespace {

constexpr int kRampV = 9;    // mm/s per step
constexpr int kRampW = 120;  // hundredths of a degree per second per step
// Turn rates are ramped in hundredths because a step of 1.2 degrees/s would not fit in whole
// degrees.
constexpr int kWScale = 100;
constexpr int kSlowDivisor = 3;
constexpr int kSlowHoldSteps = 100;
constexpr int kBackOffStartV = -300;
constexpr int kBackOffV = -100;

}  // namespace

int CMotionJoyDrive::Initialize() {
    m_nStopUltrasonic1 = MOTION_GetParameterInt("JOY_STOP_DISTANCE_USSOBSTACLE1_VALUE", 150);
    m_nStopUltrasonic2 = MOTION_GetParameterInt("JOY_STOP_DISTANCE_USSOBSTACLE2_VALUE", 200);
    m_nStopUltrasonic3 = MOTION_GetParameterInt("JOY_STOP_DISTANCE_USSOBSTACLE3_VALUE", 120);
    m_nStopPSD = MOTION_GetParameterInt("JOY_STOP_DISTANCE_PSDOBSTACLE_VALUE", 60);
    m_nSlowDistance = MOTION_GetParameterInt("JOY_SPEEDREDUCTION_DISTANCE_VALUE", 200);
    m_nBackMovingMs = MOTION_GetParameterInt("JOY_TIME_MS_BACKMOVING_VALUE", 1000);
    m_nOneSidedSteps = MOTION_GetParameterInt("JOY_STOP_COUNT_USSOBSTACLE3_VALUE", 15);
    MOTION_Print("Joy parameters: (%d, %d, %d, %d, %d)\n", m_nStopUltrasonic1, m_nStopUltrasonic2,
                 m_nStopUltrasonic3, m_nSlowDistance, m_nBackMovingMs);
    return 0;
}

// Only the ramps restart from standstill; a back-off and its counters are cleared by the next
// command.
int CMotionJoyDrive::ResetMotion(int) {
    m_nRampedV = 0;
    m_nRampedW = 0;
    return 0;
}

int CMotionJoyDrive::OnMessageHandler(AServiceMessage* message, const RobotStateData_t*, int* v, int* w) {
    return MOTION_Dispatch(
        message, [this](AServiceMessage* m) { OnCommand(MOTION_PayloadI32(m, 0), MOTION_PayloadI32(m, 4)); },
        [&](const SensorData_t& s) { return Step(s, v, w); });
}

// A new command also ends a running back-off. The ramp goes on from the present speed, except that
// a target of 0 clears it, so 300 to 0 takes one step while 300 to 100 takes 23.
void CMotionJoyDrive::OnCommand(int v, int w) {
    m_nV = v;
    m_nW = w * kWScale;
    m_nBackMovingSteps = 0;
    m_nNearCount = 0;
    m_nPSDCount = 0;
    m_nSlowCount = 0;
    m_bBackMoving = false;
    m_nHold = 0;
    m_nDivisor = 1;
    // Reversing and turning may not be taken over by the door-sill motion.
    m_nDisabledEmergency = (m_nV < 0 || m_nW != 0) ? eDISABLE_DOORSILL : 0;
    if (m_nV == 0)
        m_nRampedV = 0;
    if (m_nW == 0)
        m_nRampedW = 0;
}

int CMotionJoyDrive::Step(const SensorData_t& data, int* v, int* w) {
    if (m_bBackMoving) {
        // The step that ends the back-off still drives backwards, so 50 steps' worth of time gives
        // 51 steps at -100.
        if (++m_nBackMovingSteps > MOTION_MsToSteps(m_nBackMovingMs))
            m_bBackMoving = false;
        *v = kBackOffV;
        *w = 0;
        // After the back-off, fresh close readings are needed before another one can start.
        m_nNearCount = 0;
        m_nPSDCount = 0;
        return eMOTION_STATE_RUNNING;
    }
    m_nBackMovingSteps = 0;
    const int nStateLeft = data.m_anUltrasonic[ULTRASONIC_STATE_LEFT];
    const int nStateRight = data.m_anUltrasonic[ULTRASONIC_STATE_RIGHT];
    // Exactly one state is 0 and the sum is positive: (1, 0) counts, (2, 2) and (0, 0) do not.
    const bool bOneSided = ((nStateLeft == 0) != (nStateRight == 0)) && nStateLeft + nStateRight > 0;
    m_nOneSidedCount = bOneSided ? static_cast<int16_t>(m_nOneSidedCount + 1) : 0;
    int nStopDistance = m_nStopUltrasonic1;
    // With the default of 15 this takes hold at the 16th one-sided reading in a row, and it takes
    // precedence over a state of 2.
    if (m_nOneSidedCount > m_nOneSidedSteps)
        nStopDistance = m_nStopUltrasonic3;
    else if (nStateLeft == 2 || nStateRight == 2)
        nStopDistance = m_nStopUltrasonic2;

    // Each count is of consecutive readings; a single one beyond the distance sets it back to 0,
    // which filters out stray echoes.
    m_nNearCount = MOTION_UltrasonicBelow(data, nStopDistance) ? m_nNearCount + 1 : 0;
    m_nSlowCount = MOTION_UltrasonicBelow(data, m_nSlowDistance) ? m_nSlowCount + 1 : 0;
    m_nPSDCount = MOTION_PSDBelow(data, m_nStopPSD) ? m_nPSDCount + 1 : 0;
    const bool bSlow = m_nSlowCount > 2;
    const bool bPSDStop = m_nPSDCount >= 3;

    bool bSlowedNow = false;
    // Obstacles matter only when driving forward; reversing or turning on the spot neither backs
    // off nor starts a slow-down.
    if (m_nV > 0) {
        if (m_nNearCount > 1 || bPSDStop) {
            *v = kBackOffStartV;
            *w = 0;
            m_bBackMoving = true;
            MOTION_Print("Backmoving starts..... S(%d, %d) P(%d, %d)\n", data.m_anUltrasonic[ULTRASONIC_LEFT],
                         data.m_anUltrasonic[ULTRASONIC_RIGHT], data.m_anPSDRangemm[0],
                         data.m_anPSDRangemm[1]);
            return eMOTION_STATE_RUNNING;
        }
        if (bSlow) {
            m_nDivisor = kSlowDivisor;
            // Reloaded by each slow reading, so the hold runs from the last one.
            m_nHold = kSlowHoldSteps;
            bSlowedNow = true;
        }
    }
    // The divisor returns to 1 in the same step that brings the hold to 0, so the 100th step after
    // the last slow reading is at full speed.
    if (!bSlowedNow) {
        if (m_nHold > 0)
            --m_nHold;
        if (m_nHold == 0)
            m_nDivisor = 1;
    }
    // The ramp runs undivided: at 300 with divisor 3 the output is 100, and it is 300 again as
    // soon as the divisor is 1.
    m_nRampedV = MOTION_MoveTowards(m_nRampedV, m_nV, kRampV);
    m_nRampedW = MOTION_MoveTowards(m_nRampedW, m_nW, kRampW);
    *v = m_nRampedV / m_nDivisor;
    *w = (m_nRampedW / kWScale) / m_nDivisor;
    return eMOTION_STATE_RUNNING;
}
