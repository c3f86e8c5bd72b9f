/*
 * Runs the zigzag planner as an event machine fed by navigation messages. A message is first
 * copied into the planner data, a handler may then choose the next event, and events run until one
 * returns 0. When a new place to start is needed, the goal search works on the planning map from
 * the robot's pose and leaves a goal and two directions in the data. The data exists between
 * Initialize and Finalize, and a message outside that span has no effect.
 */
#include "Planner/zigzag/zz_planner.h"

#include "catalog/behavior_numbers.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "Planner/zigzag/map_operator_for_zz_plan.h"
#include "Planner/planner_table.h"
#include "Planner/zigzag/zz_planner_events.h"
#include "catalog/black_box_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "library/grid_map.h"
#include "osal/debug.h"

REGISTER_PLANNER(CZZPlanner, ePLANNER_ZZ);

const char* const CZZPlanner::m_pcNamePlanner = "ZZ";

namespace {

// Command types of "CommandTransfer" that the planner reads.
constexpr int kCommandTypeNewStart = 0;
constexpr int kCommandTypeResume = 2;
constexpr int kCommandTypeMapReuse = 5;

constexpr int kStartDirectionMode = 1;  // PSD marks do not end the walk
// Radius 1 means the block of 3 x 3 cells around a candidate goal.
constexpr int kUncoveredRadiusCells = 1;
// The directions before the first start; a start or a goal search replaces both.
constexpr int kInitialZZDirection = 1;
constexpr int kInitialStartDirection = 4;

}  // namespace

ZZPlannerData_t::ZZPlannerData_t()
    : stNavigation(),
      nExpectedBehavior(eNAVIGATION_BEHAVIOR_STOP),
      poPlanningMessage(new CPlanningServiceMessage("/Planner", "/Planner")),
      poNavigationMessage(new CNavigationServiceMessage("/Planner", "/Navi")),
      poBlackBoxMessage(new CBlackBoxServiceMessage("/Motion", "/BlackBox")),
      poGridMap(new CGridMap(CGridMap::eGRIDMAP_CELL_1BYTE)),
      stGoal(),
      nZZDirection(kInitialZZDirection),
      nStartDirection(kInitialStartDirection),
      nResult(ePLANNER_RESULT_CONTINUE) {}

// Defined here because the header only declares the message and map classes, and the unique
// pointers need the complete types to delete them.
ZZPlannerData_t::~ZZPlannerData_t() = default;

CZZPlanner::CZZPlanner(short number) : APlanner(number) {}

CZZPlanner::~CZZPlanner() = default;

// Calling it again replaces the data and with it the planning map. The record of failed drives is
// not part of the data; a new start or an arrival clears it.
int CZZPlanner::Initialize() {
    NAVI_Print("\n*** CZZPlanner::Initialize ***\n");
    m_pstData.reset(new ZZPlannerData_t());
    m_poEvent = CEventZZStop::GetInstance();
    return 0;
}

int CZZPlanner::Finalize() {
    ZZEVENT_DestroyAll();
    // The singleton it pointed to has just been destroyed. Null also makes OnMessageHandler ignore
    // later messages.
    m_poEvent = nullptr;
    m_pstData.reset();
    return 0;
}

int CZZPlanner::OnMessageHandler(AServiceMessage* message) {
    if (m_pstData == nullptr || m_poEvent == nullptr)
        return ePLANNER_RESULT_CONTINUE;
    int nRun = CheckMessage(message);
    // The pointer is read anew on every round, because an event may have put another one in its
    // place. A nonzero result means carry on at once, 0 means wait for the next message.
    while (nRun != 0)
        nRun = m_poEvent->Run(this);
    return static_cast<short>(m_pstData->nResult);
}

// Only swaps the pointer: the new event runs when OnMessageHandler comes round to it. `next` must
// not be null, since its names are printed first. The old event is not freed here, as the events
// are singletons that Finalize destroys.
void CZZPlanner::ChangeEvent(AZZEvent* next) {
    NAVI_Print("\n*** CZZPlanner::ChangeState, \"%s\"(%d) -> \"%s\" by \"%s\" event  ***\n",
               m_poEvent != nullptr ? m_poEvent->GetNameState() : "", next->GetID(), next->GetNameState(),
               next->GetNameEvent());
    m_poEvent = next;
}

