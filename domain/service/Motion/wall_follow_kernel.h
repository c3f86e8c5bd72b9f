#pragma once
// The wall-following kernel: once per sensor packet it turns the side distance sensors and the
// front ultrasonic sensors into v and w that keep a wall at a set lateral distance on the right
// or the left. Around the core steering law it turns away from obstacles ahead (with a short
// memory of obstacle directions), runs on and searches in a widening arc when the wall ends,
// backs off and turns at a flat wall met head-on, and leaves islands along the heading it had
// when it started circling them. The wall-following motion, the basic-move kernel, the
// line-following kernel and the arc-following motion each own one.
//
// Some values live once per process and are shared by every wall follower (see the .cpp): a
// follower started after another one inherits its thresholds, counts and run-on positions.
#include <cstdint>

#include "Motion/obstacle_memory.h"
#include "Motion/robot_state_data.h"
#include "catalog/das_records.h"

class CMotionDecideNarrowArea;

class CWallFollowing {
public:
    // Wall-following states.
    enum eWFState_t {
        eWF_STRAIGHT = 0,    // drive straight until a wall is in range
        eWF_TURN_AWAY = 1,   // turn on the spot away from the wall side until the way is free
        eWF_FOLLOW = 2,      // follow the wall
        eWF_WALL_LOST = 3,   // passes on to the run-on within the same step
        eWF_RUN_ON = 4,      // run on straight for the run-on distance
        eWF_ARC_SEARCH = 5,  // curve towards the wall side in a widening arc
    };
    enum eWFSide_t { eWF_SIDE_NONE = 0, eWF_SIDE_RIGHT = 2, eWF_SIDE_LEFT = 3 };

    CWallFollowing() = default;
    virtual ~CWallFollowing();
    CWallFollowing(const CWallFollowing&) = delete;
    CWallFollowing& operator=(const CWallFollowing&) = delete;

    int Initialize(int turnDistanceWall, int turnDistanceObstacle, int turnDistanceOneDirection,
                   int wallDistance, int cornerApproachingDistance, int speedReductionDistance);
    int Finalize();

    // Prepares a new run; -1 for mode, wallDistance, vMax or wMaxDeg keeps the current value.
    // start 1 begins with the run-on and the arc search for a wall.
    void SetWallFollowingParameter(int mode, int wallDistance, int vMax, int wMaxDeg, bool sideChoice,
                                   int option, bool islandEscaping, int start);
    // One step: writes v (mm/s) and w (degrees/s), except on the steps that keep the previous
    // wheel command, and returns a motion state (0, 1 right wall, 2 left wall, 3 island-escape
    // turn, 8 stopped at an obstacle in mode 0).
    int FollowWall(const SensorData_t* s, int* v, int* w);
    // Adapts the wall distance to carpet and to cliff marks of the door-frame map.
    int SetRobotStateData(const RobotStateData_t* r);
    int SetSafeMode(int level);
    // Resumes after an emergency motion: runs on from the last run-on start, then searches.
    int ResetMotion();
    int ClearWallFollowingVelocity();

    int GetState() const { return m_nState; }
    int GetSide() const { return m_nSide; }
    int GetWallDistance() const { return m_nWallDistance; }
    int GetMaxLinearVelocity() const { return m_nMaxV; }
    int GetStartBin() const { return m_oObstacleMemory.GetStartBin(); }
    int GetAccumulatedAngle() const { return m_nAccumulatedAngle; }
    bool IsIslandDetected() const { return m_bIslandDetected; }
    bool IsIslandEscapeRunning() const { return m_bEscaping; }
    int GetFrontWallManoeuvreCounter() const { return m_nFrontWallCounter; }

private:
    int DoWallFollowing(const SensorData_t* s, int* v, int* w);
    int CommonUltrasonicThreshold(const SensorData_t* s);
    // Returns true when the step was a front-wall manoeuvre step (the result is the last one of
    // the side laws).
    bool FrontWallManoeuvre(const SensorData_t* s, int* v, int* w);
    void ChooseSide(const SensorData_t* s, int threshold);
    int FollowRightWall(const SensorData_t* s);
    int FollowLeftWall(const SensorData_t* s);
    // The side law of both sides; `right` selects the exchanges of the right side.
    int FollowSideWall(const SensorData_t* s, bool right);
    void CalculateVWDuringRightWF();
    void CalculateVWDuringLeftWF();
    void CalculateVWDuringWF(bool right);
    int MoveToGoal(int x, int y);

