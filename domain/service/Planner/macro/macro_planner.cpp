/*
 * Runs the macro plan: it holds the area enclosed by the covered track, picks where and in which
 * direction to clean inside it, and reports when the plan fails. Each message is copied into the
 * shared MacroPlannerData by CheckMessage, whose handlers choose the next event object.
 * OnMessageHandler then runs the current event until it has nothing more to do for that message.
 * The area has to be stored and marked ready before a begin or resume command can work. Initialize
 * must come before the first message, and Finalize drops the data together with the event objects.
 */
#include "Planner/macro/macro_planner.h"

#include <cstdint>

#include "Planner/macro/macro_planner_events.h"
#include "Planner/macro/map_operator_for_macro_plan.h"
#include "Planner/planner_table.h"
#include "Planner/zigzag/map_operator_for_zz_plan.h"
#include "catalog/behavior_numbers.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "library/grid_map.h"
#include "library/map_viewer_shapes.h"
#include "library/navi_map_cells.h"
#include "library/navi_parameter.h"
#include "library/navi_print.h"

REGISTER_PLANNER(CMacroPlanner, ePLANNER_MACRO);

const char* const CMacroPlanner::m_pcNamePlanner = "MACRO";

namespace {

// Command types of "CommandTransfer" that the planner reads; any other starts afresh.
constexpr int kCommandTypeBegin = 1;
constexpr int kCommandTypeResume = 2;

constexpr int kStartDirectionMode = 1;  // PSD marks do not end the walk
constexpr int kUncoveredRadiusCells = 1;
constexpr int kInitialDirection = CMapOperatorForMacroPlan::DIRECTION_PLUS_X;
constexpr int kInitialStartDirection = CMapOperatorForMacroPlan::DIRECTION_MINUS_Y;
// A search that keeps finding the same cell gives up at this repeat.
constexpr int kMaxSameCandidate = 3;
// Beyond the closed-loop distance, up to this factor, the track closes when the cell halfway
// back to the origin is covered.
constexpr float kClosedLoopTolerance = 1.3f;
constexpr int kRectLineType = 11;
constexpr int kRectWidth = 1;

// A stored 0 counts as not set: ORIGIN_X_MM = 0 yields DEFAULT_ORIGIN_X_MM, just as a missing key
// does.
int ParameterOrDefault(const char* key, int defaultValue) {
    const int nValue = NAVI_GetParameterInt(key, defaultValue);
    return nValue == 0 ? defaultValue : nValue;
}

}  // namespace

// Starts without an area, so begin and resume commands are refused until bAreaReady is set. The
// closed-loop distance and the origin are read once here, so a changed parameter takes effect only
// after the next Initialize.
MacroPlannerData::MacroPlannerData()
    : stNavigation(),
      poPlanningMessage(new CPlanningServiceMessage("/Planner", "/Planner")),
      poNavigationMessage(new CNavigationServiceMessage("/Planner", "/Navi")),
      poGridMap(new CGridMap(CGridMap::eGRIDMAP_CELL_1BYTE)),
      stInitialPose(),
      stTargetPose(),
      nDirection(kInitialDirection),
      nStartDirection(kInitialStartDirection),
      nSearchingAxis(CMapOperatorForMacroPlan::eSEARCHING_AXIS_Y),
      nStartSearchingAxis(CMapOperatorForMacroPlan::eSEARCHING_AXIS_Y),
      nNumOfRepeated(0),
      bGoingToInitialPose(false),
      bAreaReady(false),
      stRect(),
      vecMacroPoints(),
      bRectDrawn(false),
      bFirstMacroCommand(false),
      nClosedLoopDistance(ParameterOrDefault("MACRO_DISTANCE_OF_CLOSED_LOOP",
                                             CMacroPlanner::DEFAULT_CLOSED_LOOP_DISTANCE_MM)),
      nOriginX(ParameterOrDefault("ORIGIN_X_MM", CMacroPlanner::DEFAULT_ORIGIN_X_MM)),
      nOriginY(ParameterOrDefault("ORIGIN_Y_MM", CMacroPlanner::DEFAULT_ORIGIN_Y_MM)) {}

MacroPlannerData::~MacroPlannerData() = default;

CMacroPlanner::CMacroPlanner(short number) : APlanner(number) {}

// Finalize may already have been called by the owner, so its steps have to work on an already
// emptied planner too.
CMacroPlanner::~CMacroPlanner() {
    Finalize();
}

