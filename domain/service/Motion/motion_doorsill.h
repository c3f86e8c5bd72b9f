#pragma once
// Motion 14 "DoorsillMotion": started when a floor sensor sees a door sill. It either climbs
// over the sill, steering by which sensors see it, or (when climbing is not allowed) avoids it
// with a sidestep: back off, turn away, drive aside, turn back, drive on.
#include <cstdint>

#include "Motion/cliff_map.h"
#include "Motion/imotion.h"
#include "catalog/das_records.h"

class CMotionDoorsill : public AEmergencyMotion {
public:
    static const char* const m_pcNameMotion;

    enum ePhase_t {
        ePHASE_IDLE = -1,
        ePHASE_BACK_OFF = 0,  // also the one phase of climbing
        ePHASE_TURN_AWAY = 1,
        ePHASE_SIDESTEP = 2,
        ePHASE_TURN_BACK = 3,
        ePHASE_DRIVE_ON = 4,
    };

    explicit CMotionDoorsill(int number) : AEmergencyMotion(number) {}

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    const char* GetName() override { return m_pcNameMotion; }
    int Initialize() override;
    int ResetMotion(int number) override;
    int SetCliffMapState(int* xs, int* ys, int capacity, int count) override;

    int GetPhase() const { return m_nPhase; }
    int GetSideCode() const { return m_nSideCode; }
    int GetTurningSteps() const { return m_nTurningSteps; }

private:
    void OnCommand(AServiceMessage* message);
    int Climb(const SensorData_t& s, int* v, int* w);
    int Avoid(const SensorData_t& s, int* v, int* w);
    int BackOff(const SensorData_t& s, int* v, int* w);
    int Turn(int sign, int nextPhase, int* v, int* w);
    int Sidestep(const SensorData_t& s, int* v, int* w);
    int DriveOn(const SensorData_t& s, int* v, int* w);
    bool IsFree(const SensorData_t& s) const;
    // Ends the motion: idle, state 6.
    int End();

    uint8_t m_nActive = 0;
    int32_t m_nAvoidanceMode = 0;
    int32_t m_nNoClimb = 0;
    int16_t m_anSillWord[3] = {};
    int32_t m_nPhase = ePHASE_IDLE;
    int32_t m_nStepCount = 0;
    int32_t m_nTurnCount = 0;
    int32_t m_nDriveCount = 0;
    int32_t m_nUnitSteps = 10;
    int32_t m_nSideCode = 1;
    int32_t m_nTurningSteps = 50;
    int32_t m_nObstacleThreshold = 100;
    int32_t m_nClimbingSpeed = 200;
    CCliffMapView m_oCliffMap;
    int32_t m_nCliffBehindCount = 0;
    int32_t m_nEndCount = 0;
    int32_t m_nFirstSteps = 0;  // held at 5
};
