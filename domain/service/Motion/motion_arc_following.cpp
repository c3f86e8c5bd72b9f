/*
 * Steers the robot along a spiral round a centre point and, in separate states, along a wall with
 * its own wall follower. A command either re-initialises the motion or fills in its parameters,
 * the arc state among them; after that each sensor packet makes one step through FollowArc, which
 * acts on that state. In the spiral state SetSpeed derives turn count, radius and speeds, and
 * FollowSpiral then checks whether the spiral has ended. Initialize must have created the wall
 * follower before packets have an effect, even for the spiral.
 */
#include "Motion/motion_arc_following.h"

#include <cmath>

#include "Motion/motion_payload.h"
#include "Motion/motion_print.h"
#include "Motion/motion_sensor.h"
#include "Motion/motion_table.h"
#include "Motion/wall_follow_kernel.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"

const char* const CMotionArcFollowing::m_pcNameMotion = "ArcFollowing";

namespace {

constexpr int kMaximumRadiusmm = 750;

// Registers a factory during static initialisation, so the motion can be created by its number
// without the creator naming this class.
CMotionRegistration s_oMotionRegistration(eMOTION_ARC_FOLLOWING, [](int number) -> IMotion* {
    return new CMotionArcFollowing(number, kMaximumRadiusmm);
});

constexpr int kStopDistancemm = 120;
constexpr int kSafeStopDistancemm = 230;
constexpr float kCentreRadiusmm = 60.0f;  // the inward spiral has arrived
constexpr int kLeastTurns = -1;
constexpr int kMostTurns = 15;
constexpr int kTurnsCap = 16;
constexpr int kBaseSpeed = 250;
constexpr int kRampSteps = 100;
constexpr float kLeastSpeed = 100.0f;
constexpr float kHeadingGain = 3.5f;  // degrees/s per degree of heading error
constexpr float kWLimit = 60.0f;
constexpr int kRadiusPrintSteps = 50;
// The wall follower of the wall states: 25 mm from the wall at 200 mm/s, starting with the
// search for the wall.
constexpr int kWallDistancemm = 25;
constexpr int kWallVMax = 200;
constexpr int kWallWMax = 60;

}  // namespace

CMotionArcFollowing::CMotionArcFollowing(int number, int maximumRadius)
    : AMotion(number), m_nMaximumRadius(maximumRadius) {}

CMotionArcFollowing::~CMotionArcFollowing() {
    // A virtual call in a destructor runs this class's own version, so the wall follower is
    // released here.
    Finalize();
}

int CMotionArcFollowing::Initialize() {
    m_nV = 0;
    m_nW = 0;
    m_nCentreX = 0;
    m_nCentreY = 0;
    m_nStartHeading = 0;
    m_nArcState = eARC_SPIRAL;
    m_nTurns = 0;
    m_nDirection = -1;
    m_nStopDistance = kStopDistancemm;
    m_nStartRampSteps = 0;
    m_nRadiusPrintSteps = 0;
    m_fPitch = 120.0f;
    m_fRadius = 0.0f;
    m_fSpiralAngle = 0.0f;
    m_fPreviousSpiralAngle = 0.0f;
    m_fTurnAccumulator = 0.0f;
    m_bShrinking = false;
    // Releases the old follower before a new one is created, as Initialize also runs again on a
    // command.
    Finalize();
    m_oWallFollowing.Create(90, 95, 120, 30, 90, 200);
    m_nAvoidanceMode = eAVOIDANCEMODE_KEEP_LEFT;
    // Forgets the safe level, so it must be set again after each re-initialisation;
    // CMotionArbiter::OnCommand updates the safe mode after passing on a command.
    m_bSafe = false;
    return 0;
}

int CMotionArcFollowing::Finalize() {
    m_oWallFollowing.Release();
    return 0;
}

int CMotionArcFollowing::SetSafeMode(int level) {
    // Levels above 1 choose the longer stop distance from the next packet on; the wall follower
    // gets the level itself.
    m_bSafe = level > 1;
    m_oWallFollowing.SetSafeMode(level);
    return 0;
}

