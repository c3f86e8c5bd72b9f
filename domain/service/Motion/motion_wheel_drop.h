#pragma once
// Motion 13 "WheelDropMotion": started on every wheel-drop change while an ordinary motion runs.
// While a wheel hangs it rocks the robot (turning, or driving straight after repeated drops at
// one place) to get the wheel back on the floor; once both wheels are down it backs off, and
// with avoidance mode 2 or 3 turns away and drives off. It fails after three rocking phases or
// after ten drops without the robot moving.
#include <cstdint>

#include "Motion/imotion.h"
#include "catalog/das_records.h"

class CMotionWheelDrop : public AEmergencyMotion {
public:
    static const char* const m_pcNameMotion;

    enum ePhase_t {
        ePHASE_IDLE = -1,
        ePHASE_ROCK_FIRST = 0,
        ePHASE_ROCK_SECOND = 1,
        ePHASE_ROCK_THIRD = 2,
        ePHASE_BACK_OFF_END = 10,
        ePHASE_TURN_AWAY = 11,
        ePHASE_DRIVE_OFF = 12,
    };

    explicit CMotionWheelDrop(int number) : AEmergencyMotion(number) {}

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    const char* GetName() override { return m_pcNameMotion; }
    int Initialize() override;

    int GetPhase() const { return m_nPhase; }

private:
    void OnCommand(AServiceMessage* message, const RobotStateData_t* robotState);
    int Step(const SensorData_t& s, int* v, int* w);
    // Counts drops at one place on the first step after a command; true when there were too many.
    bool CountDropsWithoutMovement(const SensorData_t& s);
    int BackOff(int* v, int* w);
    int Rock(int* v, int* w);
    int TurnAway(int* v, int* w);
    int DriveOff(const SensorData_t& s, int* v, int* w);
    bool WheelDropped() const { return m_nLeft != 0 || m_nRight != 0; }

    int32_t m_nAvoidanceMode = 0;
    uint8_t m_nLeft = 0;
    uint8_t m_nRight = 0;
    int32_t m_bWheelDropMotionPossible = 1;
    int32_t m_nPhase = ePHASE_IDLE;
    int32_t m_nStepCount = 0;
    int32_t m_nTurnCount = 0;
    int32_t m_nDriveCount = 0;
    int32_t m_nLongPhaseSteps = 200;
    int32_t m_nUnitSteps = 10;
    uint8_t m_nNewCommand = 0;
    int32_t m_nPreviousX = 0;
    int32_t m_nPreviousY = 0;
    int32_t m_nPreviousTheta = 0;
    int32_t m_nCntForWheeldropWithoutMovement = 0;
    int32_t m_nDirectionThreshold = 5;
    int32_t m_nFailureThreshold = 10;
    uint8_t m_nAwayFromWheelDropPosition = 0;
    int32_t m_nEscapeCount = 0;
};
