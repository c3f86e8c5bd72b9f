/*
 * Simulates a round robot among walls and posts, so that motions can be tested in a closed loop.
 * Packet casts rays from the sensor positions to build the readings at the present pose, and Step
 * moves that pose by the velocities the motion answered. RunService alternates the two through the
 * whole motion service, while CMotionDriver hands messages straight to a single motion. Poses are
 * in mm and degrees, with angles turned into radians for the geometry.
 */
#include "Motion/kinematic_robot_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Motion/motion_angle.h"
#include "Motion/motion_service_test_support.h"

namespace motion_test {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Has to equal MOTION_STEP_SECONDS, the time motions count per packet, or the robot would turn and
// travel by other amounts than they reckon with.
constexpr double kStepSeconds = 0.02;

double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

// Front ultrasonic sensors: at the front edge, 60 mm either side, looking ahead with a cone.
constexpr double kUltrasonicForward = 160.0;
constexpr double kUltrasonicLeft = 60.0;
constexpr double kUltrasonicHalfCone = 40.0;
// Side distance sensors: just inside the outline, looking out at 52 degrees from ahead.
constexpr double kPSDForward = 100.0;
constexpr double kPSDLeft = 140.0;
constexpr double kPSDAngle = 52.0;

}  // namespace

CKinematicRobot::CKinematicRobot(double x, double y, double headingDegrees)
    : m_dX(x), m_dY(y), m_dHeading(headingDegrees) {}

void CKinematicRobot::AddWall(double x0, double y0, double x1, double y1) {
    m_vecWalls.push_back({x0, y0, x1, y1});
}

void CKinematicRobot::AddPost(double x, double y, double radius) {
    m_vecPosts.push_back({x, y, radius});
}

// Distance from a world point to the nearest wall or post along a world angle in radians, or the
// limit when nothing is closer. The direction has length 1, so the ray parameter is already in mm.
double CKinematicRobot::Cast(double x, double y, double angle, double limit) const {
    const double dDx = std::cos(angle);
    const double dDy = std::sin(angle);
    double dBest = limit;
    for (const Wall_t& stWall : m_vecWalls) {
        const double dEx = stWall.dX1 - stWall.dX0;
        const double dEy = stWall.dY1 - stWall.dY0;
        const double dDenominator = dDx * dEy - dDy * dEx;
        // The ray runs parallel to the wall, or the wall has no length; there is no single
        // crossing to divide for.
        if (std::fabs(dDenominator) < 1e-12)
            continue;
        const double dWx = stWall.dX0 - x;
        const double dWy = stWall.dY0 - y;
        // dT is the distance along the ray and dU the fraction along the wall. From (0, 0) looking
        // along +x at a wall from (100, -50) to (100, 50), dT is 100 and dU 0.5.
        const double dT = (dWx * dEy - dWy * dEx) / dDenominator;
        const double dU = (dWx * dDy - dWy * dDx) / dDenominator;
        if (dT >= 0.0 && dU >= 0.0 && dU <= 1.0)
            dBest = std::min(dBest, dT);
    }
    for (const Post_t& stPost : m_vecPosts) {
        const double dFx = x - stPost.dX;
        const double dFy = y - stPost.dY;
        const double dB = dFx * dDx + dFy * dDy;
        const double dC = dFx * dFx + dFy * dFy - stPost.dRadius * stPost.dRadius;
        const double dDiscriminant = dB * dB - dC;
        if (dDiscriminant < 0.0)
            continue;
        // The nearer of the two crossings with the circle. For a post of radius 50 centred 200 mm
        // ahead, dB is -200 and the discriminant 2500, so dT is 200 - 50 = 150. It is negative for
        // a post behind the start.
        const double dT = -dB - std::sqrt(dDiscriminant);
        if (dT >= 0.0)
            dBest = std::min(dBest, dT);
    }
    return dBest;
}

