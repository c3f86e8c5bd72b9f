#pragma once
// Motion 4 "JoyDrive": follows the remote control's joystick with its own ramps, slows down near
// obstacles and backs away from one that comes too close while driving forward.
#include <cstdint>

#include "Motion/imotion.h"

struct SensorData_t;

class CMotionJoyDrive : public AMotion {
public:
    static const char* const m_pcNameMotion;

    explicit CMotionJoyDrive(int number) : AMotion(number) {}

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    int GetAvoidanceMode() override { return eAVOIDANCEMODE_STOP; }
    const char* GetName() override { return m_pcNameMotion; }
    int Initialize() override;
    int GetDisabledEmergencyMotion() override { return m_nDisabledEmergency; }
    int ResetMotion(int number) override;

private:
    void OnCommand(int v, int w);
    int Step(const SensorData_t& data, int* v, int* w);

    int m_nV = 0;        // commanded, mm/s
    int m_nW = 0;        // commanded, hundredths of a degree per second
    int m_nRampedV = 0;  // same units
    int m_nRampedW = 0;
    int m_nDivisor = 1;
    int m_nHold = 0;  // steps the slow-down still holds
    bool m_bBackMoving = false;
    int m_nBackMovingSteps = 0;
    int m_nNearCount = 0;
    int m_nPSDCount = 0;
    int m_nSlowCount = 0;
    int16_t m_nOneSidedCount = 0;
    int m_nDisabledEmergency = 0;

    int m_nStopUltrasonic1 = 150;
    int m_nStopUltrasonic2 = 200;
    int m_nStopUltrasonic3 = 120;
    int m_nStopPSD = 60;
    int m_nSlowDistance = 200;
    int m_nBackMovingMs = 1000;
    int m_nOneSidedSteps = 15;
};