int CMotionArcFollowing::ClearAFVelocity() {
    m_nV = 0;
    m_nW = 0;
    m_nArcState = eARC_FINISHED;
    return eMOTION_STATE_COMPLETE;
}

// The result lies above -180 and up to 180. An input of 180 becomes -180 in the first loop and 180
// again in the second, and -180 also ends as 180.
float CMotionArcFollowing::Pi2Pi(float angle) {
    while (angle >= 180.0f)
        angle -= 360.0f;
    while (angle <= -180.0f)
        angle += 360.0f;
    return angle;
}

float CMotionArcFollowing::GetRadius(bool shrinking, float angle) const {
    // The factor is 1/360, so a full turn adds one pitch. With pitch 120, 2 turns and 90 degrees,
    // the base is 240 + 60 = 300 and the part along the turn 30: 330 outwards, 270 inwards.
    // Fractions of a degree are cut off.
    const float fAlong = m_fPitch * static_cast<float>(std::abs(static_cast<int>(angle))) * 0.0027777778f;
    const float fBase = m_fPitch * static_cast<float>(m_nTurns) + m_fPitch * 0.5f;
    return shrinking ? fBase - fAlong : fBase + fAlong;
}

int CMotionArcFollowing::OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState,
                                          int* v, int* w) {
    if (message == nullptr)
        return eMOTION_STATE_RUNNING;
    const int nId = message->GetMessageType();
    if (nId == eMOTIONSERVICE_MOTION_COMMAND) {
        // With this byte set the command only re-initialises, and its other fields are not read.
        if (MOTION_PayloadU8(message, 96) != 0)
            Initialize();
        else
            SetAFParam(message);
        if (robotState != nullptr && m_oWallFollowing.IsCreated())
            m_oWallFollowing->SetRobotStateData(robotState);
        return eMOTION_STATE_RUNNING;
    }
    // On these returns v and w are not written and keep the caller's values.
    if (nId != eDASSERVICE_PUBLISH_SENSORDATA || !m_oWallFollowing.IsCreated())
        return eMOTION_STATE_RUNNING;
    if (robotState != nullptr)
        m_oWallFollowing->SetRobotStateData(robotState);
    return FollowArc(message, v, w);
}

// Neither the turn accumulator nor the speed ramp is reset here, so a new phase without Initialize
// carries them on.
void CMotionArcFollowing::SetAFParam(AServiceMessage* command) {
    m_nCentreX = MOTION_PayloadI32(command, 8);
    m_nCentreY = MOTION_PayloadI32(command, 12);
    m_nStartHeading = MOTION_PayloadI32(command, 16);
    m_nAvoidanceMode = MOTION_PayloadI32(command, 36);
    m_bShrinking = MOTION_PayloadU8(command, 48) != 0;
    m_nDirection = MOTION_PayloadI32(command, 52);
    m_nArcState = MOTION_PayloadI32(command, 60);
    m_nTurns = MOTION_PayloadI32(command, 84);
    MOTION_Print("[ArcFollowing] state: %d \n\n", m_nArcState);
    // Only with the flag at 104 does the command supply the previous angle, from which the next
    // turn difference is taken.
    if (MOTION_PayloadU8(command, 104) != 0)
        m_fPreviousSpiralAngle = static_cast<float>(MOTION_PayloadI32(command, 100));
}

