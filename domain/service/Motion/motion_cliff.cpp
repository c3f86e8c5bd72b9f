/*
 * Drives the robot out of a cliff situation in up to five phases: back off, turn away, drive 180
 * mm, turn back towards the obstacle's side and drive 300 mm while checking for obstacles.
 * OnCommand only stores the request and arms the first phase; Step, called for each sensor packet,
 * fixes the start pose and then lets one phase method per packet set the speeds and choose the
 * next phase. The pose in m_nStartX and m_nStartY is the origin for every distance check, so each
 * drive leg needs it reset at the end of the turn before it. Cliff points go into a ring buffer in
 * the caller's arrays and are read back while reversing. Positions are in mm, packet headings in
 * hundredths of a degree, and headings kept here in whole degrees.
 */
#include "Motion/motion_cliff.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Motion/avoidance_side.h"
#include "Motion/cliff_map.h"
#include "Motion/motion_angle.h"
#include "Motion/motion_dispatch.h"
#include "Motion/motion_distance.h"
#include "Motion/motion_parameter.h"
#include "Motion/motion_payload.h"
#include "Motion/motion_print.h"
#include "Motion/motion_sensor.h"
#include "Motion/motion_table.h"

REGISTER_MOTION(CMotionCliff, eMOTION_CLIFF);

const char* const CMotionCliff::m_pcNameMotion = "CliffMotion";

namespace {

constexpr float kHeadingToRad = 0.017453294f;
constexpr int kSpeedLimit = 200;
// Reloaded by each counted deep cliff. Without another one, five steps bring the counter to 0, the
// sixth takes one off the failure count, and each later step takes off one more.
constexpr int kDeepCliffDecaySteps = 5;
constexpr int kDeepCliffFailures = 5;
constexpr int kBackingStepsHeld = 5;
constexpr int kStallSquared = 9;  // moved less than 3 mm in a step
constexpr int kStallSteps = 20;
constexpr int kStallSpeed = 150;  // mm/s: 3 mm a step
// A back-off held past its distance by door-frame marks or a sill backs on at this speed.
constexpr int kHeldBackOffSpeed = 100;
// A repeated deep cliff after the robot has backed this far from where the count began.
constexpr int kBackedAwaymm = 4;
// Both step limits act on the 251st step, since the back-off compares with > and the turn with >=.
// At the 20 ms step implied by 3 mm at 150 mm/s that is about five seconds.
constexpr int kBackOffLongestSteps = 250;
constexpr int64_t kBackOffFarthestSquared = 122500;  // 350 mm
constexpr int kTurnLongestSteps = 251;
constexpr int kBehindNearmm = 170;
constexpr int kBehindHalfWidthmm = 170;
// Depth added to kBehindNearmm: the band behind the robot reaches from 170 to 220 mm with the
// normal margin and from 170 to 190 mm with the narrowed one.
constexpr int kNarrowedMarginmm = 20;
constexpr int kMarginmm = 50;
constexpr int kCliffBehindSpeed = 100;
// Compared with >, so an obstacle must be seen on four steps in a row before the robot reacts.
constexpr int kObstacleSteps = 3;
constexpr int kObstacleTurnSpeed = 45;
constexpr int kDriveSpeed = 200;
constexpr int kFirstLegmm = 180;
constexpr int kSecondLegmm = 300;

// Kept once per process.
int32_t s_nLastPrintedState = 0;
// Initialize leaves these counters alone, so a restarted motion inherits their values unless
// another step or StartManoeuvre resets them.
int32_t s_nDeepCliffDecay = 0;
int32_t s_nStallCount = 0;
int32_t s_nObstacleCountDriveOn = 0;
int32_t s_nObstacleCountChecking = 0;

// sqrt(d * d - squared), truncated; 0 once the robot has gone past d.
int Remaining(int d, int64_t squared) {
    // Widened before multiplying so the square cannot overflow an int. With d = 50 and 30 mm
    // covered this is 2500 - 900 = 1600, giving 40: speeds built on it stay high for most of the
    // way and fall steeply near the end.
    const int64_t nLeft = static_cast<int64_t>(d) * d - squared;
    return nLeft > 0 ? static_cast<int>(sqrt(static_cast<double>(nLeft))) : 0;
}

}  // namespace

