#pragma once
// The shared cliff map as the bumping and door-sill motions see it: positions (world frame, mm)
// of floor sensors that saw a cliff, written by the cliff motion into the service's arrays.
// These motions only read it, so as not to back onto a known edge.
#include "catalog/das_records.h"
#include "library/geometry_types.h"

// A map point in the frame of the robot pose of `s` (x ahead, y to the left), truncated to mm.
XYInt32_t CLIFFMAP_ToRobotFrame(int x, int y, const SensorData_t& s);

class CCliffMapView {
public:
    // Keeps the service's arrays and min(capacity, count) points; answers -1, as the motion keeps
    // no map of its own.
    int SetCliffMapState(int* xs, int* ys, int capacity, int count);
    // Known cliff points right behind the robot: 171 to 219 mm back, less than 170 mm aside.
    int CountPointsBehind(const SensorData_t& s) const;

private:
    const int* m_pnX = nullptr;
    const int* m_pnY = nullptr;
    int m_nCount = 0;
};