int CMacroPlanner::Initialize() {
    NAVI_Print("\n*** CMacroPlanner::Initialize ***\n");
    // A repeated call drops the old data and event objects first, so nothing of an earlier plan
    // survives, the stored area included.
    if (m_pstData != nullptr)
        Finalize();
    m_pstData.reset(new MacroPlannerData());
    SetTermination(ePLANNER_RESULT_CONTINUE);
    m_poEvent = CEventMacroStop::GetInstance();
    return 0;
}

int CMacroPlanner::Finalize() {
    MACROEVENT_DestroyAll();
    // The pointer refers to one of the event objects just destroyed. The null also makes
    // OnMessageHandler return early until the next Initialize.
    m_poEvent = nullptr;
    m_pstData.reset();
    return 0;
}

int CMacroPlanner::OnMessageHandler(AServiceMessage* message) {
    if (m_pstData == nullptr || m_poEvent == nullptr)
        return ePLANNER_RESULT_CONTINUE;
    if (CheckMessage(message) == 1) {
        // m_poEvent is read again on each pass, so when Run changes the event and returns
        // non-zero, the successor runs for the same message. A return of 0 leaves the current
        // event waiting for the next message.
        while (m_poEvent->Run(this) != 0) {
        }
    }
    return static_cast<short>(m_nTermination);
}

// Only switches the pointer; the loop in OnMessageHandler runs the new event. The old event may be
// null, but next must not be. The log line has to come before the assignment because it names the
// state being left.
void CMacroPlanner::ChangeEvent(AMacroEvent* next) {
    NAVI_Print("\n*** CMacroPlanner::ChangeState, \"%s\" -> \"%s\" by \"%s\" event  ***\n",
               m_poEvent != nullptr ? m_poEvent->GetNameState() : "", next->GetNameState(),
               next->GetNameEvent());
    m_poEvent = next;
}

// Only stores the result; the service gets it when OnMessageHandler returns.
void CMacroPlanner::SetTermination(int termination) {
    m_nTermination = termination;
    NAVI_Print("[CMacroPlanner::SetTermination] m_nTermination_%d\n", m_nTermination);
}

// Returns 1 when the current event should run for this message, and 0 when the message is of no
// interest here.
int CMacroPlanner::CheckMessage(AServiceMessage* message) {
    MacroPlannerData* pstData = m_pstData.get();
    PlannerNavigationData_t& stNavigation = pstData->stNavigation;
    // A reference into stNavigation, so although it is bound before the copy, it shows the pose as
    // it stands after the copy.
    const XYThetaInt32_t& stRobot = stNavigation.stRobotPose;
    switch (PLANNER_CopyNavigationData(message, &stNavigation, pstData->poGridMap.get())) {
        case eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER:
            NAVI_Print("[CMacroPlanner::CheckMessage] (1) pstRobotPose(%d,%d),nCmdType(%d)\n", stRobot.nXmm,
                       stRobot.nYmm, stNavigation.nCommandType);
            // A command for another planner changes neither the event nor the result, yet 1 is
            // still returned, so the current event runs once more.
            if (PLANNER_CommandNumber(stNavigation.nCommand) == ePLANNER_MACRO) {
                if (stNavigation.nCommandType == kCommandTypeResume)
                    CommandHandlerResumeMacro();
                else if (stNavigation.nCommandType == kCommandTypeBegin)
                    CommandHandlerBeginStateFlowMacro();
                else
                    CommandHandlerStartMacro();
                // Clears a plan-over result left by an earlier plan. It is done before the event
                // runs, so an event can still end the plan within this same message.
                SetTermination(ePLANNER_RESULT_CONTINUE);
            }
            return 1;
        case eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR:
            NAVI_Print("[CMacroPlanner::CheckMessage] (2) pstRobotPose(%d,%d)\n", stRobot.nXmm, stRobot.nYmm);
            // Every map copy is cut back to the area; there is nothing to cut to before one.
            if (!pstData->vecMacroPoints.empty()) {
                CMapOperatorForMacroPlan().FillObstaclesOuterPolygonMacroAreaExceptCoveredProperty(
                    pstData->poGridMap.get(), pstData->stRect, stRobot, pstData->vecMacroPoints.data(),
                    static_cast<int>(pstData->vecMacroPoints.size()));
            }
            // The handlers come after the map has been cut to the area, so the events they select
            // work on the trimmed map. Any other behaviour selects no new event, but the current
            // one still runs.
            switch (stNavigation.nBehavior) {
                case eNAVIGATION_BEHAVIOR_MACRO:
                    CommandHandlerEndMacroBhvr();
                    break;
                case eNAVIGATION_BEHAVIOR_PATHFOLLOWING:
                case eNAVIGATION_BEHAVIOR_GENERIC:
                    CommandHandlerEndPFBhvr();
                    break;
                case eNAVIGATION_BEHAVIOR_STOP:
                    CommandHandlerStopMacro();
                    break;
                default:
                    break;
            }
            return 1;
        default:
            return 0;
    }
}

