#pragma once
// ZZ (planner 1): covers all floor it can reach with zigzag lanes. It starts a zigzag at the
// robot; when a zigzag ends it looks on its copy of the map for the closest reachable cell
// beside unexplored space, drives there with path following and starts the next zigzag there.
// When no such cell is left it asks the trap detector whether floor remains that the robot
// cannot reach: if so a trap escape runs, watched by the trap monitor; otherwise cleaning is
// complete. Each step is an event (zz_planner_events.h), run to completion on every message.
#include <memory>

#include "Planner/aides/drive_failure_spots.h"
#include "Planner/aides/planner_navigation_data.h"
#include "Planner/aplanner.h"

class AZZEvent;
class CBlackBoxServiceMessage;
class CGridMap;
class CMapOperatorForZZPlan;
class CNavigationServiceMessage;
class CPlanningServiceMessage;

struct ZZPlannerData_t {
    ZZPlannerData_t();
    ~ZZPlannerData_t();
    ZZPlannerData_t(const ZZPlannerData_t&) = delete;
    ZZPlannerData_t& operator=(const ZZPlannerData_t&) = delete;

    // Message id, command, behaviour, condition and robot pose of the last 0x603 or 0x605.
    PlannerNavigationData_t stNavigation;
    // The behaviour last commanded (0 stop, 1 zigzag, 3 path following, 7 trap escape): a
    // response counts only when it comes from this one.
    int nExpectedBehavior;
    std::unique_ptr<CPlanningServiceMessage> poPlanningMessage;  // "PlanState"
    std::unique_ptr<CNavigationServiceMessage> poNavigationMessage;
    std::unique_ptr<CBlackBoxServiceMessage> poBlackBoxMessage;
    std::unique_ptr<CGridMap> poGridMap;  // the planning map, refreshed by every 0x603 and 0x605
    XYThetaInt32_t stGoal;                // x, y: where the next zigzag starts
    int nZZDirection;                     // zigzag word 0: 3 (+y) or 4 (-y); 0 when no start was found
    int nStartDirection;                  // zigzag word 1: 1 (+x) or 2 (-x)
    int nResult;                          // what OnMessageHandler returns: never the end of the plan
};

class CZZPlanner : public APlanner {
public:
    static constexpr int ZZ_LANE_LENGTH_MM = 20000;
    // The closest-cell search gives up when one cell has come back this many times in a row
    // after its first return.
    static constexpr int MAX_REPEATED_GOAL = 2;

    explicit CZZPlanner(short number = ePLANNER_ZZ);
    ~CZZPlanner() override;
    CZZPlanner(const CZZPlanner&) = delete;
    CZZPlanner& operator=(const CZZPlanner&) = delete;

    // Takes the message into the planner data, then runs the current event until one waits.
    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNamePlanner; }
    // Creates the data, the planning map and the senders; STOP becomes current without running.
    int Initialize() override;
    // Frees the data and the event singletons.
    int Finalize() override;

    void ChangeEvent(AZZEvent* next);
    // Copies the message into the data and picks the next event: 1 when the current event is to
    // run, 0 when the message changes nothing.
    int CheckMessage(AServiceMessage* message);

    // Where the next zigzag starts: goal, zigzag and start direction in `data`. 1 found, 0 none
    // (zigzag direction 0).
    int GetStartPositionForZZCleaningParallelToXAxis(ZZPlannerData_t* data);
    // One search with the wavefront (or the path planner's flood) closest-cell search; enclosed
    // single unexplored cells are filled first. With `markRejected`, a closest cell without an
    // unexplored cell around it is marked in the planning map so that the next search moves on.
    int FindGoalPositionParallelToXAxis(ZZPlannerData_t* data, CMapOperatorForZZPlan* mapOperator,
                                        bool avoidDoorSills, int dilation, bool markRejected);
    int FindGoalPositionParallelToXAxisUsingFastPlanning(ZZPlannerData_t* data,
                                                         CMapOperatorForZZPlan* mapOperator,
                                                         bool avoidDoorSills, int dilation,
                                                         bool markRejected);

    // Null before Initialize and after Finalize.
    ZZPlannerData_t* GetData() { return m_pstData.get(); }
    AZZEvent* GetCurrentEvent() { return m_poEvent; }

    static const char* const m_pcNamePlanner;

private:
    using ClosestCellSearch_t = int (CMapOperatorForZZPlan::*)(CGridMap*, XYThetaInt32_t, int*, int*, int,
                                                               bool);

    int CommandHandlerStartZZ();
    int CommandHandlerResumeZZ();
    int CommandHandlerEndZZBhvr();
    int CommandHandlerEndPFBhvr();
    int CommandHandlerCheckTrap();
    int CommandHandlerRestartTrap();
    int FindGoalPosition(ZZPlannerData_t* data, CMapOperatorForZZPlan* mapOperator, bool avoidDoorSills,
                         int dilation, bool markRejected, ClosestCellSearch_t search, const char* name);
    // Goal, start direction and zigzag direction for a goal cell `goal`.
    void SelectGoal(ZZPlannerData_t* data, CMapOperatorForZZPlan* mapOperator, XYInt32_t goal);
    // Counts a failed drive to the goal; once the drives keep failing in the same places (to one
    // goal, or to goals taking turns), the goal of the last one and the unexplored cells beside it
    // become filled obstacles here and in the navigation map, so that the next search moves on
    // instead of planning the drives for ever.
    void GiveUpGoalFailingInPlace();

    AZZEvent* m_poEvent = nullptr;
    std::unique_ptr<ZZPlannerData_t> m_pstData;
    CDriveFailureSpots m_oFailedDrives;  // since the last arrival or start
};
