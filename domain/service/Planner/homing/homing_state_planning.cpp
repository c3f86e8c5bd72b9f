// The planning state of the homing planner: paths home, and to the tomb position when home
// cannot be reached.
#include <cstdint>
#include <cstdio>

#include "Planner/homing/homing_planner_states.h"
#include "Planner/homing/map_operator_for_homing.h"
#include "catalog/behavior_numbers.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "library/navi_print.h"
#include "library/path_planner.h"
#include "osal/debug.h"

// Plans and supervises the drives of homing. Run takes in the message, refreshes the map and
// dispatches on the stored event, which either starts a drive or judges the response of the one
// under way. Drives home are repeated up to a limit, then a round is counted and the robot goes to
// the tomb, a reachable spot with much free space around it; from there another round may start.
// The failure, round and retry counters together bound this cycle, so their resets matter as much
// as their increments. When no path home is found, control passes to the escaping state.
CStateHomingPlanning* CStateHomingPlanning::m_poState = nullptr;
const char* const CStateHomingPlanning::m_pcNameState = "PLANNING";
const char* const CStateHomingPlanning::m_pcNameEvent[ePLANNING_NULL + 1] = {
    "USERINPUT",         "RESUMEINPUT",       "STATEFLOW",        "LOWBATTERY",
    "NEEDSEARCH",        "TRAPTIMEOUT",       "ESCAPING_ESCAPED", "SEARCHING_NOTFOUND",
    "PLANNING_MOVEHOME", "PLANNING_MOVETOMB", "PLANNING_NULL",
};

namespace {

// Longest score text of the black-box record.
constexpr size_t kScoreTextSize = 256;

}  // namespace

CStateHomingPlanning* CStateHomingPlanning::CreateInstance(int event) {
    if (m_poState == nullptr)
        m_poState = new CStateHomingPlanning();
    m_poState->SetEvent(event);
    return m_poState;
}

void CStateHomingPlanning::DestroyInstance() {
    delete m_poState;
    m_poState = nullptr;
}

void CStateHomingPlanning::SetEvent(int event) {
    StoreEvent(event, ePLANNING_NULL, "\nCStateHomingPlanning::SetEvent invalid - %d\n");
}

AStateHoming* CStateHomingPlanning::Run(AServiceMessage* message) {
    const int nId = message->GetMessageType();
    NAVI_Print("\n*** CHomingPlanner::OnMessageHandler, MsgType[0x%x] ***\n", nId);
    if (nId == eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER) {
        // A new command starts with full limits for drives and rounds. The tomb retry counter is
        // cleared elsewhere, just before each round's first MoveTomb.
        m_nHomeDriveFailures = 0;
        m_nHomeRounds = 0;
        // A zero result only skips the log output; the stored event is dispatched below either
        // way.
        if (PLANNER_CopyNavigationData(message, &Navigation(), PlanningMap()) != 0) {
            NAVI_Print("*** CHomingPlanner::CheckCommandType  = %d***\n", Navigation().nCommandType);
            PrintHomingPoses();
        }
    } else if (nId == eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR) {
        CheckResponse(message);
    }
    // Set on every run, before the dispatch, because CheckArrivalNormal asks this operator about
    // the current map.
    m_poMapOperatorForHoming->SetGridMap(PlanningMap());

    switch (m_nEvent) {
        case eUSERINPUT:
        case eLOWBATTERY:
            return EventUserInput(CStateHomingEnding::ePLANNING_LOOKAROUND);
        case eRESUMEINPUT:
        case eNEEDSEARCH:
            return EventUserInput(-1);
        case eSTATEFLOW:
            return MoveHome();
        case eTRAPTIMEOUT:
            // A trap that timed out counts as a round that gave out: from its tomb the next
            // round plans home again, as after failed drives home, within the same rounds.
            ++m_nHomeRounds;
            // Each round gets its own full number of tomb attempts.
            m_nRetryCount = 0;
            return MoveTomb();
        // Unlike a time-out, a successful escape counts no round and leaves the drive failures as
        // they are, so the limit on failed drives spans the escapes in between.
        case eESCAPING_ESCAPED:
            LogPose("TrapStateEnds", Navigation().stRobotPose, "Homing");
            return MoveHome();
        case eSEARCHING_NOTFOUND:
            LogPose("DockNoSinal", Navigation().stRobotPose, "Homing");
            return MoveHome();
        case ePLANNING_MOVEHOME:
            return EventMoveHome();
        case ePLANNING_MOVETOMB:
            return EventMoveTomb();
        default:
            return this;
    }
}

