/*
 * Simulates the robot and runs motions against it in a closed loop. The robot's pose and obstacles
 * give a sensor packet, the motion or the whole service answers with v and w, and Step integrates
 * them into the next pose. CMotionDriver feeds a single motion directly, and RunInRoomUntil adds
 * the velocity profile between its answer and the wheels; RunService drives the complete service
 * instead. Obstacles do not stop the robot: a collision shows only as a negative clearance.
 */
#include "Motion/motion_test_robot_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace motion_test {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kStepSeconds = 0.02;
// Far beyond both sensor caps, so it loses every minimum against a real hit and ends up as the
// sensor's "nothing" reading.
constexpr double kNothingHit = 1e9;

// Floor sensors (forward, left) of the robot.
constexpr double kFloorSensors[3][2] = {{100.0, 170.0}, {170.0, 0.0}, {100.0, -170.0}};

// Projects the point on the segment's line and measures to the foot. For (5, 3) and the segment
// (0, 0) to (10, 0), dT is 50 / 100 = 0.5, the foot is (5, 0) and the distance 3. A segment of
// zero length is treated as its start point.
double PointSegmentDistance(double x, double y, const Segment_t& segment) {
    const double dEx = segment.dX1 - segment.dX0;
    const double dEy = segment.dY1 - segment.dY0;
    const double dLength2 = dEx * dEx + dEy * dEy;
    double dT = dLength2 > 0.0 ? ((x - segment.dX0) * dEx + (y - segment.dY0) * dEy) / dLength2 : 0.0;
    // Keeps the foot on the segment: for (13, 4) and the same segment dT falls from 1.3 to 1, and
    // the distance is 5, to the end point, instead of 4 to the extended line.
    dT = std::min(std::max(dT, 0.0), 1.0);
    return std::hypot(x - (segment.dX0 + dT * dEx), y - (segment.dY0 + dT * dEy));
}

}  // namespace

CMotionTestRobot::CMotionTestRobot(double x, double y, double headingDegrees, const RobotSetup_t& setup)
    : m_stSetup(setup), m_dX(x), m_dY(y), m_dHeading(headingDegrees) {}

void CMotionTestRobot::AddWall(double x0, double y0, double x1, double y1) {
    m_vecWalls.push_back({x0, y0, x1, y1});
}

void CMotionTestRobot::AddPolygon(const std::vector<std::pair<double, double>>& corners) {
    for (size_t i = 0; i < corners.size(); ++i) {
        const auto& a = corners[i];
        // The modulo joins the last corner to the first, so callers must not repeat the first
        // corner at the end.
        const auto& b = corners[(i + 1) % corners.size()];
        AddWall(a.first, a.second, b.first, b.second);
    }
}

void CMotionTestRobot::AddPost(double x, double y, double radius) {
    m_vecPosts.push_back({x, y, radius});
}

// Rotates the offset by the heading, with left 90 degrees counterclockwise from forward. At
// heading 90 a point 170 mm ahead lies at (m_dX, m_dY + 170).
void CMotionTestRobot::ToWorld(double forward, double left, double* x, double* y) const {
    const double dHeading = m_dHeading * kDegToRad;
    *x = m_dX + forward * std::cos(dHeading) - left * std::sin(dHeading);
    *y = m_dY + forward * std::sin(dHeading) + left * std::cos(dHeading);
}