double CKinematicRobot::Sense(double forward, double left, double angle, double halfCone,
                              double limit) const {
    const double dHeading = Radians(m_dHeading);
    // Turns the sensor's mounting place, given ahead and to the left of the robot's centre, into a
    // world position.
    const double dX = m_dX + std::cos(dHeading) * forward - std::sin(dHeading) * left;
    const double dY = m_dY + std::sin(dHeading) * forward + std::cos(dHeading) * left;
    double dBest = limit;
    // A cone is sampled by 17 rays including both borders, every 5 degrees for a half cone of 40;
    // without a cone one ray is enough.
    const int nRays = halfCone > 0.0 ? 17 : 1;
    for (int i = 0; i < nRays; ++i) {
        const double dOffset = nRays == 1 ? 0.0 : -halfCone + 2.0 * halfCone * i / (nRays - 1);
        dBest = std::min(dBest, Cast(dX, dY, dHeading + Radians(angle + dOffset), limit));
    }
    return dBest;
}

// The smallest gap between the robot's outline and an obstacle, negative when they overlap, and
// 1e9 when there are no obstacles.
double CKinematicRobot::Clearance() const {
    double dSmallest = 1e9;
    for (const Post_t& stPost : m_vecPosts)
        dSmallest =
            std::min(dSmallest, std::hypot(m_dX - stPost.dX, m_dY - stPost.dY) - stPost.dRadius - RADIUS_MM);
    for (const Wall_t& stWall : m_vecWalls) {
        const double dEx = stWall.dX1 - stWall.dX0;
        const double dEy = stWall.dY1 - stWall.dY0;
        const double dLength = dEx * dEx + dEy * dEy;
        // The foot of the perpendicular as a fraction of the wall. dLength is the squared length;
        // a wall of zero length is treated as a point.
        double dT = dLength > 0.0 ? ((m_dX - stWall.dX0) * dEx + (m_dY - stWall.dY0) * dEy) / dLength : 0.0;
        // Beyond the ends of the wall the nearest point is the end itself.
        dT = std::max(0.0, std::min(1.0, dT));
        const double dNearest = std::hypot(m_dX - (stWall.dX0 + dT * dEx), m_dY - (stWall.dY0 + dT * dEy));
        dSmallest = std::min(dSmallest, dNearest - RADIUS_MM);
    }
    return dSmallest;
}

SensorData_t CKinematicRobot::Packet() const {
    SensorData_t stData = ClearPacket(
        static_cast<int>(std::lround(m_dX)), static_cast<int>(std::lround(m_dY)),
        MOTION_WrapCentiDegrees(static_cast<int>(std::lround(std::fmod(m_dHeading, 360.0) * 100.0))));
    // Unlike the pose angle, this one keeps full turns: a heading of 450 degrees gives 45000 here,
    // while the pose angle is reduced to 9000 before wrapping.
    stData.m_nAccumulatedTheta = static_cast<int32_t>(std::lround(m_dHeading * 100.0));
    stData.m_nDistancemm = static_cast<int32_t>(std::lround(m_dDistance));
    const double adUltrasonic[2] = {
        Sense(kUltrasonicForward, kUltrasonicLeft, 0.0, kUltrasonicHalfCone, ULTRASONIC_NOTHING_MM),
        Sense(kUltrasonicForward, -kUltrasonicLeft, 0.0, kUltrasonicHalfCone, ULTRASONIC_NOTHING_MM)};
    for (int i = 0; i < 2; ++i) {
        stData.m_anUltrasonic[i] = static_cast<int16_t>(adUltrasonic[i]);
        // Entries 2 and 3 say whether the left and right sensors saw something before the limit.
        stData.m_anUltrasonic[2 + i] = adUltrasonic[i] < ULTRASONIC_NOTHING_MM ? 1 : 0;
    }
    stData.m_anPSDRangemm[0] =
        static_cast<int16_t>(Sense(kPSDForward, kPSDLeft, kPSDAngle, 0.0, PSD_NOTHING_MM));
    stData.m_anPSDRangemm[1] =
        static_cast<int16_t>(Sense(kPSDForward, -kPSDLeft, -kPSDAngle, 0.0, PSD_NOTHING_MM));
    return stData;
}