int CMacroPlanner::CommandHandlerStartMacro() {
    NAVI_Print("\n*** CMacroPlanner::CommandHandlerStartMacro ***\n");
    ChangeEvent(CEventMacroStart::GetInstance());
    return 1;
}

// Cleans the stored area again from the beginning, without working out a new one.
int CMacroPlanner::CommandHandlerBeginStateFlowMacro() {
    NAVI_Print("****[CommandHandlerBeginStateFlowMacro] START ***\n");
    MacroPlannerData* pstData = m_pstData.get();
    // Without a stored area the navigation map would be cleared for nothing.
    if (!pstData->bAreaReady) {
        NAVI_Print("****[BeginStateFlowMacro] SEND ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION ***\n");
        EndPlan(ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION);
        return 1;
    }
    pstData->nNumOfRepeated = 0;
    pstData->bGoingToInitialPose = false;
    pstData->bAreaReady = true;
    // Has to precede SendAreaToNavigation, which ends in GetMacroDirection and there picks the
    // walking direction by this axis.
    pstData->nSearchingAxis = pstData->nStartSearchingAxis;
    SendAreaToNavigation(pstData);
    ChangeEvent(CEventMacroBeginMacroBhvr::GetInstance());
    return 1;
}

// Continues in the stored area. Unlike a begin command, it neither clears the navigation map nor
// resets the searching axis or the repeat count.
int CMacroPlanner::CommandHandlerResumeMacro() {
    NAVI_Print("\n*** CMacroPlanner::CommandHandlerResumeMacro ***\n");
    MacroPlannerData* pstData = m_pstData.get();
    if (!pstData->bAreaReady) {
        NAVI_Print("****[ResumeMacro] SEND ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION ***\n");
        EndPlan(ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION);
        return 1;
    }
    CGridMap oFilled(CGridMap::eGRIDMAP_CELL_1BYTE);
    CMapOperatorForMacroPlan oOperator;
    const int nCount = static_cast<int>(pstData->vecMacroPoints.size());
    oOperator.GetMacroAreaFilled(&oFilled, pstData->stRect, pstData->vecMacroPoints.data(), nCount);
    XYInt32_t stMidst = {0, 0};
    // The area is filled into a scratch map and compared with the planning map to find a point to
    // continue from. If there is one, the robot drives there first, and only x and y of the target
    // change.
    if (oOperator.GetMidstPosition(&stMidst, pstData->poGridMap.get(), &oFilled, pstData->stRect,
                                   pstData->stNavigation.stRobotPose) == 1) {
        pstData->stTargetPose.nXmm = stMidst.nXmm;
        pstData->stTargetPose.nYmm = stMidst.nYmm;
        ChangeEvent(CEventMacroBeginPathFollowingBhvr::GetInstance());
    } else {
        DrawRect(pstData->stRect);
        // No drive comes first in this branch, so the directions are worked out from where the
        // robot stands now.
        GetMacroDirection(pstData);
        ChangeEvent(CEventMacroBeginMacroBhvr::GetInstance());
    }
    return 1;
}

int CMacroPlanner::CommandHandlerStopMacro() {
    NAVI_Print("\n*** CMacroPlanner::CommandHandlerStopMacro ***\n");
    ChangeEvent(CEventMacroStop::GetInstance());
    return 1;
}

int CMacroPlanner::CommandHandlerEndMacroBhvr() {
    NAVI_Print("\n*** CMacroPlanner::CommandHandlerEndMacroBhvr ***\n");
    // Relies on the order of the status numbers: complete and everything above it count as ended
    // and lead to a search for the next region, while lower values leave the event as it is.
    if (m_pstData->stNavigation.nCondition >= eBEHAVIOR_STATUS_COMPLETE)
        ChangeEvent(CEventMacroBeginMacroRegionFinding::GetInstance());
    return 1;
}

