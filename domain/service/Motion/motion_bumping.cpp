/*
 * Runs the emergency motion after a bump as a set of phases stepped by sensor packets. A command
 * stores the bump bits and starts the back-off; the first packet after it fixes the bump pose, and
 * BumpStep then calls the handler of the current phase. The usual path is back-off, turn, drive
 * on; repeated bumps at one spot lead to the escape moves and then to wall following. Handlers
 * pass control on by writing m_nPhase and finish through End. Initialize has to run before the
 * first step, because Turn relies on m_poNarrowArea.
 */
#include "Motion/motion_bumping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Motion/avoidance_side.h"
#include "Motion/motion_dispatch.h"
#include "Motion/motion_distance.h"
#include "Motion/motion_parameter.h"
#include "Motion/motion_payload.h"
#include "Motion/motion_print.h"
#include "Motion/motion_sensor.h"
#include "Motion/motion_table.h"
#include "catalog/black_box_service_message.h"

REGISTER_MOTION(CMotionBumping, eMOTION_BUMPING);

const char* const CMotionBumping::m_pcNameMotion = "BumpingMotion";

namespace {

constexpr float kPi = 3.141592f;
constexpr float kHeadingToRad = 0.017453292f;
constexpr int kTimeLimitMs = 10000;
constexpr int kCliffBehindStepsHeld = 5;
constexpr int kSameSpotSquared = 10000;  // bumps within 100 mm count as the same spot
// The counter has to exceed these limits: the sixth repeat in a row at one spot starts the escape,
// and the twenty-first ends the motion at once and restarts the count.
constexpr int kStuckEscape = 5;
constexpr int kStuckGiveUp = 20;
constexpr int kFrontBackOffmm = 30;
constexpr int kRearBackOffmm = 15;
constexpr int kCliffBehindSpeed = 150;
constexpr int kTurnSpeed = 60;
constexpr int kDriveOnSpeed = 170;
constexpr int kDriveOnSteps = 350;
constexpr int kEscapeLeftSquared = 2500;  // 50 mm from the bump: the escape has worked
constexpr int kActionSteps = 100;
constexpr int kActionCount = 7;
constexpr int kWallFollowSteps = 250;
constexpr int64_t kWallFollowSquared = 1000000;  // 1 m from the escape start
constexpr int kWallFarmm = 250;
constexpr int kWallNearmm = 120;

// Previous bump position, kept once per process.
int32_t s_nPreviousBumpX = 0;
int32_t s_nPreviousBumpY = 0;

// The remainder of a negative number is negative or zero in C++, hence the added 360 and the
// second remainder: -40 gives 320 and 400 gives 40.
int WrapTurn(int degrees) {
    return ((degrees % 360) + 360) % 360;
}

// Keeps a wall on the right at 220 mm by the right ultrasonic range.
void RightWallControlLaw(int rangemm, int* v, int* w) {
    constexpr float kFactor = 0.017453289f;
    // The error in metres is positive when the robot is nearer than 220 mm and then makes the turn
    // rate positive, away from the wall. At 200 mm e is 0.02, fAlpha about -0.067 and fOmega about
    // 0.236, or 13.5 degrees, so w becomes 13 and v 300 - 13 = 287. At 220 mm the result is 300
    // and 0.
    const float e = static_cast<float>(220 - rangemm) * 0.001f;
    float fAlpha = -atan2f(e, 0.3f);
    if (fAlpha > kPi)
        fAlpha -= 2.0f * kPi;
    else if (fAlpha < -kPi)
        fAlpha += 2.0f * kPi;
    const float l = sqrtf(e * e + 0.09f);
    const float g = 4.5f * sqrtf(fAlpha * fAlpha + 0.04f);
    const int nBase = std::min(std::max(static_cast<int>(3000.0f * g / l), 0), 300);
    // sin(x)/x tends to 1 at 0; the branch avoids dividing 0 by 0 when the range is exactly 220
    // mm.
    const float q = std::fabs(fAlpha) <= 0.0017f ? 1.0f : sinf(fAlpha) / fAlpha;
    float fOmega = 90.0f * (0.03f * q * e / l - 0.01f * g * fAlpha);
    const float fLimit = 60.0f * kFactor;
    fOmega = std::min(std::max(fOmega, -fLimit), fLimit);
    *v = std::max(nBase - static_cast<int>(std::fabs(fOmega) * 180.0f * 0.3183099f), 0);
    *w = static_cast<int>(fOmega / kFactor);
}

}  // namespace

