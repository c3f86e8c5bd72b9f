/*
 * Turns each sensor packet into a speed and turn rate that hold a wall at a set clearance.
 * Initialize has to run first, because it creates the narrow-area helper and sets the unit factor;
 * SetWallFollowingParameter then arms a run. FollowWall stores the pose, deals with island escape,
 * and otherwise hands the step to the front-wall manoeuvre or to one side law that serves both
 * sides by mirroring. That law is a state machine over m_nState which leaves its command in m_nV
 * and m_fW. Debounce counts, thresholds and run-on start points sit in s_stShared, which
 * Initialize does not clear.
 */
#include "Motion/wall_follow_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Motion/imotion.h"
#include "Motion/motion_angle.h"
#include "Motion/motion_distance.h"
#include "Motion/motion_print.h"
#include "Motion/motion_sensor.h"
#include "Motion/narrow_area.h"

namespace {

constexpr float kDegToRad = 0.017453289f;
constexpr float kRadToDeg = 57.29579f;
// The side distance sensors look out at 52 degrees from the heading.
const double kPSDSine = sin(0.9075711);
constexpr int kPSDMountingOffset = 140;

constexpr int kWallSeenRange = 141;
constexpr int kTakeUpRange = 130;
constexpr int kNearWallSteps = 50;
constexpr int kEvidenceLimit = 25;
constexpr int kFreeUltrasonic = 250;  // the ultrasonic range that means nothing in range
constexpr int kSlowStartThirdSteps = 50;
constexpr int kSlowStartEndSteps = 100;
constexpr int kGoalAheadmm = 300;
constexpr int kRightLaw = 0;
constexpr int kLeftLaw = 1;

// Front-wall manoeuvre: counter ranges of its parts and its end.
constexpr int kApproachEnd = 120;
constexpr int kBackTurnEnd = 140;
constexpr int kBackStraightEnd = 160;
constexpr int kBackOtherTurnEnd = 180;
constexpr int kForwardEnd = 200;
constexpr int kManoeuvreDone = 280;
constexpr int kManoeuvreTurnDeg = 85;

// Values kept between steps once per process, shared by every wall follower.
struct WallFollowingShared_t {
    int32_t anSideThreshold[2];  // side laws: right, left
    int32_t anSideOneSidedCount[2];
    int32_t anFlagDebounce[2];
    int32_t anRunOnStartX[2];
    int32_t anRunOnStartY[2];
    int32_t anSlowStartCounter[2];
    int32_t nCommonThreshold;
    int32_t nCommonOneSidedCount;
    int32_t nLastSideResult;
    int32_t nSavedHeading;  // of the front-wall manoeuvre, degrees
    int32_t nModeChangePrevious;
    bool bModeChangeRising;
    bool bModeChangeBlocked;
    int32_t nLastResult;
};

WallFollowingShared_t s_stShared = {};

// The lateral component of a side distance-sensor range.
int LateralRange(int range) {
    // The product is cut towards zero: a range of 130 gives 130 * 0.788 = 102.4, so 102.
    return static_cast<int16_t>(static_cast<int>(range * kPSDSine));
}

// True when exactly one side has an echo: 250 and 180 give true, while 250 on both sides, or 180
// and 200, give false.
bool OneSidedUltrasonic(const SensorData_t* s) {
    const int nLeft = s->m_anUltrasonic[ULTRASONIC_LEFT];
    const int nRight = s->m_anUltrasonic[ULTRASONIC_RIGHT];
    return (nLeft == kFreeUltrasonic && nRight < kFreeUltrasonic) ||
           (nRight == kFreeUltrasonic && nLeft < kFreeUltrasonic);
}

bool BothUltrasonicStatesOne(const SensorData_t* s) {
    return s->m_anUltrasonic[ULTRASONIC_STATE_LEFT] == 1 && s->m_anUltrasonic[ULTRASONIC_STATE_RIGHT] == 1;
}

}  // namespace

CWallFollowing::~CWallFollowing() {
    delete m_poNarrowArea;
}

int CWallFollowing::Initialize(int turnDistanceWall, int turnDistanceObstacle, int turnDistanceOneDirection,
                               int wallDistance, int cornerApproachingDistance, int speedReductionDistance) {
    m_nSafeMode = 0;
    // The turn-rate limits in SetWallFollowingParameter are computed with this factor; while it is
    // still 0 they would clamp m_fMaxW to 0.
    m_fDegToRad = kDegToRad;
    m_nFrontWallCounter = 0;
    m_nWallDistance = wallDistance;
    m_nCommandedWallDistance = wallDistance;
    m_nTurnDistanceWall = turnDistanceWall;
    m_nTurnDistanceObstacle = turnDistanceObstacle;
    m_nOneDirectionDistance = turnDistanceOneDirection;
    m_nPSDStopDistance = 140;
    m_nMaxV = 300;
    m_fMaxW = 1.0471973f;
    m_fArcWidening = 0.0f;
    m_nMode = eAVOIDANCEMODE_STOP;
    m_nSpeedReductionDistance = speedReductionDistance;
    m_nV = 0;
    m_fW = 0.0f;
    m_nState = eWF_STRAIGHT;
    m_nSearchSpeed = 200;
    m_fSearchTurnRate = 0.9599309f;
    m_nLateralOffset = 170;
    m_nRunOnDistance = 95;
    m_nSide = eWF_SIDE_NONE;
    m_nLeftEvidence = 0;
    m_nRightEvidence = 0;
    m_nCornerApproachingDistance = cornerApproachingDistance;
    m_nArcWideningWallDistance = 30;
    m_nFollowingSteps = 0;
    m_nModeChangeCount = 0;
    m_nBinWeight = 7;
    // Deleting first lets Initialize be called again without leaking the earlier helper; on the
    // first call the pointer is null and the delete does nothing.
    delete m_poNarrowArea;
    m_poNarrowArea = new CMotionDecideNarrowArea();
    m_poNarrowArea->Initialize();
    return 0;
}

