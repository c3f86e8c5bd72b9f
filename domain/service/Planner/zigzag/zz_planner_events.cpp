/*
 * Moves the zigzag cleaning through its cycle: a zigzag, a search for the next start, a drive
 * there, the next zigzag. A trap escape begins when no path reaches the start, or when the search
 * finds none and the detector reports a trap; it leads back to the search or ends the plan. The
 * events share the planner's data, so the goal and directions must be set before the drive or
 * zigzag that reads them. An event that only picks a successor returns 1, and the successor then
 * sends the request.
 */
#include "Planner/zigzag/zz_planner_events.h"

#include <memory>

#include "Planner/aides/plan_aide_for_common.h"
#include "Planner/trap/trap_detector.h"
#include "Planner/trap/trap_monitor.h"
#include "Planner/zigzag/map_operator_for_zz_plan.h"
#include "Planner/zigzag/zz_planner.h"
#include "catalog/behavior_numbers.h"
#include "catalog/black_box_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "library/grid_map.h"
#include "library/navi_print.h"
#include "library/path_planner.h"
#include "osal/debug.h"

namespace {

constexpr int kStopDatum = 1;
constexpr int kNoFinalHeading = 0x7fffffff;
constexpr const char* kTrapStarts = "TrapStateStarts";
constexpr const char* kTrapEnds = "TrapStateEnds";

void SendStop(ZZPlannerData_t* data) {
    data->poNavigationMessage->StopBehavior(kStopDatum);
}

void LogTrapPose(ZZPlannerData_t* data, const char* name, const char* text) {
    data->poBlackBoxMessage->LogPose(name, data->stNavigation.stRobotPose, "%s", text);
}

// Handing over the planning map on each call also points the shared monitor back at it, which
// MonitorEscape relies on after lending the monitor a copy.
CTrapMonitor* TrapMonitor(ZZPlannerData_t* data) {
    return CTrapMonitor::CreateInstance(data->poGridMap.get());
}

// The region class selects distance and speed, while the response period is the same for all
// classes. With the tests' parameters a small region gives 35 and 150 where the first check gives
// 20 and 200, both with period 5.
void SendTrapEscape(ZZPlannerData_t* data, int regionClass) {
    CTrapMonitor* poMonitor = TrapMonitor(data);
    data->poNavigationMessage->TrapEscape(poMonitor->GetDistToWall(regionClass),
                                          poMonitor->GetDesiredV(regionClass), poMonitor->GetResponsePeriod(),
                                          false);
    data->nExpectedBehavior = eNAVIGATION_BEHAVIOR_TRAP;
}

// The monitor counts the escape's time from here.
void BeginTrapEscape(CZZPlanner* planner) {
    ZZPlannerData_t* pstData = planner->GetData();
    TrapMonitor(pstData)->Initialize();
    LogTrapPose(pstData, kTrapStarts, "zz cleaning");
    // This only makes the event current. The escape request goes out once the caller returns 1 and
    // the planner runs the event.
    planner->ChangeEvent(CEventZZBeginTrapBhvr::GetInstance());
}

// The monitor's check on the map as the region finding will see it: a pocket of unexplored cells
// that the search fills first is no way out, and ending the escape there only starts the next
// one with its time-out counted afresh. Without a pocket the check runs on the planning map.
int MonitorEscape(ZZPlannerData_t* data) {
    CGridMap* poMap = data->poGridMap.get();
    const XYThetaInt32_t& stRobot = data->stNavigation.stRobotPose;
    // Pockets are filled in a copy, so the planning map keeps them until a search deals with them.
    // If the copy fails, the check falls back to the planning map.
    std::unique_ptr<CGridMap> poView = CPlanAideForCommon::CopyMap(poMap);
    if (poView == nullptr || CMapOperatorForZZPlan::FillPockets(poView.get()).empty())
        return TrapMonitor(data)->MonitorWhenCleaning(&stRobot);
    // The copy is deleted on return, so the monitor and the path planner must both be pointed back
    // at the planning map before then. For example, a lone unexplored cell against a wall is
    // filled here and the escape goes on, while two side by side stay open and end it.
    const int nCondition = CTrapMonitor::CreateInstance(poView.get())->MonitorWhenCleaning(&stRobot);
    // Neither singleton keeps the view; the planning map takes the robot's cell as the check's
    // flood leaves it.
    TrapMonitor(data);
    const XYInt32_t stCell = {stRobot.nXmm, stRobot.nYmm};
    CPathPlanner::CreateInstance(poMap)->SetPositionUnobstacled(&stCell);
    return nCondition;
}

// The stop goes out before anything the next event sends, because that event runs only after the
// caller has returned 1. Reversing this would let the stop cancel the new drive.
void EndTrapEscape(CZZPlanner* planner, AZZEvent* next, const char* text) {
    planner->ChangeEvent(next);
    SendStop(planner->GetData());
    LogTrapPose(planner->GetData(), kTrapEnds, text);
}

// Callers must return 1 so that the stop event runs. After a failed escape this makes a second
// stop, as EndTrapEscape has already sent one.
void EndPlan(CZZPlanner* planner, int condition) {
    planner->GetData()->poPlanningMessage->PublishPlanComplete(condition);
    planner->ChangeEvent(CEventZZStop::GetInstance());
}

}  // namespace