    void InitializeObstacleInformation(const SensorData_t* s);
    void UpdateObstacleInformation(const SensorData_t* s, int ultrasonicThreshold, int distanceThreshold);
    bool IsThereObstaclesInFrontOfRobot(int headingDeg) const;
    bool CheckModeChangeIsPossible(int range);

    void CalculateAngleAccumulation(const SensorData_t* s, int mode);
    void InitializeVariablesForIslandEscaping();
    void CheckIslandEscapingMotionBeginning(const SensorData_t* s, int mode);
    // Turns on the spot to `target` (hundredths of a degree); true once within 3 degrees.
    bool RotateAbsoluteAngle(int target, int heading, int* v, int* w);

    CMotionDecideNarrowArea* m_poNarrowArea = nullptr;
    int32_t m_nSavedMode = 0;
    int32_t m_nSafeMode = 0;
    float m_fDegToRad = 0.0f;
    int32_t m_nFrontWallCounter = 0;
    int32_t m_nWallDistance = 0;
    int32_t m_nTurnDistanceWall = 0;
    int32_t m_nTurnDistanceObstacle = 0;
    int32_t m_nOneDirectionDistance = 0;
    int32_t m_nPSDStopDistance = 0;
    int32_t m_nMaxV = 0;
    float m_fMaxW = 0.0f;  // rad/s
    float m_fArcWidening = 0.0f;
    int32_t m_nMode = 0;
    int32_t m_nSpeedReductionDistance = 0;
    int32_t m_nV = 0;
    float m_fW = 0.0f;  // rad/s
    int32_t m_nState = eWF_STRAIGHT;
    int32_t m_nSearchSpeed = 0;
    float m_fSearchTurnRate = 0.0f;
    int32_t m_nLateralOffset = 0;
    int32_t m_nRunOnDistance = 0;
    int32_t m_nYRight = 0;
    int32_t m_nYLeft = 0;
    int32_t m_nSide = eWF_SIDE_NONE;
    int32_t m_nSearchStartHeading = 0;  // degrees
    bool m_bSlowStart = false;
    bool m_bLongTurn = false;
    int32_t m_nLeftEvidence = 0;
    int32_t m_nRightEvidence = 0;
    int32_t m_nCornerApproachingDistance = 0;
    bool m_bSideChoice = false;
    int32_t m_nOption = 0;
    int32_t m_nArcWideningWallDistance = 0;
    bool m_bHasFollowed = false;
    int32_t m_nNearWallCount = 0;
    int32_t m_nPoseX = 0;
    int32_t m_nPoseY = 0;
    int32_t m_nPoseTheta = 0;
    uint32_t m_nFollowingSteps = 0;
    int32_t m_nModeChangeCount = 0;
    int32_t m_nAccumulatedAngle = 0;  // hundredths of a degree
    int32_t m_nPreviousHeading = 0;
    int32_t m_nStartHeading = 0;
    int32_t m_nStartX = 0;
    int32_t m_nStartY = 0;
    int32_t m_nDistanceFromStart = 0;
    bool m_bAccumulationStarted = false;
    bool m_bIslandEscaping = false;
    bool m_bIslandDetected = false;
    bool m_bEscaping = false;
    CObstacleMemory m_oObstacleMemory;
    bool m_bManoeuvreDone = false;
    int32_t m_nCommandedWallDistance = 0;
    int32_t m_nBinWeight = 0;
};