// Arriving at the target starts the macro behaviour there. A higher status means the target was
// not reached, so another region is looked for; a lower one changes nothing.
int CMacroPlanner::CommandHandlerEndPFBhvr() {
    NAVI_Print("\n*** CMacorPlanner::CommandHandlerEndPFBhvr ***\n");
    const int nCondition = m_pstData->stNavigation.nCondition;
    if (nCondition == eBEHAVIOR_STATUS_COMPLETE) {
        ChangeEvent(CEventMacroBeginMacroBhvr::GetInstance());
    } else if (nCondition > eBEHAVIOR_STATUS_COMPLETE) {
        NAVI_Print("\n*** CMacorPlanner::CommandHandlerEndPFBhvr, eBEHAVIOR_STATUS_EXCEPTION (%d)***\n",
                   nCondition);
        ChangeEvent(CEventMacroBeginMacroRegionFinding::GetInstance());
    }
    return 1;
}

// Takes the box around the covered cells as the area. When none is found it returns 0 and stRect
// keeps its former value.
int CMacroPlanner::GetMacroAreaWithCovered(MacroPlannerData* data) {
    XYThetaInt32_t stMin = {0, 0, 0};
    XYThetaInt32_t stMax = {0, 0, 0};
    if (CMapOperatorForMacroPlan().FindMinMaxAxisWithCovered(
            data->poGridMap.get(), data->stNavigation.stRobotPose, &stMin, &stMax) != 1) {
        NAVI_Print("[GetMacroAreaWithCovered] Macro Area : none\n");
        return 0;
    }
    data->stRect.nLeftXmm = stMin.nXmm;
    data->stRect.nRightXmm = stMax.nXmm;
    data->stRect.nTopYmm = stMax.nYmm;
    data->stRect.nBottomYmm = stMin.nYmm;
    return 1;
}

// Decides whether the track counts as closed, by the distance between robot and origin. With a
// closed-loop distance of 1000 mm, 900 is accepted, 1200 lies within 1.3 times and is left to
// IsValidForMacroPoints, and 1400 is refused. A box that is too narrow is refused before any of
// this.
int CMacroPlanner::CheckValidForMacroAreaPoints() {
    MacroPlannerData* pstData = m_pstData.get();
    CMapOperatorForMacroPlan oOperator;
    const XYInt32_t stOrigin = {pstData->nOriginX, pstData->nOriginY};
    const XYInt32_t stRobot = {pstData->stNavigation.stRobotPose.nXmm,
                               pstData->stNavigation.stRobotPose.nYmm};
    const int nDistance = oOperator.CalculateDistTwoPoints(stOrigin, stRobot);
    // Widened to 64 bits because the difference of two int coordinates may not fit an int. A width
    // of exactly MIN_AREA_WIDTH_MM is still too narrow.
    const int64_t nWidth = static_cast<int64_t>(pstData->stRect.nRightXmm) - pstData->stRect.nLeftXmm;
    if (nWidth <= MIN_AREA_WIDTH_MM && nWidth >= -MIN_AREA_WIDTH_MM) {
        NAVI_Print(
            "[CheckValidForMacroAreaPoints] (1) Could not make the closed loop for macro, nDistance(%d)\n",
            nDistance);
        return 0;
    }
    if (nDistance <= pstData->nClosedLoopDistance) {
        NAVI_Print("[CheckValidForMacroAreaPoints] (2) Could make the closed loop for macro, nDistance(%d)\n",
                   nDistance);
        return 1;
    }
    if (nDistance <=
        static_cast<int>(static_cast<float>(pstData->nClosedLoopDistance) * kClosedLoopTolerance)) {
        const int bResult = oOperator.IsValidForMacroPoints(pstData->poGridMap.get(), stOrigin, stRobot);
        NAVI_Print(
            "[CheckValidForMacroAreaPoints] (3) Could not make the closed loop for macro, "
            "nDistance(%d),bResult(%d)\n",
            nDistance, bResult);
        return bResult;
    }
    return 0;
}

