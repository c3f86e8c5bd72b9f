#pragma once
// The line-following kernel: drives the robot along a straight segment to its end. It brings
// the robot onto the line when it starts away from it, follows it by steering at a point ahead
// on the line with its basic-move kernel (which leaves the line round obstacles with its wall
// follower), turns away from a wall standing across the line and follows that wall, and ends
// at the end point or with an exception state.
#include <cstdint>

#include "Motion/motion_kernel.h"
#include "Motion/robot_state_data.h"
#include "catalog/das_records.h"

class CBasicMove;

class CLineFollowing : public AMotionKernel {
public:
    enum eLineState_t {
        eLINE_IDLE = 0,
        eLINE_COMMANDED = 1,
        eLINE_WAIT_BEFORE_APPROACH_TURN = 2,
        eLINE_APPROACH_TURN = 3,
        eLINE_APPROACH = 4,  // driving to the nearest point of the line
        eLINE_WAIT_BEFORE_LINE_TURN = 5,
        eLINE_LINE_TURN = 6,
        eLINE_WAIT_BEFORE_FOLLOWING = 7,
        eLINE_ON_LINE = 8,
        eLINE_OFF_LINE = 9,  // more than the line tolerance away, or round an obstacle
        eLINE_WAIT_BEFORE_WALL_TURN = 10,
        eLINE_WAIT_BEFORE_WALL_FOLLOWING = 11,
        eLINE_WALL_TURN = 12,
        eLINE_WALL_FOLLOWING = 13,
        eLINE_WALL_APPROACH = 14,  // creeping towards a wall across the line
        eLINE_FINISHED = 15,
    };

    CLineFollowing() = default;
    ~CLineFollowing();

    int Initialize(int turnDistanceWall, int turnDistanceObstacle, int turnDistanceOneDirection,
                   int wallDistance, int wallApproachingDistance, int cornerApproachingDistance,
                   int speedReductionDistance);
    int Finalize();

    // A new line; -1 keeps each of the seven values after the line.
    void SetLineFollowingParameter(int startX, int startY, int endX, int endY, int leftMargin,
                                   int rightMargin, int headingThreshold, int vMax, int wMax,
                                   int avoidanceMode, int approach, bool sideChoice);
    // One step: writes v and w (except while waiting) and returns a motion state.
    int FollowLine(const SensorData_t* s, int* v, int* w);

    int CalculateDistanceToLine(int x, int y) const;
    // The foot of the perpendicular from (x, y) on the line.
    void CalculateIntersectionToLine(int x, int y, int* fx, int* fy) const;
    // 1 when (x, y) lies right of the line's travel direction, 0 left of it or on it.
    int DetermineRobotPositionOnLeftRight(int x, int y) const;
    // The point the follow step steers at: 300 mm ahead of the robot's foot on the line, or
    // the end when that is nearer.
    void GetTemporaryGoalPosition(const SensorData_t* s, int* gx, int* gy) const;

    // The safe level and robot state go on to the basic-move kernel as well.
    int SetSafeMode(int mode);
    int SetRobotStateData(const RobotStateData_t* robotState);
    // Resumes after an emergency motion: off the line, going round the obstacle.
    int ResetMotion();
    int ClearLineFollowingVelocity();

    int GetState() const { return m_nState; }

private:
    // What every step needs of the robot's pose relative to the line.
    struct Geometry_t {
        int nX;
        int nY;
        int nDistance;     // to the line, mm
        int nLineHeading;  // degrees
        int nEndBearing;   // degrees, from the robot to the end
        int nHeading;      // degrees, wrapped
    };

    int Exception(int state, int* v, int* w);
    int CheckLimits(const Geometry_t& g, int* v, int* w, bool* ended);
    int Approach(const SensorData_t& s, const Geometry_t& g, int* v, int* w);
    int Follow(const SensorData_t& s, const Geometry_t& g, int* v, int* w);
    bool IsWallAcross(const SensorData_t& s) const;
    int ApproachWall(const SensorData_t& s, const Geometry_t& g, int* v, int* w);
    int FollowWallAcross(const SensorData_t& s, const Geometry_t& g, int* v, int* w);
    int Finish(int state, int* v, int* w);
    // Sets the basic-move kernel up for following: to the end, round obstacles by the lane's
    // avoidance mode.
    void SetUpFollowing();
    // Waits one step; true when the wait of more than `steps` is over.
    bool Wait(int steps);

    float m_fDegToRad = 0.017453289f;
    CBasicMove* m_poBasicMove = nullptr;
    int32_t m_nStartX = 0;
    int32_t m_nStartY = 0;
    int32_t m_nEndX = 0;
    int32_t m_nEndY = 0;
    int32_t m_nState = eLINE_IDLE;
    int32_t m_nLeftMargin = 200;
    int32_t m_nRightMargin = 200;
    int32_t m_nHeadingThreshold = 0;
    int32_t m_nLineTolerance = 30;
    int32_t m_nApproach = 1;
    int32_t m_nWallApproachingDistance = 0;
    float m_fA = 0.0f;
    float m_fB = 0.0f;
    float m_fC = 0.0f;
    int32_t m_nWallStopDistance = 0;
};
