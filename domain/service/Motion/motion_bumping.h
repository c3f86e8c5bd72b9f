#pragma once
// Motion 11 "BumpingMotion": the emergency motion of every accepted bump. It backs off a few
// centimetres from the bump point, turns away (by the interrupted motion's avoidance mode)
// until its memory of nearby obstacles shows a clear way, and drives on along the obstacle
// until something is ahead again; then the interrupted motion resumes. A robot that keeps
// bumping at one place escapes with a fixed set of moves and follows the wall on its right for
// a while.
#include <cstdint>

#include "Motion/cliff_map.h"
#include "Motion/imotion.h"
#include "Motion/narrow_area.h"
#include "catalog/das_records.h"

class CBlackBoxServiceMessage;

// Bump bits of the bumper event.
enum eBumpBit_t : uint32_t {
    eBUMP_FRONT = 0x10,
    eBUMP_REAR = 0x20,
    eBUMP_WHEEL_CURRENT = 0x100,
    eBUMP_SLAM = 0x200,
    eBUMP_ACCELERATION = 0x1000,
    eBUMP_FLOOR_SENSOR = 0x10000,
    eBUMP_GYRO = 0x100000,
    eBUMP_LEFT_WHEEL_DROP = 0x1000000,
    eBUMP_RIGHT_WHEEL_DROP = 0x4000000,
};

class CMotionBumping : public AEmergencyMotion {
public:
    static const char* const m_pcNameMotion;

    enum ePhase_t {
        ePHASE_IDLE = 0,
        ePHASE_BACK_OFF = 1,
        ePHASE_TURN = 2,
        ePHASE_DRIVE_ON = 3,
        ePHASE_ESCAPE = 4,
        ePHASE_FOLLOW_WALL = 5,
    };
    static constexpr int OBSTACLE_BINS = 36;

    explicit CMotionBumping(int number) : AEmergencyMotion(number) {}
    ~CMotionBumping() override;

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    const char* GetName() override { return m_pcNameMotion; }
    int Initialize() override;
    int Finalize() override;
    int GetDisabledEmergencyMotion() override { return m_nDisabledEmergencyMotion; }
    int SetSafeMode(int level) override;
    int ResetMotion(int number) override;
    int SetCliffMapState(int* xs, int* ys, int capacity, int count) override;
    bool GetReverseState() override { return m_nReverseState != 0; }

    int GetPhase() const { return m_nPhase; }
    int GetStuckCount() const { return m_nCntForRobotStuck; }

private:
    void OnCommand(AServiceMessage* message);
    int BumpStep(const SensorData_t& s, int* v, int* w);
    void LogBump(const SensorData_t& s);
    int BackOff(const SensorData_t& s, int* v, int* w);
    // Known cliffs right behind the robot turn the back-off into a short drive forward.
    void CheckCliffBehind(const SensorData_t& s, int* v);
    int Turn(const SensorData_t& s, int* v, int* w);
    int DriveOn(const SensorData_t& s, int* v, int* w);
    int Escape(const SensorData_t& s, int* v, int* w);
    int FollowWall(const SensorData_t& s, int* v, int* w);
    // Ends the motion: rest, idle, state 6.
    int End(int* v, int* w);
    int ObstacleBin(int relativeAngle, int headingDeg) const;
    void MarkBins(const int* angles, int count, int value, int headingDeg);
    void AgeBins(const int* angles, int count, int headingDeg);
    bool IsFrontClear(int headingDeg) const;

    CBlackBoxServiceMessage* m_poBlackBox = nullptr;
    CMotionDecideNarrowArea* m_poNarrowArea = nullptr;
    CCliffMapView m_oCliffMap;

    uint32_t m_nBumpBits = 0;
    int32_t m_nAvoidanceMode = 0;
    uint8_t m_nAllClear = 0;
    uint8_t m_nOption = 0;
    int32_t m_nPhase = ePHASE_IDLE;
    int32_t m_nDisabledEmergencyMotion = 0;
    uint8_t m_nNarrow = 0;
    int32_t m_nUltrasonicThreshold = 130;
    int32_t m_nDistanceThreshold = 50;
    uint8_t m_nReverseState = 0;
    int32_t m_nStepCount = 0;
    int32_t m_nForwardCount = 0;
    int32_t m_nFirstTurn = 0;
    int32_t m_nBumpBin = 0;
    int32_t m_anObstacleBin[OBSTACLE_BINS] = {};
    int32_t m_nBumpHeading = 0;  // degrees
    int32_t m_nBumpX = 0;
    int32_t m_nBumpY = 0;
    int32_t m_nBackOffDistance = 30;
    int32_t m_nBackOffGain = 5;
    int32_t m_nBackOffSpeedLimit = 200;
    int32_t m_nFreshBin = 10;
    int32_t m_nStepsPerSecond = 50;
    uint8_t m_nNewBump = 0;
    int32_t m_nConsecutiveBumps = 0;
    int32_t m_nCliffBehindCount = 0;
    int32_t m_nEndCount = 0;
    int32_t m_nCliffBehindSteps = 0;  // held at 5
    int32_t m_nLastFrontBump = 0;
    int32_t m_nCntForRobotStuck = 0;
    int32_t m_nWallMode = 0;
    int32_t m_nEscapeStartX = 0;
    int32_t m_nEscapeStartY = 0;
    int32_t m_nActionIndex = 0;
    int32_t m_nActionSteps = 0;
    int16_t m_nCycleMode = 0;
    int32_t m_nTimeLimitMs = 10000;
    int32_t m_nTimeLimitSteps = 0;
};
