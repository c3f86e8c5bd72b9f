/*
 * Searches for the dock by turning to a commanded direction, driving until something ends the
 * drive, and then following the wall. Motion state reports lead from the turn to the drive and on
 * to wall following, while sensor records start the turn and run the dock, time-out, island and
 * lap checks. When the wall proves to be an island, the cycle starts again with the turn but keeps
 * the stored contacts and the distance followed so far. A command has to come first, because it
 * resets the step, counters and heading these checks share.
 */
#include "Navi/behaviors/behavior_searching.h"

#include <cstdint>
#include <cstdlib>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/docking_signal_check.h"
#include "library/navi_parameter.h"
#include "library/navi_print.h"
#include "catalog/das_records.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "library/map_viewer_shapes.h"
#include "osal/debug.h"

REGISTER_BEHAVIOR(CBehaviorSearching, eNAVIGATION_BEHAVIOR_SEARCHING);

const char* const CBehaviorSearching::m_pcNameBehavior = "SEARCHING";

namespace {

constexpr int kDefaultWallDistance = 18;
constexpr int kSensorRecordsPerSecond = 50;
constexpr int kStopTimeMs = 300;
constexpr int kStopOrigin = 1;

// The turn to the search direction.
constexpr int kTurnVelocity = 90;
// The drive: far enough to end only at an obstacle, which stops it (avoidance mode stop).
constexpr int kDriveDistance = 50000;
constexpr int kDriveVelocity = 350;
constexpr int kDriveSpare = 1;  // a word the absolute move does not read
constexpr int kDriveSlowApproach = 1;
// Wall following with the wall on the right.
constexpr int kWallFollowVelocity = 300;
constexpr int kWallFollowOption = 0;
constexpr int kWallFollowStart = 0;

// Hundredths of a degree.
constexpr int32_t kFullTurn = 36000;
constexpr int32_t kHalfTurn = 18000;
// Clockwise turning since the wall was met (negative): from the first an island is possible,
// beyond the second it is certain.
constexpr int64_t kIslandPossibleTurn = -45000;
constexpr int64_t kIslandCertainTurn = -81000;
// Back at a contact: this near in x and in y, after this much wall following (with a full
// counter-clockwise turn since the contact, or without).
constexpr int64_t kBackAtContactMm = 500;
constexpr int64_t kLapTurn = 36000;
constexpr int64_t kLapWithTurnMm = 12000;
constexpr int64_t kLapMm = 20000;

constexpr int kContactCircleRadius = 500;
constexpr LineType_t kContactLineType = 11;
constexpr int kContactLineWidth = 3;

// Diagnostic cadences, in calls.
constexpr int kHeadingPrintPeriod = 25;
constexpr int kIslandPrintPeriod = 50;
constexpr int kLapPrintCycle = 50;
constexpr int kLapPrintStep = 5;

// The search keeps docking windows of its own, apart from those the other behaviours share;
// process-wide, as the behaviour runs on the service's one thread.
DockingSignalWindows_t g_stDockWindows = {0, 0, 0, 0, 0};

// Print counters only; no search decision depends on them. A new command does not reset them, so
// the cadence carries over from one search to the next.
int g_nHeadingUpdates = 0;
int g_nIslandChecks = 0;
int g_nLapChecks = 0;

}  // namespace

int CBehaviorSearching::Initialize() {
    // In the finished step motion reports are ignored and sensor records start no turn, until a
    // command sets the trigger step.
    m_nStep = eSEARCHING_STEP_FINISHED;
    m_nWallDistance = NAVI_GetParameterInt("NAVI_SEARCHING_WF_DISTANCE", kDefaultWallDistance);
    return ABehavior::Initialize();
}