// User input and low battery end with a look-around when only the start point is known
// (`nextWithoutHome` an ending event); resume and need search go searching (-1).
AStateHoming* CStateHomingPlanning::EventUserInput(int nextWithoutHome) {
    const bool bSearch = nextWithoutHome < 0;
    const int nIndex = GetIndexHome();
    // An index below the start point is a home that can be driven to, whichever event asked for
    // it.
    if (nIndex >= 0 && nIndex < HOME_INDEX_START_POINT)
        return MoveHome();
    // With no home pose at all, the robot's present pose is sent as the start point before the
    // plan goes on to searching or ending.
    if (nIndex == HOME_INDEX_NONE)
        SendStartPoint(Navigation().stRobotPose);
    if (nIndex == HOME_INDEX_NONE || nIndex == HOME_INDEX_START_POINT) {
        if (bSearch)
            return TransitState(
                CStateHomingSearching::CreateInstance(CStateHomingSearching::ePLANNING_NEEDSEARCH), 1);
        return TransitState(CStateHomingEnding::CreateInstance(nextWithoutHome), 1);
    }
    // Reached only when the index is neither a home, the start point nor the none value; the state
    // then stays as it is.
    NAVI_PrintAt(eDEBG_ERROR,
                 bSearch ? "\n*** CStateHomingPlanning::EventNeedSearch, invalid nIndexHome = %d***\n"
                         : "\n*** CStateHomingPlanning::EventUserInput, invalid nIndexHome = %d***\n",
                 nIndex);
    NAVI_PrintAt(eDEBG_ERROR, "DEBG_Assert(0):%s, %d\n", bSearch ? "EventNeedSearch" : "EventUserInput",
                 __LINE__);
    return this;
}

// Judges the response to a drive home: arrival or a detected dock ends the plan, a status below
// complete keeps waiting, and whatever is left counts as a failed drive.
AStateHoming* CStateHomingPlanning::EventMoveHome() {
    if (!IsResponseOf(eNAVIGATION_BEHAVIOR_PATHFOLLOWING))
        return this;
    const int nCondition = Navigation().nCondition;
    // Completion alone is not enough: the robot must also pass the arrival check. A path that
    // completed too far from home falls through and is counted as a failure.
    if (nCondition == eBEHAVIOR_STATUS_COMPLETE && CheckArrivalNormal() != 0)
        return TransitState(CStateHomingEnding::CreateInstance(CStateHomingEnding::ePLANNING_COMPLETE), 1);
    if (nCondition == eBEHAVIOR_STATUS_DOCKDETECTED) {
        NAVI_Print("\n**@ CStateHomingPlanning::EventMoveHome, eBEHAVIOR_STATUS_DOCKDETECTED ***\n");
        return TransitState(CStateHomingEnding::CreateInstance(CStateHomingEnding::ePLANNING_DOCKFOUND), 1);
    }
    // This relies on the order of the status values: those below complete mean that the drive has
    // not finished.
    if (nCondition < eBEHAVIOR_STATUS_COMPLETE)
        return this;
    // A drive that ended short of home or failed. Home is planned again from where the robot is,
    // but only so often: a home that paths keep failing to reach gives way to the tomb, as a
    // trap time-out does, so that the plan always ends. A robot that has come within the arrival
    // tolerance all the same is home: the docking's own search finds the dock from there, where
    // the tomb would leave it standing (a drifted map's paths home keep grazing furniture).
    ++m_nHomeDriveFailures;
    // If HOME_DRIVES were 3, the first and second failures would plan home again and the third
    // would go on to the checks below.
    if (m_nHomeDriveFailures < HOME_DRIVES)
        return MoveHome();
    // The check above applied only to completed drives; this one also covers a last drive that
    // failed with another status.
    if (CheckArrivalNormal() != 0) {
        NAVI_PrintAt(eDEBG_ERROR,
                     "\n**@ CStateHomingPlanning::EventMoveHome, %d drives failed within reach of home ***\n",
                     m_nHomeDriveFailures);
        return TransitState(CStateHomingEnding::CreateInstance(CStateHomingEnding::ePLANNING_COMPLETE), 1);
    }
    NAVI_PrintAt(eDEBG_ERROR,
                 "\n**@ CStateHomingPlanning::EventMoveHome, %d drives failed: to the tomb ***\n",
                 m_nHomeDriveFailures);
    // The round must be counted before MoveTomb, which may fall into HomeAgainFromHere at once,
    // and that method decides by this counter.
    ++m_nHomeRounds;
    m_nRetryCount = 0;
    return MoveTomb();
}