CMotionBumping::~CMotionBumping() {
    delete m_poBlackBox;
    delete m_poNarrowArea;
}

// Can run again: the two helpers are created only when absent, while phase and step counters start
// over. The stuck counter, the obstacle bins and the previous bump position are left as they are.
int CMotionBumping::Initialize() {
    m_nStepsPerSecond = 1000 / MOTION_STEP_MS;
    m_nStepCount = 0;
    m_nAllClear = 0;
    m_nPhase = ePHASE_IDLE;
    m_nDisabledEmergencyMotion = 0;
    m_nReverseState = 0;
    m_nConsecutiveBumps = 0;
    m_nCliffBehindCount = 0;
    m_nEndCount = 0;
    m_nCliffBehindSteps = 0;
    m_nLastFrontBump = 0;
    m_nActionIndex = 0;
    m_nActionSteps = 0;
    m_nCycleMode = 0;
    m_nBackOffGain = 5;
    m_nBackOffSpeedLimit = 200;
    m_nFreshBin = 10;
    m_nNarrow = 0;
    m_nUltrasonicThreshold = MOTION_GetParameterInt("TURN_DISTANCE_OBSTACLEONONEDIRECTION_VALUE", 130);
    m_nDistanceThreshold = 50;
    if (m_poBlackBox == nullptr)
        m_poBlackBox = new CBlackBoxServiceMessage("/Motion", "/BlackBox");
    if (m_poNarrowArea == nullptr)
        m_poNarrowArea = new CMotionDecideNarrowArea();
    m_poNarrowArea->Initialize();
    return 0;
}

int CMotionBumping::Finalize() {
    delete m_poBlackBox;
    m_poBlackBox = nullptr;
    delete m_poNarrowArea;
    m_poNarrowArea = nullptr;
    return 0;
}

int CMotionBumping::SetSafeMode(int level) {
    if (m_poNarrowArea != nullptr)
        m_poNarrowArea->SetSafeMode(level);
    // The wider limits apply from level 2 up unless the last command set m_nOption: level 3 gives
    // 230 and 120 mm with option 0, but 130 and 50 mm with option 1. A later command that changes
    // the option does not move the limits until the next call.
    m_nNarrow = level > 1 && m_nOption == 0 ? 1 : 0;
    m_nUltrasonicThreshold = m_nNarrow ? 230 : 130;
    m_nDistanceThreshold = m_nNarrow ? 120 : 50;
    return 0;
}

int CMotionBumping::ResetMotion(int) {
    if (m_nPhase > ePHASE_DRIVE_ON)
        m_nPhase = ePHASE_IDLE;
    return 0;
}

int CMotionBumping::SetCliffMapState(int* xs, int* ys, int capacity, int count) {
    return m_oCliffMap.SetCliffMapState(xs, ys, capacity, count);
}

int CMotionBumping::OnMessageHandler(AServiceMessage* message, const RobotStateData_t*, int* v, int* w) {
    return MOTION_Dispatch(
        message, [this](AServiceMessage* m) { OnCommand(m); },
        [&](const SensorData_t& s) {
            int nState = BumpStep(s, v, w);
            // The step has already run, so v and w keep what it wrote while the phase is forced to
            // idle. With a 20 ms step the 10000 ms limit allows 500 steps after a command, and the
            // 501st ends the motion.
            if (++m_nTimeLimitSteps > m_nTimeLimitMs / MOTION_STEP_MS) {
                m_nPhase = ePHASE_IDLE;
                m_nDisabledEmergencyMotion = 0;
                nState = eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
            }
            return nState;
        });
}