int CBehaviorSearching::OnMessageHandler(AServiceMessage* message) {
    // Relies on the order of the status values: whatever lies above running counts as the end of
    // the search.
    const int nStatus = ABehavior::OnMessageHandler(message);
    if (nStatus > eBEHAVIOR_STATUS_RUNNING)
        CMbDraw::ClearObject(CONTACT_DRAWING_ID);
    return nStatus;
}

// Sends no motion itself. The turn waits for the next sensor record, whose handler refreshes the
// pose and seeds the heading before it calls StepTrigger.
int CBehaviorSearching::HandleCommandBehavior(AServiceMessage* message) {
    m_eDirection = static_cast<Direction_t>(ReadPayloadWord(message, 0));
    m_nTimeOut = ReadPayloadWord(message, 4);
    m_nContactCount = 0;
    m_nAccumulatedDistance = 0;
    m_nStep = eSEARCHING_STEP_TRIGGER;
    m_nTickCount = 0;
    // Makes the next sensor record take its theta as it is, instead of unwrapping it against the
    // heading left by the last search.
    m_nAccumulatedHeading = NO_HEADING;
    // Asks for a reset without a signal word, since the windows are global and outlive the
    // previous search.
    CheckDockingSignal(nullptr, 1);
    return eBEHAVIOR_STATUS_NONE;
}

// Reports count only in the three moving steps. One that arrives in the trigger step, such as a
// report for the stop after an island, advances nothing.
int CBehaviorSearching::HandlePublishMotionState(AServiceMessage* message) {
    const int nState = CMotionServiceMessage(message).GetMotionState();
    switch (m_nStep) {
        case eSEARCHING_STEP_ROTATION:
            return StepRotation(nState);
        case eSEARCHING_STEP_MOVETOWALL:
            return StepMoveToWall(nState);
        case eSEARCHING_STEP_WALLFOLLOW:
            return StepWallFollow(nState);
        default:
            return eBEHAVIOR_STATUS_NONE;
    }
}