int CMotionArcFollowing::FollowArc(AServiceMessage* message, int* v, int* w) {
    CDataAccessServiceMessage oSensor(message);
    const SensorData_t* pstData = oSensor.DasGetSensorData();
    if (pstData == nullptr)
        return eMOTION_STATE_RUNNING;
    const SensorData_t stData = *pstData;
    m_nPoseX = stData.m_nPoseXmm;
    m_nPoseY = stData.m_nPoseYmm;
    // Hundredths to whole degrees, cut towards zero.
    m_nHeading = stData.m_nPoseTheta / 100;
    m_nStopDistance = m_bSafe ? kSafeStopDistancemm : kStopDistancemm;
    switch (m_nArcState) {
        case eARC_SPIRAL:
            return FollowSpiral(stData, v, w);
        // Uses up one packet without writing speeds. Its answer names the wall side once, left for
        // direction -1 and right for 1; following begins with the next packet.
        case eARC_SET_UP_WALL_FOLLOWING: {
            int nState = eMOTION_STATE_RUNNING;
            if (m_nDirection == -1) {
                m_oWallFollowing->SetWallFollowingParameter(eAVOIDANCEMODE_KEEP_LEFT, kWallDistancemm,
                                                             kWallVMax, kWallWMax, false, 0, false, 1);
                nState = eMOTION_STATE_WALL_LEFT;
            } else if (m_nDirection == 1) {
                m_oWallFollowing->SetWallFollowingParameter(eAVOIDANCEMODE_KEEP_RIGHT, kWallDistancemm,
                                                             kWallVMax, kWallWMax, false, 0, false, 1);
                nState = eMOTION_STATE_WALL_RIGHT;
            }
            m_nArcState = eARC_WALL_FOLLOWING;
            return nState;
        }
        case eARC_WALL_FOLLOWING:
            if (m_oWallFollowing->FollowWall(&stData, v, w) >= eMOTION_STATE_COMPLETE) {
                *v = 0;
                *w = 0;
                // Still answers running; the next packet finds the finished state and reports
                // completion.
                m_nArcState = eARC_FINISHED;
                MOTION_Print("End Wall Following in Arc Following mode! \n");
            }
            return eMOTION_STATE_RUNNING;
        case eARC_FINISHED:
            *v = 0;
            *w = 0;
            m_nV = 0;
            m_nW = 0;
            MOTION_Print("[ArcFollowing] Complete AF motion \n\n");
            return eMOTION_STATE_COMPLETE;
        default:
            return eMOTION_STATE_RUNNING;
    }
}

int CMotionArcFollowing::FollowSpiral(const SensorData_t& data, int* v, int* w) {
    SetSpeed(v, w);
    m_nV = *v;
    m_nW = *w;
    if (++m_nRadiusPrintSteps >= kRadiusPrintSteps) {
        m_nRadiusPrintSteps = 0;
        MOTION_Print("[ArcFollowing] Radius: %f Turns: %d \n\n", m_fRadius, m_nTurns);
    }
    // With a pitch of 120 and a limit of 750, this happens in turn 5 past 270 degrees: 660 + 120 x
    // 271 / 360 is about 750.3.
    if (!m_bShrinking && m_fRadius > static_cast<float>(m_nMaximumRadius)) {
        m_nStartRampSteps = 0;
        m_nArcState = eARC_FINISHED;
        m_nAvoidanceMode = eAVOIDANCEMODE_KEEP_RIGHT;
        ++m_nTurns;
        return eMOTION_STATE_COMPLETE;
    }
    // Checked outwards as well, but an outward spiral from turn 0 starts at exactly 60 and is not
    // below it. Inwards, turn 0 falls below 60 from the first whole degree.
    if (m_fRadius < kCentreRadiusmm || m_nTurns < 0) {
        MOTION_Print("[ArcFollowing::Arrive at Starting Point] Radius: %f Num Turns: %d \n\n", m_fRadius,
                     m_nTurns);
        m_nV = 0;
        m_nW = 0;
        m_nArcState = eARC_FINISHED;
        return eMOTION_STATE_RUNNING;
    }
    // Either side is enough. The speeds just computed by SetSpeed are overwritten with 0 in the
    // same step.
    if (data.m_anUltrasonic[ULTRASONIC_LEFT] < m_nStopDistance ||
        data.m_anUltrasonic[ULTRASONIC_RIGHT] < m_nStopDistance) {
        *v = 0;
        *w = 0;
        m_nV = 0;
        m_nW = 0;
        m_nArcState = eARC_FINISHED;
        return eMOTION_STATE_EXCEPTION_OBSTACLE;
    }
    return eMOTION_STATE_RUNNING;
}

