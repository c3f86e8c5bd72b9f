#pragma once
// Motion 5 "WallFollowing": follows a wall on the side its command names with its own wall
// follower, until the command's time-out, a stop at an obstacle (mode 0) or the next command.
#include "Motion/imotion.h"
#include "Motion/motion_timeout.h"
#include "Motion/wall_following_slot.h"


class CMotionWallFollowing : public AMotion {
public:
    static const char* const m_pcNameMotion;

    explicit CMotionWallFollowing(int number) : AMotion(number) {}
    ~CMotionWallFollowing() override;

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    int GetAvoidanceMode() override { return m_nAvoidanceMode; }
    const char* GetName() override { return m_pcNameMotion; }
    int Initialize() override;
    int Finalize() override;
    int GetDisabledEmergencyMotion() override { return m_nDisabledEmergencyMotion; }
    int SetSafeMode(int level) override;
    int ResetMotion(int number) override;

private:
    void SetWallFollowingParameter(AServiceMessage* message, const RobotStateData_t* robotState);
    int FollowWall(AServiceMessage* message, int* v, int* w);

    int m_nAvoidanceMode = eAVOIDANCEMODE_STOP;
    CWallFollowingSlot m_oWallFollowing;
    int m_nWallDistance = 0;
    int m_nMaxV = 0;
    int m_nMaxW = 60;
    int m_nMode = 0;
    CMotionTimeOut m_oTimeOut;
    int m_nDisabledEmergencyMotion = 0;
};