// Payload offsets: bump bits at 0, avoidance mode at 4, all-clear flag at 8, option at 9 and a
// motion number at 16. Flag, mode and option are taken over in every phase, and the time limit
// restarts. The bump bits are ignored during a back-off, so its direction cannot flip halfway.
void CMotionBumping::OnCommand(AServiceMessage* message) {
    m_nAllClear = MOTION_PayloadU8(message, 8);
    m_nAvoidanceMode = MOTION_PayloadI32(message, 4);
    m_nOption = MOTION_PayloadU8(message, 9);
    if (m_nPhase != ePHASE_BACK_OFF) {
        m_nNewBump = 1;
        m_nBumpBits = static_cast<uint32_t>(MOTION_PayloadI32(message, 0));
        if (m_nBumpBits & eBUMP_WHEEL_CURRENT)
            MOTION_Print("[CMotionBumping] Wheel current bumping!!\n");
        if (m_nBumpBits & eBUMP_ACCELERATION)
            MOTION_Print("[CMotionBumping] Acc. bumping!!\n");
        if (m_nBumpBits & eBUMP_FLOOR_SENSOR)
            MOTION_Print("[CMotionBumping] OFS bumping!!\n");
        if (m_nBumpBits & eBUMP_GYRO)
            MOTION_Print("[CMotionBumping] Gyro bumping!!\n");
        if (m_nBumpBits & eBUMP_SLAM)
            MOTION_Print("[CMotionBumping] SLAM bumping!!\n");
        // A bump during the escape must not set a new bump point, because Escape measures its 50
        // mm from the one that started it.
        if (m_nPhase == ePHASE_ESCAPE) {
            m_nNewBump = 0;
        } else {
            m_nPhase = ePHASE_BACK_OFF;
            m_nStepCount = 0;
            m_nReverseState = 0;
            m_nCliffBehindSteps = 0;
            std::fill(m_anObstacleBin, m_anObstacleBin + OBSTACLE_BINS, 0);
            m_nConsecutiveBumps =
                MOTION_PayloadI32(message, 16) == eMOTION_BUMPING ? m_nConsecutiveBumps + 1 : 0;
        }
    }
    m_nTimeLimitMs = kTimeLimitMs;
    m_nTimeLimitSteps = 0;
}

int CMotionBumping::BumpStep(const SensorData_t& s, int* v, int* w) {
    // Reads 1 on the first step after a reset to 0 and then climbs to 5, which lets
    // CheckCliffBehind recognise the first step of a back-off.
    m_nCliffBehindSteps = std::min(m_nCliffBehindSteps + 1, kCliffBehindStepsHeld);
    if (m_nNewBump) {
        m_nNewBump = 0;
        m_nBumpHeading = s.m_nPoseTheta / 100;
        m_nBumpX = s.m_nPoseXmm;
        m_nBumpY = s.m_nPoseYmm;
        if (m_nBumpBits & eBUMP_FRONT)
            m_nBackOffDistance = kFrontBackOffmm;
        else if (m_nBumpBits & eBUMP_REAR)
            m_nBackOffDistance = kRearBackOffmm;

        bool bGiveUp = false;
        const int64_t nSquared =
            MOTION_SquaredDistance64(s_nPreviousBumpX, s_nPreviousBumpY, m_nBumpX, m_nBumpY);
        if (nSquared < kSameSpotSquared && m_nPhase != ePHASE_IDLE) {
            ++m_nCntForRobotStuck;
            MOTION_Print("[CMotionBumping] m_nCntForRobotStuck: %d (%d)\n", m_nCntForRobotStuck,
                         static_cast<int>(nSquared));
            if (m_nCntForRobotStuck > kStuckEscape) {
                m_nCycleMode = 0;
                m_nPhase = ePHASE_ESCAPE;
            }
            if (m_nCntForRobotStuck > kStuckGiveUp) {
                m_nCntForRobotStuck = 0;
                bGiveUp = true;
            }
        } else {
            m_nCntForRobotStuck = 0;
        }
        s_nPreviousBumpX = m_nBumpX;
        s_nPreviousBumpY = m_nBumpY;
        if (bGiveUp) {
            m_nPhase = ePHASE_IDLE;
            m_nDisabledEmergencyMotion = 0;
            return eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
        }
        LogBump(s);
    }

    // eDISABLE_DOORSILL is reported during back-off and turn and withdrawn in the later phases.
    // When a handler changes m_nPhase, the new phase first runs on the next packet.
    switch (m_nPhase) {
        case ePHASE_BACK_OFF:
            m_nDisabledEmergencyMotion = eDISABLE_DOORSILL;
            return BackOff(s, v, w);
        case ePHASE_TURN:
            m_nDisabledEmergencyMotion = eDISABLE_DOORSILL;
            return Turn(s, v, w);
        case ePHASE_DRIVE_ON:
            m_nDisabledEmergencyMotion = 0;
            return DriveOn(s, v, w);
        case ePHASE_ESCAPE:
            m_nDisabledEmergencyMotion = 0;
            return Escape(s, v, w);
        case ePHASE_FOLLOW_WALL:
            m_nDisabledEmergencyMotion = 0;
            return FollowWall(s, v, w);
        default:
            m_nPhase = ePHASE_IDLE;
            m_nDisabledEmergencyMotion = 0;
            return eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
    }
}

