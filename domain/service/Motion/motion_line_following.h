#pragma once
// Motion 6 "LineFollowing": drives along a straight segment from a start to an end point (the
// lanes of the zigzag behaviours, sector corners, docking). The work is done by its
// line-following kernel; the motion reads the command, hands on the robot state and the safe
// level and applies the command's time limit.
#include "Motion/imotion.h"
#include "Motion/motion_timeout.h"

class CLineFollowing;

class CMotionLineFollowing : public AMotion {
public:
    static const char* const m_pcNameMotion;

    explicit CMotionLineFollowing(int number) : AMotion(number) {}
    ~CMotionLineFollowing() override;
    CMotionLineFollowing(const CMotionLineFollowing&) = delete;
    CMotionLineFollowing& operator=(const CMotionLineFollowing&) = delete;

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    int GetAvoidanceMode() override { return m_nAvoidanceMode; }
    const char* GetName() override { return m_pcNameMotion; }
    int Initialize() override;
    int Finalize() override;
    int SetSafeMode(int level) override;
    // After an emergency motion (any but the door-sill motion) the line following resumes
    // off the line, going round what it met.
    int ResetMotion(int number) override;

private:
    int m_nAvoidanceMode = 0;
    int m_nSafeMode = 0;
    CLineFollowing* m_poKernel = nullptr;
    CMotionTimeOut m_oTimeOut;
};
