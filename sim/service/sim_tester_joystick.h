#pragma once
// The joystick drive of "/Tester": what a user does with the remote before area cleaning, driving
// the robot through way points (the robot's odometry frame, mm) one after the other. One step per
// "Sensor" packet: turn on the spot towards the next way point while it lies well off the heading,
// else drive on steering towards it. The joystick keeps its last command, so a step yields a
// command only when it differs from the last one.
#include <string>
#include <vector>

#include "catalog/das_records.h"

struct SimJoystickCommand_t {
    bool m_bSend;  // a new command for the joystick
    int m_nV;      // mm/s
    int m_nW;      // degrees per second
};

class CSimTesterJoystick {
public:
    // Way points as "x,y x,y ..."; false when the text is not such a list.
    bool SetWayPoints(const std::string& text);
    SimJoystickCommand_t Step(const SensorData_t& sensor);
    // Every way point reached and the robot stopped.
    bool Done() const { return m_nStoppedPackets >= STOP_PACKETS; }

    static constexpr int STOP_PACKETS = 50;

private:
    struct WayPoint {
        double dX;
        double dY;
    };
    std::vector<WayPoint> m_vecPoints;
    size_t m_nNext = 0;
    int m_nStoppedPackets = 0;
    int m_nLastV = 0;
    int m_nLastW = 0;
};