void CMotionBumping::LogBump(const SensorData_t& s) {
    static const struct {
        uint32_t nBit;
        const char* pcText;
    } kKinds[] = {
        {eBUMP_WHEEL_CURRENT, "wheel current"},
        {eBUMP_ACCELERATION, "acc."},
        {eBUMP_FLOOR_SENSOR, "OFS"},
        {eBUMP_GYRO, "gyro"},
        {eBUMP_SLAM, "SLAM"},
        {eBUMP_LEFT_WHEEL_DROP, "left wheel drop"},
        {eBUMP_RIGHT_WHEEL_DROP, "right wheel drop"},
    };
    if (m_poBlackBox == nullptr)
        return;
    // Logs the first matching kind in table order and stops, so wheel current and gyro bits
    // together give one "wheel current" record. Front or rear bits alone log nothing.
    for (const auto& stKind : kKinds) {
        if ((m_nBumpBits & stKind.nBit) == 0)
            continue;
        const XYThetaInt32_t stPose = {s.m_nPoseXmm, s.m_nPoseYmm, s.m_nPoseTheta};
        m_poBlackBox->LogPose("Bumping", stPose, "%s", stKind.pcText);
        if (stKind.nBit == eBUMP_WHEEL_CURRENT)
            m_poBlackBox->WriteStatisticIncrementCount("CURRENTBUMPING", 1);
        return;
    }
}

int CMotionBumping::BackOff(const SensorData_t& s, int* v, int* w) {
    ++m_nStepCount;
    if (!m_nAllClear)
        return End(v, w);
    const int64_t nSquared = MOTION_SquaredDistance64(m_nBumpX, m_nBumpY, s.m_nPoseXmm, s.m_nPoseYmm);
    int64_t nD2 = nSquared;
    // Bearing from the bump point to the robot, relative to its heading: near 0 the robot stands
    // ahead of the point, near plus or minus pi behind it.
    float fPhi =
        atan2f(static_cast<float>(s.m_nPoseYmm - m_nBumpY), static_cast<float>(s.m_nPoseXmm - m_nBumpX)) -
        static_cast<float>(s.m_nPoseTheta / 100) * kHeadingToRad;
    while (fPhi > kPi)
        fPhi -= 2.0f * kPi;
    while (fPhi < -kPi)
        fPhi += 2.0f * kPi;
    const int64_t nDD = static_cast<int64_t>(m_nBackOffDistance) * m_nBackOffDistance;
    // The distance still to go; none once the robot has gone past it.
    auto Remaining = [&]() {
        // With D the back-off distance and d the distance covered, this is the root of D² - d². A
        // front bump with D = 30 starts at -5 x 30 = -150, has -110 at 20 mm (root 22.4, cut to
        // 22) and ends at the slowest speed, -50. On the wrong side of the bump point nD2 is
        // negative, so the root grows instead.
        return static_cast<int>(sqrt(static_cast<double>(std::max<int64_t>(nDD - nD2, 0))));
    };
    if (m_nBumpBits & eBUMP_FRONT) {
        if (std::fabs(fPhi) < kPi / 2.0f)
            nD2 = -nD2;  // the robot stands ahead of the bump point
        *v = std::min(std::max(-m_nBackOffGain * Remaining(), -m_nBackOffSpeedLimit), -50);
        *w = 0;
        m_nLastFrontBump = 1;
        m_nReverseState = 1;
        CheckCliffBehind(s, v);
    } else if (m_nBumpBits & eBUMP_REAR) {
        if (std::fabs(fPhi) > kPi / 2.0f)
            nD2 = -nD2;
        *v = std::min(std::max(m_nBackOffGain * Remaining(), 50), m_nBackOffSpeedLimit);
        *w = 0;
        m_nLastFrontBump = 0;
    } else {
        *v = 0;
        *w = 0;
        if (m_nLastFrontBump)
            CheckCliffBehind(s, v);
    }
    // The 100 is slack in square millimetres: a front back-off ends beyond about 28 mm (900 - 100
    // = 800) and a rear one beyond about 11 mm (225 - 100 = 125). The step count ends it after
    // about a second if the robot cannot move, and m_nEndCount ends it after a cliff behind.
    if (nD2 > nDD - 100 || m_nStepCount > m_nStepsPerSecond || m_nEndCount > 3) {
        *v = 0;
        m_nCliffBehindCount = 0;
        m_nEndCount = 0;
        m_nCliffBehindSteps = 0;
        m_nReverseState = 0;
        m_nFirstTurn = 0;
        if (MOTION_TurnsAway(m_nAvoidanceMode)) {
            m_nPhase = ePHASE_TURN;
            return eMOTION_STATE_RUNNING;
        }
        m_nCntForRobotStuck = 0;
        return End(v, w);
    }
    return eMOTION_STATE_RUNNING;
}