int CMotionCliff::Initialize() {
    m_nActive = 0;
    m_nCliffMotionInnerState = eCLIFF_IDLE;
    m_nNewCommand = 1;
    // Taken off every right angle, so a quarter turn aims at 89 degrees.
    m_nAngleOffset = 1;
    m_nTurnRateLimit = 120;
    m_nBackOffGain = 4;
    m_nTurnGain = 3;
    m_nForwardGain = 3;
    // Starting at the limit makes the first back-off reverse at once; a lower value makes BackOff
    // drive forward until it has counted up to the limit.
    m_nForwardWindow = 20;
    m_nForwardWindowLimit = 20;
    m_nDeepCliffCount = 0;
    m_nUltrasonicThreshold = MOTION_GetParameterInt("TURN_DISTANCE_WALL_VALUE", 105);
    m_nDistanceThreshold = 30;
    m_nDisabledEmergencyMotion = 0;
    m_nBandMargin = kMarginmm;
    m_nReverseState = 0;
    m_nObstacle = 0;
    m_nBackOffSteps = 0;
    m_nTurnSteps = 0;
    m_nCliffBehindCount = 0;
    m_nEndCount = 0;
    m_nBackingSteps = 0;
    m_nMapWriteIndex = 0;
    m_bMapWrapped = false;
    return 0;
}

// Keeps the caller's pointers without copying, so both arrays must stay valid while the motion
// runs. The return value is the number of filled entries; a capacity of zero or less forgets the
// recorded points and returns 0.
int CMotionCliff::SetCliffMapState(int* xs, int* ys, int capacity, int) {
    m_pnMapX = xs;
    m_pnMapY = ys;
    if (capacity <= 0) {
        m_nMapWriteIndex = 0;
        m_bMapWrapped = false;
        return 0;
    }
    m_nMapCapacity = capacity;
    // A smaller capacity than before can leave the write index outside the arrays. Writing then
    // restarts at 0 and the whole buffer counts as filled.
    if (m_nMapWriteIndex >= m_nMapCapacity) {
        m_nMapWriteIndex = 0;
        m_bMapWrapped = true;
    }
    return m_bMapWrapped ? m_nMapCapacity : m_nMapWriteIndex;
}

// Commands change only stored state; v and w are written when a sensor packet reaches Step.
int CMotionCliff::OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                                   int* w) {
    return MOTION_Dispatch(
        message, [this](AServiceMessage* m) { OnCommand(m); },
        [&](const SensorData_t& s) { return Step(s, robotState, v, w); });
}

