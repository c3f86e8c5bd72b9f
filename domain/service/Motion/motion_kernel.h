#pragma once
// What the basic-move and line-following kernels share: the speed limits and avoidance mode of
// the current command, the wall and speed-reduction distances, the safe level, and the kernel's
// own wall follower, which gets the safe level and robot state the kernel is given.
#include <cstdint>

#include "Motion/robot_state_data.h"
#include "Motion/wall_following_slot.h"

class AMotionKernel {
public:
    AMotionKernel(const AMotionKernel&) = delete;
    AMotionKernel& operator=(const AMotionKernel&) = delete;

    int SetSafeMode(int mode);
    int SetRobotStateData(const RobotStateData_t* robotState);

protected:
    AMotionKernel() = default;
    ~AMotionKernel() = default;

    // The shared values of a fresh kernel.
    void ResetKernel(int wallDistance, int speedReductionDistance);
    // A new command's limits: -1 keeps each.
    void SetLimits(int vMax, int wMax, int avoidanceMode);
    // `value` into `member` unless it is -1, which keeps the member.
    static void SetUnlessKept(int32_t* member, int value) {
        if (value != -1)
            *member = value;
    }

    int32_t m_nVMax = 300;
    int32_t m_nWMax = 60;
    int32_t m_nAvoidanceMode = 0;
    int32_t m_nSpeedReductionDistance = 0;
    int32_t m_nWallDistance = 0;
    int32_t m_nSafeMode = 0;
    bool m_bSideChoice = false;
    CWallFollowingSlot m_oWallFollowing;
};