// Turns the box and the covered track into the outline points that later trim the map and are sent
// to navigation. It returns 1 even when no point was found, so the result says nothing about the
// outline.
int CMacroPlanner::GetMacroAreaPointsWithCovered(MacroPlannerData* data) {
    CMapOperatorForMacroPlan oOperator;
    oOperator.GetMacroAreaPointsWithCovered(data->poGridMap.get(), data->stNavigation.stRobotPose,
                                            data->stRect, &data->vecMacroPoints,
                                            XYInt32_t{data->nOriginX, data->nOriginY});
    // Asked of the same operator after it has made the points, so keep this order. A begin command
    // copies the value into nSearchingAxis.
    data->nStartSearchingAxis = oOperator.GetStartSearchingAxisForMacro();
    NAVI_Print("[GetMacroAreaPointsWithCovered] nNoMacroPoints(%d)\n",
               static_cast<int>(data->vecMacroPoints.size()));
    return 1;
}

void CMacroPlanner::SetInitialPoint(MacroPlannerData* data) {
    // The initial pose is the configured origin with heading 0, not the robot's present pose.
    data->stInitialPose = XYThetaInt32_t{data->nOriginX, data->nOriginY, 0};
    NAVI_Print("[CMacroPlanner::SetInitialPoint] InitalRobotPoseX,Y,Deg(%d,%d,%d)\n",
               data->stInitialPose.nXmm, data->stInitialPose.nYmm, data->stInitialPose.nTheta);
}

// Chooses the walking direction along the searching axis and the side to start on along the other
// axis, both from the robot's position.
void CMacroPlanner::GetMacroDirection(MacroPlannerData* data) {
    CMapOperatorForMacroPlan oOperator;
    CMapOperatorForZZPlan oStartSide;
    CGridMap* poMap = data->poGridMap.get();
    const XYThetaInt32_t& stRobot = data->stNavigation.stRobotPose;
    const XYInt32_t* pstPoints = data->vecMacroPoints.data();
    const int nCount = static_cast<int>(data->vecMacroPoints.size());
    int nColumnMin = 0, nColumnMax = 0, nRowMin = 0, nRowMax = 0;
    // The outline is cut by the column and the row through the robot. The column's y limits bound
    // a walk along Y and the row's x limits a walk along X, so each branch below uses just one
    // pair.
    oOperator.GetMinMaxOfYParallelToXAxis(stRobot.nXmm, pstPoints, nCount, &nColumnMin, &nColumnMax);
    oOperator.GetMinMaxOfXParallelToYAxis(stRobot.nYmm, pstPoints, nCount, &nRowMin, &nRowMax);
    if (data->nSearchingAxis == CMapOperatorForMacroPlan::eSEARCHING_AXIS_X) {
        data->nDirection =
            oOperator.FindMacroDirectionParallelToXAxis(poMap, stRobot.nXmm, stRobot.nYmm, nRowMin, nRowMax);
        data->nStartDirection =
            oStartSide.FindZZStartDirectionParallelToYAxis(poMap, stRobot, kStartDirectionMode);
    } else {
        data->nDirection = oOperator.FindMacroDirectionParallelToYAxis(poMap, stRobot.nXmm, stRobot.nYmm,
                                                                       nColumnMin, nColumnMax);
        data->nStartDirection =
            oStartSide.FindZZStartDirectionParallelToXAxis(poMap, stRobot, kStartDirectionMode);
    }
    NAVI_Print("[CMacroPlanner::GetMacroDirection] nDirection,nStartDirection = (%d,%d)\n", data->nDirection,
               data->nStartDirection);
}

// Sends the outline to navigation as covered and observed cells. Without points, a single edit
// with a null pointer and count 0 goes out.
void CMacroPlanner::MakeMapForMacroBehavior(const XYInt32_t* points, int count) {
    CNavigationServiceMessage* poSender = m_pstData->poNavigationMessage.get();
    const int nCovered = eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED;
    if (points == nullptr || count <= 0) {
        poSender->SendMapEdit(nullptr, nCovered, 0);
        return;
    }
    // One message holds at most NAVIGATION_MAXNUM_MAPEDIT points. If that were 100, then 250
    // points would go out as blocks of 100, 100 and 50.
    for (int i = 0; i < count; i += NAVIGATION_MAXNUM_MAPEDIT) {
        const int nBlock = count - i < NAVIGATION_MAXNUM_MAPEDIT ? count - i : NAVIGATION_MAXNUM_MAPEDIT;
        poSender->SendMapEdit(const_cast<XYInt32_t*>(points + i), nCovered, nBlock);
    }
}