AStateHoming* CStateHomingPlanning::EventMoveTomb() {
    if (!IsResponseOf(eNAVIGATION_BEHAVIOR_PATHFOLLOWING))
        return this;
    const int nCondition = Navigation().nCondition;
    if (nCondition == eBEHAVIOR_STATUS_COMPLETE) {
        // If HOME_ROUNDS were 3, arriving at the tomb in rounds 1 and 2 would lead home again, and
        // in round 3 would end the plan there.
        if (m_nHomeRounds > 0 && m_nHomeRounds < HOME_ROUNDS) {
            NAVI_PrintAt(eDEBG_ERROR,
                         "\n**@ CStateHomingPlanning::EventMoveTomb, at the tomb: home again ***\n");
            // Without this reset the new round would begin with its drives used up, and its first
            // failure would send the robot back to the tomb.
            m_nHomeDriveFailures = 0;
            return MoveHome();
        }
        return TransitState(CStateHomingEnding::CreateInstance(CStateHomingEnding::ePLANNING_TOMBARRIVED), 1);
    }
    // Completion was handled above, so the remaining values below exception mean waiting; from
    // exception upwards the drive has failed.
    if (nCondition < eBEHAVIOR_STATUS_EXCEPTION)
        return this;
    ++m_nRetryCount;
    // A retry does not repeat the old path: MoveTomb picks the tomb again from the robot's present
    // position, so the target may change.
    if (m_nRetryCount < TOMB_DRIVES) {
        NAVI_Print("\n**@ CStateHomingPlanning::EventMoveTomb, ReTry Count : %d ***\n", m_nRetryCount);
        return MoveTomb();
    }
    return HomeAgainFromHere();
}

// Starts a drive to the home pose, or to the default index when no home is known; that case is
// logged but does not stop the drive.
AStateHoming* CStateHomingPlanning::MoveHome() {
    if (GetIndexHome() == HOME_INDEX_NONE) {
        for (int i = 0; i < 3; ++i)
            NAVI_PrintAt(eDEBG_ERROR, "\n*** CStateHomingPlanning::MoveHome, nIndexHome == -1 ***\n");
    }
    const int nIndex = GetIndexHomeOrDefaultStart();
    const XYThetaInt32_t& stHome = Navigation().astHomingPose[nIndex];
    const XYInt32_t stDestination = {stHome.nXmm, stHome.nYmm};
    // No path home is taken to mean that the robot is trapped, so this leads to escaping and is
    // not counted as a failed drive.
    if (Move(&stDestination, true) > 0)
        return TransitState(CreateInstance(ePLANNING_MOVEHOME), 0);
    return TransitState(CStateHomingEscaping::CreateInstance(CStateHomingEscaping::ePLANNING_TRAPOCCURRED),
                        1);
}

