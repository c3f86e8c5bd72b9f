#pragma once
// Events of the sensor/actuator service ("DasEvent"): the robot's state flags, emergency stops,
// and the start of the wheel-drop, bumping and motor-error motions.
#include <cstdint>

#include "Motion/motion_arbiter.h"

class AServiceMessage;

class CMotionEventHandler {
public:
    CMotionEventHandler(CMotionContext& context, CMotionArbiter& arbiter)
        : m_roContext(context), m_roArbiter(arbiter) {}

    void OnEvent(AServiceMessage* message);

    // Whether an event reports a fault that must stop the robot at once.
    static bool IsEmergencyStop(uint32_t code, uint32_t bits);

private:
    void TakeCurrentState(uint32_t bits);
    void TakeFlags(uint32_t code, uint32_t bits);
    bool StartBumpingMotion(uint32_t bits);
    void TakeFloorType(uint32_t bits);

    CMotionContext& m_roContext;
    CMotionArbiter& m_roArbiter;
};