void CMacroPlanner::SendAreaToNavigation(MacroPlannerData* data) {
    // Clearing comes first, otherwise it would wipe out the outline sent next.
    data->poNavigationMessage->ClearMap();
    MakeMapForMacroBehavior(data->vecMacroPoints.data(), static_cast<int>(data->vecMacroPoints.size()));
    DrawRect(data->stRect);
    GetMacroDirection(data);
}

int CMacroPlanner::GetStartPositionForMacroCleaningAlongXAxis(MacroPlannerData* data) {
    return GetStartPosition(data, true);
}

int CMacroPlanner::GetStartPositionForMacroCleaningAlongYAxis(MacroPlannerData* data) {
    return GetStartPosition(data, false);
}

// Looks for the closest cell without any property that also has an uncovered cell within
// kUncoveredRadiusCells. A candidate that fails is marked virtual in the planner's own map, so the
// search changes that map even when it returns 0. On success the target position and both
// directions are stored.
int CMacroPlanner::GetStartPosition(MacroPlannerData* data, bool alongX) {
    CMapOperatorForMacroPlan oOperator;
    CMapOperatorForZZPlan oStartSide;
    CGridMap* poMap = data->poGridMap.get();
    const XYThetaInt32_t& stRobot = data->stNavigation.stRobotPose;
    const Rectangular_t& stRect = data->stRect;
    const char* pcAxis = alongX ? "x" : "y";
    NAVI_Print("[CEventMacroBeginMacroRegionFinding] pstRobotPos(%d,%d)\n", stRobot.nXmm, stRobot.nYmm);
    NAVI_Print("[CEventMacroBeginMacroRegionFinding] pstRect(%d,%d) -> (%d,%d)\n", stRect.nLeftXmm,
               stRect.nBottomYmm, stRect.nRightXmm, stRect.nTopYmm);
    XYInt32_t stPrevious = {0, 0};
    int nRepeats = 0;
    for (;;) {
        XYInt32_t c = {0, 0};
        // Guards against an endless loop should marking a cell not keep it from being found again.
        // If (500, 0) comes back every time, the second, third and fourth finds raise nRepeats to
        // 1, 2 and 3, and the fourth ends the search.
        bool bEnd = oOperator.FindClosestCellWithNoneProperty(poMap, stRobot, &c.nXmm, &c.nYmm) != 1;
        if (!bEnd && c.nXmm == stPrevious.nXmm && c.nYmm == stPrevious.nYmm &&
            ++nRepeats >= kMaxSameCandidate) {
            NAVI_Print(
                "[GetStartPositionForMacroCleaningAlong%sAxis] Same position occurred more than three "
                "times, break\n",
                alongX ? "X" : "Y");
            bEnd = true;
        }
        if (bEnd) {
            // 0 stands for no direction here. The target and the start direction keep their former
            // values, so callers must go by the return value.
            data->nDirection = 0;
            NAVI_Print("[CEventMacroBeginMacroRegionFinding] ZZ direction: %s(none)\n", pcAxis);
            return 0;
        }
        stPrevious = c;
        const XYThetaInt32_t stCandidate = {c.nXmm, c.nYmm, 0};
        int nUncoveredX = 0, nUncoveredY = 0;
        if (oStartSide.FindUncoveredCell(poMap, stCandidate, &nUncoveredX, &nUncoveredY,
                                         kUncoveredRadiusCells) == 1) {
            const int nCell = poMap->GetSizeCellMM();
            data->stTargetPose.nXmm = c.nXmm;
            data->stTargetPose.nYmm = c.nYmm;
            if (alongX) {
                data->nStartDirection =
                    oStartSide.FindZZStartDirectionParallelToYAxis(poMap, stCandidate, kStartDirectionMode);
                // Only the left neighbour is looked at: unexplored means walk towards minus X,
                // anything else means plus X. With 50 mm cells, a candidate at (500, 300) tests
                // (450, 300).
                const XYInt32_t stLeft = {c.nXmm - nCell, c.nYmm};
                data->nDirection = NAVI_IsZigzagUnexplored(poMap->GetCellValue(stLeft))
                                       ? CMapOperatorForMacroPlan::DIRECTION_MINUS_X
                                       : CMapOperatorForMacroPlan::DIRECTION_PLUS_X;
            } else {
                data->nStartDirection =
                    oStartSide.FindZZStartDirectionParallelToXAxis(poMap, stCandidate, kStartDirectionMode);
                // The same choice along Y, decided by the cell below the candidate.
                const XYInt32_t stBelow = {c.nXmm, c.nYmm - nCell};
                data->nDirection = NAVI_IsZigzagUnexplored(poMap->GetCellValue(stBelow))
                                       ? CMapOperatorForMacroPlan::DIRECTION_MINUS_Y
                                       : CMapOperatorForMacroPlan::DIRECTION_PLUS_Y;
            }
            NAVI_Print("[CEventMacroBeginMacroRegionFinding] ZZ direction: %s(1), <%d,%d>\n", pcAxis,
                       data->nDirection, data->nStartDirection);
            return 1;
        }
        // Passed by on the next search.
        poMap->SetCellValue(c, eNAVI_CELL_VIRTUAL);
    }
}

