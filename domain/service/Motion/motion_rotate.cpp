/*
 * Registers two turning motions that share one command layout and leave the control law to the
 * kernel. ReadCommand loads the kernel, the time-out and the reported settings from the message;
 * Step then has the kernel turn each sensor packet into speeds and a state. The two differ in the
 * kernel routine they call and in the unwind flag, which only the absolute turn reads.
 */
#include "Motion/motion_rotate.h"

#include "Motion/basic_move_kernel.h"
#include "Motion/motion_payload.h"
#include "Motion/motion_table.h"

REGISTER_MOTION(CMotionAbsRotate, eMOTION_ABS_ROTATE);
REGISTER_MOTION(CMotionRelRotate, eMOTION_REL_ROTATE);

const char* const CMotionAbsRotate::m_pcNameMotion = "AbsRotate";
const char* const CMotionRelRotate::m_pcNameMotion = "RelRotate";

namespace {

constexpr int kTurnDistanceObstacle = 140;

// Both rotate commands: i32 wMax at 0, angle at 4, time-out at 8, avoidance mode at 12,
// disabled-emergency mask at 16.
void ReadRotateCommand(AServiceMessage* message, CBasicMove* kernel, int* avoidanceMode, int* disabledMask,
                       CMotionTimeOut* timeOut) {
    const int nWMax = MOTION_PayloadI32(message, 0);
    const int nAngle = MOTION_PayloadI32(message, 4);
    // A wMax of -1 keeps the maximum already in force, so a limit from an earlier command carries
    // over.
    kernel->SetBasicMoveParameter(0, 0, nAngle, -1, nWMax, -1, false, 1, false);
    timeOut->Start(MOTION_PayloadI32(message, 8));
    *avoidanceMode = MOTION_PayloadI32(message, 12);
    *disabledMask = MOTION_PayloadI32(message, 16);
}

}  // namespace

CMotionAbsRotate::CMotionAbsRotate(int number) : ABasicMoveMotion(number, kTurnDistanceObstacle) {}

void CMotionAbsRotate::ReadCommand(AServiceMessage* message) {
    ReadRotateCommand(message, m_poKernel, &m_nAvoidanceMode, &m_nDisabledEmergencyMotion, &m_oTimeOut);
    // The flag follows the five i32 fields, which fill bytes 0 to 19. A payload that ends there
    // reads as 0, which means no unwinding.
    m_bUnwind = MOTION_PayloadU8(message, 20) != 0;
}

int CMotionAbsRotate::Step(const SensorData_t* data, int* v, int* w) {
    return m_poKernel->RotateAbsoluteAngle(data, v, w, m_bUnwind);
}

CMotionRelRotate::CMotionRelRotate(int number) : ABasicMoveMotion(number, kTurnDistanceObstacle) {}

void CMotionRelRotate::ReadCommand(AServiceMessage* message) {
    ReadRotateCommand(message, m_poKernel, &m_nAvoidanceMode, &m_nDisabledEmergencyMotion, &m_oTimeOut);
}

int CMotionRelRotate::Step(const SensorData_t* data, int* v, int* w) {
    return m_poKernel->RotateRelativeAngle(data, v, w);
}
