#pragma once
// The basic-move kernel: turns on the spot to an absolute heading or by a relative angle, and
// drives to a point, reacting to obstacles by its avoidance mode (stop, ignore, or go round
// them with its own wall follower). The rotate and move motions and the line-following kernel
// each own one; one step per sensor packet on the motion service's thread.
#include <cstdint>

#include "Motion/motion_kernel.h"
#include "Motion/robot_state_data.h"
#include "catalog/das_records.h"

class CBasicMove : public AMotionKernel {
public:
    // Phases of a move (an absolute turn uses 0 and 1).
    enum ePhase_t {
        ePHASE_START = 0,
        ePHASE_TURNING = 1,
        ePHASE_TOO_NEAR = 2,  // the goal was nearer than 50 mm at the start
        ePHASE_DRIVING = 3,
        ePHASE_SETTLING = 4,  // standing still between the turn and the drive
    };

    CBasicMove() = default;
    ~CBasicMove();

    // Defaults, and a fresh wall follower initialised with the same six values.
    int Initialize(int turnDistanceWall, int turnDistanceObstacle, int turnDistanceOneDirection,
                   int wallDistance, int cornerApproachingDistance, int speedReductionDistance);
    int Finalize();

    // A new command: every operation starts afresh. -1 keeps vMax, wMax, avoidanceMode and
    // skipInitialTurn.
    void SetBasicMoveParameter(int x, int y, int angle, int vMax, int wMax, int avoidanceMode,
                               int skipInitialTurn, bool sideChoice, int slowApproach, bool islandEscaping,
                               int wallFollowingStart);
    // The same without an initial-turn skip and with wall-following start option 0.
    void SetBasicMoveParameter(int x, int y, int angle, int vMax, int wMax, int avoidanceMode,
                               bool sideChoice, int slowApproach, bool islandEscaping);
    void SetGoalPosition(int x, int y);

    // One step each: write v and w and return a motion state.
    int RotateRelativeAngle(const SensorData_t* s, int* v, int* w);
    int RotateAbsoluteAngle(const SensorData_t* s, int* v, int* w, bool unwind);
    int MoveToAbsolutePosition(const SensorData_t* s, int* v, int* w, int skipInitialTurn);
    int MoveToAbsolutePosition(const SensorData_t* s, int* v, int* w);
    int MoveToRelativePosition(const SensorData_t* s, int* v, int* w);

    // Steering towards (x, y) into the kernel's v and w; the distance to it in mm.
    int MoveToGoal(const SensorData_t* s, int x, int y);
    // v, w and phase back to 0; answers 7.
    int ClearBasicMoveVelocity();

    // For the line-following kernel: resumes a move after an emergency motion: in the wall
    // follower when it had one or goes round obstacles, else driving on to the goal.
    int ResetMotion();

    int GetV() const { return m_nV; }
    int GetW() const { return m_nW; }
    int GetPhase() const { return m_nPhase; }
    bool IsWallFollowingEngaged() const { return m_bWallFollowingEngaged; }

private:
    // Obstacle readings of a driving step.
    struct Obstacles_t {
        bool bUltrasonicLeft;
        bool bUltrasonicRight;
        bool bPSDLeft;
        bool bPSDRight;
        bool bSideLeft;  // an obstacle closer than the wall distance beside the robot
        bool bSideRight;
    };

    Obstacles_t SenseObstacles(const SensorData_t& s) const;
    int UltrasonicStopDistance(const SensorData_t& s) const;
    int StartMove(const SensorData_t& s, int skipInitialTurn);
    int Drive(const SensorData_t& s, int* v, int* w);
    int StopAt(const char* what, int* v, int* w);
    // Avoidance mode 2 or 3: obstacles are gone round with the wall follower.
    bool IsGoingRound() const;
    // Gives the wall follower the move's side and drives by it from now on.
    void HandOverToWallFollower();
    int FollowObstacle(const SensorData_t& s, int* v, int* w, bool* complete);
    int SteerToGoal(const SensorData_t& s, int* v, int* w, bool* complete);
    int Complete(int* v, int* w);

    int32_t m_nCommandX = 0;
    int32_t m_nCommandY = 0;
    int32_t m_nGoalX = 0;
    int32_t m_nGoalY = 0;
    int32_t m_nCommandAngle = 0;   // degrees
    int32_t m_nTargetHeading = 0;  // degrees
    int32_t m_nV = 0;
    int32_t m_nW = 0;
    int32_t m_nPhase = ePHASE_START;
    int32_t m_nUSStopWall = 0;
    int32_t m_nUSStopObstacle = 0;
    int32_t m_nUSStopOneSided = 0;
    int32_t m_nPSDStopDistance = 60;
    int32_t m_nSideMargin = 20;
    int32_t m_nSkipInitialTurn = 0;
    int32_t m_nSlowApproach = 1;
    bool m_bIslandEscaping = false;
    int32_t m_nWallFollowingStart = 0;
    bool m_bWallFollowingEngaged = false;
    bool m_bRelativeTurnStarted = false;
    int32_t m_nInitialHeadingError = 0;  // hundredths of a degree
    int32_t m_nInitialErrorPending = 1;
};