int CEventZZCheckTrapMonitor::m_nLastTrapCondition = eTRAP_MONITOR_FIRST_CHECK;

int CEventZZStop::Run(CZZPlanner* planner) {
    SendStop(planner->GetData());
    planner->GetData()->nExpectedBehavior = eNAVIGATION_BEHAVIOR_STOP;
    return 0;
}

int CEventZZBeginZZBhvr::Run(CZZPlanner* planner) {
    ZZPlannerData_t* pstData = planner->GetData();
    // The lane length is a constant, not measured from the map: a test room 1.2 m wide still gets
    // 20000 mm.
    pstData->poNavigationMessage->Zigzag(pstData->nZZDirection, pstData->nStartDirection,
                                         CZZPlanner::ZZ_LANE_LENGTH_MM);
    pstData->nExpectedBehavior = eNAVIGATION_BEHAVIOR_ZIGZAG;
    return 0;
}

int CEventZZBeginPathFollowingBhvr::Run(CZZPlanner* planner) {
    ZZPlannerData_t* pstData = planner->GetData();
    CGridMap* poMap = pstData->poGridMap.get();
    CPathPlanner* poPathPlanner = CPathPlanner::CreateInstance(poMap);
    Rectangular_t stRect = {};
    poMap->GetGridMapRect(&stRect);
    const XYInt32_t stGoal = {pstData->stGoal.nXmm, pstData->stGoal.nYmm};
    const XYInt32_t stRobot = {pstData->stNavigation.stRobotPose.nXmm,
                               pstData->stNavigation.stRobotPose.nYmm};
    // The goal is passed ahead of the robot's position, yet the points run towards the goal: for a
    // goal of (550, 350) the last point sent is (550, 350).
    const int nCount = poPathPlanner->PathPlanning(&stRect, &stGoal, &stRobot, 1);
    NAVI_Print("[CEventZZBeginPathFollowingBhvr] No. of points: %d (%d, %d) -> (%d, %d)\n", nCount,
               stRobot.nXmm, stRobot.nYmm, stGoal.nXmm, stGoal.nYmm);
    // A robot boxed in by walls ends up here. The trap detector is not asked, since the missing
    // path is taken as proof enough.
    if (nCount < 1) {
        NAVI_Print("[CEventZZBeginPathFollowingBhvr] Path is Blocked!\n");
        BeginTrapEscape(planner);
        return 1;
    }
    XYInt32_t* pstPoints = poPathPlanner->GetArrayPathPoints();
    for (int i = 0; i < nCount; ++i)
        NAVI_Print("[CEventZZBeginPathFollowingBhvr] (%d, %d)\n", pstPoints[i].nXmm, pstPoints[i].nYmm);
    pstData->poNavigationMessage->PathFollowing(nCount, pstPoints, kNoFinalHeading, false);
    pstData->nExpectedBehavior = eNAVIGATION_BEHAVIOR_PATHFOLLOWING;
    return 0;
}

int CEventZZBeginZZRegionFinding::Run(CZZPlanner* planner) {
    ZZPlannerData_t* pstData = planner->GetData();
    // Only a result of exactly 1 counts as a start found; any other value falls through to the
    // trap check.
    if (planner->GetStartPositionForZZCleaningParallelToXAxis(pstData) == 1) {
        NAVI_Print("[CEventZZBeginZZRegionFinding] Target point Exists\n");
        planner->ChangeEvent(CEventZZBeginPathFollowingBhvr::GetInstance());
        return 1;
    }
    NAVI_Print("[CEventZZBeginZZRegionFinding] Target point for zz planning can not be extracted......\n");
    // No start left can mean finished or walled off, and the detector tells them apart. A fully
    // covered room completes the plan; a closed room with unexplored floor beyond its wall starts
    // an escape.
    if (CTrapDetector::CreateInstance(pstData->poGridMap.get())
            ->CheckTrap(pstData->stNavigation.stRobotPose) >= 1) {
        NAVI_Print("[CEventZZBeginZZRegionFinding] Trap Occured!\n");
        BeginTrapEscape(planner);
    } else {
        planner->ChangeEvent(CEventZZCompleteZZCleaning::GetInstance());
    }
    return 1;
}

