#pragma once
// Turns what the robot's body went through in one tick into "DasEvent" edges: an event on the
// tick a condition changes, never every tick (the bumper repeats while it stays pushed).
#include <cstdint>
#include <vector>

#include "catalog/das_records.h"

// Bits of the bump and wheel-drop event.
constexpr uint32_t SIMBUMP_FRONT = 0x10;
constexpr uint32_t SIMBUMP_REAR = 0x20;
constexpr uint32_t SIMBUMP_WHEEL_CURRENT = 0x100;
constexpr uint32_t SIMBUMP_SLAM = 0x200;
constexpr uint32_t SIMBUMP_ACCELERATION = 0x1000;
constexpr uint32_t SIMBUMP_FLOOR_SENSOR = 0x10000;
constexpr uint32_t SIMBUMP_GYRO = 0x100000;
constexpr uint32_t SIMBUMP_LEFT_DROPPED = 0x1000000;
constexpr uint32_t SIMBUMP_LEFT_BACK = 0x2000000;
constexpr uint32_t SIMBUMP_RIGHT_DROPPED = 0x4000000;
constexpr uint32_t SIMBUMP_RIGHT_BACK = 0x8000000;

// Bits of the lift, carpet and charger events.
constexpr uint32_t SIM_LIFTED = 0x40;
constexpr uint32_t SIM_ON_FLOOR = 0x4000000;
constexpr uint32_t SIM_CARPET = 0x80;
constexpr uint32_t SIM_NORMAL_FLOOR = 0x8000000;
constexpr uint32_t SIM_CHARGING = 0x2000000;
constexpr uint32_t SIM_CHARGED_FULL = 0x80000000;

// What the world saw during one tick.
struct SimTickFacts_t {
    bool m_bFrontPushed;  // the front bumper was pressed against an obstacle
    bool m_bRearPushed;
    bool m_bPushLoaded;   // the wheels drive slowly into what the bumper pressed: their current rises at once
    bool m_bStalled;      // wheels commanded, wheels not moving over the floor
    bool m_bTurnStalled;  // a commanded turn that does not turn
    bool m_bImpact;       // hard stop against an obstacle the bumper cannot feel
    bool m_abWheelDropped[2];
    bool m_bLifted;
    bool m_bOnCarpet;
    uint32_t m_nCharger;  // 0, SIM_CHARGING or SIM_CHARGED_FULL
    int m_nBatteryLevel;
};

class CEventEdges {
public:
    static constexpr int BUMPER_REPEAT_TICKS = 25;
    static constexpr int STALL_TICKS = 10;

    CEventEdges();

    // Appends the events of this tick.
    void Update(const SimTickFacts_t& facts, std::vector<DasEvent_t>* events);

private:
    SimTickFacts_t m_sLast;
    int m_nPushedTicks;
    int m_nStallTicks;
    int m_nTurnStallTicks;
};
