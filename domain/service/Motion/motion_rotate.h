#pragma once
// Motions 2 "AbsRotate" and 3 "RelRotate": turn on the spot to an absolute heading, or by a
// signed angle (positive counter-clockwise). Both end with state 7; the avoidance mode and the
// disabled-emergency mask of the command are only reported.
#include "Motion/basic_move_motion.h"

class CMotionAbsRotate : public ABasicMoveMotion {
public:
    static const char* const m_pcNameMotion;

    explicit CMotionAbsRotate(int number);
    const char* GetName() override { return m_pcNameMotion; }
    int RotateToAbsAngle(AServiceMessage* sensor, int* v, int* w) { return StepFromMessage(sensor, v, w); }

protected:
    void ReadCommand(AServiceMessage* message) override;
    int Step(const SensorData_t* data, int* v, int* w) override;

private:
    bool m_bUnwind = false;
};

class CMotionRelRotate : public ABasicMoveMotion {
public:
    static const char* const m_pcNameMotion;

    explicit CMotionRelRotate(int number);
    const char* GetName() override { return m_pcNameMotion; }
    int RotateToRelAngle(AServiceMessage* sensor, int* v, int* w) { return StepFromMessage(sensor, v, w); }

protected:
    void ReadCommand(AServiceMessage* message) override;
    int Step(const SensorData_t* data, int* v, int* w) override;
};
