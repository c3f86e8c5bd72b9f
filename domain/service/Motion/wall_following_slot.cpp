/*
 * Owns at most one heap-allocated wall follower through a raw pointer that is null while none
 * exists. Create and the destructor both go through Release, and the forwarding calls test the
 * pointer first.
 */
#include "Motion/wall_following_slot.h"

#include "Motion/wall_follow_kernel.h"

CWallFollowingSlot::~CWallFollowingSlot() {
    Release();
}

void CWallFollowingSlot::Create(int turnDistanceWall, int turnDistanceObstacle, int turnDistanceOneDirection,
                                int wallDistance, int cornerApproachingDistance, int speedReductionDistance) {
    // Without this, a second Create would leak the earlier follower.
    Release();
    m_poWallFollowing = new CWallFollowing();
    m_poWallFollowing->Initialize(turnDistanceWall, turnDistanceObstacle, turnDistanceOneDirection, wallDistance,
                                  cornerApproachingDistance, speedReductionDistance);
}

void CWallFollowingSlot::Release() {
    if (m_poWallFollowing == nullptr)
        return;
    m_poWallFollowing->Finalize();
    delete m_poWallFollowing;
    // Clearing the pointer lets the destructor run after an explicit Release without deleting
    // twice.
    m_poWallFollowing = nullptr;
}

void CWallFollowingSlot::SetSafeMode(int mode) {
    if (m_poWallFollowing != nullptr)
        m_poWallFollowing->SetSafeMode(mode);
}

void CWallFollowingSlot::SetRobotStateData(const RobotStateData_t* robotState) {
    if (m_poWallFollowing != nullptr)
        m_poWallFollowing->SetRobotStateData(robotState);
}

void CWallFollowingSlot::ResetMotion() {
    if (m_poWallFollowing != nullptr)
        m_poWallFollowing->ResetMotion();
}