void CMotionCliff::OnCommand(AServiceMessage* message) {
    // The payload offsets are a fixed layout shared with the sender: mode at 0, three 16-bit floor
    // words at 4, 6 and 8, the active byte at 10, then 32-bit fields from 16 to 28.
    m_nAvoidanceMode = MOTION_PayloadI32(message, 0);
    for (int i = 0; i < 3; ++i)
        m_anCliffWord[i] = MOTION_PayloadI16(message, 4 + 2 * i);
    m_nActive = MOTION_PayloadU8(message, 10);
    m_nDoorsillStartX = MOTION_PayloadI32(message, 16);
    m_nDoorsillStartY = MOTION_PayloadI32(message, 20);
    const int nFrom = MOTION_PayloadI32(message, 24);
    m_nFullManoeuvre = MOTION_PayloadI32(message, 28);
    m_bFromCliffMotion = nFrom == eMOTION_CLIFF;
    m_bFromCliffOrDoorsill = nFrom == eMOTION_CLIFF || nFrom == eMOTION_DOORSILL;
    // The failure counts deep cliffs met in a row. Its decay runs only while this motion steps,
    // and a behaviour that ends at a cliff stops it at once, so without this restart the stair
    // edges of a whole run would add up into a stuck robot.
    if (!m_bFromCliffMotion)
        m_nDeepCliffCount = 0;

    m_nCliffMotionInnerState = eCLIFF_BACK_OFF;
    // The command carries no robot pose, so the start of the manoeuvre waits for the next sensor
    // packet.
    m_nNewCommand = 1;
    m_nReverseState = 0;
    PrintState();

    const bool bLeft = (m_anCliffWord[eFLOOR_LEFT] & eFLOOR_BIT_CLIFF) != 0;
    const bool bRight = (m_anCliffWord[eFLOOR_RIGHT] & eFLOOR_BIT_CLIFF) != 0;
    const int nQuarter = 90 - m_nAngleOffset;
    if (m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_LEFT) {
        // Negative angles turn away from an obstacle kept on the left. With both or neither side
        // sensor at the cliff the turn is 89 degrees, with only the left one 45, and with only the
        // right one 135, because the robot must then swing past the drop. KEEP_RIGHT mirrors this.
        m_nTurnAngle = bLeft == bRight ? -nQuarter : (bLeft ? -45 : -135);
    } else if (m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_RIGHT) {
        m_nTurnAngle = bLeft == bRight ? nQuarter : (bLeft ? 135 : 45);
    } else if (bLeft != bRight) {
        // Other modes never use the angle, since BackOff completes before a turn could start.
        m_nTurnAngle = 0;
    }
}

void CMotionCliff::PrintState() const {
    MOTION_Print("[CMotionCliff] m_nCliffMotionInnerState :%d (%d %d %d) \n", m_nCliffMotionInnerState,
                 m_anCliffWord[0], m_anCliffWord[1], m_anCliffWord[2]);
}

// The order matters: the deep-cliff count is judged while m_nNewCommand is still set, then
// StartManoeuvre clears it, and only then does a phase run on the new start pose.
int CMotionCliff::Step(const SensorData_t& s, const RobotStateData_t* robotState, int* v, int* w) {
    const int16_t nCentre = m_anCliffWord[eFLOOR_CENTRE];
    // Only a drop under the centre (its cliff bit with the deep indication) counts towards the
    // failure; the indication alone, which dark floor gives, never does.
    if (m_nNewCommand && (nCentre & eFLOOR_BIT_CLIFF) && (nCentre & eFLOOR_BIT_DEEP_CLIFF)) {
        s_nDeepCliffDecay = kDeepCliffDecaySteps;
        // The drop stays under the centre while a robot that came at it fast brakes and backs
        // off again, one repeat a step. Once the back-off has carried the robot away from where
        // the count began, it is leaving the edge, not stuck at it: the count begins again here.
        if (m_nDeepCliffCount == 0 || BackedAwayFromDeepCliff(s)) {
            m_nDeepCliffCount = 0;
            m_nDeepCliffX = s.m_nPoseXmm;
            m_nDeepCliffY = s.m_nPoseYmm;
            // The heading is kept with the position so that BackedAwayFromDeepCliff can tell
            // backward movement from sideways movement.
            m_nDeepCliffHeading = s.m_nPoseTheta / 100;
        }
        // The sixth deep cliff counted without backing away or decay reports failure. Clearing
        // m_nNewCommand here keeps the next packet from starting the manoeuvre after all.
        if (++m_nDeepCliffCount > kDeepCliffFailures) {
            m_nDeepCliffCount = 0;
            m_nNewCommand = 0;
            m_nCliffMotionInnerState = eCLIFF_IDLE;
            m_nDisabledEmergencyMotion = 0;
            *v = 0;
            *w = 0;
            return eMOTION_STATE_EMERGENCYMOTION_FAIL;
        }
    } else if (--s_nDeepCliffDecay < 0) {
        s_nDeepCliffDecay = 0;
        m_nDeepCliffCount = std::max(m_nDeepCliffCount - 1, 0);
    }
    if (m_nNewCommand)
        StartManoeuvre(s);
    // A command whose active byte is 0 ends here with the robot at rest, after its start pose has
    // been taken.
    if (!m_nActive) {
        *v = 0;
        *w = 0;
        return Complete();
    }
    if (m_nCliffMotionInnerState != s_nLastPrintedState) {
        PrintState();
        s_nLastPrintedState = m_nCliffMotionInnerState;
    }
    // Without the full manoeuvre the motion ends after the first drive leg. The test relies on the
    // order of the state enum: the turn back and the second leg must stay numbered after the
    // earlier phases.
    if (m_nFullManoeuvre == 0 && m_nCliffMotionInnerState >= eCLIFF_TURN_BACK)
        return Complete();
    switch (m_nCliffMotionInnerState) {
        case eCLIFF_BACK_OFF:
            m_nDisabledEmergencyMotion = eDISABLE_DOORSILL;
            return BackOff(s, robotState, v, w);
        case eCLIFF_TURN_AWAY:
            m_nDisabledEmergencyMotion = eDISABLE_DOORSILL;
            return TurnAway(s, v, w);
        case eCLIFF_DRIVE_ON:
            m_nDisabledEmergencyMotion = 0;
            return DriveOn(s, v, w);
        case eCLIFF_TURN_BACK:
            m_nDisabledEmergencyMotion = 0;
            return TurnBack(s, v, w);
        case eCLIFF_DRIVE_ON_CHECKING:
            m_nDisabledEmergencyMotion = 0;
            return DriveOnChecking(s, v, w);
        default:
            return Complete();
    }
}