int CWallFollowing::Finalize() {
    delete m_poNarrowArea;
    // Cleared so that the destructor or a later Initialize does not delete the same helper twice.
    m_poNarrowArea = nullptr;
    return 0;
}

void CWallFollowing::SetWallFollowingParameter(int mode, int wallDistance, int vMax, int wMaxDeg,
                                               bool sideChoice, int option, bool islandEscaping, int start) {
    m_bSideChoice = sideChoice;
    m_nOption = option;
    m_fArcWidening = 0.0f;
    m_bHasFollowed = false;
    m_nNearWallCount = 0;
    m_nFollowingSteps = 0;
    m_nModeChangeCount = 0;
    if (mode != -1)
        m_nMode = mode;
    if (wallDistance != -1) {
        if (wallDistance <= 50) {
            m_nWallDistance = wallDistance;
        } else {
            MOTION_Print("CWallFollowing : Maximum distance to wall for wall following is 50mm........\n");
            m_nWallDistance = 50;
        }
        m_nCommandedWallDistance = wallDistance;
    }
    if (vMax != -1)
        m_nMaxV = vMax;
    if (wMaxDeg != -1)
        m_fMaxW = static_cast<float>(wMaxDeg) * m_fDegToRad;
    // Both limits are applied after the -1 checks, so they also bind values kept from an earlier
    // run: at most 350 for v and 90 degrees/s for w.
    if (m_nMaxV > 350)
        m_nMaxV = 350;
    if (m_fMaxW > 90.0f * m_fDegToRad)
        m_fMaxW = 90.0f * m_fDegToRad;
    m_nState = start == 1 ? eWF_WALL_LOST : eWF_STRAIGHT;
    m_nSide = eWF_SIDE_NONE;
    m_nLeftEvidence = 0;
    m_nRightEvidence = 0;
    m_nFrontWallCounter = 0;
    m_bIslandEscaping = islandEscaping;
    m_nAccumulatedAngle = 0;
    m_bAccumulationStarted = false;
    m_bIslandDetected = false;
    m_bEscaping = false;
    m_nDistanceFromStart = 0;
    // ResetMotion goes back to this mode when it resumes the run.
    m_nSavedMode = m_nMode;
}

int CWallFollowing::SetRobotStateData(const RobotStateData_t* r) {
    if (r == nullptr)
        return 0;
    // The value 22 is both the distance used on carpet and the sign that it is in force. While it
    // holds, leaving the carpet brings back the commanded distance; at another distance, reaching
    // carpet sets 22.
    if (m_nWallDistance == 22) {
        if (r->m_nCarpet == 0)
            m_nWallDistance = m_nCommandedWallDistance;
    } else if (r->m_nCarpet == 1) {
        m_nWallDistance = 22;
    }
    // Tested last, so a falling mark wins over the carpet setting of the same step.
    if (r->m_nFallingMarkPresent == 1)
        m_nWallDistance = 45;
    return 0;
}

int CWallFollowing::SetSafeMode(int level) {
    m_nSafeMode = level;
    return 0;
}

int CWallFollowing::ResetMotion() {
    // Entering the run-on directly skips the case that records its start point. The distance is
    // therefore measured from the last recorded start, and if the robot is already beyond the
    // run-on distance the next run-on step moves straight to the arc search.
    m_nState = eWF_RUN_ON;
    m_nSearchStartHeading = MOTION_WrapDegrees(m_nPoseTheta / 100);
    m_bSlowStart = false;
    m_nFrontWallCounter = 0;
    m_fArcWidening = 0.0f;
    m_nMode = m_nSavedMode;
    MOTION_Print("\n ** [CWallFollowing]::ResetMotion() **\n");
    return 0;
}

int CWallFollowing::ClearWallFollowingVelocity() {
    m_nV = 0;
    m_fW = 0.0f;
    m_nState = eWF_STRAIGHT;
    m_bSlowStart = false;
    return 0;
}

int CWallFollowing::FollowWall(const SensorData_t* s, int* v, int* w) {
    m_nPoseX = s->m_nPoseXmm;
    m_nPoseY = s->m_nPoseYmm;
    m_nPoseTheta = s->m_nPoseTheta;
    int nResult;
    // Without island escaping m_bAccumulationStarted stays false, so the call takes the current
    // heading as its own reference on each step. The accumulated angle then stays at 0, and the
    // rules that depend on long turning do not come into play.
    if (!m_bIslandEscaping) {
        CalculateAngleAccumulation(s, m_nMode);
        nResult = DoWallFollowing(s, v, w);
    } else {
        if (m_bAccumulationStarted)
            CalculateAngleAccumulation(s, m_nMode);
        // Checked before the wall following, so the turn back to the start heading begins in the
        // same step in which the escape is decided.
        CheckIslandEscapingMotionBeginning(s, m_nMode);
        if (!m_bEscaping) {
            nResult = DoWallFollowing(s, v, w);
            // The first step of an island run records the start pose only after the side law has
            // run. From the next step on, accumulation comes first, so that the escape check sees
            // the current angle and distance.
            if (!m_bAccumulationStarted) {
                CalculateAngleAccumulation(s, m_nMode);
                m_bAccumulationStarted = true;
            }
        } else {
            // When the turn is complete the state is straight and the escape variables are
            // cleared, so the next step drives off along the start heading with ordinary wall
            // following. This last step still reports the escape turn.
            if (RotateAbsoluteAngle(m_nStartHeading, s->m_nPoseTheta, v, w)) {
                m_nState = eWF_STRAIGHT;
                InitializeVariablesForIslandEscaping();
            }
            nResult = eMOTION_STATE_ISLAND_ESCAPE_TURN;
        }
    }
    s_stShared.nLastResult = nResult;
    return nResult;
}

