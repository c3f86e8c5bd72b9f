#pragma once
// The scripted drive of "/Tester" while no planner drives the robot: a bounce drive that goes
// straight, slows down near what the ultrasonic sensors see, backs off from a bump, a cliff, a
// close obstacle, a stall or a motion that ended at an obstacle, and turns away by a random angle
// (from its seed, so a run repeats). One step per "Sensor" packet; the result is the velocity
// for that packet, and whether it is the forward run that the motion service may stop at
// obstacles (backing off and turning must not be stopped by the obstacle they leave).
#include <cstdint>

#include "catalog/das_records.h"
#include "world/sim_random.h"

struct SimDriveCommand_t {
    int32_t m_nV;  // mm/s
    int32_t m_nW;  // degrees per second
    bool m_bForward;
};

class CSimTesterDrive {
public:
    static constexpr int32_t CRUISE_MM_S = 250;
    static constexpr int32_t NEAR_MM_S = 120;
    static constexpr int NEAR_MM = 150;  // slower when an echo is closer than this
    static constexpr int CLOSE_MM = 60;  // and backs off closer than this
    static constexpr int32_t BACK_MM_S = -150;
    static constexpr int BACK_TICKS = 12;        // 36 mm
    static constexpr int CLIFF_BACK_TICKS = 30;  // 90 mm
    static constexpr int32_t TURN_DEG_S = 90;
    static constexpr int STALL_TICKS = 100;  // forward without the distance counter moving

    explicit CSimTesterDrive(uint64_t seed);

    // A "DasEvent" seen since the last packet.
    void OnEvent(const DasEvent_t& event);
    // A "MotionState" report (motion number, state) of the motion service.
    void OnMotionState(int motion, int state);
    SimDriveCommand_t Step(const SensorData_t& sensor);

private:
    enum eState_t { eFORWARD, eBACK, eTURN };

    void Back(int ticks);
    void Turn();

    CSimRandom m_oRandom;
    eState_t m_eState;
    int m_nTicksLeft;
    int m_nTurnSign;
    bool m_bBumped;
    bool m_bDistanceKnown;
    int32_t m_nLastDistance;
    int m_nStillTicks;
};
