/*
 * Turns ray casts through the room raster into whole-millimetre readings. The ultrasonic sensor
 * sweeps a fan of rays and keeps the nearest hit, while the PSD follows a single beam. Both first
 * move the sensor's mounting point into the world by the robot's pose, and both take a negative
 * cast result as no hit.
 */
#include "world/range_sensors.h"

#include <algorithm>
#include <cmath>

namespace {

// Rays per cone half; one per degree keeps neighbouring rays closer than a cell at full range.
constexpr int CONE_RAYS_PER_SIDE = 15;

int Clamp(double value, double low, double high) {
    return static_cast<int>(std::lround(std::clamp(value, low, high)));
}

}  // namespace

int CRangeSensors::Ultrasonic(const CRoomRaster& raster, const CRobotGeometry& robot, const SimPose_t& pose,
                              int side) {
    const SimPoint_t origin = SIM_RobotToWorld(pose, robot.m_asUltrasonic[side]);
    const double limit = robot.m_dUltrasonicMax;
    // Starts beyond the limit, so that a sweep without a hit is still recognisable after the loop.
    double nearest = limit + 1.0;
    for (int i = -CONE_RAYS_PER_SIDE; i <= CONE_RAYS_PER_SIDE; ++i) {
        const double offset = robot.m_dUltrasonicCone * i / CONE_RAYS_PER_SIDE;
        const double angle = (pose.m_dTheta + offset) * SIM_DEG2RAD;
        // The reading is measured to the transducer's plane, not along the ray, so hits shrink by
        // the cosine and the ray grows by its inverse: at 15 degrees a 250 mm limit needs a ray of
        // about 258.8 mm.
        const double cosine = std::cos(offset * SIM_DEG2RAD);
        const SimPoint_t unit = {std::cos(angle), std::sin(angle)};
        const double solid = raster.CastRay(origin, unit, limit / cosine, SIMCELL_ULTRASONIC);
        if (solid >= 0.0) {
            nearest = std::min(nearest, solid * cosine);
        }
        // Thin legs need their own cast because their echo range is shorter.
        const double thin =
            raster.CastRay(origin, unit, robot.m_dUltrasonicThinRange / cosine, eSIMCELL_THIN);
        if (thin >= 0.0) {
            nearest = std::min(nearest, thin * cosine);
        }
    }
    if (nearest > limit) {
        return Clamp(limit, 0.0, limit);
    }
    return Clamp(nearest, robot.m_dUltrasonicMin, limit);
}

int CRangeSensors::PSD(const CRoomRaster& raster, const CRobotGeometry& robot, const SimPose_t& pose,
                       int side) {
    const SimPoint_t origin = SIM_RobotToWorld(pose, robot.m_asPSD[side]);
    const double angle = (pose.m_dTheta + (side == 0 ? robot.m_dPSDAngle : -robot.m_dPSDAngle)) * SIM_DEG2RAD;
    const double hit =
        raster.CastRay(origin, {std::cos(angle), std::sin(angle)}, robot.m_dPSDMax, SIMCELL_PSD);
    if (hit < 0.0) {
        return Clamp(robot.m_dPSDMax, 0.0, robot.m_dPSDMax);
    }
    return Clamp(hit, robot.m_dPSDMin, robot.m_dPSDMax);
}