void CMotionBumping::CheckCliffBehind(const SensorData_t& s, int* v) {
    // A cliff found on the first step sets m_nEndCount to 5 and then 6, so BackOff stops in that
    // same step. When found later, the count rises by one a step, even if the cliff is no longer
    // seen, and passes 3 on the fourth.
    const int nFound = m_oCliffMap.CountPointsBehind(s);
    if (nFound > 0) {
        *v = kCliffBehindSpeed;
        m_nCliffBehindCount += nFound;
        if (m_nCliffBehindSteps == 1)
            m_nEndCount = 5;
    }
    if (m_nCliffBehindCount > 0)
        ++m_nEndCount;
}

int CMotionBumping::ObstacleBin(int relativeAngle, int headingDeg) const {
    // Bins belong to world headings, not to the robot: heading 350 and relative angle 20 give 370,
    // wrapped to 10, which is bin 1. The memory therefore stays valid while the robot turns.
    const int nBin = WrapTurn(WrapTurn(headingDeg) + WrapTurn(relativeAngle)) / 10;
    return std::min(std::max(nBin, 0), OBSTACLE_BINS - 1);
}

void CMotionBumping::MarkBins(const int* angles, int count, int value, int headingDeg) {
    for (int i = 0; i < count; ++i)
        m_anObstacleBin[ObstacleBin(angles[i], headingDeg)] = value;
}

void CMotionBumping::AgeBins(const int* angles, int count, int headingDeg) {
    for (int i = 0; i < count; ++i)
        --m_anObstacleBin[ObstacleBin(angles[i], headingDeg)];
}

bool CMotionBumping::IsFrontClear(int headingDeg) const {
    int nCentre = (headingDeg / 10) % OBSTACLE_BINS;
    if (nCentre < 0)
        nCentre += OBSTACLE_BINS;
    // Nine bins have to be empty, four on either side of the heading. Heading 90 checks bins 5 to
    // 13; heading 0 starts at -4, which the added 36 turns into bin 32.
    for (int i = nCentre - 4; i <= nCentre + 4; ++i) {
        if (m_anObstacleBin[(i + OBSTACLE_BINS) % OBSTACLE_BINS] > 0)
            return false;
    }
    return true;
}