// Projects the movement since the count began onto the heading held then, so only backward travel
// counts. With heading 90, going from y = 100 to y = 95 gives about -5 ahead, which passes the 4
// mm limit; a sideways shift gives about 0.
bool CMotionCliff::BackedAwayFromDeepCliff(const SensorData_t& s) const {
    const float b = static_cast<float>(m_nDeepCliffHeading) * kHeadingToRad;
    const float fAhead = static_cast<float>(s.m_nPoseXmm - m_nDeepCliffX) * cosf(b) +
                         static_cast<float>(s.m_nPoseYmm - m_nDeepCliffY) * sinf(b);
    return -fAhead >= static_cast<float>(kBackedAwaymm);
}

void CMotionCliff::StartManoeuvre(const SensorData_t& s) {
    m_nNewCommand = 0;
    m_nObstacle = 0;
    m_nStartHeading = s.m_nPoseTheta / 100;
    m_nStartX = s.m_nPoseXmm;
    m_nStartY = s.m_nPoseYmm;
    m_nBackOffDistance = 50;
    m_nBackingSteps = 0;
    // With no speed asked for yet, the first step cannot count as stalled, although m_nPreviousX
    // and m_nPreviousY still hold the position from an earlier back-off.
    m_nBackOffSpeed = 0;
    // A stall is this back-off's own: one left from the end of the last, where the robot stands
    // by design, would start this one at a quarter of its speed, turning.
    s_nStallCount = 0;
    // Every back-off counts its own steps towards its limit.
    m_nBackOffSteps = 0;
    if (m_bFromCliffOrDoorsill && !m_bFromCliffMotion) {
        // A cliff past a door sill: back off past the sill.
        const int64_t nSquared =
            MOTION_SquaredDistance64(m_nDoorsillStartX, m_nDoorsillStartY, s.m_nPoseXmm, s.m_nPoseYmm);
        // A sill start 120 mm away gives a back-off of 170 mm. From 350 mm on the default of 50
        // stays, and BackOff ends past 350 mm whatever the distance set here.
        if (nSquared < kBackOffFarthestSquared)
            m_nBackOffDistance = static_cast<int>(sqrt(static_cast<double>(nSquared))) + 50;
    }
    const bool bSideCliff =
        ((m_anCliffWord[eFLOOR_LEFT] | m_anCliffWord[eFLOOR_RIGHT]) & eFLOOR_BIT_CLIFF) != 0;
    // A centre word with the deep indication alone, without its cliff bit, and no cliff at either
    // side reopens the forward window, so BackOff first drives forward.
    if (m_anCliffWord[eFLOOR_CENTRE] == eFLOOR_BIT_DEEP_CLIFF && !bSideCliff)
        m_nForwardWindow = 0;
    else
        m_nForwardWindow = std::min(m_nForwardWindow, m_nForwardWindowLimit);
}

