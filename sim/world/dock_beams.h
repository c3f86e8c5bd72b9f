#pragma once
// The dock's infrared beams as the robot's four receivers see them, and the charger contact.
// A receiver sees a beam when it stands inside the beam's sector and range, the emitter lies
// in the receiver's field of view, and nothing opaque stands between them. Receiver byte bits:
// 0/1 beam A near/far, 2/3 centre near/far, 4/5 beam B near/far.
#include <cstdint>

#include "world/room.h"
#include "world/room_raster.h"

class CDockBeams {
public:
    CDockBeams();

    void Init(const RoomDock_t& dock, const CRobotGeometry& robot, const CRoomRaster* raster);
    bool Present() const { return m_sDock.m_bPresent; }

    // The four receiver bytes at the robot's true pose; all 0 without a dock.
    void Receivers(const SimPose_t& robot, uint8_t out[4]) const;
    // The robot's front touches the charging contacts.
    bool Contact(const SimPose_t& robot) const;

    // Poses between the dock's frame (x out of the dock, y to its left) and the world.
    SimPose_t FromDockFrame(const SimPose_t& pose) const;
    SimPose_t ToDockFrame(const SimPose_t& pose) const;
    // Where the robot stands on the contacts.
    SimPose_t DockedPose() const;

private:
    RoomDock_t m_sDock;
    CRobotGeometry m_oRobot;
    const CRoomRaster* m_poRaster;
};
