#pragma once
// Small value types of the simulated world: points and poses in mm, headings in degrees,
// counter-clockwise, world x to the right and y upward; robot frame x ahead, y to the left.
#include <cmath>

struct SimPoint_t {
    double m_dX;
    double m_dY;
};

struct SimPose_t {
    double m_dX;
    double m_dY;
    double m_dTheta;  // degrees
};

constexpr double SIM_DEG2RAD = M_PI / 180.0;

// Wraps degrees into (-180, 180].
inline double SIM_WrapDeg(double deg) {
    double d = std::fmod(deg, 360.0);
    if (d <= -180.0) {
        d += 360.0;
    } else if (d > 180.0) {
        d -= 360.0;
    }
    return d;
}

// A point of the robot frame placed in the world by the robot's pose.
inline SimPoint_t SIM_RobotToWorld(const SimPose_t& pose, const SimPoint_t& p) {
    const double c = std::cos(pose.m_dTheta * SIM_DEG2RAD);
    const double s = std::sin(pose.m_dTheta * SIM_DEG2RAD);
    return {pose.m_dX + c * p.m_dX - s * p.m_dY, pose.m_dY + s * p.m_dX + c * p.m_dY};
}
