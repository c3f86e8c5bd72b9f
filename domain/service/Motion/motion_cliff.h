#pragma once
// Motion 12 "CliffMotion": the emergency motion when a floor sensor sees a cliff, or when the
// robot turns on the spot at a door frame. It backs away from the edge, turns away by an angle
// that depends on which sensors saw the cliff and on the avoidance mode, drives on 180 mm,
// turns back by 89 degrees and drives another 300 mm watching for obstacles; then the
// interrupted motion resumes. It records where the cliff was in the shared cliff map, which it
// reads itself (and the bumping and door-sill motions read) so as not to back onto a known edge.
#include <cstdint>

#include "Motion/imotion.h"
#include "catalog/das_records.h"

class CMotionCliff : public AEmergencyMotion {
public:
    static const char* const m_pcNameMotion;

    enum eInnerState_t {
        eCLIFF_IDLE = 0,
        eCLIFF_BACK_OFF = 1,
        eCLIFF_TURN_AWAY = 2,
        eCLIFF_DRIVE_ON = 3,
        eCLIFF_TURN_BACK = 4,
        eCLIFF_DRIVE_ON_CHECKING = 5,
    };

    explicit CMotionCliff(int number) : AEmergencyMotion(number) {}

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    const char* GetName() override { return m_pcNameMotion; }
    int Initialize() override;
    int GetDisabledEmergencyMotion() override { return m_nDisabledEmergencyMotion; }
    // Keeps the service's arrays; a capacity of 0 empties the ring. Answers the valid points.
    int SetCliffMapState(int* xs, int* ys, int capacity, int count) override;
    bool GetReverseState() override { return m_nReverseState != 0; }

    int GetInnerState() const { return m_nCliffMotionInnerState; }
    int GetTargetHeading() const { return m_nTargetHeading; }

private:
    void OnCommand(AServiceMessage* message);
    int Step(const SensorData_t& s, const RobotStateData_t* robotState, int* v, int* w);
    void StartManoeuvre(const SensorData_t& s);
    // The robot has backed off from where the deep-cliff count began.
    bool BackedAwayFromDeepCliff(const SensorData_t& s) const;
    int BackOff(const SensorData_t& s, const RobotStateData_t* robotState, int* v, int* w);
    // Known cliffs right behind the robot: may turn the back-off into a short drive forward.
    void CheckCliffBehind(const SensorData_t& s, int* v);
    void RecordCliff();
    int TurnAway(const SensorData_t& s, int* v, int* w);
    int DriveOn(const SensorData_t& s, int* v, int* w);
    int TurnBack(const SensorData_t& s, int* v, int* w);
    int DriveOnChecking(const SensorData_t& s, int* v, int* w);
    bool SeesObstacle(const SensorData_t& s) const;
    // Ends the manoeuvre: idle, state 6.
    int Complete();
    void PrintState() const;

    int32_t m_nAvoidanceMode = 0;
    int16_t m_anCliffWord[3] = {};
    uint8_t m_nActive = 0;
    int32_t m_nDoorsillStartX = 0;
    int32_t m_nDoorsillStartY = 0;
    bool m_bFromCliffMotion = false;
    bool m_bFromCliffOrDoorsill = false;
    int32_t m_nFullManoeuvre = 0;

    int32_t m_nCliffMotionInnerState = eCLIFF_IDLE;
    uint8_t m_nNewCommand = 1;
    uint8_t m_nReverseState = 0;
    uint8_t m_nObstacle = 0;
    int32_t m_nDisabledEmergencyMotion = 0;
    int32_t m_nStartHeading = 0;  // degrees
    int32_t m_nStartX = 0;
    int32_t m_nStartY = 0;
    int32_t m_nPreviousX = 0;
    int32_t m_nPreviousY = 0;
    int32_t m_nTargetHeading = 0;  // degrees
    int32_t m_nTurnAngle = 0;      // degrees
    int32_t m_nBackOffDistance = 50;
    int32_t m_nForwardDistance = 180;
    int32_t m_nBackOffSteps = 0;
    int32_t m_nTurnSteps = 0;
    uint32_t m_nForwardWindow = 20;  // steps of driving forward before the back-off proper
    uint32_t m_nForwardWindowLimit = 20;
    int32_t m_nDeepCliffCount = 0;
    int32_t m_nDeepCliffX = 0;  // pose where the count began
    int32_t m_nDeepCliffY = 0;
    int32_t m_nDeepCliffHeading = 0;  // degrees
    int32_t m_nBackOffGain = 4;
    int32_t m_nTurnGain = 3;
    int32_t m_nForwardGain = 3;
    int32_t m_nTurnRateLimit = 120;
    int32_t m_nAngleOffset = 1;
    int32_t m_nUltrasonicThreshold = 105;
    int32_t m_nDistanceThreshold = 30;

    int* m_pnMapX = nullptr;
    int* m_pnMapY = nullptr;
    int32_t m_nMapCapacity = 0;
    int32_t m_nMapWriteIndex = 0;
    bool m_bMapWrapped = false;
    bool m_abRecord[3] = {};

    int32_t m_nBandMargin = 50;
    int32_t m_nCliffBehindCount = 0;
    int32_t m_nEndCount = 0;
    int32_t m_nBackingSteps = 0;  // held at 5
    int32_t m_nBackOffSpeed = 0;  // the back-off's v before a stall changes it, last step
};
