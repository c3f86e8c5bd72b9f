/*
 * Holds the last commanded velocity pair and, on each sensor message, decides whether to pass it
 * on, ramp it down or stop. State runs from the command lambda to Step through the three members,
 * and the caller's v and w serve as both previous and new speed.
 */
#include "Motion/motion_move_by_velocity.h"

#include "Motion/motion_dispatch.h"
#include "Motion/motion_payload.h"
#include "Motion/motion_ramp.h"
#include "Motion/motion_sensor.h"
#include "Motion/motion_table.h"

REGISTER_MOTION(CMotionMoveByVelocity, eMOTION_MOVE_BY_VELOCITY);

const char* const CMotionMoveByVelocity::m_pcNameMotion = "MoveByVelocity";

namespace {

constexpr int kUltrasonicStopmm = 200;
constexpr int kPSDStopmm = 100;
constexpr int kRampV = 10;
constexpr int kRampW = 5;

}  // namespace

int CMotionMoveByVelocity::Initialize() {
    m_nV = 0;
    m_nW = 0;
    m_nIgnoreObstacles = 0;
    return 0;
}

int CMotionMoveByVelocity::OnMessageHandler(AServiceMessage* message, const RobotStateData_t*, int* v,
                                            int* w) {
    return MOTION_Dispatch(
        message,
        [this](AServiceMessage* m) {
            m_nV = MOTION_PayloadI32(m, 0);
            m_nW = MOTION_PayloadI32(m, 4);
            m_nIgnoreObstacles = MOTION_PayloadI32(m, 8);
        },
        [&](const SensorData_t& s) { return Step(s, v, w); });
}

int CMotionMoveByVelocity::Step(const SensorData_t& data, int* v, int* w) {
    const bool bCliff = MOTION_AnyCliff(data);
    // Ignoring obstacles lets the docking approach and the diagnosis run touch the dock and
    // walls; driving on over an edge the floor sensors see would make the robot fall.
    if (m_nIgnoreObstacles == 1 && bCliff && m_nV > 0) {
        *v = 0;
        *w = 0;
        return eMOTION_STATE_EXCEPTION_OBSTACLE;
    }
    // A cliff is folded in here so that it closes the free-driving branch below; it is then told
    // apart again, since it must stop the robot without a ramp.
    const bool bObstacle =
        MOTION_UltrasonicBelow(data, kUltrasonicStopmm) || MOTION_PSDBelow(data, kPSDStopmm) || bCliff;
    if (m_nIgnoreObstacles == 1 || !bObstacle) {
        *v = m_nV;
        *w = m_nW;
    } else if (bCliff) {
        *v = 0;
        *w = 0;
        return eMOTION_STATE_EXCEPTION_OBSTACLE;
    } else {
        *v = MOTION_MoveTowards(*v, 0, kRampV);
        *w = MOTION_MoveTowards(*w, 0, kRampW);
        // The ramp starts from the speeds passed in, so the caller must keep them between steps:
        // 300 and 10 become 290 and 5. The obstacle is reported once both have reached 0.
        if (*v == 0 && *w == 0)
            return eMOTION_STATE_EXCEPTION_OBSTACLE;
    }
    return m_nV == 0 && m_nW == 0 ? eMOTION_STATE_COMPLETE : eMOTION_STATE_RUNNING;
}
