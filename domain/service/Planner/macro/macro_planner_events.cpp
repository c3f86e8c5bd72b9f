/*
 * Runs the plan as a state machine in which each Run either sends one request and returns 0 to
 * wait for the answer, or picks the next event and returns 1 so that it runs within the same
 * message. Area set-up leads to the macro request; region finding then chooses between a drive to
 * a leftover part and the completion step, which starts the next pass, sends the robot home or
 * ends the plan. The events keep no state themselves: nNumOfRepeated and bGoingToInitialPose in
 * the planner's data decide the branches.
 */
#include "Planner/macro/macro_planner_events.h"

#include "library/navi_print.h"
#include "library/path_planner.h"
#include "Planner/macro/macro_planner.h"
#include "Planner/macro/map_operator_for_macro_plan.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "library/grid_map.h"

namespace {

// Sent as the heading of a path whose final orientation does not matter; it appears as 2147483647
// in the request.
constexpr int kNoFinalHeading = 0x7fffffff;
constexpr int kPlanStatusStarted = 0;
// Region finding stops searching at this count, but the completion event spells out the cases 1
// and 2 itself, so raising this value alone adds no pass.
constexpr int kPassesPerArea = 2;

}  // namespace

int CEventMacroStart::Run(CMacroPlanner* planner) {
    MacroPlannerData* pstData = planner->GetData();
    pstData->nNumOfRepeated = 0;
    pstData->bGoingToInitialPose = false;
    pstData->bAreaReady = false;
    // The order matters: the validity check judges the rectangle and map already held in the data,
    // and && stops at the first step that fails, so bAreaReady stays false unless all three
    // succeed.
    if (planner->GetMacroAreaWithCovered(pstData) == 1 && planner->CheckValidForMacroAreaPoints() == 1 &&
        planner->GetMacroAreaPointsWithCovered(pstData) == 1) {
        pstData->bAreaReady = true;
        pstData->bFirstMacroCommand = true;
        planner->SetInitialPoint(pstData);
        // Region finding flips the axis after each pass, so an earlier run may have left the other
        // one here.
        pstData->nSearchingAxis = pstData->nStartSearchingAxis;
        planner->SendAreaToNavigation(pstData);
        pstData->poPlanningMessage->PublishPlanStatus(kPlanStatusStarted);
        planner->ChangeEvent(CEventMacroBeginMacroBhvr::GetInstance());
        return 1;
    }
    NAVI_Print("****[MacroStart] SEND ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION ***\n");
    // No request has gone to navigation at this point, so a refused area leaves the navigation map
    // as it was.
    planner->EndPlan(ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION);
    return 1;
}

int CEventMacroStop::Run(CMacroPlanner* planner) {
    planner->ChangeEvent(CEventMacroStop::GetInstance());
    planner->SetTermination(ePLANNER_RESULT_PLAN_OVER);
    return 0;
}

int CEventMacroBeginMacroBhvr::Run(CMacroPlanner* planner) {
    MacroPlannerData* pstData = planner->GetData();
    // A finished path following leads here both from a leftover part and from the drive home; this
    // flag tells them apart, and without it the robot would start cleaning again at the initial
    // pose.
    if (pstData->bGoingToInitialPose) {
        NAVI_Print("[CEventMacroBeginMacroBhvr] Go initial points (%d), Finished !!\n",
                   pstData->nNumOfRepeated);
        planner->ChangeEvent(CEventMacroCompleteMacroCleaning::GetInstance());
        return 1;
    }
    pstData->poNavigationMessage->Macro(pstData->nDirection, pstData->nStartDirection, pstData->stRect,
                                        pstData->bFirstMacroCommand);
    // Cleared once sent, so that running this event again on a periodic response repeats the
    // request without making the behaviour read the outline anew.
    pstData->bFirstMacroCommand = false;
    NAVI_Print("[CEventMacroBeginMacroBhvr] pstMacroPlannerData->pstRobotPose(%d,%d)\n",
               pstData->stNavigation.stRobotPose.nXmm, pstData->stNavigation.stRobotPose.nYmm);
    return 0;
}

int CEventMacroBeginPathFollowingBhvr::Run(CMacroPlanner* planner) {
    MacroPlannerData* pstData = planner->GetData();
    CGridMap* poMap = pstData->poGridMap.get();
    CPathPlanner* poPathPlanner = CPathPlanner::CreateInstance(poMap);
    Rectangular_t stRect = {0, 0, 0, 0};
    poMap->GetGridMapRect(&stRect);
    // A copy, because the path planner takes the target through a non-const pointer; stTargetPose
    // stays as it was for the next run of this event.
    XYInt32_t stTarget = {pstData->stTargetPose.nXmm, pstData->stTargetPose.nYmm};
    const XYInt32_t stRobot = {pstData->stNavigation.stRobotPose.nXmm,
                               pstData->stNavigation.stRobotPose.nYmm};
    const int nCount = poPathPlanner->PathPlanning(&stRect, &stTarget, &stRobot, 1);
    NAVI_Print("[CEventMacroBeginPathFollowingBhvr] No. of points: %d (%d, %d) -> (%d, %d)\n", nCount,
               stRobot.nXmm, stRobot.nYmm, stTarget.nXmm, stTarget.nYmm);
    // The pose's angle is a hundred times finer than the heading sent, so 9000 would become 90; it
    // counts only on the way home.
    const int nHeading = pstData->bGoingToInitialPose ? pstData->stTargetPose.nTheta / 100 : kNoFinalHeading;
    NAVI_Print("[CEventMacroBeginPathFollowingBhvr] nTargetHeading_%d\n", nHeading);
    if (nCount >= 1) {
        XYInt32_t* pstPoints = poPathPlanner->GetArrayPathPoints();
        for (int i = 0; i < nCount; ++i)
            NAVI_Print("[CEventMacroBeginPathFollowingBhvr] (%d, %d)\n", pstPoints[i].nXmm,
                       pstPoints[i].nYmm);
        pstData->poNavigationMessage->PathFollowing(nCount, pstPoints, nHeading, false);
    } else {
        // Without a planned path the bare target still goes out, since this event returns 0 and
        // would otherwise wait for an answer to a request it had not sent.
        pstData->poNavigationMessage->PathFollowing(1, &stTarget, nHeading, false);
    }
    return 0;
}