// The order matters: the pose comes first because the heading is unwrapped from its new theta, and
// the dock check precedes the time-out, so a dock seen on the very record that exhausts the time
// is still reported as detected.
int CBehaviorSearching::HandlePublishDASSensorData(AServiceMessage* message) {
    SensorData_t* pstSensor = CopyRobotPose(message);
    // Without a pose the record is skipped entirely and does not count towards the time-out.
    if (pstSensor == nullptr || m_pstRobotPose == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    ComputeAngleAccumulated();
    if (CheckDockingSignal(pstSensor->m_anDockingSignal, 0) == 1)
        return eBEHAVIOR_STATUS_DOCKDETECTED;
    const int nStatus = CheckTimeOut();
    if (nStatus != eBEHAVIOR_STATUS_RUNNING)
        return nStatus;
    if (m_nStep == eSEARCHING_STEP_TRIGGER)
        return StepTrigger();
    if (m_nStep == eSEARCHING_STEP_WALLFOLLOW)
        return StepWallFollowSensor();
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSearching::StepTrigger() {
    // Headings of the directions, clockwise from +y in 45-degree steps; a direction outside the
    // eight is taken modulo 8 (the same heading, without overflowing the angle).
    const int nDirection = ((static_cast<int>(m_eDirection) % 8) + 8) % 8;
    // Direction 0 gives 90 degrees, 2 gives 0 and 6 gives -180. A raw value of -1 becomes 7 and
    // gives -225, the same heading as 135.
    m_poMotionMessage->RotateToAbsoluteAngle(90 - 45 * nDirection, kTurnVelocity, 0, eAVOIDANCEMODE_STOP, 0,
                                             false);
    m_nStep = eSEARCHING_STEP_ROTATION;
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSearching::StepRotation(int motionState) {
    // Relies on the order of the motion states: from emergency motion complete upward the turn
    // counts as over, and the drive begins.
    if (motionState < eMOTION_STATE_EMERGENCYMOTION_COMPLETE)
        return eBEHAVIOR_STATUS_RUNNING;
    // The target is laid out from where the turn ended: from (1000, 200), a search to the right
    // aims at (51000, 200).
    int nTargetX = m_pstRobotPose->nXmm;
    int nTargetY = m_pstRobotPose->nYmm;
    switch (m_eDirection) {
        case eDIRECTION_UP:
            nTargetY += kDriveDistance;
            break;
        case eDIRECTION_RIGHT:
            nTargetX += kDriveDistance;
            break;
        case eDIRECTION_DOWN:
            nTargetY -= kDriveDistance;
            break;
        case eDIRECTION_LEFT:
            nTargetX -= kDriveDistance;
            break;
        default:
            break;
    }
    NAVI_Print("\n*** CBehaviorSearching::StepRotation MoveToAbs(TargetX, TargetY) = (%d, %d)***\n", nTargetX,
               nTargetY);
    m_poMotionMessage->MoveToAbsolutePose(nTargetX, nTargetY, kDriveVelocity, eAVOIDANCEMODE_STOP,
                                          kDriveSpare, 0, 0, false, kDriveSlowApproach, false);
    m_nStep = eSEARCHING_STEP_MOVETOWALL;
    return eBEHAVIOR_STATUS_RUNNING;
}

// Whatever ended the drive (wall, obstacle, emergency motion) is a wall contact.
int CBehaviorSearching::StepMoveToWall(int motionState) {
    if (motionState < eMOTION_STATE_EMERGENCYMOTION_COMPLETE)
        return eBEHAVIOR_STATUS_RUNNING;
    // The island test measures turning from here, so each new contact starts it afresh.
    m_nWallFollowStartHeading = m_nAccumulatedHeading;
    // The slot comes from the count before it is incremented below, which is why CheckIsland looks
    // up the count minus one for the latest contact.
    const int nSlot = ContactSlot(m_nContactCount);
    m_astContactPoint[nSlot] = *m_pstRobotPose;
    // Heading and distance are stored per contact, so that the lap check can measure turn and
    // travel since each of them separately.
    m_anContactHeading[nSlot] = m_nAccumulatedHeading;
    m_anContactDistance[nSlot] = m_nAccumulatedDistance;
    // Distance is summed only during wall following; without this line the first record would add
    // the whole drive up to the wall.
    m_stPreviousPose = *m_pstRobotPose;
    CMbDrawCircle({m_pstRobotPose->nXmm, m_pstRobotPose->nYmm, kContactCircleRadius},
                  CONTACT_DRAWING_ID + nSlot, kContactLineType, kContactLineWidth, 255, 0, 255)
        .Draw();
    m_poMotionMessage->FollowWall(m_nWallDistance, kWallFollowVelocity, eAVOIDANCEMODE_KEEP_RIGHT, 0,
                                  kWallFollowOption, false, kWallFollowStart);
    m_nStep = eSEARCHING_STEP_WALLFOLLOW;
    NAVI_Print("\n*** CBehaviorSearching::StepMoveToWall eSEARCHING_STEP_WALLFOLLOW, RefPos(%d, %d)***\n",
               m_astContactPoint[0].nXmm, m_astContactPoint[0].nYmm);
    ++m_nContactCount;
    return eBEHAVIOR_STATUS_RUNNING;
}

// Wall following is meant to be ended by the sensor checks, so a motion that ends by itself is an
// exception. The threshold is complete, not emergency motion complete as in the two steps before.
int CBehaviorSearching::StepWallFollow(int motionState) {
    if (motionState < eMOTION_STATE_COMPLETE)
        return eBEHAVIOR_STATUS_RUNNING;
    NAVI_PrintAt(eDEBG_ERROR, "\n*** CBehaviorSearching::StepWallFollow , MotionState = %d***\n",
                 motionState);
    return eBEHAVIOR_STATUS_EXCEPTION;
}

int CBehaviorSearching::StepWallFollowSensor() {
    // The island test goes first because circling a large island could also satisfy the plain
    // distance rule of the lap check and end the search there.
    if (!CheckIsland())
        return CheckTerminateSearching();
    NAVI_Print("\n*** CBehaviorSearching::StepWallFollow, Detected Island ***\n");
    m_poMotionMessage->Stop(kStopTimeMs, kStopOrigin);
    // The next sensor record turns the robot back to the same search direction, and it drives on
    // from where it left the island.
    m_nStep = eSEARCHING_STEP_TRIGGER;
    return eBEHAVIOR_STATUS_RUNNING;
}

// Time is counted in sensor records, not by a clock: a time-out of 60 allows 3000 records, and the
// next one stops the robot. Zero means no limit.
int CBehaviorSearching::CheckTimeOut() {
    if (m_nTimeOut == 0)
        return eBEHAVIOR_STATUS_RUNNING;
    ++m_nTickCount;
    // In 64 bits: a long time-out must not overflow into an early (negative) limit.
    if (m_nTickCount <= static_cast<int64_t>(m_nTimeOut) * kSensorRecordsPerSecond)
        return eBEHAVIOR_STATUS_RUNNING;
    m_poMotionMessage->Stop(kStopTimeMs, kStopOrigin);
    return eBEHAVIOR_STATUS_TIMEOUT;
}

// Unwraps theta into a heading that keeps adding up over several turns. With 17900 accumulated and
// a new theta of -17900, the difference is -35800; taking out one negative turn leaves 200, so the
// result is 18100. This holds as long as the robot turns less than half a turn between two
// records.
void CBehaviorSearching::ComputeAngleAccumulated() {
    const int32_t nTheta = m_pstRobotPose->nTheta;
    if (m_nAccumulatedHeading == NO_HEADING) {
        m_nAccumulatedHeading = nTheta;
    } else {
        // Whole turns that bring theta within half a turn of the accumulated heading.
        const int64_t nDiff = static_cast<int64_t>(nTheta) - m_nAccumulatedHeading;
        // Division truncates towards zero, so the rest is smaller than a full turn either way and
        // a single correction by one turn is enough.
        int64_t nTurns = nDiff / kFullTurn;
        int64_t nRest = nDiff - nTurns * kFullTurn;
        if (nRest > kHalfTurn)
            ++nTurns;
        else if (nRest < -kHalfTurn)
            --nTurns;
        nRest = nDiff - nTurns * kFullTurn;
        m_nAccumulatedHeading = static_cast<int32_t>(m_nAccumulatedHeading + nRest);
    }
    if (++g_nHeadingUpdates >= kHeadingPrintPeriod) {
        g_nHeadingUpdates = 0;
        NAVI_Print("\n--- AccAngle = %d ---\n", m_nAccumulatedHeading / 100);
    }
}

bool CBehaviorSearching::CheckIsland() {
    // Following an island with the wall on the right adds up clockwise turns, hence the negative
    // limits. A turn of -40000 is no island, -50000 depends on the position, and -82000 is one
    // wherever the robot stands.
    const int64_t nTurn = static_cast<int64_t>(m_nAccumulatedHeading) - m_nWallFollowStartHeading;
    if (nTurn > kIslandPossibleTurn)
        return false;
    if (nTurn < kIslandCertainTurn)
        return true;
    // Turned between 450 and 810 degrees clockwise: an island once the robot has come round it
    // and is past the place where it met it.
    const XYThetaInt32_t& c = m_astContactPoint[ContactSlot(m_nContactCount - 1)];
    const XYThetaInt32_t& r = *m_pstRobotPose;
    if (++g_nIslandChecks >= kIslandPrintPeriod) {
        g_nIslandChecks = 0;
        NAVI_Print("%d (%d, %d) (%d, %d)\n", static_cast<int>(m_eDirection), c.nXmm, c.nYmm, r.nXmm, r.nYmm);
    }
    // Past means further along the search direction, so that the next drive does not start on the
    // near side of the same obstacle. Searching down from a contact at y 1000, a robot at y 400 is
    // past it.
    switch (m_eDirection) {
        case eDIRECTION_DOWN:
            return r.nYmm < c.nYmm;
        case eDIRECTION_UP:
            return r.nYmm > c.nYmm;
        case eDIRECTION_LEFT:
            return r.nXmm < c.nXmm;
        case eDIRECTION_RIGHT:
            return r.nXmm > c.nXmm;
        // Other directions have no single axis to compare, so for them only the certain turn limit
        // reports an island.
        default:
            return false;
    }
}

int CBehaviorSearching::CheckTerminateSearching() {
    const XYThetaInt32_t& r = *m_pstRobotPose;
    // Adds the x and y steps rather than the straight line: moving 30 mm in x and 40 mm in y
    // counts as 70, not 50. The lap limits are compared with distances summed this way.
    m_nAccumulatedDistance = static_cast<int32_t>(
        m_nAccumulatedDistance + std::llabs(static_cast<int64_t>(r.nXmm) - m_stPreviousPose.nXmm) +
        std::llabs(static_cast<int64_t>(r.nYmm) - m_stPreviousPose.nYmm));
    m_stPreviousPose = r;

    // Contact i prints when the phase equals 5 * i, which spreads the lines of the contacts over
    // different calls instead of printing them together.
    const int nPrintPhase = g_nLapChecks;
    g_nLapChecks = (g_nLapChecks + 1) % kLapPrintCycle;
    // Tests each stored contact, not just the latest, since the robot may come back to a wall it
    // met before an island.
    for (int i = 0; i < StoredContacts(); ++i) {
        const XYThetaInt32_t& c = m_astContactPoint[i];
        const int64_t nDx = std::llabs(static_cast<int64_t>(c.nXmm) - r.nXmm);
        const int64_t nDy = std::llabs(static_cast<int64_t>(c.nYmm) - r.nYmm);
        const int64_t nDh = static_cast<int64_t>(m_nAccumulatedHeading) - m_anContactHeading[i];
        const int64_t nDd = static_cast<int64_t>(m_nAccumulatedDistance) - m_anContactDistance[i];
        if (nPrintPhase == kLapPrintStep * i)
            NAVI_Print(
                "--- STEPWF : nDiffAngle[%d](%lld > [36000]), nAccDist[%d](%lld > [12000]), nDiffX[%d](%lld "
                "< "
                "[500]), nDiffY[%d](%lld < [500])---\n",
                i, static_cast<long long>(nDh), i, static_cast<long long>(nDd), i,
                static_cast<long long>(nDx), i, static_cast<long long>(nDy));
        // Both axes must be within the limit, so the area around a contact is a square and not a
        // circle.
        if (nDx >= kBackAtContactMm || nDy >= kBackAtContactMm)
            continue;
        // A counter-clockwise turn of 36500 with 13000 mm travelled completes the lap. Without the
        // full turn, more than 20000 mm is needed.
        if (nDh > kLapTurn && nDd > kLapWithTurnMm) {
            NAVI_Print("\n** 1CBehaviorSearching::StepWallFollow, eBEHAVIOR_STATUS_COMPLETE ***\n");
        } else if (nDd > kLapMm) {
            NAVI_Print("\n** 2CBehaviorSearching::StepWallFollow, eBEHAVIOR_STATUS_COMPLETE ***\n");
        } else {
            continue;
        }
        m_nStep = eSEARCHING_STEP_FINISHED;
        return eBEHAVIOR_STATUS_COMPLETE;
    }
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSearching::CheckDockingSignal(unsigned char* word, int reset) {
    // The checker is built anew for each call; what has to last between records is held in the
    // global windows passed to it.
    return CDockingSignalCheck(&g_stDockWindows).CheckDockingSignalSearch(word, reset != 0);
}