// Picks the tomb and drives there without a dock check. If there is no tomb or no path to it, the
// round counter decides between going home again and ending.
AStateHoming* CStateHomingPlanning::MoveTomb() {
    XYInt32_t stTomb = RobotPosition();
    const bool bFound = GetTombPosition(&stTomb);
    NAVI_Print("\n*** CStateHomingPlanning::MoveTomb, ***\n");
    if (bFound && Move(&stTomb, false) > 0)
        return TransitState(CreateInstance(ePLANNING_MOVETOMB), 0);
    return HomeAgainFromHere();
}

AStateHoming* CStateHomingPlanning::HomeAgainFromHere() {
    // A round that cannot get to the tomb starts the next round from where the robot stands,
    // as one that got there does; after the last round the plan ends where the robot is.
    if (m_nHomeRounds > 0 && m_nHomeRounds < HOME_ROUNDS) {
        NAVI_PrintAt(eDEBG_ERROR,
                     "\n**@ CStateHomingPlanning::MoveTomb, no way to the tomb: home again ***\n");
        m_nHomeDriveFailures = 0;
        return MoveHome();
    }
    return TransitState(CStateHomingEnding::CreateInstance(CStateHomingEnding::ePLANNING_TOMBARRIVED), 1);
}

// Plans from the robot to the destination and sends the path only if one was found. The result is
// the number of path points; callers take zero or less as no path, which includes a map without a
// valid rectangle.
int CStateHomingPlanning::Move(const XYInt32_t* destination, bool checkDock) {
    CGridMap* poMap = PlanningMap();
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(poMap);
    Rectangular_t stRect;
    if (!poMap->GetGridMapRect(&stRect)) {
        NAVI_Print("\n*** CStateHomingPlanning::MoveHome, GetGridMapRect returns false ***\n");
        return 0;
    }
    const XYInt32_t stRobot = RobotPosition();
    NAVI_Print("\n*** CStateHomingPlanning::Move, ROI(L,R,B,T) = (%d, %d, %d, %d) ***\n", stRect.nLeftXmm,
               stRect.nRightXmm, stRect.nBottomYmm, stRect.nTopYmm);
    NAVI_Print("\n*** DestPos = (%d, %d), RobotPos(%d, %d) ***\n", destination->nXmm, destination->nYmm,
               stRobot.nXmm, stRobot.nYmm);
    const int nCount = poPlanner->PathPlanning(&stRect, destination, &stRobot, 1);
    if (nCount > 0) {
        const int nIndex = GetIndexHomeOrDefaultStart();
        // Index 0 switches the dock check off even when the caller asked for it.
        const bool bCheckDock = nIndex == 0 ? false : checkDock;
        // The heading sent is that of the home pose, for a drive to the tomb as well. The division
        // is on integers and drops the remainder, so 9050 becomes 90.
        m_poNavigationServiceMessage->PathFollowing(nCount, poPlanner->GetArrayPathPoints(),
                                                    Navigation().astHomingPose[nIndex].nTheta / 100,
                                                    bCheckDock);
    }
    return nCount;
}

