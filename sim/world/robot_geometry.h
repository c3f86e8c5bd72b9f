#pragma once
// The simulated robot's build: body, drive, sensor positions, cleaning widths and battery.
// Every value has a default and can be set by key, from the "robot" lines of a room file or
// from a robot.conf ("key = value" or "key value" lines, '#' comments). Points are "x,y" in
// the robot frame (mm), angles degrees.
#include <string>

#include "world/sim_types.h"

class CRobotGeometry {
public:
    CRobotGeometry();

    // 0, or -1 with a reason in *error (unknown key, bad or out-of-range value).
    int SetKey(const std::string& key, const std::string& value, std::string* error);
    // 0, or -1 with "file:line: reason" in *error.
    int ReadConf(const char* path, std::string* error);

    double m_dRadius;         // body disc
    double m_dWheelBase;      // wheels at (0, +-base/2)
    double m_dHeight;         // overhangs with more clearance do not block the body
    double m_dWheelSpeedMax;  // per wheel, mm/s
    double m_dBrushWidth;     // main brush across the heading, centred under the robot
    double m_dLaneWidth;      // the lane strip of the coverage figures

    SimPoint_t m_asCliff[3];  // floor sensors left, centre, right
    bool m_abCliffFault[3];   // a broken floor sensor: its raw reading stays 0
    SimPoint_t m_asUltrasonic[2];
    double m_dUltrasonicCone;  // half-angle of each transducer's cone
    double m_dUltrasonicMin;
    double m_dUltrasonicMax;        // the "nothing" value
    double m_dUltrasonicThinRange;  // thin legs echo only this close
    SimPoint_t m_asPSD[2];
    double m_dPSDAngle;  // beams at +angle (left) and -angle (right) from the heading
    double m_dPSDMin;
    double m_dPSDMax;  // the "nothing" value

    double m_adReceiverLook[4];  // look directions of the docking receivers 0-3
    // Where the receivers sit: the front pair close together behind the bumper's centre, so
    // that what they see tells where the robot's centre is, not where its rim is; the side
    // pair on the rim.
    SimPoint_t m_asReceiver[4];
    double m_dFrontReceiverFov;  // half field of view of receivers 0 and 1
    double m_dSideReceiverFov;   // of receivers 2 and 3

    double m_dMotorLagMs;      // first-order wheel lag; 0 follows commands at once
    double m_dBatteryMinutes;  // minutes of cleaning from a full battery to the dock level
    double m_dChargeMinutes;   // from empty to full on the contacts
    double m_dBatterySpeedup;  // drains and charges this many times faster
    double m_dBatteryStart;    // percent
    bool m_bNoise;             // odometry and sensor noise; off gives exact dead reckoning
};