// Publishes the outcome and then selects the stop event. It does not set the termination result
// itself, and it needs the working data to exist.
void CMacroPlanner::EndPlan(int condition) {
    m_pstData->poPlanningMessage->PublishPlanComplete(condition);
    ChangeEvent(CEventMacroStop::GetInstance());
}

// Returns 1 when the robot is outside the area, after setting a target that leads back to it;
// otherwise returns 0 and leaves the target alone.
int CMacroPlanner::CheckOutOfMacroPointsArea() {
    MacroPlannerData* d = m_pstData.get();
    if (d == nullptr)
        return 0;
    CMapOperatorForMacroPlan oOperator;
    CGridMap* poMap = d->poGridMap.get();
    const XYThetaInt32_t& r = d->stNavigation.stRobotPose;
    const XYInt32_t stRobot = {r.nXmm, r.nYmm};
    const int nCount = static_cast<int>(d->vecMacroPoints.size());
    if (oOperator.CheckOutOfRangeForMacroPointsArea(poMap, d->stRect, d->vecMacroPoints.data(), nCount,
                                                    stRobot) == 0)
        return 0;
    XYInt32_t stTarget =
        oOperator.GetNearestPointToMacroAreaPoints(poMap, d->vecMacroPoints.data(), nCount, stRobot);
    // (-1, -1) means that no point was found. The fallbacks go from the outline to the box and
    // finally to the origin, so a target is set in every case.
    if (stTarget.nXmm == -1 && stTarget.nYmm == -1)
        stTarget = oOperator.GetNearestPointToMacroRect(poMap, d->stRect, stRobot);
    if (stTarget.nXmm == -1 && stTarget.nYmm == -1)
        stTarget = XYInt32_t{d->nOriginX, d->nOriginY};
    d->stTargetPose.nXmm = stTarget.nXmm;
    d->stTargetPose.nYmm = stTarget.nYmm;
    NAVI_Print("[CheckOutOfMacroPointsArea] Out Of Macro Area\n");
    return 1;
}

// A robot outside the area is sent back in, which does not count as a failure. Inside it, the
// first failure raises the count to 1 and tries another region; the second makes it 2, sets it
// back to 0 and ends the plan with an exception.
void CMacroPlanner::ExceptionHandlerEndPFBhvr() {
    if (m_pstData == nullptr)
        return;
    if (CheckOutOfMacroPointsArea() == 1) {
        ChangeEvent(CEventMacroBeginPathFollowingBhvr::GetInstance());
        return;
    }
    if (++m_nPathFollowingFailures < 2) {
        ChangeEvent(CEventMacroBeginMacroRegionFinding::GetInstance());
        return;
    }
    m_nPathFollowingFailures = 0;
    NAVI_Print(
        "****[Macro: ExceptionHandlerEndPFBhvr] SEND ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION ***\n");
    EndPlan(ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION);
}

// The fixed id ties this drawing to ClearDrawRect, and the flag records that there is something to
// remove.
void CMacroPlanner::DrawRect(Rectangular_t rect) {
    CMbDrawRect(rect, DRAW_ID_RECT, kRectLineType, kRectWidth, 255, 0, 0).Draw();
    m_pstData->bRectDrawn = true;
}

void CMacroPlanner::ClearDrawRect() {
    // Makes the call harmless without working data or when nothing is drawn, so no needless clear
    // is sent to the viewer.
    if (m_pstData == nullptr || !m_pstData->bRectDrawn)
        return;
    CMbDraw::ClearObject(DRAW_ID_RECT);
    m_pstData->bRectDrawn = false;
}