// The direction has unit length, so the ray parameter dT is directly a distance in mm. Walls and
// posts compete for the smallest one.
double CMotionTestRobot::Cast(double x, double y, double angleDegrees) const {
    const double dDx = std::cos(angleDegrees * kDegToRad);
    const double dDy = std::sin(angleDegrees * kDegToRad);
    double dBest = kNothingHit;
    for (const Segment_t& stWall : m_vecWalls) {
        const double dEx = stWall.dX1 - stWall.dX0;
        const double dEy = stWall.dY1 - stWall.dY0;
        const double dDenominator = dDx * dEy - dDy * dEx;
        // A ray parallel to the wall has no single crossing, and dividing by this value would blow
        // up.
        if (std::fabs(dDenominator) < 1e-12)
            continue;
        const double dWx = stWall.dX0 - x;
        const double dWy = stWall.dY0 - y;
        // dT is the distance along the ray and dU the position along the wall, 0 to 1 between its
        // ends. From the origin at angle 0, the wall (100, -50) to (100, 50) gives a denominator
        // of 100, dT = 100 and dU = 0.5: a hit in the middle of the wall.
        const double dT = (dWx * dEy - dWy * dEx) / dDenominator;
        const double dU = (dWx * dDy - dWy * dDx) / dDenominator;
        if (dT >= 0.0 && dU >= 0.0 && dU <= 1.0)
            dBest = std::min(dBest, dT);
    }
    for (const Post_t& stPost : m_vecPosts) {
        const double dFx = x - stPost.dX;
        const double dFy = y - stPost.dY;
        // Solves t * t + 2 * dB * t + dC = 0 for the ray and the circle. From the origin at angle
        // 0, a post at (300, 0) of radius 50 gives dB = -300, dC = 87500 and a discriminant of
        // 2500, hence dT = 300 - 50 = 250.
        const double dB = dFx * dDx + dFy * dDy;
        const double dC = dFx * dFx + dFy * dFy - stPost.dRadius * stPost.dRadius;
        const double dDiscriminant = dB * dB - dC;
        if (dDiscriminant < 0.0)
            continue;
        // Takes the nearer crossing. It is negative for a post behind the ray and for a start
        // inside the post, and neither counts as a hit.
        const double dT = -dB - std::sqrt(dDiscriminant);
        if (dT >= 0.0)
            dBest = std::min(dBest, dT);
    }
    return dBest;
}

int CMotionTestRobot::Ultrasonic(double left) const {
    double dX = 0.0;
    double dY = 0.0;
    ToWorld(m_stSetup.dUltrasonicForward, left, &dX, &dY);
    const int nRays = m_stSetup.nUltrasonicRays;
    const double dHalfCone = m_stSetup.dUltrasonicHalfCone;
    double dBest = kNothingHit;
    for (int i = 0; i < nRays; ++i) {
        // Spreads the rays evenly from edge to edge of the cone: 13 rays over +-15 degrees lie 2.5
        // degrees apart, with ray 6 straight ahead. A single ray is handled apart because nRays -
        // 1 would be zero.
        const double dOffset = nRays == 1 ? 0.0 : -dHalfCone + 2.0 * dHalfCone * i / (nRays - 1);
        double dRange = Cast(dX, dY, m_dHeading + dOffset);
        // Projects the slanted range on the heading, so a flat wall squarely 200 mm ahead gives
        // 200 on each ray that meets it.
        if (m_stSetup.bUltrasonicAlongAxis)
            dRange *= std::cos(dOffset * kDegToRad);
        dBest = std::min(dBest, dRange);
    }
    // The clamp comes before the conversion, so a miss of 1e9 becomes 250; fractions of a
    // millimetre are cut off.
    return static_cast<int>(std::min(std::max(dBest, m_stSetup.dNearestMm), double(ULTRASONIC_NOTHING_MM)));
}

int CMotionTestRobot::PSD(double left, double angle) const {
    double dX = 0.0;
    double dY = 0.0;
    ToWorld(m_stSetup.dPSDForward, left, &dX, &dY);
    const double dRange = Cast(dX, dY, m_dHeading + angle);
    return static_cast<int>(std::min(std::max(dRange, m_stSetup.dNearestMm), double(PSD_NOTHING_MM)));
}