int CWallFollowing::DoWallFollowing(const SensorData_t* s, int* v, int* w) {
    // The two clearances have opposite signs, as in a frame with left positive. A range of 130 has
    // a lateral part of 102, giving 170 - 102 - 140 = -72 on the right and 102 - 170 + 140 = 72 on
    // the left. The right side is therefore compared through its absolute value, while steering
    // needs the sign.
    m_nYRight = m_nLateralOffset - LateralRange(s->m_anPSDRangemm[1]) - kPSDMountingOffset;
    m_nYLeft = LateralRange(s->m_anPSDRangemm[0]) - m_nLateralOffset + kPSDMountingOffset;

    if (m_nMode == eAVOIDANCEMODE_NONE) {
        m_nV = m_nMaxV;
        m_fW = 0.0f;
        *v = m_nV;
        *w = 0;
        return eMOTION_STATE_RUNNING;
    }
    const int nThreshold = CommonUltrasonicThreshold(s);
    if (m_nMode == eAVOIDANCEMODE_STOP &&
        (MOTION_PSDBelow(*s, m_nPSDStopDistance) || MOTION_UltrasonicBelow(*s, nThreshold))) {
        MOTION_Print("[CWallFollowing] wall following ends because of eAVOIDANCEMODE_STOP option......\n");
        return eMOTION_STATE_EXCEPTION_OBSTACLE;
    }
    // The side laws do not run during the manoeuvre, so m_nState keeps its value and the last side
    // result is reported again.
    if (FrontWallManoeuvre(s, v, w))
        return s_stShared.nLastSideResult;

    if (m_bSideChoice) {
        // A turn on the spot keeps the side it began on: the side's law gives the turn's sense,
        // and choosing anew while turning reverses it each time the obstacle passes in and out
        // of one distance sensor's beam, so that the robot rocks in place for ever.
        if (m_nState != eWF_TURN_AWAY && m_nLeftEvidence < kEvidenceLimit &&
            m_nRightEvidence < kEvidenceLimit)
            ChooseSide(s, nThreshold);
    } else if (m_nMode == eAVOIDANCEMODE_KEEP_LEFT) {
        m_nSide = eWF_SIDE_LEFT;
    } else if (m_nMode == eAVOIDANCEMODE_KEEP_RIGHT) {
        m_nSide = eWF_SIDE_RIGHT;
    }
    if (m_nSide == eWF_SIDE_LEFT)
        s_stShared.nLastSideResult = FollowLeftWall(s);
    else if (m_nSide == eWF_SIDE_RIGHT)
        s_stShared.nLastSideResult = FollowRightWall(s);

    const int nNearest = std::min(s->m_anUltrasonic[ULTRASONIC_LEFT], s->m_anUltrasonic[ULTRASONIC_RIGHT]);
    if (nNearest < m_nSpeedReductionDistance) {
        // Settled following, with more than 50 following steps in this run, tolerates closer
        // readings beside the wall. At a nearest reading of 100 the speed limit is 200 then, and
        // 70 otherwise.
        const double dFactor = (m_nState == eWF_FOLLOW && m_nFollowingSteps > 50) ? 2.0 : 0.7;
        const int nLimit = static_cast<int>(dFactor * nNearest);
        if (m_nV > nLimit)
            m_nV = std::min(nLimit, m_nMaxV);
    }
    *v = m_nV;
    *w = static_cast<int>(m_fW * kRadToDeg);
    return s_stShared.nLastSideResult;
}

// Picks the front range that stops the robot in stop mode and that ChooseSide needs free on the
// other side. Option 3 and safe modes 0 to 3 give set values; other levels adapt to the
// surroundings. The result is kept in the shared state because one branch leaves it unchanged.
int CWallFollowing::CommonUltrasonicThreshold(const SensorData_t* s) {
    int32_t& nThreshold = s_stShared.nCommonThreshold;
    int32_t& nCount = s_stShared.nCommonOneSidedCount;
    if (m_nOption == 3 || m_nSafeMode == 0) {
        nThreshold = 70;
    } else if (m_nSafeMode == 1) {
        nThreshold = m_nOneDirectionDistance;
    } else if (m_nSafeMode == 2) {
        nThreshold = m_nOneDirectionDistance + 50;
    } else if (m_nSafeMode == 3) {
        nThreshold = 230;
    } else if (BothUltrasonicStatesOne(s) || std::abs(m_nYRight) < m_nWallDistance + 40 ||
               m_nYLeft < m_nWallDistance + 40) {
        nThreshold = m_nTurnDistanceWall;
        nCount = 0;
    } else if (OneSidedUltrasonic(s)) {
        // A one-sided echo has to be counted three times before it changes the threshold; for the
        // first two the previous value stands. This keeps a brief echo from switching it.
        ++nCount;
        if (nCount > 2)
            nThreshold = m_nOneDirectionDistance;
    } else {
        nThreshold = m_nTurnDistanceObstacle;
        nCount = 0;
    }
    return nThreshold;
}

