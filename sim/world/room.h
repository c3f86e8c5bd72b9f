#pragma once
// A room as its file describes it: the outline size, the shapes in file order, the dock, the
// robot's start and the scripted scenario. The raster (room_raster.h) is compiled from it.
#include <cstdint>
#include <string>
#include <vector>

#include "world/robot_geometry.h"
#include "world/room_ceiling.h"
#include "world/sim_types.h"

enum eRoomShape_t {
    eROOMSHAPE_WALL,      // segment, full height
    eROOMSHAPE_GLASS,     // segment: blocks the body, bumper and ultrasonic; invisible to PSD and IR
    eROOMSHAPE_BOX,       // rectangle, full height
    eROOMSHAPE_POLY,      // polygon, full height
    eROOMSHAPE_LEG,       // circle, full height
    eROOMSHAPE_OVERHANG,  // rectangle under furniture: blocks the body only
    eROOMSHAPE_CLIFF,     // rectangle of lowered floor
    eROOMSHAPE_SILL,      // strip of raised floor
    eROOMSHAPE_CARPET,
    eROOMSHAPE_DARK,   // dark floor
    eROOMSHAPE_DOOR,   // segment: an open doorway that shuts into a wall at its time
    eROOMSHAPE_PLATE,  // disc of raised floor: a pedestal's base plate, under the bumper shell
};

// Which side of a door the robot must be wholly on before the door shuts: seen from the
// segment's first end towards its second.
enum eDoorSide_t {
    eDOORSIDE_ANY,
    eDOORSIDE_LEFT,
    eDOORSIDE_RIGHT,
};

struct RoomShape_t {
    eRoomShape_t m_eKind;
    std::vector<SimPoint_t> m_asPoints;  // segment ends, rectangle corners, polygon, leg centre
    double m_dValue;                     // thickness, radius, clearance, drop or sill height (mm)
    int m_nLine;
    double m_dShutAt = -1.0;  // door: simulated seconds from which it shuts; below 0 never
    eDoorSide_t m_eShutSide = eDOORSIDE_ANY;
    double m_dHeight = 0.0;  // plate: its height (mm)
};

// One infrared emitter of the dock, in the dock frame (x out into the room, y to the left).
struct DockBeam_t {
    double m_dOffset;     // emitter at (0, offset)
    double m_dAim;        // degrees
    double m_dHalfAngle;  // degrees
    double m_dNear;       // mm
    double m_dFar;        // mm
};

struct RoomDock_t {
    bool m_bPresent;
    SimPose_t m_sPose;         // front centre and the direction it faces
    DockBeam_t m_asBeam[3];    // beam A, centre, beam B
    double m_dWidth;           // dock body behind the front, across
    double m_dDepth;           // and deep
    double m_dContactGap;      // front point of the robot at most this far from the dock face
    double m_dContactOffset;   // robot centre at most this far off the dock axis
    double m_dContactHeading;  // heading error at most this (degrees)
    int m_nLine;
};

enum eSimAction_t {
    eSIMACTION_LIFT,
    eSIMACTION_PLACE,      // back on the floor, optionally elsewhere (kidnap)
    eSIMACTION_INJECT,     // raw DasEvent
    eSIMACTION_TOUCH,      // touch keys held for a time
    eSIMACTION_REMOTE,     // remote code on one receiver or all, held for a time
    eSIMACTION_USS_STATE,  // ultrasonic state words forced, or back to the measured ones
    eSIMACTION_SOUND       // a recording played in the room (the simulated microphones hear it)
};

struct SimAction_t {
    double m_dTime;  // simulated seconds from the start
    eSimAction_t m_eKind;
    bool m_bHasPose;
    SimPose_t m_sPose;
    uint32_t m_nCode;     // inject: event code; touch: key bits; remote: the code
    uint32_t m_nBits;     // inject: event bits
    double m_dHold;       // touch, remote: seconds
    int m_nReceiver;      // remote: 0-3, or -1 for all four
    int m_anUssState[2];  // -1: measured
    // sound: metres horizontally from the robot, at degrees counter-clockwise from its front at
    // that moment, its level at 1 m (dB SPL) and its 16 kHz mono WAV file (relative to the room's)
    double m_dDistance;
    double m_dBearing;
    double m_dDb;
    std::string m_strFile;
    int m_nLine;
};

// How the room sounds: the reverberation time of its diffuse tail, seconds (0 none).
struct RoomAcoustics_t {
    double m_dRt60 = 0.4;
};

class CRoom {
public:
    CRoom();

    DockBeam_t DefaultBeam(int index) const;

    std::string m_strName;  // the file it came from
    double m_dWidth;
    double m_dHeight;
    std::vector<RoomShape_t> m_asShapes;
    RoomDock_t m_sDock;
    bool m_bHasStart;
    bool m_bStartOnDock;
    SimPose_t m_sStart;
    std::vector<SimAction_t> m_asActions;  // in time order
    CRobotGeometry m_oRobot;
    RoomCeiling_t m_sCeiling;
    RoomAcoustics_t m_sAcoustics;
};
