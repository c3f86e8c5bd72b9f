#pragma once
// The checks that run on every sensor packet before the current motion's step, in this order:
// door sill, cliff, docking station, cliff map, door frame and traction. They start the
// door-sill and cliff motions by commands to the service itself, keep the robot-state record
// that the motions read, pass the shared cliff map and raise the safe level near the dock.
#include <cstdint>

#include "Motion/door_frame_map.h"
#include "Motion/motion_context.h"
#include "Motion/traction_check.h"

class CMotionSafetyChecks {
public:
    explicit CMotionSafetyChecks(CMotionContext& context)
        : m_roContext(context), m_oDoorFrame(context.m_stRobotState) {}

    void Run(const SensorData_t& data);
    // Empties the cliff map and asks for the cliff motion's ring to be emptied, clears the
    // traction check.
    void Reset();

    bool IsSlipping() const { return m_oTraction.IsSlipping(); }
    int GetCliffMapCount() const { return m_nCliffMapCount; }
    const int* GetCliffMapX() const { return m_anCliffX; }
    const int* GetCliffMapY() const { return m_anCliffY; }

private:
    void CheckDoorsill(const SensorData_t& data);
    void CheckCliff(const SensorData_t& data);
    void CheckDockingStation(const SensorData_t& data);
    void ExchangeCliffMap();
    void CheckDoorFrame(const SensorData_t& data);
    void CommandCliffMotion(const SensorData_t& data);

    CMotionContext& m_roContext;
    CDoorFrameMap m_oDoorFrame;
    CTractionCheck m_oTraction;

    // Kept for the life of the service: the door sill is ignored for a while after a wheel drop.
    uint32_t m_nSillCounter = 0;
    bool m_bSillInhibit = false;
    int32_t m_nDockingHold = 0;

    int m_anCliffX[CLIFF_MAP_CAPACITY] = {};
    int m_anCliffY[CLIFF_MAP_CAPACITY] = {};
    int m_nCliffMapCount = 0;
    int m_nCliffMapAnswer = -1;
    bool m_bCliffMapResetRequest = true;
};
