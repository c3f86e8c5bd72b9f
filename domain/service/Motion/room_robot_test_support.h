#pragma once
// A robot for the tests of the wall follower and the emergency motions: a unicycle that
// integrates v (mm/s) and w (degrees/s) over 20 ms steps in a room of wall segments, cliffs and
// door sills, and reads its distance, ultrasonic and floor sensors there. Sensor mounting: side
// distance sensors at (m_dPSDForward, +-140) mm looking out at 52 degrees, front ultrasonic
// transducers at (160, +-120) mm with a 15-degree cone, floor sensors at (100, 170), (170, 0),
// (100, -170) mm. The distance sensors sit beside the wheel axis by default: the wall
// follower's 95 mm run-on after losing a wall clears an outer corner only when the beam meets
// the wall about 60 mm ahead of the axis.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "Motion/kinematic_robot_test_support.h"
#include "Motion/motion_service_test_support.h"
#include "Motion/velocity_profile.h"
#include "catalog/das_records.h"

namespace motion_test {

struct Segment_t {
    double dX0;
    double dY0;
    double dX1;
    double dY1;
};

// A unicycle robot of radius 170 mm in a room of wall segments, with floor predicates for
// cliffs and door sills (world mm).
class CRoomRobot {
public:
    static constexpr double RADIUS = 170.0;
    static constexpr double STEP_SECONDS = 0.02;

    CRoomRobot(double x, double y, double thetaDeg) : m_dX(x), m_dY(y), m_dTheta(thetaDeg) {}

    void AddWall(double x0, double y0, double x1, double y1) { m_vecWalls.push_back({x0, y0, x1, y1}); }
    // A closed polygon of walls.
    void AddPolygon(const std::vector<std::pair<double, double>>& corners) {
        for (size_t i = 0; i < corners.size(); ++i) {
            const auto& a = corners[i];
            const auto& b = corners[(i + 1) % corners.size()];
            AddWall(a.first, a.second, b.first, b.second);
        }
    }

    // One 20 ms step at v (mm/s) and w (degrees/s).
    void Drive(int v, int w) {
        const double dMid = (m_dTheta + 0.5 * w * STEP_SECONDS) * kDegToRad;
        m_dX += v * STEP_SECONDS * cos(dMid);
        m_dY += v * STEP_SECONDS * sin(dMid);
        m_dTheta += w * STEP_SECONDS;
        m_dTravel += std::fabs(v) * STEP_SECONDS;
        m_dTurned += w * STEP_SECONDS;
        m_dClosestWall = std::min(m_dClosestWall, WallDistance());
    }

    // The packet at the current pose.
    SensorData_t Sense() const {
        SensorData_t s =
            ClearPacket(static_cast<int>(lround(m_dX)), static_cast<int>(lround(m_dY)), PoseTheta());
        for (int side = 0; side < 2; ++side) {
            const double dSign = side == 0 ? 1.0 : -1.0;
            const int nUltrasonic = Ultrasonic(160.0, dSign * 120.0);
            s.m_anUltrasonic[side] = static_cast<int16_t>(nUltrasonic);
            s.m_anUltrasonic[2 + side] = static_cast<int16_t>(nUltrasonic < 250 ? 1 : 0);
            s.m_anPSDRangemm[side] = static_cast<int16_t>(PSD(m_dPSDForward, dSign * 140.0, dSign * 52.0));
        }
        static const double kFloor[3][2] = {{100.0, 170.0}, {170.0, 0.0}, {100.0, -170.0}};
        for (int i = 0; i < 3; ++i) {
            double x = 0.0;
            double y = 0.0;
            ToWorld(kFloor[i][0], kFloor[i][1], &x, &y);
            int16_t nWord = 0;
            if (m_fnCliff && m_fnCliff(x, y))
                nWord |= 0x01;
            if (m_fnSill && m_fnSill(x, y))
                nWord |= 0x02;
            s.m_anFloor[i] = nWord;
        }
        return s;
    }

    // Heading in hundredths of a degree, wrapped into -18000..18000 as the robot reports it.
    int PoseTheta() const {
        double dWrapped = fmod(m_dTheta, 360.0);
        if (dWrapped > 180.0)
            dWrapped -= 360.0;
        else if (dWrapped < -180.0)
            dWrapped += 360.0;
        return static_cast<int>(lround(dWrapped * 100.0));
    }

    // Distance from the robot's rim to the nearest wall (negative when it overlaps one).
    double WallDistance() const {
        double dBest = 1e9;
        for (const Segment_t& s : m_vecWalls)
            dBest = std::min(dBest, PointSegmentDistance(m_dX, m_dY, s));
        return dBest - RADIUS;
    }
    double DistanceTo(const Segment_t& s) const { return PointSegmentDistance(m_dX, m_dY, s) - RADIUS; }

    double m_dX;
    double m_dY;
    double m_dTheta;  // degrees, not wrapped
    double m_dTravel = 0.0;
    double m_dTurned = 0.0;
    double m_dClosestWall = 1e9;
    double m_dPSDForward = 0.0;
    std::vector<Segment_t> m_vecWalls;
    std::function<bool(double, double)> m_fnCliff;
    std::function<bool(double, double)> m_fnSill;

private:
    static constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

