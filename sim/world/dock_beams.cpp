/*
 * Models which dock beams reach each of the robot's receivers, and when the robot touches the
 * charger. Dock and robot geometry are copied in Init and the raster is kept by pointer, so it
 * must outlive this object and be set before Receivers runs with a dock present. Receivers works
 * in world coordinates, whereas Contact first brings the pose into the dock's frame, where its
 * limits are simple ranges.
 */
#include "world/dock_beams.h"

#include <cmath>
#include <cstring>

namespace {

// Receiver byte bits of beams A, centre and B: near, then far.
constexpr uint8_t NEAR_BIT[3] = {0x01, 0x04, 0x10};
constexpr uint8_t FAR_BIT[3] = {0x02, 0x08, 0x20};
// The line of sight starts a little in front of the emitter, clear of the dock's own cells.
constexpr double EMITTER_CLEARANCE = 15.0;
// The robot stands this far in front of the contacts when docked.
constexpr double DOCKED_GAP = 5.0;

double Bearing(const SimPoint_t& from, const SimPoint_t& to) {
    return std::atan2(to.m_dY - from.m_dY, to.m_dX - from.m_dX) / SIM_DEG2RAD;
}

}  // namespace

CDockBeams::CDockBeams() : m_sDock{}, m_poRaster(nullptr) {}

void CDockBeams::Init(const RoomDock_t& dock, const CRobotGeometry& robot, const CRoomRaster* raster) {
    m_sDock = dock;
    m_oRobot = robot;
    m_poRaster = raster;
}

SimPose_t CDockBeams::FromDockFrame(const SimPose_t& pose) const {
    const SimPoint_t p = SIM_RobotToWorld(m_sDock.m_sPose, {pose.m_dX, pose.m_dY});
    return {p.m_dX, p.m_dY, SIM_WrapDeg(pose.m_dTheta + m_sDock.m_sPose.m_dTheta)};
}

SimPose_t CDockBeams::ToDockFrame(const SimPose_t& pose) const {
    const double t = -m_sDock.m_sPose.m_dTheta * SIM_DEG2RAD;
    const double dx = pose.m_dX - m_sDock.m_sPose.m_dX;
    const double dy = pose.m_dY - m_sDock.m_sPose.m_dY;
    // Undoes FromDockFrame by shifting first and rotating back second. For a dock at (2500, 120)
    // heading 90, the world point (2500, 820) becomes (700, 0).
    return {std::cos(t) * dx - std::sin(t) * dy, std::sin(t) * dx + std::cos(t) * dy,
            SIM_WrapDeg(pose.m_dTheta - m_sDock.m_sPose.m_dTheta)};
}

SimPose_t CDockBeams::DockedPose() const {
    return FromDockFrame({m_oRobot.m_dRadius + DOCKED_GAP, 0.0, 180.0});
}

void CDockBeams::Receivers(const SimPose_t& robot, uint8_t out[4]) const {
    // Cleared before the dock check, so the caller gets zeros without a dock too.
    std::memset(out, 0, 4);
    if (!m_sDock.m_bPresent) {
        return;
    }
    for (int b = 0; b < 3; ++b) {
        const DockBeam_t& beam = m_sDock.m_asBeam[b];
        const SimPoint_t emitter = SIM_RobotToWorld(m_sDock.m_sPose, {0.0, beam.m_dOffset});
        const SimPoint_t clear = SIM_RobotToWorld(m_sDock.m_sPose, {EMITTER_CLEARANCE, beam.m_dOffset});
        const double aim = m_sDock.m_sPose.m_dTheta + beam.m_dAim;
        for (int r = 0; r < 4; ++r) {
            const double look = m_oRobot.m_adReceiverLook[r];
            const SimPoint_t receiver = SIM_RobotToWorld(robot, m_oRobot.m_asReceiver[r]);
            const double distance = std::hypot(receiver.m_dX - emitter.m_dX, receiver.m_dY - emitter.m_dY);
            if (distance > beam.m_dFar) {
                continue;
            }
            // The difference is wrapped before it is compared; otherwise bearings of 179 and -179
            // would seem 358 degrees apart instead of 2.
            if (std::fabs(SIM_WrapDeg(Bearing(emitter, receiver) - aim)) > beam.m_dHalfAngle) {
                continue;
            }
            const double fov = r < 2 ? m_oRobot.m_dFrontReceiverFov : m_oRobot.m_dSideReceiverFov;
            // The limit applies to either side of the look direction, so a value of 30 admits 60
            // degrees in all.
            if (std::fabs(SIM_WrapDeg(Bearing(receiver, emitter) - (robot.m_dTheta + look))) > fov) {
                continue;
            }
            if (!m_poRaster->LineOfSight(clear, receiver, SIMCELL_INFRARED)) {
                continue;
            }
            // A near beam sets both bits, and CDockArea::Field later drops the far one.
            out[r] |= FAR_BIT[b];
            if (distance <= beam.m_dNear) {
                out[r] |= NEAR_BIT[b];
            }
        }
    }
}

bool CDockBeams::Contact(const SimPose_t& robot) const {
    if (!m_sDock.m_bPresent) {
        return false;
    }
    const SimPose_t local = ToDockFrame(robot);
    // Facing the dock the cosine is -1, so the front lies one radius closer than the centre: with
    // radius 170, x = 175 gives 5. The x > 0 test rejects poses behind the dock, whose front would
    // also be below the gap.
    const double front = local.m_dX + m_oRobot.m_dRadius * std::cos(local.m_dTheta * SIM_DEG2RAD);
    return front <= m_sDock.m_dContactGap && local.m_dX > 0.0 &&
           std::fabs(local.m_dY) <= m_sDock.m_dContactOffset &&
           std::fabs(SIM_WrapDeg(local.m_dTheta - 180.0)) <= m_sDock.m_dContactHeading;
}