// While the window is below its limit, the positive limit replaces the negative speed and the
// robot drives forward at 200. Once backing, the limit becomes -200 and caps the reverse speed
// instead.
int CMotionCliff::BackOff(const SensorData_t& s, const RobotStateData_t* robotState, int* v, int* w) {
    int nLimit = kSpeedLimit;
    const bool bBacking = m_nForwardWindow >= m_nForwardWindowLimit;
    // Remembers which sensors stood over the cliff, for RecordCliff at the end of the back-off.
    // Steps of the forward window record none.
    for (int i = 0; i < 3; ++i)
        m_abRecord[i] = bBacking && (m_anCliffWord[i] & eFLOOR_BIT_CLIFF) != 0;
    if (bBacking) {
        nLimit = -kSpeedLimit;
        m_nBackingSteps = std::min(m_nBackingSteps + 1, kBackingStepsHeld);
    }
    ++m_nForwardWindow;
    *w = 0;
    ++m_nBackOffSteps;

    m_nReverseState = 1;
    const bool bNoDoorsillNow =
        ((s.m_anFloor[0] | s.m_anFloor[1] | s.m_anFloor[2]) & eFLOOR_BIT_DOORSILL) == 0;
    // Without robot state the door-frame map counts as empty, so it cannot prolong the back-off.
    const bool bMapEmpty = robotState == nullptr || robotState->m_nMapEmpty == 1;
    const int64_t nSquared = MOTION_SquaredDistance64(m_nStartX, m_nStartY, s.m_nPoseXmm, s.m_nPoseYmm);
    // For a distance of 50 this gives -200 at the start, -160 after 30 mm and -36 after 49 mm.
    int nSpeed = -m_nBackOffGain * Remaining(m_nBackOffDistance, nSquared);
    // Held past D, the robot backs on instead of standing at the edge: standing, it would
    // count as stalled and turn on the spot, sweeping the floor sensors over the drop.
    if (bBacking && !(bNoDoorsillNow && bMapEmpty))
        nSpeed = std::min(nSpeed, -kHeldBackOffSpeed);
    *v = nSpeed < nLimit ? nLimit : nSpeed;

    // A stall is a step that asked for at least 3 mm and got less; a slow step is none.
    const bool bAskedToMove = std::abs(m_nBackOffSpeed) >= kStallSpeed;
    // Stored after the test above, so the movement seen in this packet is judged against the speed
    // asked for one step earlier. It is also stored before the stall reduction below; a reduced
    // value would fall under kStallSpeed and clear the stall on the next step.
    m_nBackOffSpeed = *v;
    if (bAskedToMove &&
        MOTION_SquaredDistance64(m_nPreviousX, m_nPreviousY, s.m_nPoseXmm, s.m_nPoseYmm) < kStallSquared) {
        // Capped at the limit so that the equality test below holds for as long as the stall
        // lasts.
        s_nStallCount = std::min(s_nStallCount + 1, kStallSteps);
    } else {
        s_nStallCount = 0;
    }
    // A stalled robot reverses at half speed, or with a side to avoid at a quarter while turning
    // away: -200 becomes -50 with a turn rate of 30.
    if (s_nStallCount == kStallSteps) {
        *v /= 2;
        if (m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_LEFT || m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_RIGHT) {
            *w = MOTION_AwaySign(m_nAvoidanceMode) * 30;
            *v /= 2;
        }
    }
    m_nPreviousX = s.m_nPoseXmm;
    m_nPreviousY = s.m_nPoseYmm;

    // Comes after the stall handling so that the forward speed for a cliff behind has the last
    // word.
    if (bBacking)
        CheckCliffBehind(s, v);

    // Marks of the door-frame map or a sill under a sensor keep the robot backing past D, but
    // never farther than 350 mm nor longer than the step limit.
    const int64_t nBackOffSquared = static_cast<int64_t>(m_nBackOffDistance) * m_nBackOffDistance;
    // The 100 is a tolerance in squared mm: a distance of 50 is reached above 2400, which is at 49
    // mm. An end count above 3 comes from CheckCliffBehind.
    const bool bEnd = (bNoDoorsillNow && bMapEmpty && nSquared > nBackOffSquared - 100) ||
                      m_nBackOffSteps > kBackOffLongestSteps || nSquared > kBackOffFarthestSquared ||
                      m_nEndCount > 3;
    if (!bEnd)
        return eMOTION_STATE_RUNNING;

    m_nReverseState = 0;
    m_nCliffBehindCount = 0;
    m_nEndCount = 0;
    m_nBackingSteps = 0;
    m_nBandMargin = kMarginmm;
    *v = 0;
    *w = 0;
    m_nTurnSteps = 0;
    if ((m_nAvoidanceMode != eAVOIDANCEMODE_KEEP_LEFT && m_nAvoidanceMode != eAVOIDANCEMODE_KEEP_RIGHT) ||
        m_anCliffWord[eFLOOR_CENTRE] == eFLOOR_BIT_DEEP_CLIFF)
        return Complete();
    m_nCliffMotionInnerState = eCLIFF_TURN_AWAY;
    // Measured from the heading at the start of the manoeuvre, so any turning during a stall is
    // not added. From heading 10 with an angle of 45 the target is 55.
    m_nTargetHeading = MOTION_WrapDegrees(m_nStartHeading + m_nTurnAngle);
    RecordCliff();
    return eMOTION_STATE_RUNNING;
}