SensorData_t CMotionTestRobot::Packet() const {
    // The heading as the robot reports it: hundredths of a degree within -18000..18000.
    double dWrapped = std::fmod(m_dHeading, 360.0);
    // fmod keeps the sign, so the value lies between -360 and 360 here and one correction
    // suffices: 270 becomes -90, reported as -9000.
    if (dWrapped > 180.0)
        dWrapped -= 360.0;
    else if (dWrapped < -180.0)
        dWrapped += 360.0;
    SensorData_t stData =
        ClearPacket(static_cast<int>(std::lround(m_dX)), static_cast<int>(std::lround(m_dY)),
                    static_cast<int>(std::lround(dWrapped * 100.0)));
    // Not wrapped: at a heading of 540 degrees this reports 54000, while the pose above reports
    // 18000.
    stData.m_nAccumulatedTheta = static_cast<int32_t>(std::lround(m_dHeading * 100.0));
    stData.m_nDistancemm = static_cast<int32_t>(std::lround(m_dTravelled));
    for (int nSide = 0; nSide < 2; ++nSide) {
        // Index 0 is the left side and 1 the right; the sign mirrors both the sensor's offset and
        // its viewing angle.
        const double dSign = nSide == 0 ? 1.0 : -1.0;
        const int nUltrasonic = Ultrasonic(dSign * m_stSetup.dUltrasonicLeft);
        stData.m_anUltrasonic[nSide] = static_cast<int16_t>(nUltrasonic);
        // Words 2 and 3 are the states for the ranges in words 0 and 1: 1 when something was
        // closer than the cap, 0 otherwise.
        stData.m_anUltrasonic[2 + nSide] = static_cast<int16_t>(nUltrasonic < ULTRASONIC_NOTHING_MM ? 1 : 0);
        stData.m_anPSDRangemm[nSide] =
            static_cast<int16_t>(PSD(dSign * m_stSetup.dPSDLeft, dSign * m_stSetup.dPSDAngle));
    }
    for (int i = 0; i < 3; ++i) {
        double dX = 0.0;
        double dY = 0.0;
        ToWorld(kFloorSensors[i][0], kFloorSensors[i][1], &dX, &dY);
        int16_t nWord = 0;
        // A drop under the centre sensor also gives that sensor's deep indication.
        if (m_fnCliff && m_fnCliff(dX, dY))
            nWord |= i == 1 ? 0x05 : 0x01;
        // Added to the cliff bits, not replacing them: a centre sensor over both reads 0x07. An
        // unset predicate is skipped, since calling an empty std::function throws.
        if (m_fnSill && m_fnSill(dX, dY))
            nWord |= 0x02;
        stData.m_anFloor[i] = nWord;
    }
    return stData;
}

// One step lasts 20 ms, so v = 300 moves the robot 6 mm and w = 50 turns it by 1 degree.
void CMotionTestRobot::Step(int v, int w) {
    const double dLength = v * kStepSeconds;
    const double dTurn = w * kStepSeconds;
    if (m_stSetup.eStep == StepModel::eMidpointChord) {
        const double dMid = (m_dHeading + 0.5 * dTurn) * kDegToRad;
        m_dX += dLength * std::cos(dMid);
        m_dY += dLength * std::sin(dMid);
    } else {
        // Radians rounded as the goal-motion tests' trajectories were tuned with.
        const double dTheta0 = m_dHeading * kPi / 180.0;
        const double dTurnRadians = w * kPi / 180.0 * kStepSeconds;
        // Almost no turn would mean an almost infinite radius, so the arc is replaced by its
        // straight limit.
        if (std::fabs(dTurnRadians) < 1e-9) {
            m_dX += dLength * std::cos(dTheta0);
            m_dY += dLength * std::sin(dTheta0);
        } else {
            const double dRadius = dLength / dTurnRadians;
            m_dX += dRadius * (std::sin(dTheta0 + dTurnRadians) - std::sin(dTheta0));
            m_dY -= dRadius * (std::cos(dTheta0 + dTurnRadians) - std::cos(dTheta0));
        }
    }
    // Changed only after the position, because both step models start from the old heading.
    // Travelled distance grows when reversing too, while m_dTurned is signed, so left and right
    // turns cancel out.
    m_dHeading += dTurn;
    m_dTravelled += std::fabs(dLength);
    m_dTurned += dTurn;
    m_dSmallestClearance = std::min(m_dSmallestClearance, Clearance());
}

void CMotionTestRobot::Displace(double dx, double dy, double turnDegrees) {
    m_dX += dx;
    m_dY += dy;
    // The accumulated heading in the next packet jumps along, since Packet derives it from
    // m_dHeading; the distance in the packet stays as it was.
    m_dHeading += turnDegrees;
}

// Subtracts the robot's radius from the distance to its centre. Without walls or posts the result
// is the large kNothingHit value.
double CMotionTestRobot::Clearance() const {
    double dSmallest = kNothingHit;
    for (const Post_t& stPost : m_vecPosts)
        dSmallest =
            std::min(dSmallest, std::hypot(m_dX - stPost.dX, m_dY - stPost.dY) - stPost.dRadius - RADIUS_MM);
    for (const Segment_t& stWall : m_vecWalls)
        dSmallest = std::min(dSmallest, ClearanceTo(stWall));
    return dSmallest;
}

double CMotionTestRobot::ClearanceTo(const Segment_t& segment) const {
    return PointSegmentDistance(m_dX, m_dY, segment) - RADIUS_MM;
}

// Without names the sender has no destination: what it builds stays in it.
CMotionDriver::CMotionDriver(IMotion* motion)
    : m_poMotion(motion), m_poSender(new CMotionServiceMessage(nullptr, nullptr)) {
    m_poMotion->Initialize();
}

