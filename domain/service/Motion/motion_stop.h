#pragma once
// Motion 0 "Stop": brings the robot to rest within the commanded time, decelerating linearly
// from the velocities in force when the command arrived.
#include "Motion/imotion.h"

class CMotionStop : public AMotion {
public:
    static const char* const m_pcNameMotion;

    explicit CMotionStop(int number) : AMotion(number) {}

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    int GetAvoidanceMode() override { return eAVOIDANCEMODE_STOP; }
    const char* GetName() override { return m_pcNameMotion; }
    int Initialize() override;
    // The robot stands: no emergency motion may start.
    int GetDisabledEmergencyMotion() override { return 0x3B; }

private:
    int m_nStopTime = 300;  // ms
    bool m_bNewCommand = false;
    float m_fDv = 0.0f;  // per-step decrements
    float m_fDw = 0.0f;
};
