#pragma once
// The wall follower that a kernel or motion drives round obstacles with: made afresh with the
// owner's distances at each Initialize, released with the owner, and passed the safe level,
// robot state and resume calls the owner receives. Calls before Create do nothing.
#include "Motion/robot_state_data.h"

class CWallFollowing;

class CWallFollowingSlot {
public:
    CWallFollowingSlot() = default;
    ~CWallFollowingSlot();
    CWallFollowingSlot(const CWallFollowingSlot&) = delete;
    CWallFollowingSlot& operator=(const CWallFollowingSlot&) = delete;

    void Create(int turnDistanceWall, int turnDistanceObstacle, int turnDistanceOneDirection, int wallDistance,
                int cornerApproachingDistance, int speedReductionDistance);
    void Release();
    bool IsCreated() const { return m_poWallFollowing != nullptr; }

    void SetSafeMode(int mode);
    void SetRobotStateData(const RobotStateData_t* robotState);
    void ResetMotion();

    CWallFollowing* operator->() const { return m_poWallFollowing; }

private:
    CWallFollowing* m_poWallFollowing = nullptr;
};