int CEventMacroBeginMacroRegionFinding::Run(CMacroPlanner* planner) {
    MacroPlannerData* pstData = planner->GetData();
    // Also catches a count of 3, set before the drive home: the completion event then takes its
    // default branch and ends the plan instead of searching again.
    if (pstData->nNumOfRepeated >= kPassesPerArea) {
        NAVI_Print("[CEventMacroBeginMacroRegionFinding]  Macro Planning Completed !!!! (%d)\n",
                   pstData->nNumOfRepeated);
        planner->ChangeEvent(CEventMacroCompleteMacroCleaning::GetInstance());
        return 1;
    }
    const bool bFound = (pstData->nSearchingAxis == CMapOperatorForMacroPlan::eSEARCHING_AXIS_X
                             ? planner->GetStartPositionForMacroCleaningAlongXAxis(pstData)
                             : planner->GetStartPositionForMacroCleaningAlongYAxis(pstData)) == 1;
    if (!bFound) {
        // Finding nothing is what finishes a pass. Count and axis must change before the
        // completion event runs, as it branches on the count: 0 becomes 1 and starts the second
        // pass, 1 becomes 2 and sends the robot home.
        ++pstData->nNumOfRepeated;
        pstData->nSearchingAxis = pstData->nSearchingAxis == CMapOperatorForMacroPlan::eSEARCHING_AXIS_X
                                      ? CMapOperatorForMacroPlan::eSEARCHING_AXIS_Y
                                      : CMapOperatorForMacroPlan::eSEARCHING_AXIS_X;
    }
    NAVI_Print("[CEventMacroBeginMacroRegionFinding] pstMacroPlannerData->nNumOfRepeated_%d\n",
               pstData->nNumOfRepeated);
    if (bFound) {
        planner->ChangeEvent(CEventMacroBeginPathFollowingBhvr::GetInstance());
    } else {
        NAVI_Print(
            "[CEventMacroBeginMacroRegionFinding] Target point for macro planning can not be "
            "extracted......\n");
        planner->ChangeEvent(CEventMacroCompleteMacroCleaning::GetInstance());
    }
    return 1;
}

int CEventMacroCompleteMacroCleaning::Run(CMacroPlanner* planner) {
    MacroPlannerData* pstData = planner->GetData();
    // The count moves through 1 (second pass), 2 (drive home, which sets 3) and 3 (end of the
    // plan).
    switch (pstData->nNumOfRepeated) {
        case 1: {
            NAVI_Print(
                "[CEventMacroCompleteMacroCleaning] 90 deg. repeated cleaning mode!!!!! macro cleaning "
                "starts again!!!!!\n");
            CGridMap* poMap = pstData->poGridMap.get();
            // Borrowed from the vector, so the outline must not be resized while the fill steps
            // below use it.
            const XYInt32_t* pstPoints = pstData->vecMacroPoints.data();
            const int nCount = static_cast<int>(pstData->vecMacroPoints.size());
            CMapOperatorForMacroPlan oOperator;
            // Has to come before the fills, which rebuild the area from the stored outline; it
            // drops what the first pass marked as covered.
            poMap->ClearMap();
            oOperator.FillObstaclesOuterPolygonMacroArea(poMap, pstData->stRect, pstPoints, nCount);
            oOperator.FillNoneInnerPolygonMacroArea(poMap, pstData->stRect, pstPoints, nCount);
            oOperator.FillCoveredInPolygonMacroPoints(poMap, pstData->stRect, pstPoints, nCount);
            planner->SendAreaToNavigation(pstData);
            planner->ChangeEvent(CEventMacroBeginMacroBhvr::GetInstance());
            return 1;
        }
        case 2:
            NAVI_Print(
                "*** [CEventMacroCompleteMacroCleaning] pstMacroPlannerData->pstInitialPose(%d,%d,%d)\n",
                pstData->stInitialPose.nXmm, pstData->stInitialPose.nYmm, pstData->stInitialPose.nTheta);
            // Moves the count past 2, so that the next completion ends the plan rather than
            // sending the robot home again.
            pstData->nNumOfRepeated = 3;
            pstData->bGoingToInitialPose = true;
            pstData->stTargetPose = pstData->stInitialPose;
            planner->ChangeEvent(CEventMacroBeginPathFollowingBhvr::GetInstance());
            return 1;
        default:
            planner->EndPlan(ePLANNINGSERVICE_MACROPLANENDING_COMPLETE);
            return 1;
    }
}

// Pointers to events obtained earlier dangle after this, including a planner's current event, so
// no event may be run until a new one has been set.
void MACROEVENT_DestroyAll() {
    CEventMacroStart::DestroyInstance();
    CEventMacroStop::DestroyInstance();
    CEventMacroBeginMacroBhvr::DestroyInstance();
    CEventMacroBeginPathFollowingBhvr::DestroyInstance();
    CEventMacroBeginMacroRegionFinding::DestroyInstance();
    CEventMacroCompleteMacroCleaning::DestroyInstance();
}