int CEventZZBeginTrapBhvr::Run(CZZPlanner* planner) {
    // No region has been classed yet, so the first-check class stands in and yields the default
    // distance and speed.
    SendTrapEscape(planner->GetData(), eTRAP_MONITOR_FIRST_CHECK);
    return 0;
}

int CEventZZCheckTrapMonitor::Run(CZZPlanner* planner) {
    ZZPlannerData_t* pstData = planner->GetData();
    // Call this once per periodic response, because each check adds one response period to the
    // escape's time. With a period of 5 s and a time-out of 10 s, the second check ends the
    // escape.
    const int nCondition = MonitorEscape(pstData);
    NAVI_Print("[CEventZZCheckTrapMonitor] Trap Condition : %d\n", nCondition);
    switch (nCondition) {
        case eTRAP_MONITOR_ESCAPED_CLEANING:
            EndTrapEscape(planner, CEventZZBeginZZRegionFinding::GetInstance(), "zz cleaning");
            return 1;
        case eTRAP_MONITOR_TIMEOUT_SMALL_REGION:
            EndTrapEscape(planner, CEventZZCleaningExceptionTimeOut::GetInstance(), "zz cleaning (timeout)");
            return 1;
        case eTRAP_MONITOR_TIMEOUT_LARGE_REGION:
            EndTrapEscape(planner, CEventZZCleaningExceptionOneRound::GetInstance(),
                          "zz cleaning (oneround)");
            return 1;
        case eTRAP_MONITOR_FIRST_CHECK:
        case eTRAP_MONITOR_SMALL_REGION:
        case eTRAP_MONITOR_LARGE_REGION:
            break;
        default:
            NAVI_PrintAt(eDEBG_ERROR, "\n[CEventZZBeginTrapBhvr] Invalid Trap Status! - %d\n", nCondition);
            break;
    }
    // The escape goes on; it is sent again only when the region class changes.
    if (nCondition == eTRAP_MONITOR_FIRST_CHECK || nCondition != m_nLastTrapCondition) {
        SendTrapEscape(pstData, nCondition);
        m_nLastTrapCondition = nCondition;
    }
    return 0;
}

int CEventZZCompleteZZCleaning::Run(CZZPlanner* planner) {
    NAVI_Print("\n\n[CEventZZCompleteZZCleaning] ZZ cleaning is perfectly completed!!!!\n\n");
    EndPlan(planner, ePLANNINGSERVICE_ZZPLANENDING_COMPLETE);
    return 1;
}

int CEventZZCleaningExceptionTimeOut::Run(CZZPlanner* planner) {
    NAVI_Print("\n*** [CEventZZCleaningExceptionTimeOut] Trap Escape Failed : TimeOut! ***\n");
    EndPlan(planner, ePLANNINGSERVICE_ZZPLANENDING_TIMEOUT);
    return 1;
}

int CEventZZCleaningExceptionOneRound::Run(CZZPlanner* planner) {
    NAVI_Print("\n*** [CEventZZCleaningExceptionOneRound] Trap Escape Failed : OneRounded! ***\n");
    EndPlan(planner, ePLANNINGSERVICE_ZZPLANENDING_ONEROUND);
    return 1;
}

// A new event class needs its own line here. The planner must not use its current event pointer
// afterwards, as it refers to one of these objects; GetInstance creates them afresh when the
// planner is initialised again.
void ZZEVENT_DestroyAll() {
    CEventZZStop::DestroyInstance();
    CEventZZBeginZZBhvr::DestroyInstance();
    CEventZZBeginPathFollowingBhvr::DestroyInstance();
    CEventZZBeginZZRegionFinding::DestroyInstance();
    CEventZZBeginTrapBhvr::DestroyInstance();
    CEventZZCheckTrapMonitor::DestroyInstance();
    CEventZZCompleteZZCleaning::DestroyInstance();
    CEventZZCleaningExceptionTimeOut::DestroyInstance();
    CEventZZCleaningExceptionOneRound::DestroyInstance();
}