int CMotionBumping::Turn(const SensorData_t& s, int* v, int* w) {
    static const int kLeftSide[] = {10, 20, 30};
    static const int kRightSide[] = {-10, -20, -30};
    static const int kLeftAll[] = {10, 20, 30, 40};
    static const int kRightAll[] = {-10, -20, -30, -40};
    static const int kAhead[] = {0, 10, -10, 20, -20, 30, -30};
    static const int kLeftPSD[] = {40};
    static const int kRightPSD[] = {-40};

    *v = 0;
    *w = MOTION_AwaySign(m_nAvoidanceMode) * kTurnSpeed;
    int nUltrasonic = m_nUltrasonicThreshold;
    int nDistance = m_nDistanceThreshold;
    if (m_poNarrowArea->GetSafeMode() != 3) {
        bool bNarrow = false;
        if (m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_LEFT)
            bNarrow = m_poNarrowArea->IsThisNarrowArea(&s, 1);
        else if (m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_RIGHT)
            bNarrow = m_poNarrowArea->IsThisNarrowArea(&s, 0);
        if (bNarrow)
            m_poNarrowArea->GetNarrowBandSensorLimit(nUltrasonic, nDistance);
    }
    const int h = s.m_nPoseTheta / 100;
    if (s.m_anPSDRangemm[0] < nDistance)
        MarkBins(kLeftPSD, 1, m_nFreshBin, h);
    else
        AgeBins(kLeftPSD, 1, h);
    if (s.m_anPSDRangemm[1] < nDistance)
        MarkBins(kRightPSD, 1, m_nFreshBin, h);
    else
        AgeBins(kRightPSD, 1, h);
    // Runs after the distance sensors, so it has the last word on the bin at 40 degrees: a near
    // reading sets it to 5 even if it was just marked 10. With both sensors clear that bin loses
    // two a step.
    if (s.m_anUltrasonic[ULTRASONIC_LEFT] < nUltrasonic) {
        MarkBins(kLeftSide, 3, m_nFreshBin, h);
        MarkBins(kLeftPSD, 1, m_nFreshBin / 2, h);
    } else {
        AgeBins(kLeftAll, 4, h);
    }
    if (s.m_anUltrasonic[ULTRASONIC_RIGHT] < nUltrasonic) {
        MarkBins(kRightSide, 3, m_nFreshBin, h);
        MarkBins(kRightPSD, 1, m_nFreshBin / 2, h);
    } else {
        AgeBins(kRightAll, 4, h);
    }
    if (!m_nFirstTurn) {
        // The directions ahead at the start of the turn are where the bump was.
        m_nFirstTurn = 1;
        m_nBumpBin = ObstacleBin(0, h);
        MarkBins(kAhead, 7, m_nFreshBin, h);
        MarkBins(kLeftPSD, 1, m_nFreshBin / 2, h);
        MarkBins(kRightPSD, 1, m_nFreshBin / 2, h);
    } else {
        // Refreshed on each later step, so the bump direction does not fade during the turn. The
        // nine-bin window has to move off it, at least five bins away: from bin 9 at heading 90 to
        // a centre of 14 or 4.
        m_anObstacleBin[m_nBumpBin] = m_nFreshBin;
    }
    for (int32_t& nBin : m_anObstacleBin)
        nBin = std::max(nBin, 0);
    if (!m_nAllClear)
        return End(v, w);
    if (IsFrontClear(h)) {
        // After a bump at the rear alone the motion ends once the way ahead is clear, with no
        // drive along an obstacle.
        if ((m_nBumpBits & eBUMP_REAR) && !(m_nBumpBits & eBUMP_FRONT))
            return End(v, w);
        m_nForwardCount = 0;
        m_nPhase = ePHASE_DRIVE_ON;
    }
    return eMOTION_STATE_RUNNING;
}

int CMotionBumping::DriveOn(const SensorData_t& s, int* v, int* w) {
    if (MOTION_UltrasonicBelow(s, m_nUltrasonicThreshold) || MOTION_PSDBelow(s, m_nDistanceThreshold))
        m_nAllClear = 0;
    *v = kDriveOnSpeed;
    // Four bumps in a row give 170 - 30 = 140 and five give 110; from nine on the lower bound of 0
    // holds.
    if (m_nConsecutiveBumps >= 4)
        *v = std::max(kDriveOnSpeed + 30 * (3 - m_nConsecutiveBumps), 0);
    const int nRate = m_nOption ? 50 : (m_nNarrow ? 35 : 45);
    // Curves back towards the obstacle's side.
    *w = -MOTION_AwaySign(m_nAvoidanceMode) * nRate;
    ++m_nForwardCount;
    if (m_nForwardCount > kDriveOnSteps || !m_nAllClear)
        return End(v, w);
    return eMOTION_STATE_RUNNING;
}

