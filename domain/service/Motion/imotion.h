#pragma once
// What every motion of the motion service "/Motion" offers and what its users rely on: the
// motion numbers, the states a step returns, the avoidance modes and the disabled-emergency
// mask. The service owns one object per motion number and steps the current one once per
// sensor packet.
#include "Motion/robot_state_data.h"
#include "catalog/motion_numbers.h"

class AServiceMessage;

// Shared cliff map: a ring of cliff positions (world frame, mm) kept by the service.
constexpr int CLIFF_MAP_CAPACITY = 50;

// A step is one sensor packet, counted as 20 ms.
constexpr int MOTION_STEP_MS = 20;
constexpr float MOTION_STEP_SECONDS = 0.02f;

class IMotion {
public:
    virtual ~IMotion() {}
    // A motion command (0x203) addressed to this motion reads its payload; a sensor packet
    // (0x303) runs one step and writes v (mm/s) and w (degrees/s). v and w hold the service's
    // output of the previous step; writing neither keeps that command in force.
    virtual int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                                 int* w) = 0;
    virtual int GetID() = 0;
    virtual int GetAvoidanceMode() = 0;
    virtual const char* GetName() = 0;
    // Sets the defaults and reads the motion's parameter keys.
    virtual int Initialize() = 0;
    virtual int Finalize() = 0;
    virtual int IsEmergencyMotion() { return 0; }
    virtual int GetDisabledEmergencyMotion() { return 0; }
    virtual int SetSafeMode(int /*level*/) { return 0; }
    virtual int ResetMotion(int /*number*/) { return 0; }
    // The number of valid points a motion that keeps the cliff map wrote; -1 when it keeps none.
    virtual int SetCliffMapState(int* /*xs*/, int* /*ys*/, int /*capacity*/, int /*count*/) { return -1; }
    // True while the motion drives backwards away from a bump or cliff.
    virtual bool GetReverseState() { return false; }
};

// Holds the motion number that every motion keeps.
class AMotion : public IMotion {
public:
    explicit AMotion(int number) : m_nMotionNumber(number) {}
    int GetID() override { return m_nMotionNumber; }
    int Finalize() override { return 0; }

private:
    int m_nMotionNumber;
};

// The emergency motions (bumping, cliff, door sill, wheel drop, motor error) take over from the
// running motion, which resumes after them, and steer for themselves: they never avoid.
class AEmergencyMotion : public AMotion {
public:
    explicit AEmergencyMotion(int number) : AMotion(number) {}
    int GetAvoidanceMode() override { return eAVOIDANCEMODE_STOP; }
    int IsEmergencyMotion() override { return 1; }
};
