#pragma once
// Motion 15 "MotorErrorMotion": started on a wheel-motor fault. It turns the robot on the spot
// alternately left and right and ends as soon as a whole turning phase passes without a new
// fault; a fault in each of the first three phases fails it after the fourth.
#include <cstdint>

#include "Motion/imotion.h"

class CMotionMotorError : public AEmergencyMotion {
public:
    static const char* const m_pcNameMotion;

    static constexpr int PHASE_IDLE = -1;
    static constexpr int PHASE_COUNT = 4;

    explicit CMotionMotorError(int number) : AEmergencyMotion(number) {}

    // Motion commands and sensor steps, and the "DasEvent" events the service passes on while
    // this motion is current.
    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    const char* GetName() override { return m_pcNameMotion; }
    int Initialize() override;

    int GetPhase() const { return m_nPhase; }
    int GetPhaseSteps() const { return m_nPhaseSteps; }

private:
    int Step(int* v, int* w);

    int32_t m_nPhase = PHASE_IDLE;
    int32_t m_nStepCount = 0;
    uint8_t m_nFaultSeen = 0;
    int32_t m_nPhaseSteps = 100;
    int32_t m_nTurnSpeed = 60;
};