int CMotionBumping::Escape(const SensorData_t& s, int* v, int* w) {
    if (MOTION_SquaredDistance64(m_nBumpX, m_nBumpY, s.m_nPoseXmm, s.m_nPoseYmm) > kEscapeLeftSquared) {
        m_nCntForRobotStuck = 0;
        m_nStepCount = 0;
        *v = 0;
        *w = 0;
        m_nPhase = ePHASE_FOLLOW_WALL;
        m_nWallMode = 3;
        m_nActionIndex = 0;
        m_nActionSteps = 0;
        m_nCycleMode = 0;
        m_nEscapeStartX = s.m_nPoseXmm;
        m_nEscapeStartY = s.m_nPoseYmm;
        return eMOTION_STATE_RUNNING;
    }
    // For the first 100 steps the ranges choose the move. After that moves 1 to 7 play in turn,
    // about 100 steps each, and start again at 1, so readings that keep picking a useless move
    // cannot hold the robot.
    if (++m_nActionSteps > kActionSteps) {
        m_nCycleMode = 1;
        m_nActionIndex = m_nActionIndex < kActionCount ? m_nActionIndex + 1 : 1;
        m_nActionSteps = 0;
    }
    const int L = s.m_anUltrasonic[ULTRASONIC_LEFT];
    const int R = s.m_anUltrasonic[ULTRASONIC_RIGHT];
    const int PL = s.m_anPSDRangemm[0];
    const int PR = s.m_anPSDRangemm[1];
    int nAction = m_nActionIndex;
    // The first match wins, so the order matters: L = 300, R = 100, PL = 150 and PR = 60 take move
    // 2, reversing with w at -90.
    if (!m_nCycleMode) {
        if (L > 240 && R > 240 && PL > 140 && PR > 140)
            nAction = 1;
        else if (L > 240 && PL > 140)
            nAction = 2;
        else if (R > 240 && PR > 140)
            nAction = 3;
        else if (L < 120 && R < 120)
            nAction = 4;
        else if (L < 240 && R < 240)
            nAction = 5;
        else if (PL > 140 && PR > 140)
            nAction = 6;
        else
            nAction = 7;
    }
    switch (nAction) {
        case 1:
            *v = 400;
            *w = 0;
            break;
        case 2:
            *v = -100;
            *w = -90;
            break;
        case 3:
            *v = -100;
            *w = 90;
            break;
        case 4:
            *v = -400;
            *w = 0;
            break;
        case 5:
            *v = -100;
            *w = L < R ? -90 : 90;
            break;
        case 6:
            *v = -100;
            *w = PR <= PL ? 90 : -90;
            break;
        default:
            *v = 100;
            *w = 60;
            break;
    }
    if (!m_nAllClear)
        return End(v, w);
    return eMOTION_STATE_RUNNING;
}

// Mode 3 curves right in search of a wall, mode 2 follows it, and mode 1 turns on the spot away
// from something near. Mode 1 starts below 120 mm on either side and lasts until both sides read
// at least 250, so the robot does not flicker between turning and driving. Losing the wall in mode
// 2 leads back to mode 3.
int CMotionBumping::FollowWall(const SensorData_t& s, int* v, int* w) {
    ++m_nStepCount;
    if (MOTION_SquaredDistance64(m_nEscapeStartX, m_nEscapeStartY, s.m_nPoseXmm, s.m_nPoseYmm) >
            kWallFollowSquared ||
        m_nStepCount > kWallFollowSteps)
        return End(v, w);
    const int L = s.m_anUltrasonic[ULTRASONIC_LEFT];
    const int R = s.m_anUltrasonic[ULTRASONIC_RIGHT];
    if (m_nWallMode == 1) {
        *v = 0;
        if (L < kWallFarmm || R < kWallFarmm) {
            *w = 30;
        } else {
            m_nWallMode = 2;
            *w = 0;
        }
        return eMOTION_STATE_RUNNING;
    }
    if (m_nWallMode == 3 && R < kWallFarmm) {
        m_nWallMode = 2;
        RightWallControlLaw(R, v, w);
        return eMOTION_STATE_RUNNING;
    }
    if (m_nWallMode == 2 && R >= kWallNearmm && R < kWallFarmm && L >= kWallNearmm) {
        RightWallControlLaw(R, v, w);
        return eMOTION_STATE_WALL_RIGHT;
    }
    if (R < kWallNearmm || L < kWallNearmm) {
        m_nWallMode = 1;
        *v = 0;
        *w = 45;
        return eMOTION_STATE_RUNNING;
    }
    m_nWallMode = 3;
    *v = 200;
    *w = -60;
    return eMOTION_STATE_RUNNING;
}

// Overwrites speeds a handler has already set, so callers return its result directly. The stuck
// counter and the consecutive-bump count stay, as the next bump is judged by them.
int CMotionBumping::End(int* v, int* w) {
    m_nStepCount = 0;
    *v = 0;
    *w = 0;
    m_nPhase = ePHASE_IDLE;
    m_nDisabledEmergencyMotion = 0;
    return eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
}