// Runs a sequence timed by m_nFrontWallCounter, one count per step: approach, back off with a
// turn, back straight, back with the opposite turn, forward, then turn away from the wall side. It
// starts only while following, when both front readings are close and differ by at most 29, and
// then continues on the counter alone.
bool CWallFollowing::FrontWallManoeuvre(const SensorData_t* s, int* v, int* w) {
    const int nLeft = s->m_anUltrasonic[ULTRASONIC_LEFT];
    const int nRight = s->m_anUltrasonic[ULTRASONIC_RIGHT];
    const int nLimit = m_nTurnDistanceWall + 15;
    const bool bDue = (m_nState == eWF_FOLLOW && nLeft < nLimit && nRight < nLimit &&
                       BothUltrasonicStatesOne(s) && std::abs(nLeft - nRight) <= 29) ||
                      m_nFrontWallCounter > 0;
    // The sequence needs a wall distance below 30, and this holds for one already under way too.
    if (!bDue || m_nWallDistance >= 30)
        return false;

    const int nCounter = ++m_nFrontWallCounter;
    const int nNearest = std::min(nLeft, nRight);
    int nV = 0;
    int nW = 0;
    if (nCounter <= kApproachEnd) {
        // Near enough to the wall, the counter jumps to 120 so that the next step, 121, starts
        // backing off. This step returns without writing v and w, so the caller's values stay as
        // they were.
        if (nLeft <= m_nCornerApproachingDistance && nRight <= m_nCornerApproachingDistance) {
            m_nFrontWallCounter = kApproachEnd;
            return true;
        }
        // Speed falls with the distance left and stays within 50 to 100: a nearest reading of 120
        // gives 80.
        nV = std::min(std::max((2 * nNearest) / 3, 50), 100);
        // Refreshed on each driving approach step, so the final 85-degree turn is measured from
        // the heading held before backing off and not from wherever the backing turns ended.
        s_stShared.nSavedHeading = s->m_nPoseTheta / 100;
    } else if (nCounter < kBackTurnEnd) {
        nV = -40;
        nW = m_nSide == eWF_SIDE_LEFT ? 30 : -30;
    } else if (nCounter < kBackStraightEnd) {
        nV = -80;
    } else if (nCounter < kBackOtherTurnEnd) {
        nV = -40;
        nW = m_nSide == eWF_SIDE_LEFT ? -30 : 30;
    } else if (nCounter < kForwardEnd) {
        nV = std::min(std::max((2 * nNearest) / 3, 40), 75);
    } else if (nCounter < kManoeuvreDone) {
        if (m_nSide != eWF_SIDE_RIGHT && m_nSide != eWF_SIDE_LEFT)
            return true;
        // Positive w turns left, so with the wall on the right the target lies 85 degrees to the
        // left, and the reverse for a wall on the left.
        const int nTurn = m_nSide == eWF_SIDE_RIGHT ? kManoeuvreTurnDeg : -kManoeuvreTurnDeg;
        const int nTarget = MOTION_WrapDegrees(s_stShared.nSavedHeading + nTurn);
        const int nError = MOTION_WrapDegrees(nTarget - s->m_nPoseTheta / 100);
        // Proportional turn with a cap: an error of 85 degrees asks for 340 and gets 120, an error
        // of 20 gives 80. Within 3 degrees the counter jumps to its end, so that the next step
        // closes the manoeuvre; otherwise the counter running out closes it.
        nW = std::clamp(4 * nError, -120, 120);
        if (std::abs(nError) < 3) {
            nW = 0;
            m_nFrontWallCounter = kManoeuvreDone;
        }
    } else {
        m_nFrontWallCounter = 0;
        // Stays set until the next turn on the spot starts a fresh obstacle memory.
        m_bManoeuvreDone = true;
        return true;
    }
    m_nV = nV;
    m_fW = static_cast<float>(nW) * m_fDegToRad;
    *v = nV;
    *w = nW;
    return true;
}

// Gathers evidence for one side when its wall is near and the other side is open to both sensor
// types. The side goes to the larger count, so a single reading does not overturn an established
// side: with left 0 and right 3, one left step gives 1 and 2 and keeps right, the next gives 2 and
// 1 and changes to left. Without such evidence the mode decides.
void CWallFollowing::ChooseSide(const SensorData_t* s, int threshold) {
    if (m_nYLeft < m_nWallDistance + 40 && s->m_anPSDRangemm[1] >= 140 &&
        s->m_anUltrasonic[ULTRASONIC_RIGHT] >= threshold) {
        ++m_nLeftEvidence;
        --m_nRightEvidence;
        m_nSide = m_nRightEvidence < m_nLeftEvidence ? eWF_SIDE_LEFT : eWF_SIDE_RIGHT;
    } else if (std::abs(m_nYRight) < m_nWallDistance + 40 && s->m_anPSDRangemm[0] >= 140 &&
               s->m_anUltrasonic[ULTRASONIC_LEFT] >= threshold) {
        --m_nLeftEvidence;
        ++m_nRightEvidence;
        m_nSide = m_nLeftEvidence < m_nRightEvidence ? eWF_SIDE_RIGHT : eWF_SIDE_LEFT;
    } else if (m_nMode == eAVOIDANCEMODE_KEEP_LEFT) {
        --m_nRightEvidence;
        m_nSide = eWF_SIDE_LEFT;
    } else if (m_nMode == eAVOIDANCEMODE_KEEP_RIGHT) {
        --m_nLeftEvidence;
        m_nSide = eWF_SIDE_RIGHT;
    }
    // The floor at 0 limits how far a side can fall behind, so a change of side takes no longer
    // after a long run of contrary evidence.
    m_nLeftEvidence = std::max(m_nLeftEvidence, 0);
    m_nRightEvidence = std::max(m_nRightEvidence, 0);
}

int CWallFollowing::FollowRightWall(const SensorData_t* s) {
    return FollowSideWall(s, true);
}

int CWallFollowing::FollowLeftWall(const SensorData_t* s) {
    return FollowSideWall(s, false);
}

