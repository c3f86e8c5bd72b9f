#pragma once
// Motion 1 "MoveByVelocity": drives the commanded linear and angular velocity; stops at a cliff
// at once and ramps down at an obstacle in front.
#include "Motion/imotion.h"

struct SensorData_t;

class CMotionMoveByVelocity : public AMotion {
public:
    static const char* const m_pcNameMotion;

    explicit CMotionMoveByVelocity(int number) : AMotion(number) {}

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    int GetAvoidanceMode() override { return eAVOIDANCEMODE_KEEP_RIGHT; }
    const char* GetName() override { return m_pcNameMotion; }
    int Initialize() override;

private:
    int Step(const SensorData_t& data, int* v, int* w);

    int m_nV = 0;
    int m_nW = 0;
    int m_nIgnoreObstacles = 0;
};