    void ToWorld(double rx, double ry, double* x, double* y) const {
        const double a = m_dTheta * kDegToRad;
        *x = m_dX + rx * cos(a) - ry * sin(a);
        *y = m_dY + rx * sin(a) + ry * cos(a);
    }

    // Distance along a ray to the nearest wall; a large value when none is hit.
    double Cast(double x, double y, double angleDeg) const {
        const double dx = cos(angleDeg * kDegToRad);
        const double dy = sin(angleDeg * kDegToRad);
        double dBest = 1e9;
        for (const Segment_t& s : m_vecWalls) {
            const double ex = s.dX1 - s.dX0;
            const double ey = s.dY1 - s.dY0;
            const double dDenominator = dx * ey - dy * ex;
            if (std::fabs(dDenominator) < 1e-12)
                continue;
            const double wx = s.dX0 - x;
            const double wy = s.dY0 - y;
            const double t = (wx * ey - wy * ex) / dDenominator;
            const double u = (wx * dy - wy * dx) / dDenominator;
            if (t >= 0.0 && u >= 0.0 && u <= 1.0)
                dBest = std::min(dBest, t);
        }
        return dBest;
    }

    int PSD(double rx, double ry, double lookDeg) const {
        double x = 0.0;
        double y = 0.0;
        ToWorld(rx, ry, &x, &y);
        const double dRange = Cast(x, y, m_dTheta + lookDeg);
        return static_cast<int>(std::min(std::max(dRange, 20.0), 300.0));
    }

    // Forward distance from the transducer to the nearest wall within its cone.
    int Ultrasonic(double rx, double ry) const {
        double x = 0.0;
        double y = 0.0;
        ToWorld(rx, ry, &x, &y);
        double dBest = 1e9;
        for (double dOff = -15.0; dOff <= 15.0; dOff += 2.5)
            dBest = std::min(dBest, Cast(x, y, m_dTheta + dOff) * cos(dOff * kDegToRad));
        return static_cast<int>(std::min(std::max(dBest, 20.0), 250.0));
    }

    static double PointSegmentDistance(double px, double py, const Segment_t& s) {
        const double ex = s.dX1 - s.dX0;
        const double ey = s.dY1 - s.dY0;
        const double dLength2 = ex * ex + ey * ey;
        double t = dLength2 > 0.0 ? ((px - s.dX0) * ex + (py - s.dY0) * ey) / dLength2 : 0.0;
        t = std::min(std::max(t, 0.0), 1.0);
        return std::hypot(px - (s.dX0 + t * ex), py - (s.dY0 + t * ey));
    }
};

// Steps the motion held by `driver` against the robot until `done` holds after a step or
// `maxSteps` have run. The wheel command goes through the service's velocity profile (900 mm/s
// and 180 degrees/s per second) under `conditions`; a step that writes neither v nor w keeps
// the previous command, as in the service. `observe` sees each step's state and command.
struct RoomRun_t {
    int nState = 0;
    int nSteps = 0;
};
inline RoomRun_t RunInRoomUntil(CMotionDriver& driver, CRoomRobot& robot, int maxSteps,
                                const std::function<bool(int state)>& done,
                                const std::function<void(int state, int v, int w)>& observe = {},
                                ProfileConditions_t conditions = {false, false, false, -1}) {
    CVelocityProfile oProfile;
    oProfile.SetLimits(900.0f, 180.0f);
    int nV = 0;
    int nW = 0;
    RoomRun_t stRun;
    while (stRun.nSteps < maxSteps) {
        ++stRun.nSteps;
        stRun.nState = driver.Step(robot.Sense());
        if (driver.V() != CMotionDriver::UNWRITTEN)
            nV = driver.V();
        if (driver.W() != CMotionDriver::UNWRITTEN)
            nW = driver.W();
        if (observe)
            observe(stRun.nState, nV, nW);
        int nWheelV = 0;
        int nWheelW = 0;
        oProfile.Step(nV, nW, conditions, &nWheelV, &nWheelW);
        robot.Drive(nWheelV, nWheelW);
        conditions.bFirstBumpingStep = false;
        if (done(stRun.nState))
            break;
    }
    return stRun;
}

// The same until the motion returns a state of `endState` or more.
inline RoomRun_t RunInRoom(CMotionDriver& driver, CRoomRobot& robot, int maxSteps,
                           const std::function<void(int state, int v, int w)>& observe = {},
                           int endState = eMOTION_STATE_EMERGENCYMOTION_COMPLETE,
                           ProfileConditions_t conditions = {false, false, false, -1}) {
    return RunInRoomUntil(
        driver, robot, maxSteps, [endState](int state) { return state >= endState; }, observe, conditions);
}

// One packet of the robot through the whole motion service; the robot drives the wheel command
// the service sent for it.
inline WheelCommand_t DriveService(CMotionServiceBench& bench, CRoomRobot& robot) {
    const WheelCommand_t stCommand = bench.Drive(robot.Sense());
    robot.Drive(stCommand.nV, stCommand.nW);
    return stCommand;
}

}  // namespace motion_test