// Names every reading by its role, wall side or far side, so one body serves both laws. It sets
// the threshold, derives three obstacle flags, then tries in order: finish a turn on the spot, go
// on following, take up a wall, start a turn. What remains is the run-on, the arc search or
// driving straight. The order matters, since each stage returns early and the later ones rely on
// the earlier conditions having failed.
int CWallFollowing::FollowSideWall(const SensorData_t* s, bool right) {
    const int nLaw = right ? kRightLaw : kLeftLaw;
    const int nFollowing = right ? eMOTION_STATE_WALL_RIGHT : eMOTION_STATE_WALL_LEFT;
    const int nWallUltrasonic = s->m_anUltrasonic[right ? ULTRASONIC_RIGHT : ULTRASONIC_LEFT];
    const int nFarUltrasonic = s->m_anUltrasonic[right ? ULTRASONIC_LEFT : ULTRASONIC_RIGHT];
    const int nWallRange = s->m_anPSDRangemm[right ? 1 : 0];
    const int nFarRange = s->m_anPSDRangemm[right ? 0 : 1];
    const int nWallClearance = right ? std::abs(m_nYRight) : m_nYLeft;
    const int nOppositeClearance = right ? m_nYLeft : std::abs(m_nYRight);
    // Positive w turns left, away from a wall on the right.
    const float fTurnAway = right ? m_fMaxW : -m_fMaxW;

    // Threshold of the ultrasonic flags.
    int32_t& nThreshold = s_stShared.anSideThreshold[nLaw];
    int32_t& nOneSided = s_stShared.anSideOneSidedCount[nLaw];
    int nDistanceThreshold = 30;
    if (m_nOption == 3 || (m_nSafeMode == 0 && m_nOption == 2)) {
        nThreshold = BothUltrasonicStatesOne(s) ? 100 : 70;
    } else if (m_nSafeMode == 1) {
        nThreshold = m_nOneDirectionDistance;
    } else if (m_nSafeMode == 2) {
        nThreshold = m_nOneDirectionDistance + 50;
    } else if (m_nSafeMode == 3) {
        nThreshold = 240;
        nDistanceThreshold = 100;
    } else if (BothUltrasonicStatesOne(s) || m_nState == eWF_FOLLOW ||
               (m_nState == eWF_TURN_AWAY && nWallClearance < m_nWallDistance + 30)) {
        nThreshold = m_nTurnDistanceWall;
        nOneSided = 0;
    } else if (OneSidedUltrasonic(s)) {
        ++nOneSided;
        // Here the first two one-sided steps use the obstacle distance, where
        // CommonUltrasonicThreshold keeps its previous value.
        nThreshold = nOneSided < 3 ? m_nTurnDistanceObstacle : m_nOneDirectionDistance;
    } else {
        nThreshold = m_nTurnDistanceObstacle;
        nOneSided = 0;
    }

    // Flags: wall-side front, far-side front, opposite side near.
    bool bW = nWallUltrasonic < nThreshold;
    // The far side is given 20 less range, so an obstacle there must be closer than one on the
    // wall side to raise its flag.
    bool bF = nFarUltrasonic < nThreshold - 20;
    bool bO = nOppositeClearance < m_nWallDistance + 20;
    const bool bSeen = nWallRange < kWallSeenRange;
    const bool bNear = nWallClearance < m_nWallDistance + 30;
    if (m_nSafeMode != 3) {
        m_poNarrowArea->IsThisNarrowArea(s, right ? 0 : 1);
        const bool bMargin = m_poNarrowArea->IsObstacleSearchingMode(m_nState) != 0;
        // The two front flags go in left-right order: for the right law the far side is the left
        // one, for the left law the wall side is.
        if (right)
            m_poNarrowArea->UsingNarrowBand(bMargin, 1, &bF, &bW, &bO, s);
        else
            m_poNarrowArea->UsingNarrowBand(bMargin, 0, &bW, &bF, &bO, s);
        // While searching, the margin takes the far-side ultrasonic limit down to nothing, and
        // once the arc has widened to a straight run nothing else would stop the robot at a
        // wall ahead on the far side: a reading down at the narrow band's closest distance
        // still counts as an obstacle ahead.
        if (bMargin) {
            int nSonar = 0;
            int nClosest = 0;
            m_poNarrowArea->GetNarrowBandSensorLimit(nSonar, nClosest);
            if (nFarUltrasonic <= nClosest)
                bF = true;
        }
    }
    // With an option set, only the wall-side front flag can start or hold a turn.
    if (m_nOption != 0) {
        bF = false;
        bO = false;
    }
    // Beyond 540 degrees of net turning in either direction the flags are dropped, so they can no
    // longer start a turn. The angle grows only during island runs.
    if (std::abs(m_nAccumulatedAngle) > 54000) {
        bF = false;
        bW = false;
        bO = false;
    }
    const bool bAnyFlag = bW || bF || bO;
    const int nTurningResult = m_bHasFollowed ? nFollowing : eMOTION_STATE_RUNNING;

    // Outside narrow areas a turn ends by the obstacle memory and not by the flags alone. In a
    // narrow area this block is skipped: raised flags can renew the turn further down, and without
    // them the default case drives straight.
    if (m_nState == eWF_TURN_AWAY && !m_poNarrowArea->IsThisNarrowArea(s, right ? 0 : 1)) {
        UpdateObstacleInformation(s, nThreshold, nDistanceThreshold);
        // The mode-change check runs only when the memory still shows an obstacle and no flag is
        // up, so its record of the range advances on just those steps.
        if (IsThereObstaclesInFrontOfRobot(s->m_nPoseTheta / 100) &&
            (bAnyFlag || !CheckModeChangeIsPossible(nWallRange))) {
            m_nV = 0;
            m_fW = fTurnAway;
            return nTurningResult;
        }
        m_nState = eWF_FOLLOW;
        // The turn has left m_nV at 0, so the step that ends it stands still, and steering along
        // the wall begins with the next one.
        m_fW = 0.0f;
        m_bHasFollowed = true;
        return nFollowing;
    }

    const bool bSearching = m_nState == eWF_RUN_ON || m_nState == eWF_ARC_SEARCH;
    // A wall within 130 on the wall side, with the far side open, ends the search even if a front
    // flag is up.
    bool bTakeUp = bSearching && nWallRange < kTakeUpRange && nFarRange > kTakeUpRange;
    if (!bTakeUp && m_nState == eWF_FOLLOW && !bO && bSeen && !bW && !bF) {
        m_bHasFollowed = true;
        CalculateVWDuringWF(right);
        return nFollowing;
    }
    if (!bTakeUp && m_nState == eWF_STRAIGHT && !bO && bNear && bSeen) {
        if (bW || bF) {
            m_nNearWallCount = 0;
        } else if (++m_nNearWallCount > kNearWallSteps) {
            bTakeUp = true;
        }
    } else {
        m_nNearWallCount = 0;
    }
    if (bTakeUp || (bSearching && !bO && bSeen && !bW && !bF)) {
        m_bHasFollowed = true;
        m_nState = eWF_FOLLOW;
        CalculateVWDuringWF(right);
        return nFollowing;
    }

    // The second flagged step to arrive here starts the turn; the first one falls through to the
    // state switch. Steps that return earlier leave the count standing, and only an unflagged step
    // that gets this far sets it back to 0.
    int32_t& nDebounce = s_stShared.anFlagDebounce[nLaw];
    if (!bAnyFlag) {
        nDebounce = 0;
    } else if (++nDebounce >= 2) {
        m_nV = 0;
        m_nState = eWF_TURN_AWAY;
        m_fW = fTurnAway;
        // The memory restarts at the heading where the turn begins, so directions from an earlier
        // turn do not hold this one.
        InitializeObstacleInformation(s);
        return nTurningResult;
    }

    switch (m_nState) {
        case eWF_FOLLOW:
        case eWF_WALL_LOST:
            m_nState = eWF_RUN_ON;
            m_bHasFollowed = true;
            s_stShared.anRunOnStartX[nLaw] = s->m_nPoseXmm;
            s_stShared.anRunOnStartY[nLaw] = s->m_nPoseYmm;
            m_bSlowStart = false;
            m_bLongTurn = false;
            m_fArcWidening = 0.0f;
            [[fallthrough]];
        case eWF_RUN_ON: {
            m_bHasFollowed = true;
            m_fW = 0.0f;
            // Slows by 10 per step down to the search speed, as in 300, 290, 280. A speed already
            // below 200 goes up to 200 at once.
            m_nV = std::max(m_nV - 10, m_nSearchSpeed);
            int64_t nSquared = MOTION_SquaredDistance64(
                s_stShared.anRunOnStartX[nLaw], s_stShared.anRunOnStartY[nLaw], s->m_nPoseXmm, s->m_nPoseYmm);
            // Scaling the square by 4/3 shortens the run-on: with 95 mm set, it ends beyond about
            // 82 mm.
            if (m_nOption != 0)
                nSquared = nSquared * 4 / 3;
            if (nSquared > static_cast<int64_t>(m_nRunOnDistance) * m_nRunOnDistance) {
                m_nSearchStartHeading = s->m_nPoseTheta / 100;
                if (right)
                    MOTION_Print("m_stWFVariables.nObstacleSearchingStartAngle: %d\n", m_nSearchStartHeading);
                m_nSearchStartHeading = MOTION_WrapDegrees(m_nSearchStartHeading);
                m_nState = eWF_ARC_SEARCH;
            }
            return nFollowing;
        }
        // Starts at 55 degrees/s, an arc of about 208 mm radius at speed 200. After 160 degrees
        // the widening grows by 0.06 degrees/s per step in safe mode 0 and lowers the turn rate to
        // a floor of 15 degrees/s. When the widening passes the full 55, after about 917 steps,
        // the rate becomes 0 and the robot runs straight.
        case eWF_ARC_SEARCH: {
            m_bHasFollowed = true;
            const int nError = MOTION_WrapDegrees(m_nSearchStartHeading - s->m_nPoseTheta / 100);
            m_nV = m_nSearchSpeed;
            // The heading error wraps at 180 degrees and gets small again as the arc goes on, so a
            // widening once begun is kept up by its own value.
            const bool bWiden = (std::abs(nError) > 160 || m_fArcWidening > 0.0f) &&
                                (m_nOption == 0 || m_nWallDistance > m_nArcWideningWallDistance);
            const float fLeast = 15.0f * m_fDegToRad;
            if (right) {
                m_fW = m_fArcWidening - m_fSearchTurnRate;
                if (m_fW > 0.0f) {
                    m_fW = 0.0f;
                } else if (bWiden) {
                    if (m_nSafeMode == 0)
                        m_fArcWidening += 0.06f * m_fDegToRad;
                    m_fW = std::min(m_fW, -fLeast);
                }
            } else {
                m_fW = m_fSearchTurnRate - m_fArcWidening;
                if (m_fW < 0.0f) {
                    m_fW = 0.0f;
                } else if (bWiden) {
                    if (m_nSafeMode == 0)
                        m_fArcWidening += 0.06f * m_fDegToRad;
                    m_fW = std::max(m_fW, fLeast);
                }
            }
            if (m_nSafeMode == 3 && m_nOption != 1 && m_nOption != 3)
                m_fW /= 2.0f;
            if (std::abs(nError) > 100) {
                // If little wall has been followed in this run, the robot turns on the spot from
                // 100 degrees until 170 has been passed once, and only then moves on along the
                // arc.
                if (m_nOption == 0 && !m_bLongTurn && m_nFollowingSteps < 50)
                    m_nV = 0;
                // Remembers the large turn after the error has wrapped back, so the result stays
                // at running, and makes the next wall following start slowly.
                m_bSlowStart = true;
                if (std::abs(nError) > 170)
                    m_bLongTurn = true;
                return eMOTION_STATE_RUNNING;
            }
            return m_bSlowStart ? eMOTION_STATE_RUNNING : nFollowing;
        }
        // Reached when driving straight with no wall taken up, and from a turn on the spot inside
        // a narrow area.
        default:
            m_nV = m_nMaxV;
            m_fW = 0.0f;
            return eMOTION_STATE_RUNNING;
    }
}