// Looks for recorded cliff points in a band behind the robot. A hit makes it drive forward, and
// from the first such hit the end count rises every step, ending the back-off on the fourth.
void CMotionCliff::CheckCliffBehind(const SensorData_t& s, int* v) {
    if (m_pnMapX == nullptr || m_pnMapY == nullptr)
        return;
    const int nCount = m_bMapWrapped ? m_nMapCapacity : m_nMapWriteIndex;
    bool bNarrowed = false;
    for (int i = 0; i < nCount; ++i) {
        const XYInt32_t stPoint = CLIFFMAP_ToRobotFrame(m_pnMapX[i], m_pnMapY[i], s);
        if (!(stPoint.nXmm > -(kBehindNearmm + m_nBandMargin) && stPoint.nXmm < -kBehindNearmm &&
              stPoint.nYmm > -kBehindHalfWidthmm && stPoint.nYmm < kBehindHalfWidthmm))
            continue;
        // Only the first backing step rescans, by setting the index back before the start. A point
        // 180 mm behind is still in the narrowed band and ends the back-off in this same step; one
        // at 205 mm drops out and leaves the speed alone. The narrowed margin stays until the
        // back-off ends.
        if (m_nBackingSteps == 1) {
            // First backing step: look again in a narrower band.
            m_nBandMargin = kNarrowedMarginmm;
            m_nBackingSteps = 2;
            bNarrowed = true;
            i = -1;
        } else if (bNarrowed) {
            m_nEndCount = 5;
        } else {
            *v = kCliffBehindSpeed;
            ++m_nCliffBehindCount;
        }
    }
    if (m_nCliffBehindCount > 0)
        ++m_nEndCount;
}

