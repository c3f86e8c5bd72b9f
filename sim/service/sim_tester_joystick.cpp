/*
 * Steers through a list of points, computing speed and turn rate afresh from the pose in each
 * packet and reporting them as new only when they changed. Once the list is used up, the command
 * is a stop, and the packets since then are counted for Done.
 */
#include "service/sim_tester_joystick.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

constexpr double kReachedMm = 60.0;
// Turn on the spot while the way point lies further off the heading than this.
constexpr double kTurnOnSpotDeg = 20.0;
constexpr int kForwardV = 200;
constexpr int kTurnW = 40;
constexpr double kSteerGain = 2.0;
// Steering in steps of this, so that the joystick gets a new command only now and then.
constexpr int kSteerStepW = 5;

}  // namespace

bool CSimTesterJoystick::SetWayPoints(const std::string& text) {
    std::vector<WayPoint> points;
    std::istringstream in(text);
    for (std::string pair; in >> pair;) {
        WayPoint point;
        char comma = 0;
        std::istringstream one(pair);
        if (!(one >> point.dX >> comma >> point.dY) || comma != ',' || !one.eof())
            return false;
        points.push_back(point);
    }
    // Replaced only after the whole text has parsed; a bad text leaves the earlier points in
    // force.
    m_vecPoints = points;
    m_nNext = 0;
    m_nStoppedPackets = 0;
    return true;
}

SimJoystickCommand_t CSimTesterJoystick::Step(const SensorData_t& sensor) {
    int v = 0;
    int w = 0;
    while (m_nNext < m_vecPoints.size()) {
        const double dx = m_vecPoints[m_nNext].dX - sensor.m_nPoseXmm;
        const double dy = m_vecPoints[m_nNext].dY - sensor.m_nPoseYmm;
        if (std::hypot(dx, dy) < kReachedMm) {
            ++m_nNext;
            continue;
        }
        // Wraps the difference to the short way round: bearing -170 and heading 170 give 20, not
        // -340.
        const double off =
            std::remainder(std::atan2(dy, dx) * 180.0 / M_PI - sensor.m_nPoseTheta / 100.0, 360.0);
        // Integer division rounds towards zero: 13 degrees off gives 26, then 25; 2 degrees off
        // gives 0.
        w = std::clamp(static_cast<int>(kSteerGain * off), -kTurnW, kTurnW) / kSteerStepW * kSteerStepW;
        v = std::fabs(off) > kTurnOnSpotDeg ? 0 : kForwardV;
        break;
    }
    // An empty list counts from the first packet.
    if (m_nNext >= m_vecPoints.size())
        ++m_nStoppedPackets;
    const bool send = v != m_nLastV || w != m_nLastW;
    m_nLastV = v;
    m_nLastW = w;
    return {send, v, w};
}