void CWallFollowing::CalculateVWDuringRightWF() {
    CalculateVWDuringWF(true);
}

void CWallFollowing::CalculateVWDuringLeftWF() {
    CalculateVWDuringWF(false);
}

void CWallFollowing::CalculateVWDuringWF(bool right) {
    // The goal lies 300 mm ahead, shifted sideways by the clearance error. With a distance of 22
    // and a right clearance of -72 it is at y = -50, which steers right, towards the wall; the
    // left side mirrors this.
    if (right)
        MoveToGoal(kGoalAheadmm, m_nYRight + m_nWallDistance);
    else
        MoveToGoal(kGoalAheadmm, m_nYLeft - m_nWallDistance);
    ++m_nFollowingSteps;
    // After a long search the speed is cut to a third while the counter is below 50, then to a
    // half below 100, and is full from 100 on. A computed 265 becomes 88, then 132.
    int32_t& nCounter = s_stShared.anSlowStartCounter[right ? kRightLaw : kLeftLaw];
    ++nCounter;
    if (!m_bSlowStart) {
        nCounter = 0;
    } else if (nCounter < kSlowStartThirdSteps) {
        m_nV /= 3;
    } else if (nCounter < kSlowStartEndSteps) {
        m_nV /= 2;
    } else {
        m_bSlowStart = false;
        nCounter = 0;
    }
}

