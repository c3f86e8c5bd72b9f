#pragma once
// MACRO (planner 4): cleans the area that the robot has travelled around. The covered track,
// closed by a straight line back to the origin, outlines the area; the planner reshapes its map
// into the area, puts the area into the navigation map and has the macro behaviour clean it in
// lanes. Leftover parts are reached with path following; the whole area is cleaned a second
// time with lanes turned by 90 degrees, and the robot drives back to the initial pose. Each step
// is an event (macro_planner_events.h), run to completion on every message.
#include <memory>
#include <vector>

#include "Planner/aides/planner_navigation_data.h"
#include "Planner/aplanner.h"

class AMacroEvent;
class CGridMap;
class CNavigationServiceMessage;
class CPlanningServiceMessage;

struct MacroPlannerData {
    MacroPlannerData();
    ~MacroPlannerData();
    MacroPlannerData(const MacroPlannerData&) = delete;
    MacroPlannerData& operator=(const MacroPlannerData&) = delete;

    // Message id, command, command type, behaviour, status and robot pose of the last 0x603 or
    // 0x605.
    PlannerNavigationData_t stNavigation;
    std::unique_ptr<CPlanningServiceMessage> poPlanningMessage;  // "PlanState"
    std::unique_ptr<CNavigationServiceMessage> poNavigationMessage;
    std::unique_ptr<CGridMap> poGridMap;  // the planning map, reshaped into the area
    XYThetaInt32_t stInitialPose;         // where the run ends: the origin, heading 0
    XYThetaInt32_t stTargetPose;          // goal of the next path following
    int nDirection;                       // lane advance of the macro behaviour
    int nStartDirection;                  // side of the first lane
    int nSearchingAxis;                   // CMapOperatorForMacroPlan::eSearchingAxis_t
    int nStartSearchingAxis;              // the axis the area's extents chose when it was set up
    int nNumOfRepeated;                   // passes finished: 0, 1, 2, then 3 while driving home
    bool bGoingToInitialPose;
    bool bAreaReady;
    Rectangular_t stRect;                   // bounding rectangle of the area
    std::vector<XYInt32_t> vecMacroPoints;  // the area's outline
    bool bRectDrawn;
    bool bFirstMacroCommand;  // the next macro request makes the behaviour read the outline again
    int nClosedLoopDistance;  // mm
    int nOriginX;             // mm
    int nOriginY;             // mm
};

class CMacroPlanner : public APlanner {
public:
    static constexpr int DEFAULT_CLOSED_LOOP_DISTANCE_MM = 1000;
    static constexpr int DEFAULT_ORIGIN_X_MM = 550;
    static constexpr int DEFAULT_ORIGIN_Y_MM = 50;
    // An area must be wider than this in x.
    static constexpr int MIN_AREA_WIDTH_MM = 200;
    // Map-viewer object of the area's rectangle.
    static constexpr int DRAW_ID_RECT = 0x851;

    explicit CMacroPlanner(short number = ePLANNER_MACRO);
    ~CMacroPlanner() override;
    CMacroPlanner(const CMacroPlanner&) = delete;
    CMacroPlanner& operator=(const CMacroPlanner&) = delete;

    // Takes a 0x603 or 0x605 into the data, then runs the current event until one waits; 1 when
    // the plan is over.
    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNamePlanner; }
    // Creates the data and reads the keys; STOP becomes current without running.
    int Initialize() override;
    // Frees the data and the event singletons.
    int Finalize() override;

    // 1 for a 0x603 or 0x605, copied and acted on; else 0.
    int CheckMessage(AServiceMessage* message);
    void ChangeEvent(AMacroEvent* next);
    void SetTermination(int termination);
    int GetTermination() const { return m_nTermination; }

    // Area set-up (start event): 1 when the step succeeded.
    int GetMacroAreaWithCovered(MacroPlannerData* data);
    int CheckValidForMacroAreaPoints();
    int GetMacroAreaPointsWithCovered(MacroPlannerData* data);
    void SetInitialPoint(MacroPlannerData* data);
    // Lane advance and first-lane side from the robot's row or column of the outline.
    void GetMacroDirection(MacroPlannerData* data);
    // The outline as map edits of covered cells for the navigation map.
    void MakeMapForMacroBehavior(const XYInt32_t* points, int count);
    // The outline, the area's map-viewer rectangle and the directions for a new pass; after
    // ClearMap the navigation map holds nothing but the outline.
    void SendAreaToNavigation(MacroPlannerData* data);
    // Where the next pass over a leftover part starts; 1 found, 0 none (nDirection 0).
    int GetStartPositionForMacroCleaningAlongXAxis(MacroPlannerData* data);
    int GetStartPositionForMacroCleaningAlongYAxis(MacroPlannerData* data);
    // Ends the plan with a plan-complete condition.
    void EndPlan(int condition);

    // Recovery steps for a robot that lost the area. 1 when the robot stands outside the area's
    // lanes, with the target set to the nearest usable outline point, area cell or the origin.
    int CheckOutOfMacroPointsArea();
    // After a failed path following: outside the area back into it; inside, the region search
    // once more, and at the second failure in a row the end of the plan.
    void ExceptionHandlerEndPFBhvr();

    void DrawRect(Rectangular_t rect);
    void ClearDrawRect();

    // Null before Initialize and after Finalize.
    MacroPlannerData* GetData() { return m_pstData.get(); }
    AMacroEvent* GetCurrentEvent() { return m_poEvent; }

    static const char* const m_pcNamePlanner;

private:
    int CommandHandlerStartMacro();
    int CommandHandlerBeginStateFlowMacro();
    int CommandHandlerResumeMacro();
    int CommandHandlerStopMacro();
    int CommandHandlerEndMacroBhvr();
    int CommandHandlerEndPFBhvr();
    int GetStartPosition(MacroPlannerData* data, bool alongX);

    AMacroEvent* m_poEvent = nullptr;
    std::unique_ptr<MacroPlannerData> m_pstData;
    int m_nTermination = 0;
    int m_nPathFollowingFailures = 0;  // of ExceptionHandlerEndPFBhvr, reset at the plan's end
};
