#pragma once
// A robot for the tests of the goal-directed motions: a unicycle that integrates v (mm/s) and
// w (degrees/s) over 20 ms steps in a small world of straight walls and round posts, and fills
// the sensor packet a motion reads: pose, accumulated heading, distance driven, the two front
// ultrasonic sensors (ranges and state words) and the two side distance sensors.
#include <memory>
#include <vector>

#include "Motion/imotion.h"
#include "catalog/das_records.h"
#include "catalog/motion_service_message.h"

namespace motion_test {

class CKinematicRobot {
public:
    static constexpr double RADIUS_MM = 170.0;
    static constexpr int ULTRASONIC_NOTHING_MM = 250;
    static constexpr int PSD_NOTHING_MM = 300;

    CKinematicRobot(double x, double y, double headingDegrees);

    void AddWall(double x0, double y0, double x1, double y1);
    void AddPost(double x, double y, double radius);

    // The sensor packet at the current pose.
    SensorData_t Packet() const;
    // Integrates one 20 ms step of the wheel command.
    void Step(int v, int w);

    double X() const { return m_dX; }
    double Y() const { return m_dY; }
    // Not wrapped: the sum of every turn since the start.
    double HeadingDegrees() const { return m_dHeading; }
    // The smallest distance between the robot's outline and any obstacle so far (negative when
    // the robot has run into one).
    double SmallestClearance() const { return m_dSmallestClearance; }

private:
    struct Wall_t {
        double dX0, dY0, dX1, dY1;
    };
    struct Post_t {
        double dX, dY, dRadius;
    };

    // Distance along a ray to the nearest obstacle; `limit` when nothing is nearer.
    double Cast(double x, double y, double angle, double limit) const;
    // A sensor at (forward, left) of the robot looking `angle` degrees left of ahead, with
    // `halfCone` degrees either side.
    double Sense(double forward, double left, double angle, double halfCone, double limit) const;
    double Clearance() const;

    double m_dX;
    double m_dY;
    double m_dHeading;
    double m_dDistance = 0.0;
    double m_dSmallestClearance = 1e9;
    std::vector<Wall_t> m_vecWalls;
    std::vector<Post_t> m_vecPosts;
};

class CMotionServiceBench;

// A motion object as the service holds it (initialised), fed with commands built by the real
// sender and with scripted packets; it keeps the v and w a step writes.
class CMotionDriver {
public:
    // What v and w hold before a step, to see whether the step wrote them.
    static constexpr int UNWRITTEN = 12345;

    explicit CMotionDriver(IMotion* motion);
    ~CMotionDriver();
    CMotionDriver(const CMotionDriver&) = delete;
    CMotionDriver& operator=(const CMotionDriver&) = delete;

    IMotion& Motion() { return *m_poMotion; }
    CMotionServiceMessage& Sender() { return *m_poSender; }
    RobotStateData_t& RobotState() { return m_stRobotState; }
    // Hands the command the sender holds to the motion; its answer.
    int Command();
    // One step with the packet; the motion's state.
    int Step(const SensorData_t& packet);
    int V() const { return m_nV; }
    int W() const { return m_nW; }

private:
    std::unique_ptr<IMotion> m_poMotion;
    std::unique_ptr<CMotionServiceMessage> m_poSender;
    RobotStateData_t m_stRobotState = {};
    int m_nV = 0;
    int m_nW = 0;
};

// Drives the robot with the whole motion service (profile, safety checks and all) after a
// command has been sent to it: packets in, wheel commands out, until `motion` publishes a state
// of 7 or more, then until the wheels rest. Returns that state, or -1 when none came within
// `maxSteps`; `states`, when given, collects every state the motion published.
int RunService(CMotionServiceBench& bench, CKinematicRobot& robot, int motion, int maxSteps,
               std::vector<int>* states = nullptr);

}  // namespace motion_test