// Tries every map cell with a positive potential and keeps the one with the most open
// surroundings. If no cell scores, it returns false and leaves the caller's position untouched.
bool CStateHomingPlanning::GetTombPosition(XYInt32_t* t) {
    CGridMap* poMap = PlanningMap();
    Rectangular_t stRect;
    if (!poMap->GetGridMapRect(&stRect)) {
        NAVI_PrintAt(eDEBG_ERROR, "[INVALID] GetTombPosition : Fail to get Rect \n");
        return false;
    }
    const XYInt32_t stRobot = RobotPosition();
    CPathPlanner* poPlanner = CPathPlanner::CreateInstance(poMap);
    // Planning from the robot's position has to come first, since the scan and GetLengthReachable
    // below read this planner's cell potentials.
    poPlanner->FastPlanning(&stRect, &stRobot, 1, 1);

    const int c = poMap->GetSizeCellMM();
    uint32_t nBest = 0;
    // Rows run from the top down and cells from left to right, one cell size at a time; the top
    // and left edges are included, the bottom and right ones are not.
    for (int y = stRect.nTopYmm; y > stRect.nBottomYmm; y -= c) {
        for (int x = stRect.nLeftXmm; x < stRect.nRightXmm; x += c) {
            const XYInt32_t p = {x, y};
            int nPotential = 0;
            if (poPlanner->GetCellPotential(&p, &nPotential) == 0 || nPotential <= 0)
                continue;
            const uint32_t nUp =
                static_cast<uint32_t>(GetLengthReachable(poPlanner, &p, &stRect, eDIRECTION_UP));
            const uint32_t nDown =
                static_cast<uint32_t>(GetLengthReachable(poPlanner, &p, &stRect, eDIRECTION_DOWN));
            const uint32_t nLeft =
                static_cast<uint32_t>(GetLengthReachable(poPlanner, &p, &stRect, eDIRECTION_LEFT));
            const uint32_t nRight =
                static_cast<uint32_t>(GetLengthReachable(poPlanner, &p, &stRect, eDIRECTION_RIGHT));
            // Multiplying opposite runs favours the middle of a space over its edge. With runs of
            // 5 in all four directions the score is 25 + 25 = 50; with left 1, right 9, up 1 and
            // down 9 it is only 9 + 9 = 18, although the runs add up to the same 20.
            const uint32_t nScore = nLeft * nRight + nUp * nDown;
            // The strict comparison keeps the first of several equal scores, which is the topmost
            // one and, within a row, the leftmost.
            if (nScore > nBest) {
                nBest = nScore;
                *t = p;
            }
        }
    }
    NAVI_Print("\n*** CStateHomingPlanning::TombPosition (%d, %d), %d ***\n", t->nXmm, t->nYmm,
               static_cast<int>(nBest));
    char acScore[kScoreTextSize];
    snprintf(acScore, sizeof(acScore), "%s_%d\n", "ScoreMax", static_cast<int>(nBest));
    LogPose("TomePosition", XYThetaInt32_t{t->nXmm, t->nYmm, 0}, acScore);
    return nBest != 0;
}

// Counts cells in a straight line from the given one, itself included, until the line leaves the
// rectangle or meets a negative potential. The result is in cells, not millimetres.
int CStateHomingPlanning::GetLengthReachable(CPathPlanner* planner, const XYInt32_t* p,
                                             const Rectangular_t* rect, Direction_t d) {
    const int c = PlanningMap()->GetSizeCellMM();
    XYInt32_t stStep = {0, 0};
    switch (d) {
        case eDIRECTION_UP:
            stStep.nYmm = c;
            break;
        case eDIRECTION_RIGHT:
            stStep.nXmm = c;
            break;
        case eDIRECTION_DOWN:
            stStep.nYmm = -c;
            break;
        case eDIRECTION_LEFT:
            stStep.nXmm = -c;
            break;
        default:
            // An unknown direction must return here: with a step of zero the loop below would stay
            // on the same cell and might never end.
            return 0;
    }
    int nCount = 0;
    for (XYInt32_t q = *p; CPathPlanner::IsPositionInRectangular(rect, &q, 0) != 0;
         q.nXmm += stStep.nXmm, q.nYmm += stStep.nYmm) {
        int nPotential = 0;
        planner->GetCellPotential(&q, &nPotential);
        // A potential of zero does not end the run, although GetTombPosition does not accept such
        // a cell as a candidate.
        if (nPotential < 0)
            break;
        ++nCount;
    }
    return nCount;
}

// Tells whether the robot stands within the arrival tolerance of home. Only the position is
// compared; the heading plays no part.
int CStateHomingPlanning::CheckArrivalNormal() {
    const int nIndex = GetIndexHome();
    // Without a home there is nothing to measure against, so the drive is accepted as arrived;
    // returning here also keeps the none value from being used as an array index.
    if (nIndex == HOME_INDEX_NONE)
        return 1;
    const XYThetaInt32_t& stHome = Navigation().astHomingPose[nIndex];
    const XYInt32_t stRobot = RobotPosition();
    const XYInt32_t stTarget = {stHome.nXmm, stHome.nYmm};
    return m_poMapOperatorForHoming->CheckReachedPosition(&stRobot, &stTarget, ARRIVAL_TOLERANCE_MM);
}
