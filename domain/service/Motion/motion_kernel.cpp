/*
 * Stores the limits shared by the kernels and passes safe level and robot state on to the wall
 * follower.
 */
#include "Motion/motion_kernel.h"

#include "catalog/motion_numbers.h"

int AMotionKernel::SetSafeMode(int mode) {
    m_nSafeMode = mode;
    m_oWallFollowing.SetSafeMode(mode);
    return 0;
}

int AMotionKernel::SetRobotStateData(const RobotStateData_t* robotState) {
    m_oWallFollowing.SetRobotStateData(robotState);
    return 0;
}

void AMotionKernel::ResetKernel(int wallDistance, int speedReductionDistance) {
    m_nVMax = 300;
    m_nWMax = 60;
    m_nAvoidanceMode = eAVOIDANCEMODE_STOP;
    m_nSpeedReductionDistance = speedReductionDistance;
    m_nWallDistance = wallDistance;
    m_nSafeMode = 0;
    m_bSideChoice = false;
}

// Right after ResetKernel, SetLimits(-1, 100, -1) leaves 300 and the stop mode in place and raises
// only the turn limit to 100.
void AMotionKernel::SetLimits(int vMax, int wMax, int avoidanceMode) {
    SetUnlessKept(&m_nVMax, vMax);
    SetUnlessKept(&m_nWMax, wMax);
    SetUnlessKept(&m_nAvoidanceMode, avoidanceMode);
}
