#pragma once
// Motions 7 "AbsMove" and 8 "RelMove": drive to a point in map coordinates, or to one given as
// forward and lateral (positive to the left) offset from the pose at the first step. Both turn
// towards the goal first (unless an absolute move skips the turn) and react to obstacles by the
// command's avoidance mode: stop (8), ignore, or go round with the wall follower.
#include "Motion/basic_move_motion.h"

class CMotionAbsMove : public ABasicMoveMotion {
public:
    static const char* const m_pcNameMotion;

    explicit CMotionAbsMove(int number);
    const char* GetName() override { return m_pcNameMotion; }
    int MoveToAbsPose(AServiceMessage* sensor, int* v, int* w) { return StepFromMessage(sensor, v, w); }

protected:
    void ReadCommand(AServiceMessage* message) override;
    int Step(const SensorData_t* data, int* v, int* w) override;
};

class CMotionRelMove : public ABasicMoveMotion {
public:
    static const char* const m_pcNameMotion;

    explicit CMotionRelMove(int number);
    const char* GetName() override { return m_pcNameMotion; }
    int MoveToRelPose(AServiceMessage* sensor, int* v, int* w) { return StepFromMessage(sensor, v, w); }

protected:
    void ReadCommand(AServiceMessage* message) override;
    int Step(const SensorData_t* data, int* v, int* w) override;
};