int CZZPlanner::CheckMessage(AServiceMessage* message) {
    PlannerNavigationData_t& stNavigation = m_pstData->stNavigation;
    // The copy happens before any decision, so even a message that ends in 0 leaves its data
    // behind for the next event.
    switch (PLANNER_CopyNavigationData(message, &stNavigation, m_pstData->poGridMap.get())) {
        case eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER:
            switch (stNavigation.nCommandType) {
                case kCommandTypeNewStart:
                case kCommandTypeMapReuse:
                    return CommandHandlerStartZZ();
                case kCommandTypeResume:
                    return CommandHandlerResumeZZ();
                default:
                    return 1;  // the current event again, with the new data
            }
        case eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR:
            // A late response from a behaviour that has since been replaced must not move the plan
            // on. For example, a zigzag response while path following is expected is dropped here.
            if (stNavigation.nBehavior != m_pstData->nExpectedBehavior)
                return 0;
            switch (stNavigation.nBehavior) {
                case eNAVIGATION_BEHAVIOR_ZIGZAG:
                    return CommandHandlerEndZZBhvr();
                case eNAVIGATION_BEHAVIOR_PATHFOLLOWING:
                    return CommandHandlerEndPFBhvr();
                case eNAVIGATION_BEHAVIOR_TRAP:
                    // Periodic responses let the monitor look at the escape while it runs, and an
                    // exception begins the escape again. Other conditions change nothing.
                    if (stNavigation.nCondition == eBEHAVIOR_STATUS_PERIODIC_RESPONSE)
                        return CommandHandlerCheckTrap();
                    if (stNavigation.nCondition == eBEHAVIOR_STATUS_EXCEPTION)
                        return CommandHandlerRestartTrap();
                    return 0;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

// A new start needs no goal search: the robot's own position is the goal, with lanes along +x
// advancing towards +y. Map reuse takes the same path.
int CZZPlanner::CommandHandlerStartZZ() {
    const XYThetaInt32_t& stRobot = m_pstData->stNavigation.stRobotPose;
    NAVI_Print("\n*** CZZPlanner::CommandHandlerStartZZ (%d, %d)***\n", stRobot.nXmm, stRobot.nYmm);
    NAVI_Print("[CZZPlanner] ZZ direction: +y\n");
    m_pstData->stGoal.nXmm = stRobot.nXmm;
    m_pstData->stGoal.nYmm = stRobot.nYmm;
    m_pstData->nZZDirection = CMapOperatorForZZPlan::START_DIRECTION_PLUS_Y;
    m_pstData->nStartDirection = CMapOperatorForZZPlan::START_DIRECTION_PLUS_X;
    // Failures from an earlier run must not count against the goals of this one.
    m_oFailedDrives.Forget();
    ChangeEvent(CEventZZBeginZZBhvr::GetInstance());
    m_pstData->nResult = ePLANNER_RESULT_CONTINUE;
    return 1;
}

// Unlike a new start, this keeps the stored goal and the record of failed drives, and looks for a
// place to go on from instead of starting where the robot stands.
int CZZPlanner::CommandHandlerResumeZZ() {
    const XYThetaInt32_t& stRobot = m_pstData->stNavigation.stRobotPose;
    NAVI_Print("\n*** CZZPlanner::CommandHandlerResumeZZ (%d, %d)***\n", stRobot.nXmm, stRobot.nYmm);
    ChangeEvent(CEventZZBeginZZRegionFinding::GetInstance());
    m_pstData->nResult = ePLANNER_RESULT_CONTINUE;
    return 1;
}

int CZZPlanner::CommandHandlerEndZZBhvr() {
    const XYThetaInt32_t& stRobot = m_pstData->stNavigation.stRobotPose;
    NAVI_Print("\n*** CZZPlanner::CommandHandlerEndZZBhvr (%d, %d)***\n", stRobot.nXmm, stRobot.nYmm);
    // Values below COMPLETE mean that the zigzag is still going. From COMPLETE upwards, however it
    // ended, the next step is the same search for a new region.
    if (m_pstData->stNavigation.nCondition < eBEHAVIOR_STATUS_COMPLETE)
        return 0;
    ChangeEvent(CEventZZBeginZZRegionFinding::GetInstance());
    return 1;
}

int CZZPlanner::CommandHandlerEndPFBhvr() {
    NAVI_Print("\n*** CZZPlanner::CommandHandlerEndPFBhvr ***\n");
    const int nCondition = m_pstData->stNavigation.nCondition;
    if (nCondition < eBEHAVIOR_STATUS_COMPLETE)
        return 0;
    // COMPLETE alone means that the robot arrived, so the zigzag can begin at the goal. A higher
    // value is a failed drive, and a new goal has to be found.
    if (nCondition == eBEHAVIOR_STATUS_COMPLETE) {
        m_oFailedDrives.Forget();
        ChangeEvent(CEventZZBeginZZBhvr::GetInstance());
    } else {
        // The goal is struck off before the region finding runs, so that search already sees the
        // filled cells.
        GiveUpGoalFailingInPlace();
        ChangeEvent(CEventZZBeginZZRegionFinding::GetInstance());
    }
    return 1;
}

void CZZPlanner::GiveUpGoalFailingInPlace() {
    // The failures count across goals until a drive arrives: drives to two goals that fail by
    // turns where the other one's began would otherwise start the count anew each time.
    const XYInt32_t stGoal = {m_pstData->stGoal.nXmm, m_pstData->stGoal.nYmm};
    const XYThetaInt32_t& stRobot = m_pstData->stNavigation.stRobotPose;
    // This call also records the failure, so it belongs here once per failed drive. Until the
    // limit is reached the goal stays open and may be tried again.
    if (!m_oFailedDrives.FailsInPlace(XYInt32_t{stRobot.nXmm, stRobot.nYmm}))
        return;
    NAVI_PrintAt(eDEBG_ERROR, "[CZZPlanner] %d drives to (%d, %d) failed where others had: goal given up\n",
                 CDriveFailureSpots::FAILURES_MAX, stGoal.nXmm, stGoal.nYmm);
    CGridMap* poMap = m_pstData->poGridMap.get();
    const int c = poMap->GetSizeCellMM();
    XYInt32_t astGivenUp[9];
    int nGivenUp = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const XYInt32_t p = {stGoal.nXmm + dx * c, stGoal.nYmm + dy * c};
            // The goal is a cell to stand on, beside unexplored space, so it is filled whatever
            // its value. Its neighbours are filled only if unexplored, which leaves known floor
            // and walls as they are. With 100 mm cells and a goal at (750, 350), the block spans
            // centres 650 to 850 by 250 to 450.
            if ((dx == 0 && dy == 0) || NAVI_IsZigzagUnexplored(poMap->GetCellValue(p))) {
                poMap->SetCellValue(p, eNAVI_CELL_FILLED_OBSTACLE);
                astGivenUp[nGivenUp++] = p;
            }
        }
    }
    CMapOperatorForZZPlan oOperator;
    // The planning map is refreshed from messages, so the fill above would not last by itself.
    // Sending the same cells puts them into the navigation map too.
    oOperator.SetCellPropertyForcibly(astGivenUp, nGivenUp, eNAVI_CELL_FILLED_OBSTACLE);
}

int CZZPlanner::CommandHandlerCheckTrap() {
    NAVI_Print("\n*** CZZPlanner::CommandHandlerCheckTrap() ***\n");
    ChangeEvent(CEventZZCheckTrapMonitor::GetInstance());
    return 1;
}

int CZZPlanner::CommandHandlerRestartTrap() {
    NAVI_Print("\n*** CZZPlanner::CommandHandlerRestartTrap() ***\n");
    ChangeEvent(CEventZZBeginTrapBhvr::GetInstance());
    return 1;
}

// Tries the stricter search first: the wavefront, which keeps to this side of door sills. Only
// when it finds nothing may the flood search cross them. On failure the zigzag direction is 0,
// while the goal and start direction keep their earlier values, so the return value must be
// checked before they are used.
int CZZPlanner::GetStartPositionForZZCleaningParallelToXAxis(ZZPlannerData_t* data) {
    CMapOperatorForZZPlan oOperator;
    oOperator.Initialize();
    int nFound = 0;
    NAVI_Print("[CZZPlanner] method 1 starts......\n");
    if (FindGoalPositionParallelToXAxis(data, &oOperator, true, 0, false) == 1) {
        NAVI_Print("[CZZPlanner] ZZ position selected by method 1\n");
        nFound = 1;
    } else {
        NAVI_Print("[CZZPlanner] method 3 starts......\n");
        // Rejected cells are marked in this pass, so it can move on to other candidates.
        if (FindGoalPositionParallelToXAxisUsingFastPlanning(data, &oOperator, false, 0, true) == 1) {
            NAVI_Print("[CZZPlanner] ZZ position selected by method 3\n");
            nFound = 1;
        }
    }
    if (nFound == 0) {
        data->nZZDirection = 0;
        NAVI_Print("[CZZPlanner] ZZ direction cannot be selected......\n");
    }
    oOperator.Finalize();
    return nFound;
}

int CZZPlanner::FindGoalPositionParallelToXAxis(ZZPlannerData_t* data, CMapOperatorForZZPlan* mapOperator,
                                                bool avoidDoorSills, int dilation, bool markRejected) {
    return FindGoalPosition(data, mapOperator, avoidDoorSills, dilation, markRejected,
                            &CMapOperatorForZZPlan::FindClosestCellWithNoneProperty, __func__);
}

int CZZPlanner::FindGoalPositionParallelToXAxisUsingFastPlanning(ZZPlannerData_t* data,
                                                                 CMapOperatorForZZPlan* mapOperator,
                                                                 bool avoidDoorSills, int dilation,
                                                                 bool markRejected) {
    if (data->poGridMap == nullptr)
        DEBG_AssertFailed("pstZZPlannerData->poGridMap", __func__, __LINE__);
    return FindGoalPosition(data, mapOperator, avoidDoorSills, dilation, markRejected,
                            &CMapOperatorForZZPlan::FindClosestCellWithNonePropertyUsingFastPlanning,
                            __func__);
}

// Shared by both searches, which differ only in the member function passed in. A closest cell
// becomes the goal only if there is an unexplored cell in the block around it; otherwise the
// search is repeated until it finds another, finds none or reaches the repeat limit.
int CZZPlanner::FindGoalPosition(ZZPlannerData_t* data, CMapOperatorForZZPlan* mapOperator,
                                 bool avoidDoorSills, int dilation, bool markRejected,
                                 ClosestCellSearch_t search, const char* name) {
    CGridMap* poMap = data->poGridMap.get();
    // Has to come before the search, so that single enclosed cells are no longer there to attract
    // it. It also sends the filled cells as map edits, so a search can change the navigation map.
    mapOperator->ModifyMapPropertyForcibly(poMap);
    XYInt32_t stCell = {0, 0};
    // The robot pose, dilation and sill rule stay the same from call to call, so a different
    // answer depends on a change in the map.
    auto Search = [&]() {
        return (mapOperator->*search)(poMap, data->stNavigation.stRobotPose, &stCell.nXmm, &stCell.nYmm,
                                      dilation, avoidDoorSills) == 1;
    };
    if (!Search())
        return 0;
    XYInt32_t stPrevious = {0, 0};
    int nRepeat = 0;
    for (;;) {
        // With a limit of 2, a cell that keeps coming back is let through on repeats 1 and 2 and
        // ends the search on repeat 3, its fourth return. The count is not set back when a
        // different cell comes in between.
        if (stCell.nXmm == stPrevious.nXmm && stCell.nYmm == stPrevious.nYmm && ++nRepeat > MAX_REPEATED_GOAL)
            return 0;
        stPrevious = stCell;
        int nUncoveredX = 0;
        int nUncoveredY = 0;
        // Only the return value matters here; the position of the uncovered cell is not used.
        if (mapOperator->FindUncoveredCell(poMap, XYThetaInt32_t{stCell.nXmm, stCell.nYmm, 0}, &nUncoveredX,
                                           &nUncoveredY, kUncoveredRadiusCells) == 1) {
            SelectGoal(data, mapOperator, stCell);
            return 1;
        }
        NAVI_Print("[CZZPlanner::%s] selected goal: (%d, %d), but cannot find uncovered cell....\n", name,
                   stCell.nXmm, stCell.nYmm);
        if (markRejected)
            poMap->SetCellValue(stCell, eNAVI_CELL_VIRTUAL);
        if (!Search())
            return 0;
    }
}

void CZZPlanner::SelectGoal(ZZPlannerData_t* data, CMapOperatorForZZPlan* mapOperator, XYInt32_t goal) {
    CGridMap* poMap = data->poGridMap.get();
    // The position has to be stored first, because the direction walk below starts from the goal
    // and not from the robot.
    data->stGoal.nXmm = goal.nXmm;
    data->stGoal.nYmm = goal.nYmm;
    data->nStartDirection =
        mapOperator->FindZZStartDirectionParallelToXAxis(poMap, data->stGoal, kStartDirectionMode);
    // Lanes advance downwards when the floor two cells below the start is still unexplored.
    const XYInt32_t stBelow = {goal.nXmm, goal.nYmm - 2 * poMap->GetSizeCellMM()};
    // For a goal at (550, 350) and 100 mm cells, the cell looked at is (550, 150). If it is
    // unexplored the result is 4 (-y), otherwise 3 (+y); the row directly below the goal plays no
    // part.
    data->nZZDirection = NAVI_IsZigzagUnexplored(poMap->GetCellValue(stBelow))
                             ? CMapOperatorForZZPlan::START_DIRECTION_MINUS_Y
                             : CMapOperatorForZZPlan::START_DIRECTION_PLUS_Y;
}
