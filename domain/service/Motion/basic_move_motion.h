#pragma once
// What the rotate and move motions share: the basic-move kernel they step, the avoidance mode
// and disabled-emergency mask of the last command, its time limit, and the handling of
// commands and sensor packets. A new command always restarts the motion from its first step.
#include "Motion/imotion.h"
#include "Motion/motion_timeout.h"

class CBasicMove;
struct SensorData_t;

class ABasicMoveMotion : public AMotion {
public:
    // `turnDistanceObstacle`: the default of TURN_DISTANCE_OBSTACLE_VALUE for this motion.
    ABasicMoveMotion(int number, int turnDistanceObstacle);
    ~ABasicMoveMotion() override;
    ABasicMoveMotion(const ABasicMoveMotion&) = delete;
    ABasicMoveMotion& operator=(const ABasicMoveMotion&) = delete;

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    int GetAvoidanceMode() override { return m_nAvoidanceMode; }
    int GetDisabledEmergencyMotion() override { return m_nDisabledEmergencyMotion; }
    // Reads the parameter keys and (re)initialises the kernel, creating it when missing.
    int Initialize() override;
    int Finalize() override;

    // A new set of kernel parameters, as a command gives them.
    void SetBasicMoveParameter(int x, int y, int angle, int vMax, int wMax, int avoidanceMode,
                               bool sideChoice, int slowApproach, bool islandEscaping);
    // Counts one step against the command's time limit: 1 when it has expired, else 0.
    int CheckTimeOut() { return m_oTimeOut.CheckTimeOut(); }

protected:
    // One kernel step from a raw sensor message, without the time limit; running (0) for any
    // other message.
    int StepFromMessage(AServiceMessage* message, int* v, int* w);
    // Stores a command's payload: kernel parameters, avoidance mode, mask and time limit.
    virtual void ReadCommand(AServiceMessage* message) = 0;
    // One kernel step.
    virtual int Step(const SensorData_t* data, int* v, int* w) = 0;

    CBasicMove* m_poKernel = nullptr;
    int m_nAvoidanceMode = 0;
    int m_nDisabledEmergencyMotion = 0;
    CMotionTimeOut m_oTimeOut;

private:
    int m_nTurnDistanceObstacleDefault;
};