void CKinematicRobot::Step(int v, int w) {
    // Exact unicycle arc over the step.
    const double dTheta0 = Radians(m_dHeading);
    const double dTurn = Radians(w) * kStepSeconds;
    const double dLength = v * kStepSeconds;
    // Without a turn the radius below would divide by zero, so the step is a straight line.
    if (std::fabs(dTurn) < 1e-9) {
        m_dX += dLength * std::cos(dTheta0);
        m_dY += dLength * std::sin(dTheta0);
    } else {
        // For v 100 and w 90 the step is 2 mm long and turns by 1.8 degrees, a radius of about 64
        // mm. With v 0 the radius is 0 and the robot turns on the spot.
        const double dRadius = dLength / dTurn;
        m_dX += dRadius * (std::sin(dTheta0 + dTurn) - std::sin(dTheta0));
        m_dY -= dRadius * (std::cos(dTheta0 + dTurn) - std::cos(dTheta0));
    }
    m_dHeading += w * kStepSeconds;
    // Reversing adds to the distance too.
    m_dDistance += std::fabs(dLength);
    m_dSmallestClearance = std::min(m_dSmallestClearance, Clearance());
}

// Returns the first state of the given motion that is eMOTION_STATE_COMPLETE or above, or -1 when
// none comes within maxSteps.
int RunService(CMotionServiceBench& bench, CKinematicRobot& robot, int motion, int maxSteps,
               std::vector<int>* states) {
    int nFinal = -1;
    for (int nStep = 0; nStep < maxSteps && nFinal < 0; ++nStep) {
        const WheelCommand_t stWheel = bench.Drive(robot.Packet());
        robot.Step(stWheel.nV, stWheel.nW);
        for (const auto& oState : bench.TakeMotionStates()) {
            if (oState.first != motion)
                continue;
            if (states != nullptr)
                states->push_back(oState.second);
            // Several states can arrive in one step; all are recorded, but only the first final
            // one counts.
            if (oState.second >= eMOTION_STATE_COMPLETE && nFinal < 0)
                nFinal = oState.second;
        }
    }
    // After a final state, drives on until the wheels are commanded to stand still, for 100 steps
    // at most. Skipped when the motion did not end.
    for (int nStep = 0; nStep < 100 && nFinal >= 0; ++nStep) {
        const WheelCommand_t stWheel = bench.Drive(robot.Packet());
        robot.Step(stWheel.nV, stWheel.nW);
        if (stWheel.nV == 0 && stWheel.nW == 0)
            break;
    }
    return nFinal;
}

// Without names the sender has no destination: what it builds stays in it.
CMotionDriver::CMotionDriver(IMotion* motion)
    : m_poMotion(motion), m_poSender(new CMotionServiceMessage(nullptr, nullptr)) {
    m_poMotion->Initialize();
}

CMotionDriver::~CMotionDriver() {
    m_poMotion->Finalize();
}

int CMotionDriver::Command() {
    // The marker value shows whether the motion wrote to v or w, which a command must not do.
    int nV = UNWRITTEN;
    int nW = UNWRITTEN;
    const int nState = m_poMotion->OnMessageHandler(m_poSender.get(), &m_stRobotState, &nV, &nW);
    EXPECT_EQ(nV, UNWRITTEN) << "a command writes no velocity";
    EXPECT_EQ(nW, UNWRITTEN) << "a command writes no velocity";
    return nState;
}

int CMotionDriver::Step(const SensorData_t& packet) {
    const std::unique_ptr<AServiceMessage> poSensor = MakeSensor(packet);
    // Reset before each step, so a test can tell a motion that left the velocities alone, keeping
    // the previous command in force, from one that wrote them.
    m_nV = UNWRITTEN;
    m_nW = UNWRITTEN;
    return m_poMotion->OnMessageHandler(poSensor.get(), &m_stRobotState, &m_nV, &m_nW);
}

}  // namespace motion_test