// Steers towards a point in the robot's own frame, in mm with y positive to the left. Speed is
// capped at m_nMaxV and then lowered by the turn rate in degrees/s, so sharper corrections are
// slower. With x = 300, y = 20 and a maximum of 300, w comes to about 0.62 rad/s, or 35 degrees/s,
// and v to 265.
int CWallFollowing::MoveToGoal(int x, int y) {
    const float fGx = static_cast<float>(x) * 0.001f;
    const float fGy = static_cast<float>(y) * 0.001f;
    const float fPhi = atan2f(fGy, fGx);
    const float fRho = sqrtf(fGx * fGx + fGy * fGy);
    if (!(fRho > 0.0f)) {
        m_nV = 0;
        m_fW = 0.0f;
        return 0;
    }
    float fPsi = -fPhi;
    if (fPsi > 3.141592f)
        fPsi -= 6.283184f;
    else if (fPsi < -3.141592f)
        fPsi += 6.283184f;
    const float fVm = static_cast<float>(m_nMaxV) * 0.001f;
    const float fK = 4.5f * sqrtf(fPsi * fPsi + fVm * fVm);
    int nV = static_cast<int>(fK * 10.0f * (fGx / fRho) * 1000.0f);
    if (nV > m_nMaxV)
        nV = m_nMaxV;
    if (nV <= 0)
        nV = 0;
    // Close to zero the quotient sin(a)/a is replaced by its limit 1, which avoids dividing by
    // zero when the goal is straight ahead.
    const float fS = std::fabs(fPsi) > 0.0017f ? sinf(fPsi) / fPsi : 1.0f;
    m_fW = (0.3f * fVm * (fGy / fRho) * fS - 0.01f * fK * fPsi) * 90.0f;
    m_fW = std::clamp(m_fW, -m_fMaxW, m_fMaxW);
    nV -= static_cast<int>(std::fabs(m_fW * kRadToDeg));
    m_nV = nV > 0 ? nV : 0;
    return static_cast<int>(fRho * 1000.0f);
}

void CWallFollowing::InitializeObstacleInformation(const SensorData_t* s) {
    m_oObstacleMemory.Start(s->m_nPoseTheta / 100, m_nBinWeight);
    m_bManoeuvreDone = false;
}

void CWallFollowing::UpdateObstacleInformation(const SensorData_t* s, int ultrasonicThreshold,
                                               int distanceThreshold) {
    const bool bReduced = m_bManoeuvreDone || m_nOption != 0;
    m_oObstacleMemory.Update(*s, ultrasonicThreshold, distanceThreshold,
                             bReduced ? m_nBinWeight / 2 : m_nBinWeight, m_nOption == 0 && !m_bManoeuvreDone);
}

bool CWallFollowing::IsThereObstaclesInFrontOfRobot(int headingDeg) const {
    // The window narrows as the turning accumulates, so that a long turn can end.
    int nHalfWidth = 3;
    if (m_bManoeuvreDone)
        nHalfWidth = 1;
    else if (m_nAccumulatedAngle > 72000)
        nHalfWidth = 0;
    else if (m_nAccumulatedAngle > 54000)
        nHalfWidth = 1;
    else if (m_nAccumulatedAngle > 36000)
        nHalfWidth = 2;
    // A set option overrides the widths chosen above: 1 up to 360 degrees of accumulated turning,
    // then 0.
    if (m_nOption != 0)
        nHalfWidth = m_nAccumulatedAngle < 36001 ? 1 : 0;
    return m_oObstacleMemory.IsThereObstacleAround(headingDeg, nHalfWidth);
}

