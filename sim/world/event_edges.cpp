/*
 * Turns per-tick facts into events by comparing them with the previous tick's. Battery, lift,
 * floor and charger report changes only, while the bumper causes of one tick are gathered into a
 * single event. Update must run once per tick, as its counters measure time in calls.
 */
#include "world/event_edges.h"

// The last facts start zeroed, so the first Update reports whatever differs from zero, such as a
// robot already charging.
CEventEdges::CEventEdges() : m_sLast{}, m_nPushedTicks(0), m_nStallTicks(0), m_nTurnStallTicks(0) {}

void CEventEdges::Update(const SimTickFacts_t& facts, std::vector<DasEvent_t>* events) {
    if (facts.m_nBatteryLevel != m_sLast.m_nBatteryLevel) {
        events->push_back({eDASEVENT_BATTERY, static_cast<uint32_t>(facts.m_nBatteryLevel)});
    }

    if (facts.m_bLifted != m_sLast.m_bLifted) {
        events->push_back({eDASEVENT_WHEEL_DROP, facts.m_bLifted ? SIM_LIFTED : SIM_ON_FLOOR});
    }

    uint32_t bump = 0;
    const bool pushed = facts.m_bFrontPushed || facts.m_bRearPushed;
    const bool wasPushed = m_sLast.m_bFrontPushed || m_sLast.m_bRearPushed;
    m_nPushedTicks = pushed ? m_nPushedTicks + 1 : 0;
    // Reports the first pushed tick, then repeats: with a period of 10, on ticks 1, 11 and 21.
    // Changing from front to rear without a release waits for the next repeat.
    if (pushed && (!wasPushed || m_nPushedTicks % BUMPER_REPEAT_TICKS == 1)) {
        bump |= (facts.m_bFrontPushed ? SIMBUMP_FRONT : 0) | (facts.m_bRearPushed ? SIMBUMP_REAR : 0);
        bump |= facts.m_bPushLoaded ? SIMBUMP_WHEEL_CURRENT : 0;
    }
    m_nStallTicks = facts.m_bStalled ? m_nStallTicks + 1 : 0;
    // Equality makes a lasting stall report once; it must end before it can report again.
    if (m_nStallTicks == STALL_TICKS) {
        bump |= SIMBUMP_WHEEL_CURRENT | SIMBUMP_FLOOR_SENSOR;
    }
    m_nTurnStallTicks = facts.m_bTurnStalled ? m_nTurnStallTicks + 1 : 0;
    if (m_nTurnStallTicks == STALL_TICKS) {
        bump |= SIMBUMP_GYRO;
    }
    if (facts.m_bImpact) {
        bump |= SIMBUMP_ACCELERATION;
    }
    const uint32_t dropped[2] = {SIMBUMP_LEFT_DROPPED, SIMBUMP_RIGHT_DROPPED};
    const uint32_t back[2] = {SIMBUMP_LEFT_BACK, SIMBUMP_RIGHT_BACK};
    for (int w = 0; w < 2; ++w) {
        if (facts.m_abWheelDropped[w] != m_sLast.m_abWheelDropped[w]) {
            bump |= facts.m_abWheelDropped[w] ? dropped[w] : back[w];
        }
    }
    if (bump) {
        events->push_back({eDASEVENT_BUMPER, bump});
    }

    if (facts.m_bOnCarpet != m_sLast.m_bOnCarpet) {
        events->push_back({eDASEVENT_FLOOR, facts.m_bOnCarpet ? SIM_CARPET : SIM_NORMAL_FLOOR});
    }
    if (facts.m_nCharger != m_sLast.m_nCharger) {
        events->push_back({eDASEVENT_CHARGER, facts.m_nCharger});
    }
    // Comes last, since every comparison above needs the previous tick's values.
    m_sLast = facts;
}