// Rotates each marked sensor's mounting position by the start heading and adds the start position,
// which places the point where the cliff was seen, not where the back-off ended. It must therefore
// run before TurnAway overwrites the start pose. A full buffer overwrites its oldest points.
void CMotionCliff::RecordCliff() {
    if (m_pnMapX == nullptr || m_pnMapY == nullptr || m_nMapCapacity <= 0)
        return;
    const float b = static_cast<float>(m_nStartHeading) * kHeadingToRad;
    const float fCos = cosf(b);
    const float fSin = sinf(b);
    for (int i = 0; i < eFLOOR_COUNT; ++i) {
        if (!m_abRecord[i])
            continue;
        const float px = FLOOR_SENSOR_POSITION_MM[i][0];
        const float py = FLOOR_SENSOR_POSITION_MM[i][1];
        m_pnMapX[m_nMapWriteIndex] = static_cast<int>(static_cast<float>(m_nStartX) + px * fCos - py * fSin);
        m_pnMapY[m_nMapWriteIndex] = static_cast<int>(static_cast<float>(m_nStartY) + px * fSin + py * fCos);
        if (++m_nMapWriteIndex >= m_nMapCapacity) {
            m_nMapWriteIndex = 0;
            m_bMapWrapped = true;
        }
    }
}

int CMotionCliff::TurnAway(const SensorData_t& s, int* v, int* w) {
    const int nError = MOTION_WrapDegrees(m_nTargetHeading - s.m_nPoseTheta / 100);
    // Proportional to the heading error and limited both ways: 50 degrees gives 120, 20 gives 60,
    // and 5 would give 15 but is raised to 30 so that the turn does not creep near its target.
    int nW = std::min(std::max(m_nTurnGain * nError, -m_nTurnRateLimit), m_nTurnRateLimit);
    if (nW > 0 && nW < 30)
        nW = 30;
    else if (nW < 0 && nW > -30)
        nW = -30;
    *v = 0;
    *w = nW;
    if (++m_nTurnSteps >= kTurnLongestSteps || std::abs(nError) <= 1) {
        *w = 0;
        // The drive leg measures its distance from here, not from the cliff.
        m_nStartX = s.m_nPoseXmm;
        m_nStartY = s.m_nPoseYmm;
        m_nForwardDistance = kFirstLegmm;
        m_nCliffMotionInnerState = eCLIFF_DRIVE_ON;
    }
    return eMOTION_STATE_RUNNING;
}

bool CMotionCliff::SeesObstacle(const SensorData_t& s) const {
    return MOTION_UltrasonicBelow(s, m_nUltrasonicThreshold) || MOTION_PSDBelow(s, m_nDistanceThreshold);
}