void CMotionArcFollowing::SetSpeed(int* v, int* w) {
    // The heading turned since the start, counted positive in the driving direction and then moved
    // into 0 to 360. For direction -1, a start of 90 and a heading of 80 give 10.
    float fAngle = Pi2Pi(static_cast<float>((m_nHeading - m_nStartHeading) * m_nDirection));
    if (fAngle < 0.0f)
        fAngle += 360.0f;
    m_fSpiralAngle = fAngle;
    // The difference is wrapped, so going from 359 to 1 adds 2 degrees instead of taking away 358.
    m_fTurnAccumulator += Pi2Pi(fAngle - m_fPreviousSpiralAngle);
    if (std::abs(static_cast<int>(m_fTurnAccumulator)) > 360) {
        // Restarts at the current angle, not at 0, which keeps the next turn in step with the
        // spiral angle: after 361 degrees it goes on from 1.
        m_fTurnAccumulator = fAngle;
        m_nTurns += m_bShrinking ? -1 : 1;
    }
    if (m_nTurns < 0)
        m_nTurns = kLeastTurns;
    // Turn counts from 16 up are held at 16, and negative ones at -1, which FollowSpiral takes as
    // arrival.
    if (m_nTurns > kMostTurns)
        m_nTurns = kTurnsCap;
    m_fRadius = GetRadius(m_bShrinking, fAngle);

    float fBase = static_cast<float>(kBaseSpeed);
    // Each step adds 1% of 250, so step 40 reaches 100 and step 100 the full speed. The lower
    // bound below holds 100 until then.
    if (m_nStartRampSteps < kRampSteps) {
        ++m_nStartRampSteps;
        fBase = static_cast<float>(m_nStartRampSteps) * fBase * 0.01f;
    }
    if (fBase <= kLeastSpeed)
        fBase = kLeastSpeed;

    const float fDx = static_cast<float>(m_nCentreX - m_nPoseX);
    const float fDy = static_cast<float>(m_nCentreY - m_nPoseY);
    // The bearing to the centre, turned a quarter. With the robot at (100, 0), the centre at the
    // origin and direction 1, the bearing is 180 and the tangent 90, so it drives
    // counter-clockwise.
    const float fTangent = Pi2Pi(atan2f(fDy, fDx) * 57.29578f - static_cast<float>(m_nDirection) * 90.0f);
    const float fDistance = sqrtf(fDx * fDx + fDy * fDy);
    // The sine is 1, leaving the radius error relative to the radius. At 200 mm from the centre
    // with a radius of 300, the correction is atan(1/3), about 18 degrees, and turns the course
    // outwards.
    float fCorrection = atanf((m_fRadius - fDistance) / (sinf(1.5707964f) * m_fRadius));
    // A zero radius with the robot on the centre gives no correction rather than NaN speeds.
    if (std::isnan(fCorrection))
        fCorrection = 0.0f;
    const float fError = Pi2Pi(fTangent - static_cast<float>(m_nDirection) * 57.29578f * fCorrection -
                               static_cast<float>(m_nHeading));
    // Slows down for large heading errors: 30 degrees give about 123, 60 degrees about 63, which
    // may lie below the ramp's lower bound. Below about 14 degrees the full 250 applies. The 0.1
    // avoids a division by zero.
    float fV = 270.0f / (4.0f * fabsf(fError * 0.017453292f) + 0.1f);
    if (fV > fBase)
        fV = fBase;
    // The limit of 60 is reached at an error of about 17 degrees.
    float fW = kHeadingGain * fError;
    if (fW > kWLimit)
        fW = kWLimit;
    if (fW < -kWLimit)
        fW = -kWLimit;
    m_fPreviousSpiralAngle = fAngle;
    *v = static_cast<int>(fV);
    *w = static_cast<int>(fW);
}