// Lets a turn end early once the side range has passed its minimum and begun to grow, and a
// clearance is within 9 mm of the wall distance. For ranges 120, 110, 115, 118 the third call
// notes the rise but still returns false, and the fourth is the first to test the clearance.
bool CWallFollowing::CheckModeChangeIsPossible(int range) {
    WallFollowingShared_t& sh = s_stShared;
    if (m_nModeChangeCount == 0) {
        sh.bModeChangeBlocked = false;
        sh.bModeChangeRising = false;
        sh.nModeChangePrevious = range;
    }
    // A range of 146 or more blocks the check. Once a shorter range has been counted, the block
    // lasts until m_nModeChangeCount is reset for a new run.
    if (range >= 146) {
        sh.bModeChangeBlocked = true;
        return false;
    }
    if (sh.bModeChangeBlocked)
        return false;
    ++m_nModeChangeCount;
    if (!sh.bModeChangeRising) {
        if (sh.nModeChangePrevious < range)
            sh.bModeChangeRising = true;
        sh.nModeChangePrevious = range;
        return false;
    }
    sh.nModeChangePrevious = range;
    return std::abs(std::abs(m_nYRight) - m_nWallDistance) <= 9 || std::abs(m_nYLeft - m_nWallDistance) <= 9;
}

void CWallFollowing::CalculateAngleAccumulation(const SensorData_t* s, int mode) {
    const int nHeading = MOTION_WrapCentiDegrees(s->m_nPoseTheta);
    if (!m_bAccumulationStarted) {
        m_nPreviousHeading = nHeading;
        m_nStartHeading = nHeading;
        m_nStartX = s->m_nPoseXmm;
        m_nStartY = s->m_nPoseYmm;
    }
    // Wrapping the difference keeps a step across the 180-degree line small: from 17900 to -17900
    // counts as +200, not as -35800.
    const int nChange = MOTION_WrapCentiDegrees(nHeading - m_nPreviousHeading);
    m_nPreviousHeading = nHeading;
    m_nAccumulatedAngle += nChange;
    m_nDistanceFromStart = static_cast<int32_t>(sqrt(
        static_cast<double>(MOTION_SquaredDistance64(m_nStartX, m_nStartY, s->m_nPoseXmm, s->m_nPoseYmm))));
    if (m_bIslandDetected)
        return;
    // Circling an object kept on the right means net right turns, which are negative, while the
    // inside of a room gives net left turns. The left side is the reverse.
    const bool bIslandWay = (m_nAccumulatedAngle < 0 && mode == eAVOIDANCEMODE_KEEP_RIGHT) ||
                            (m_nAccumulatedAngle > 0 && mode == eAVOIDANCEMODE_KEEP_LEFT);
    if (!bIslandWay)
        return;
    const int nTurned = std::abs(m_nAccumulatedAngle) / 100;
    // Above 540 degrees the turning alone is enough; from 271 to 540 the robot must also be within
    // 1000 mm of its start.
    if (nTurned >= 541 || (nTurned >= 271 && nTurned <= 540 && m_nDistanceFromStart < 1000)) {
        m_bIslandDetected = true;
        MOTION_Print("\n\n[CWallFollowing] Island detected!!!!!!!!\n");
    }
}

void CWallFollowing::InitializeVariablesForIslandEscaping() {
    m_nAccumulatedAngle = 0;
    m_nDistanceFromStart = 0;
    m_bAccumulationStarted = false;
    m_bIslandEscaping = false;
    m_bIslandDetected = false;
    m_bEscaping = false;
}

// Starts the escape when a detected island has been rounded to a point beyond 300 mm from the
// start whose bearing is within 5 degrees of the start heading, so that the robot leaves on its
// former line. If that point is never met, 721 degrees of turning in the island sense starts it
// anyway.
void CWallFollowing::CheckIslandEscapingMotionBeginning(const SensorData_t* s, int mode) {
    const double dBearing =
        atan2(static_cast<double>(s->m_nPoseYmm) - m_nStartY, static_cast<double>(s->m_nPoseXmm) - m_nStartX);
    const int nBearing = static_cast<int>(dBearing * 180.0 * 0.3183099497965817 * 100.0);
    const int nError = MOTION_WrapCentiDegrees(m_nStartHeading - nBearing);
    if (m_bIslandDetected && !m_bEscaping && std::abs(nError) < 500 && m_nDistanceFromStart > 300) {
        MOTION_Print("\n\n[CWallFollowing] Island escaping starts........\n");
        m_bEscaping = true;
        m_nState = eWF_STRAIGHT;
    }
    const bool bIslandWay = (m_nAccumulatedAngle < 0 && mode == eAVOIDANCEMODE_KEEP_RIGHT) ||
                            (m_nAccumulatedAngle > 0 && mode == eAVOIDANCEMODE_KEEP_LEFT);
    if (!m_bEscaping && std::abs(m_nAccumulatedAngle) / 100 >= 721 && bIslandWay) {
        MOTION_Print("\n\n[CWallFollowing] Island escaping starts........\n");
        m_bEscaping = true;
        m_nState = eWF_STRAIGHT;
    }
}

bool CWallFollowing::RotateAbsoluteAngle(int target, int heading, int* v, int* w) {
    const int nError = MOTION_WrapDegrees(target / 100 - MOTION_WrapDegrees(heading / 100));
    m_nV = 0;
    *v = 0;
    if (std::abs(nError) < 3) {
        m_fW = 0.0f;
        *w = 0;
        return true;
    }
    // Proportional turn capped at 70 degrees/s: an error of 20 degrees gives 40, one of 35 or more
    // gives 70.
    const int nW = std::clamp(2 * nError, -70, 70);
    m_fW = static_cast<float>(nW) * m_fDegToRad;
    *w = nW;
    return false;
}
