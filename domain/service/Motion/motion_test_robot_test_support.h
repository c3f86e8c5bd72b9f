#pragma once
// The robot the motion tests drive: a unicycle of radius 170 mm that integrates v (mm/s) and
// w (degrees/s) over 20 ms steps in a world of straight walls, round posts, cliffs and door
// sills, and fills the sensor packet a motion reads: pose, accumulated heading, distance driven,
// the two front ultrasonic sensors (ranges and state words), the two side distance sensors and
// the three floor sensors at (100, 170), (170, 0) and (100, -170) mm. Where the ranging sensors
// sit, and how a step moves the robot, is the test's choice (RobotSetup_t).
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Motion/imotion.h"
#include "Motion/motion_service_test_support.h"
#include "Motion/velocity_profile.h"
#include "catalog/das_records.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"

namespace motion_test {

struct Segment_t {
    double dX0;
    double dY0;
    double dX1;
    double dY1;
};

// How a 20 ms step moves the robot: along the exact arc of v and w, or straight along the
// heading at mid-step. Each test group keeps the model its trajectories and bounds were tuned
// with.
enum class StepModel { eExactArc, eMidpointChord };

struct RobotSetup_t {
    // Front ultrasonic transducers at (forward, +-left) mm looking ahead, sampled by rays over
    // +-halfCone degrees; `alongAxis` reports a hit by its distance along the heading.
    double dUltrasonicForward;
    double dUltrasonicLeft;
    double dUltrasonicHalfCone;
    int nUltrasonicRays;
    bool bUltrasonicAlongAxis;
    // Side distance sensors at (forward, +-left) mm looking out at +-angle degrees from ahead.
    double dPSDForward;
    double dPSDLeft;
    double dPSDAngle;
    // Neither ranging sensor reports less.
    double dNearestMm;
    StepModel eStep;
};

// For the goal-directed motions: the ultrasonic transducers at the front edge 60 mm either side
// of the centre with a wide cone, the distance sensors 100 mm ahead of the wheel axis.
constexpr RobotSetup_t GOAL_MOTION_SETUP = {160.0, 60.0,  40.0, 17,  false,
                                            100.0, 140.0, 52.0, 0.0, StepModel::eExactArc};
// For the wall follower and the emergency motions. The distance sensors sit beside the wheel
// axis: the wall follower's 95 mm run-on after losing a wall clears an outer corner only when
// the beam meets the wall about 60 mm ahead of the axis.
constexpr RobotSetup_t WALL_FOLLOWER_SETUP = {160.0, 120.0, 15.0, 13,   true,
                                              0.0,   140.0, 52.0, 20.0, StepModel::eMidpointChord};

class CMotionTestRobot {
public:
    static constexpr double RADIUS_MM = 170.0;
    static constexpr int ULTRASONIC_NOTHING_MM = 250;
    static constexpr int PSD_NOTHING_MM = 300;

    CMotionTestRobot(double x, double y, double headingDegrees, const RobotSetup_t& setup);

    void AddWall(double x0, double y0, double x1, double y1);
    // A closed polygon of walls.
    void AddPolygon(const std::vector<std::pair<double, double>>& corners);
    void AddPost(double x, double y, double radius);
    // Floor predicates (world mm).
    void SetCliff(std::function<bool(double x, double y)> cliff) { m_fnCliff = std::move(cliff); }
    void SetSill(std::function<bool(double x, double y)> sill) { m_fnSill = std::move(sill); }

    // The sensor packet at the current pose.
    SensorData_t Packet() const;
    // Integrates one 20 ms step of the wheel command.
    void Step(int v, int w);
    // Sets the robot down elsewhere, as if carried: no travel, no turn, no clearance counted.
    void Displace(double dx, double dy, double turnDegrees);

    double X() const { return m_dX; }
    double Y() const { return m_dY; }
    // Not wrapped.
    double HeadingDegrees() const { return m_dHeading; }
    // Sums of |distance| driven and of the turns made by steps.
    double Travelled() const { return m_dTravelled; }
    double Turned() const { return m_dTurned; }
    // Distance between the robot's outline and the nearest obstacle, or `segment` (negative
    // when it overlaps).
    double Clearance() const;
    double ClearanceTo(const Segment_t& segment) const;
    // The smallest clearance after any step so far.
    double SmallestClearance() const { return m_dSmallestClearance; }

private:
    struct Post_t {
        double dX, dY, dRadius;
    };

    // A point (forward, left) of the robot in the world.
    void ToWorld(double forward, double left, double* x, double* y) const;
    // Distance along a ray to the nearest obstacle; a large value when none is hit.
    double Cast(double x, double y, double angleDegrees) const;
    int Ultrasonic(double left) const;
    int PSD(double left, double angle) const;

    RobotSetup_t m_stSetup;
    double m_dX;
    double m_dY;
    double m_dHeading;
    double m_dTravelled = 0.0;
    double m_dTurned = 0.0;
    double m_dSmallestClearance = 1e9;
    std::vector<Segment_t> m_vecWalls;
    std::vector<Post_t> m_vecPosts;
    std::function<bool(double, double)> m_fnCliff;
    std::function<bool(double, double)> m_fnSill;
};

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

// One packet of the robot through the whole motion service; the robot drives the wheel command
// the service sent for it.
WheelCommand_t DriveService(CMotionServiceBench& bench, CMotionTestRobot& robot);

// Drives the robot with the whole motion service (profile, safety checks and all) after a
// command has been sent to it, until `motion` publishes a state of 7 or more, then until the
// wheels rest. Returns that state, or -1 when none came within `maxSteps`; `states`, when given,
// collects every state the motion published.
int RunService(CMotionServiceBench& bench, CMotionTestRobot& robot, int motion, int maxSteps,
               std::vector<int>* states = nullptr);

// Steps the motion held by `driver` against the robot until `done` holds after a step or
// `maxSteps` have run. The wheel command goes through the service's velocity profile (900 mm/s
// and 180 degrees/s per second) under `conditions`; a step that writes neither v nor w keeps
// the previous command, as in the service. `observe` sees each step's state and command.
struct RoomRun_t {
    int nState = 0;
    int nSteps = 0;
};
RoomRun_t RunInRoomUntil(CMotionDriver& driver, CMotionTestRobot& robot, int maxSteps,
                         const std::function<bool(int state)>& done,
                         const std::function<void(int state, int v, int w)>& observe = {},
                         ProfileConditions_t conditions = {false, false, false, -1});

// The same until the motion returns a state of `endState` or more.
RoomRun_t RunInRoom(CMotionDriver& driver, CMotionTestRobot& robot, int maxSteps,
                    const std::function<void(int state, int v, int w)>& observe = {},
                    int endState = eMOTION_STATE_EMERGENCYMOTION_COMPLETE,
                    ProfileConditions_t conditions = {false, false, false, -1});

}  // namespace motion_test
