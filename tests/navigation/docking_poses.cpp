#include "docking_poses.h"

#include <cmath>
#include <random>

namespace {

constexpr double kDockX = 2500.0;
constexpr double kDockY = 120.0;
// Nearer than this the robot starts on top of the dock's approach; further is out of reach.
constexpr double kNearMm = 600.0;
constexpr double kFarMm = 2500.0;
constexpr double kHalfAngleDeg = 60.0;
constexpr double kDegToRad = M_PI / 180.0;

}  // namespace

DockingPose_t DOCKINGPOSE_Get(int index) {
    std::mt19937 random(static_cast<uint32_t>(index) + 1);
    std::uniform_real_distribution<double> distance(kNearMm, kFarMm);
    std::uniform_real_distribution<double> bearing(-kHalfAngleDeg, kHalfAngleDeg);
    std::uniform_real_distribution<double> heading(-180.0, 180.0);
    const double r = distance(random);
    const double a = bearing(random) * kDegToRad;
    // The dock faces +y: its axis is the bearing 0.
    return {kDockX + r * std::sin(a), kDockY + r * std::cos(a), heading(random)};
}

std::string DOCKINGPOSE_Room(const DockingPose_t& pose) {
    return "# The dock against the bottom wall of an empty 5 x 5 m room; a seeded start.\n"
           "size 5000 5000\n"
           "dock 2500 120 90 centre=8,800,3000 side=35,45,800,2500\n"
           "start " +
           std::to_string(static_cast<int>(std::lround(pose.dX))) + " " +
           std::to_string(static_cast<int>(std::lround(pose.dY))) + " " +
           std::to_string(static_cast<int>(std::lround(pose.dTheta))) + "\n";
}