int CMotionCliff::DriveOn(const SensorData_t& s, int* v, int* w) {
    if (SeesObstacle(s)) {
        // The first three sightings let the robot drive on. From the fourth it turns on the spot
        // away from the obstacle until the sensors are clear, and the first clear step then ends
        // the motion through m_nObstacle.
        if (++s_nObstacleCountDriveOn > kObstacleSteps) {
            m_nObstacle = 1;
            *v = 0;
            *w = MOTION_AwaySign(m_nAvoidanceMode) * kObstacleTurnSpeed;
            return eMOTION_STATE_RUNNING;
        }
    } else {
        s_nObstacleCountDriveOn = 0;
    }
    if (m_nObstacle) {
        MOTION_Print("[CMotionCliff::MoveForward] cliff motion ends by obstacle..... (%d, %d, %d, %d)\n",
                     s.m_anUltrasonic[ULTRASONIC_LEFT], s.m_anUltrasonic[ULTRASONIC_RIGHT],
                     s.m_anPSDRangemm[0], s.m_anPSDRangemm[1]);
        m_nObstacle = 0;
        return Complete();
    }
    const int64_t nSquared = MOTION_SquaredDistance64(m_nStartX, m_nStartY, s.m_nPoseXmm, s.m_nPoseYmm);
    *v = std::min(m_nForwardGain * Remaining(m_nForwardDistance, nSquared), kDriveSpeed);
    *w = 0;
    // The tolerance of 400 ends the 180 mm leg above 32000, at about 179 mm, before the falling
    // speed reaches zero.
    if (nSquared > static_cast<int64_t>(m_nForwardDistance) * m_nForwardDistance - 400) {
        *v = 0;
        const int nQuarter = 90 - m_nAngleOffset;
        const int nHeading = s.m_nPoseTheta / 100;
        if (m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_LEFT) {
            // Opposite in sign to the turn away. After a turn of -89 this brings the robot back to
            // about its original heading, towards the side where the obstacle is kept.
            m_nTargetHeading = MOTION_WrapDegrees(nHeading + nQuarter);
        } else if (m_nAvoidanceMode == eAVOIDANCEMODE_KEEP_RIGHT) {
            m_nTargetHeading = MOTION_WrapDegrees(nHeading - nQuarter);
        } else {
            return Complete();
        }
        m_nCliffMotionInnerState = eCLIFF_TURN_BACK;
    }
    return eMOTION_STATE_RUNNING;
}

// Uses the gain and limit of TurnAway without its minimum rate, so an error of 5 degrees turns at
// 15.
int CMotionCliff::TurnBack(const SensorData_t& s, int* v, int* w) {
    const int nError = MOTION_WrapDegrees(m_nTargetHeading - s.m_nPoseTheta / 100);
    *v = 0;
    *w = std::min(std::max(m_nTurnGain * nError, -m_nTurnRateLimit), m_nTurnRateLimit);
    if (std::abs(nError) <= 1) {
        *w = 0;
        m_nStartX = s.m_nPoseXmm;
        m_nStartY = s.m_nPoseYmm;
        m_nForwardDistance = kSecondLegmm;
        m_nCliffMotionInnerState = eCLIFF_DRIVE_ON_CHECKING;
    }
    return eMOTION_STATE_RUNNING;
}

// Unlike DriveOn, it keeps full speed to the end of the leg, and an obstacle seen on four steps in
// a row ends the motion at once instead of starting a turn.
int CMotionCliff::DriveOnChecking(const SensorData_t& s, int* v, int* w) {
    if (SeesObstacle(s)) {
        if (++s_nObstacleCountChecking > kObstacleSteps) {
            *v = 0;
            *w = 0;
            MOTION_Print(
                "[CMotionCliff::MoveForwardForCliffCheck] cliff motion ends by obstacle..... (%d, %d, %d, "
                "%d)\n",
                s.m_anUltrasonic[ULTRASONIC_LEFT], s.m_anUltrasonic[ULTRASONIC_RIGHT], s.m_anPSDRangemm[0],
                s.m_anPSDRangemm[1]);
            return Complete();
        }
    } else {
        s_nObstacleCountChecking = 0;
    }
    *v = kDriveSpeed;
    *w = 0;
    const int64_t nLeg = static_cast<int64_t>(m_nForwardDistance) * m_nForwardDistance;
    if (MOTION_SquaredDistance64(m_nStartX, m_nStartY, s.m_nPoseXmm, s.m_nPoseYmm) <= nLeg && m_nActive)
        return eMOTION_STATE_RUNNING;
    *v = 0;
    return Complete();
}

// Leaves the deep-cliff count and the recorded points in place, so both carry over to the next
// command.
int CMotionCliff::Complete() {
    m_nCliffMotionInnerState = eCLIFF_IDLE;
    m_nDisabledEmergencyMotion = 0;
    return eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
}
