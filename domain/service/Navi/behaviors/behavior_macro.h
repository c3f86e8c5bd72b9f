#pragma once
// MACRO (behaviour 10): cleans the inside of an area the user has shown the robot in parallel
// line-following lanes 200 mm apart. The area is the outline of covered cells around the
// requested rectangle; a macro map of its own marks what lies outside it. Each lane runs from
// the robot across the area to a margin before the outline; the behaviour completes when no
// further lane fits, the next lane is already clean, or the robot leaves the area or its lane.
#include <memory>
#include <vector>

#include "Navi/behaviors/abehavior.h"
#include "Navi/behaviors/lane_drawing.h"
#include "catalog/das_records.h"
#include "library/geometry_types.h"

class CGridMap;

class CBehaviorMacro : public ABehavior {
public:
    // A cell of the macro map outside the area; inside cells hold 0.
    static constexpr int MACRO_OUTSIDE = 0x7fff;

    CBehaviorMacro(short number, CGridMap* map) : ABehavior(number, map) {}

    // 0x303 runs one step (running or complete); anything else: running.
    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }
    int Initialize() override;
    int Finalize() override;

    static const char* const m_pcNameBehavior;

    int StartBehaviorMacro(AServiceMessage* message);
    int NotifyMotionStateChange(AServiceMessage* message);
    void SetMacroBehaviorParam();
    int ExecuteBehaviorMacro(AServiceMessage* message);
    // Lanes along y advancing in x (directions 1, 2) and lanes along x advancing in y (3, 4):
    // 0 while a lane runs or after one was started, 3 when the run is over.
    int ExecuteZigzagToX(int direction);
    int ExecuteZigzagToY(int direction);

    // Area geometry. The outline is every covered cell (value 3) around the rectangle, as cell
    // corners; the macro map marks the cells outside it.
    void GetMacroAreaPoints(CGridMap* map, Rectangular_t rect, XYInt32_t* points, int capacity, int* count);
    void FillObstaclesOuterPolygonMacroArea(CGridMap* map, Rectangular_t rect, XYInt32_t* points, int count);
    // The extent of the outline on a row (a column): -1 for both when the row has no point.
    void FindMinMaxOfXmmOnPolygonMacroArea(XYInt32_t* points, int count, int y, int* min, int* max);
    void FindMinMaxOfYmmOnPolygonMacroArea(XYInt32_t* points, int count, int x, int* min, int* max);
    // 1 when the robot's cell lies on no row or column of the outline.
    int CheckOutOfRangeForMacroPointsArea(CGridMap* map, Rectangular_t rect, XYInt32_t* points, int count,
                                          XYInt32_t robot);

    // Lanes.
    bool CanNewLineBeGeneratedAlongXAxis(int step);
    bool CanNewLineBeGeneratedAlongYAxis(int step);
    void GetStartDestPosFromMacroPoints(XYThetaInt32_t* start, XYThetaInt32_t* dest);
    void GetStartDestPosFromReferenceLine(XYThetaInt32_t* start, XYThetaInt32_t* dest);
    // The lane's end before the next outside cell of `map` (the macro map) in the lane code's
    // sense; 0x7fffffff when there is none.
    int GetNearestYGoalWithObstacleToYAxis(CGridMap* map, int x, int unused1, int unused2);
    int GetNearestXGoalWithObstacleToXAxis(CGridMap* map, int y, int unused1, int unused2);
    bool IsReferenceLineCleaned();
    bool IsLineCleanedAlongXAxis();
    bool IsLineCleanedAlongYAxis();
    // 1 when the lane from `start` over `length` mm, with the lines one cell beside it, is
    // covered or blocked across the area, or runs over outside cells.
    int IsLineFilledParallelToYAxis(CGridMap* map, XYThetaInt32_t start, int length);
    int IsLineFilledParallelToXAxis(CGridMap* map, XYThetaInt32_t start, int length);
    // The inside run of `map` through `position`: its ends one cell before the outside cells
    // in both senses; 1 when both were found within 1000 mm beyond the rectangle.
    int FindBothLineBoundaryParallelToXAxis(CGridMap* map, XYInt32_t position, int* min, int* max);
    int FindBothLineBoundaryParallelToYAxis(CGridMap* map, XYInt32_t position, int* min, int* max);

    // Checks.
    int IsMacroBHVREnded();
    int GetDistanceToRefLine();
    bool IsCarpetMacroArea();
    // The margin between a lane's end and the outline: two cells, three on carpet.
    int GetCellSize();

    void DrawZZLine(int x0, int y0, int x1, int y1);
    void ClearZZLineDrawing();

    // Debug aids.
    int CalculateDistanceToObstacle(CGridMap* map, XYThetaInt32_t pose, int direction);
    void PrintMap(CGridMap* map, Rectangular_t rect);

    // What the tests look at.
    CGridMap* GetMacroMap() { return m_poMacroMap.get(); }
    int GetReferenceLine() const { return m_nReferenceLine; }
    int GetOutlinePointCount() const { return m_nNoMacroMaxPoints; }
    bool IsReferenceLineMode() const { return m_bReferenceLineMode; }
    bool IsCarpet() const { return m_bCarpet; }

private:
    int HandleCommandBehavior(AServiceMessage* message) override;
    int HandlePublishMotionState(AServiceMessage* message) override;
    int HandlePublishDASSensorData(AServiceMessage* message) override;

    // The lane step shared by both axes: `alongY` for lanes parallel to the y axis.
    int ExecuteZigzag(int direction, bool alongY);
    bool CanNewLineBeGenerated(int step, bool alongY);
    int GetNearestGoal(CGridMap* map, int across, bool alongY);
    bool IsLineCleaned(bool alongY);
    int IsLineFilled(CGridMap* map, XYThetaInt32_t start, int length, bool alongY);
    int FindBothLineBoundary(CGridMap* map, XYInt32_t position, int* min, int* max, bool alongY);
    // Whether the row (`onRow`) or column `line` holds outline points, and their extent.
    bool FindMinMaxOnPolygon(XYInt32_t* points, int count, int line, bool onRow, int* min, int* max);
    // Rebuilds the macro map from the stored outline.
    void BuildMacroMap();
    void SetLaneCodeAndMode(bool alongY);
    // The macro map's value at a position; outside when there is no macro map.
    int MacroCell(CGridMap* map, int x, int y);

    SensorData_t m_stSensorData = {};
    XYThetaInt32_t m_stStartPos = {};
    XYThetaInt32_t m_stDestPos = {};
    bool m_bParameterPending = false;
    Rectangular_t m_stRect = {};
    int m_nCurrentMotionState = 0;
    int m_nCurrentBehaviorParam = 0;
    int m_nStartParity = 1;
    XYInt32_t m_nStartPositionForZigzag = {};
    int m_nReferenceLine = 0;
    int m_nLanesDriven = 0;
    int m_nLaneCode = 0;
    int m_nLaneSpacing = 0;
    int m_nLeftMargin = 0;
    int m_nRightMargin = 0;
    int m_nVelocity = 0;
    int m_nAvoidanceMode = 0;
    int m_nHeadingThreshold = 0;
    int m_nCellSizeMM = 0;
    std::vector<XYInt32_t> m_vecMacroPoints;
    int m_nNoMacroMaxPoints = 0;
    bool m_bReferenceLineMode = false;
    std::unique_ptr<CGridMap> m_poMacroMap;
    int m_nCarpetCount = 0;
    bool m_bCarpet = false;
    CLaneDrawing m_oLaneDrawing;
};
