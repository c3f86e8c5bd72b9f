/*
 * Runs a three-state cycle, forward, back, turn, advanced once per packet by Step. OnEvent and
 * OnMotionState only raise a shared bump flag, which the next Step consumes, so reports must be
 * passed in before the packet they should influence. Step falls through from one state to the
 * next, so a change of state takes effect in the same packet.
 */
#include "service/sim_tester_drive.h"

#include <algorithm>
#include <cmath>

#include "world/event_edges.h"

namespace {

// Every bump kind of the bump event; wheel drops are not obstacles ahead.
constexpr uint32_t kBumpBits = SIMBUMP_FRONT | SIMBUMP_REAR | SIMBUMP_WHEEL_CURRENT | SIMBUMP_SLAM |
                               SIMBUMP_ACCELERATION | SIMBUMP_FLOOR_SENSOR | SIMBUMP_GYRO;
constexpr int16_t kFloorCliff = 0x01;
// Motion "MoveByVelocity" and the first state that ends a motion.
constexpr int kMoveByVelocity = 1;
constexpr int kMotionEnded = 7;

}  // namespace

CSimTesterDrive::CSimTesterDrive(uint64_t seed)
    : m_oRandom(seed),
      m_eState(eFORWARD),
      m_nTicksLeft(0),
      m_nTurnSign(1),
      m_bBumped(false),
      m_bDistanceKnown(false),
      m_nLastDistance(0),
      m_nStillTicks(0) {}

void CSimTesterDrive::OnEvent(const DasEvent_t& event) {
    if (event.m_nEventType == eDASEVENT_BUMPER && (event.m_nEventParam & kBumpBits) != 0) {
        m_bBumped = true;
    }
}

void CSimTesterDrive::OnMotionState(int motion, int state) {
    // Only a forward run counts; the end of a motion while backing or turning is no sign of an
    // obstacle ahead.
    if (m_eState == eFORWARD && motion == kMoveByVelocity && state >= kMotionEnded) {
        m_bBumped = true;
    }
}

void CSimTesterDrive::Back(int ticks) {
    m_eState = eBACK;
    m_nTicksLeft = ticks;
}

void CSimTesterDrive::Turn() {
    // 60 to 180 degrees either way.
    const double angle = m_oRandom.Uniform(60.0, 180.0);
    m_eState = eTURN;
    m_nTurnSign = m_oRandom.Sign();
    // At 50 packets a second, 60 degrees takes 33 ticks and 180 degrees takes 100.
    m_nTicksLeft = std::max(1, static_cast<int>(std::lround(angle / TURN_DEG_S * 50.0)));
}

SimDriveCommand_t CSimTesterDrive::Step(const SensorData_t& s) {
    const bool bumped = m_bBumped;
    // Cleared in every state, so a bump felt while backing or turning does not trigger another
    // retreat later.
    m_bBumped = false;
    const bool moved = !m_bDistanceKnown || s.m_nDistancemm != m_nLastDistance;
    m_bDistanceKnown = true;
    m_nLastDistance = s.m_nDistancemm;
    if (m_eState == eFORWARD) {
        const bool cliff = ((s.m_anFloor[0] | s.m_anFloor[1] | s.m_anFloor[2]) & kFloorCliff) != 0;
        int nearest = 10000;
        for (int side = 0; side < 2; ++side) {
            // The entry two places on tells whether this side's distance counts. With neither
            // valid, 10000 remains and the robot cruises.
            if (s.m_anUltrasonic[2 + side] != 0) {
                nearest = std::min<int>(nearest, s.m_anUltrasonic[side]);
            }
        }
        m_nStillTicks = moved ? 0 : m_nStillTicks + 1;
        // Tested first, so a cliff gets the longer retreat even when a bump comes with it.
        if (cliff) {
            Back(CLIFF_BACK_TICKS);
        } else if (bumped || nearest < CLOSE_MM || m_nStillTicks >= STALL_TICKS) {
            Back(BACK_TICKS);
        } else {
            return {nearest < NEAR_MM ? NEAR_MM_S : CRUISE_MM_S, 0, true};
        }
        m_nStillTicks = 0;
    }
    if (m_eState == eBACK) {
        if (m_nTicksLeft-- > 0) {
            return {BACK_MM_S, 0, false};
        }
        Turn();
    }
    // The tick that reaches zero still returns a turn, so the turn lasts exactly the ticks set.
    if (--m_nTicksLeft <= 0) {
        m_eState = eFORWARD;
    }
    return {0, m_nTurnSign * TURN_DEG_S, false};
}