CMotionDriver::~CMotionDriver() {
    // Runs before the members are destroyed, so the motion is finalised while it still exists; the
    // driver owns it and deletes it afterwards.
    m_poMotion->Finalize();
}

int CMotionDriver::Command() {
    int nV = UNWRITTEN;
    int nW = UNWRITTEN;
    const int nState = m_poMotion->OnMessageHandler(m_poSender.get(), &m_stRobotState, &nV, &nW);
    EXPECT_EQ(nV, UNWRITTEN) << "a command writes no velocity";
    EXPECT_EQ(nW, UNWRITTEN) << "a command writes no velocity";
    return nState;
}

int CMotionDriver::Step(const SensorData_t& packet) {
    const std::unique_ptr<AServiceMessage> poSensor = MakeSensor(packet);
    // Reset before each step, so V() and W() show what this step wrote and not a leftover of the
    // previous one.
    m_nV = UNWRITTEN;
    m_nW = UNWRITTEN;
    return m_poMotion->OnMessageHandler(poSensor.get(), &m_stRobotState, &m_nV, &m_nW);
}

WheelCommand_t DriveService(CMotionServiceBench& bench, CMotionTestRobot& robot) {
    // The packet is taken at the pose before the move, so the service reacts to where the robot is
    // and the command then acts for one step.
    const WheelCommand_t stCommand = bench.Drive(robot.Packet());
    robot.Step(stCommand.nV, stCommand.nW);
    return stCommand;
}

int RunService(CMotionServiceBench& bench, CMotionTestRobot& robot, int motion, int maxSteps,
               std::vector<int>* states) {
    int nFinal = -1;
    for (int nStep = 0; nStep < maxSteps && nFinal < 0; ++nStep) {
        DriveService(bench, robot);
        for (const auto& oState : bench.TakeMotionStates()) {
            if (oState.first != motion)
                continue;
            if (states != nullptr)
                states->push_back(oState.second);
            // Keeps the first final state; later ones from the same packet still go into `states`.
            if (oState.second >= eMOTION_STATE_COMPLETE && nFinal < 0)
                nFinal = oState.second;
        }
    }
    // Lets the wheels run down for at most 100 steps, 2 s of robot time, and is skipped when no
    // final state came.
    for (int nStep = 0; nStep < 100 && nFinal >= 0; ++nStep) {
        const WheelCommand_t stWheel = DriveService(bench, robot);
        if (stWheel.nV == 0 && stWheel.nW == 0)
            break;
    }
    return nFinal;
}

RoomRun_t RunInRoomUntil(CMotionDriver& driver, CMotionTestRobot& robot, int maxSteps,
                         const std::function<bool(int state)>& done,
                         const std::function<void(int state, int v, int w)>& observe,
                         ProfileConditions_t conditions) {
    CVelocityProfile oProfile;
    oProfile.SetLimits(900.0f, 180.0f);
    int nV = 0;
    int nW = 0;
    RoomRun_t stRun;
    while (stRun.nSteps < maxSteps) {
        ++stRun.nSteps;
        stRun.nState = driver.Step(robot.Packet());
        // v and w are checked separately, so a step that writes just one of them keeps the earlier
        // value of the other.
        if (driver.V() != CMotionDriver::UNWRITTEN)
            nV = driver.V();
        if (driver.W() != CMotionDriver::UNWRITTEN)
            nW = driver.W();
        // Sees the motion's own command, before the velocity profile limits it.
        if (observe)
            observe(stRun.nState, nV, nW);
        int nWheelV = 0;
        int nWheelW = 0;
        oProfile.Step(nV, nW, conditions, &nWheelV, &nWheelW);
        robot.Step(nWheelV, nWheelW);
        // True for the first step at most; `conditions` is a copy, so the caller's value stays
        // unchanged.
        conditions.bFirstBumpingStep = false;
        // Tested after the robot has moved, so the command of the final step is still driven and
        // counted.
        if (done(stRun.nState))
            break;
    }
    return stRun;
}

RoomRun_t RunInRoom(CMotionDriver& driver, CMotionTestRobot& robot, int maxSteps,
                    const std::function<void(int state, int v, int w)>& observe, int endState,
                    ProfileConditions_t conditions) {
    return RunInRoomUntil(
        driver, robot, maxSteps, [endState](int state) { return state >= endState; }, observe, conditions);
}

}  // namespace motion_test
