#pragma once
// Motion 9 "MoveForward": drives straight forward or backward by a signed distance, slowing
// down near obstacles and stopping at them (forward only), or, as a timed run, for a fixed
// number of steps with a ramp down at the end and no obstacle test at all.
#include <cstdint>

#include "Motion/imotion.h"
#include "Motion/motion_timeout.h"

struct SensorData_t;

class CMotionMoveForward : public AMotion {
public:
    static const char* const m_pcNameMotion;

    explicit CMotionMoveForward(int number) : AMotion(number) {}

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    int GetAvoidanceMode() override { return m_nAvoidanceMode; }
    const char* GetName() override { return m_pcNameMotion; }
    // Reads the parameter keys.
    int Initialize() override;
    int GetDisabledEmergencyMotion() override { return m_nDisabledEmergencyMotion; }

    // A new distance and speed: the next step starts the move afresh.
    void SetBasicMoveParameter(int distance, int speed);
    // One step of the move or of the timed run from a raw sensor message, without the time
    // limit; running (0) for any other message.
    int MoveForward(AServiceMessage* sensor, int* v, int* w);
    int MoveForwardUsingCounts(AServiceMessage* sensor, int* v, int* w);
    // Counts one step against the command's time limit: 1 when it has expired, else 0.
    int CheckTimeOut() { return m_oTimeOut.CheckTimeOut(); }

private:
    int MoveForward(const SensorData_t& data, int* v, int* w);
    int MoveForwardUsingCounts(const SensorData_t& data, int* v, int* w);
    bool IsObstacleAhead(const SensorData_t& data) const;

    int m_nAvoidanceMode = 0;
    int m_nDisabledEmergencyMotion = 0;
    CMotionTimeOut m_oTimeOut;
    int m_nSpeed = 0;
    int m_nDistance = 0;  // mm; negative drives backwards
    int m_nTimedRun = 0;  // 1: a timed run
    bool m_bStarted = false;
    int m_nStartX = 0;
    int m_nStartY = 0;
    int m_nStartHeading = 0;  // hundredths of a degree
    int m_nStartOdometer = 0;
    int m_nNearEndCount = 0;
    int16_t m_nOneSidedCount = 0;

    int m_nPSDStopDistance = 40;
    int m_nUSStopDistance1 = 85;
    int m_nUSStopDistance2 = 90;
    int m_nUSStopDistance3 = 95;
    int m_nSpeedReductionDistance = 200;
    int m_nSpeedReductionRate = 3;
    int m_nUSStopCount3 = 15;
};
