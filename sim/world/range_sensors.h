#pragma once
// The forward ultrasonic transducers and the side distance sensors (PSD) at a robot pose.
#include "world/robot_geometry.h"
#include "world/room_raster.h"

class CRangeSensors {
public:
    // side 0 left, 1 right. Forward distance from the transducer's plane to the nearest surface
    // within its cone, clamped to min..max; max when nothing is within max. Overhangs are not
    // seen; thin legs only within the thin range.
    static int Ultrasonic(const CRoomRaster& raster, const CRobotGeometry& robot, const SimPose_t& pose,
                          int side);
    // Distance along the beam to the first obstacle it meets, clamped to min..max; max when
    // nothing. Overhangs and glass are not seen.
    static int PSD(const CRoomRaster& raster, const CRobotGeometry& robot, const SimPose_t& pose, int side);
};
