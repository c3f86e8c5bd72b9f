#pragma once
// Seeded start poses for docking: within 2.5 m of the dock's front and 60 degrees of its axis,
// facing anywhere, in the empty 5 x 5 m room with the dock against the bottom wall.
#include <string>

struct DockingPose_t {
    double dX;
    double dY;
    double dTheta;  // degrees
};

constexpr int DOCKINGPOSE_COUNT = 20;

DockingPose_t DOCKINGPOSE_Get(int index);
// The room file text with the robot at that pose.
std::string DOCKINGPOSE_Room(const DockingPose_t& pose);
