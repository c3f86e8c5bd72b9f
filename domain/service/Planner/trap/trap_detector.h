#pragma once
// Decides whether the robot is trapped once a planner finds no reachable floor left to clean:
// on a private copy of the planner's map it closes one-cell gaps beside cliffs and single
// unexplored cells, labels the connected areas of passable floor (values 2 to 7), and looks for
// an area apart from the robot's that is larger than 30 cells, holds a covered cell and reaches
// unexplored floor. Separate areas of at most 30 cells that the robot never drove over are
// noise: "/Navi" is told to mark them as obstacles. One object per process, used by the planning service's
// thread only.
#include "library/geometry_types.h"

class CGridMap;
class CLabeling;
class CNavigationServiceMessage;
struct Label_t;

class CTrapDetector {
public:
    static constexpr int TRAPPED = 3;
    static constexpr int NOISE_AREA_CELLS = 30;
    static constexpr int DRAWING_ID = 0x710;
    static constexpr int MARK_NOISE = 0x78;  // the obstacle value of a noise area's cells
    // Method 2: a trapped robot that still reaches more cells than this.
    static constexpr int TRAPPED_IN_LARGE_AREA_CELLS = 150;

    // Creates the detector on first use (map edits from the running service to "/Navi"); every
    // call copies `map` into the detector's own map.
    static CTrapDetector* CreateInstance(CGridMap* map);
    static void DestroyInstance();
    virtual ~CTrapDetector();
    CTrapDetector(const CTrapDetector&) = delete;
    CTrapDetector& operator=(const CTrapDetector&) = delete;

    void Initialize() {}
    // Copies `map` into the own map.
    void SetGridMap(CGridMap* map);
    // The own map: the last copy, with the edits of the checks since.
    CGridMap* GetGridMap() { return m_poGridMap; }

    // 3 when the robot is trapped, else 0. Edits the own map and leaves the path planner bound
    // to it.
    int CheckTrap(const XYThetaInt32_t& robotPose);
    // 1 when the flood from `pos` over explored floor reaches a cell beside unexplored floor.
    // With `mode` above 0, a position that the previous flood reached gives 0 at once.
    int CheckFrontierCell(int mode, XYInt32_t pos);

    // Preparation of the own map: the cells beside cliffs and the unexplored cells that covered
    // and obstacle cells close in become 0x41; cells observed only become unexplored.
    void FillObstacleNearCliff();
    void FillObstacleOneNoneCell();
    void ChangeFromExploredToNoneCell();

    // For the area of root record `index`: 0 when it has more than 30 cells or holds a cell the
    // robot covered; else its cells go to "/Navi" as obstacles and 1.
    int RemoveNoiseArea(Label_t* list, const int& index, const int& labelCount);
    // The first cell of the area of root record `index` (rows from the top of its rectangle)
    // that holds 2 or 3 in the own map: 1 and its centre, or 0.
    int GetPosOfCoveredCell(XYInt32_t* pos, CLabeling* labeling, const int& index);
    // The first cell of node `node` in storage order of value 2 or 3 whose eight neighbours are
    // all assigned, none of 4 or more, not all below 2: 1 and its centre, or 0.
    int GetPosOfCoveredCell(int node, XYInt32_t* pos);

    // The second trap test: 2 when a covered cell reaches unexplored floor while the robot
    // reaches more than 150 cells, 1 when it reaches fewer, else 0.
    int CheckTrapCondition(XYThetaInt32_t* robotPose);

    void DrawTrapCkeckPointReachable(XYInt32_t pos);    // green
    void DrawTrapCkeckPointUnreachable(XYInt32_t pos);  // red
    void ClearDrawing();

private:
    CTrapDetector();
    int CheckTrapCondition_method2(XYThetaInt32_t* robotPose);
    void DrawCheckPoint(XYInt32_t pos, unsigned char red, unsigned char green);

    static CTrapDetector* m_poInstance;

    CGridMap* m_poGridMap;
    CNavigationServiceMessage* m_poNavigationMessage;
};
