#pragma once
// Grid-map toolbox of the sector-based planner: 3 m sectors and their index, rays and local tests
// on the planning map, wave potentials from the robot with the closest reachable cell next to
// uncleaned floor, the fake map (the planning map with synthetic marks), forced map edits sent to
// the navigation service, and map-viewer drawings.
//
// The aids read a cell as its unsigned low byte and group it as: 0 and 1 uncovered (never or only
// seen), 2 and 3 covered (2 is the planner's start mark), 4 and more obstacle. The potentials live
// in the path planner singleton: each potential operation overwrites them, so a caller reads them
// right after its own call.
#include <cstdint>

#include "library/geometry_types.h"

class CGridMap;
class CNavigationServiceMessage;
class CPathPlanner;

// Map-viewer object ids of the sector planner.
enum eSectorDrawId_t {
    eSECTOR_DRAW_ID_FIRST = 0x700,
    eSECTOR_DRAW_ID_TRAP_ESCAPE_TARGET = 0x705,
    eSECTOR_DRAW_ID_TRAP_START = 0x707,
    eSECTOR_DRAW_ID_LAST = 0x70C,
};

class CPlanAideForCommonSector {
public:
    static constexpr int SECTOR_SIZE_MM = 3000;
    // The sector index addresses SECTOR_GRID_DIM x SECTOR_GRID_DIM sectors whose first corner lies
    // at (SECTOR_GRID_ORIGIN_MM, SECTOR_GRID_ORIGIN_MM).
    static constexpr int SECTOR_GRID_DIM = 100;
    static constexpr int SECTOR_GRID_ORIGIN_MM = -150000;
    // Points of one map-edit request.
    static constexpr int MAP_EDIT_RUN = 50;

    CPlanAideForCommonSector();
    virtual ~CPlanAideForCommonSector();

    // The sender of forced map edits; not owned.
    void SetNavigationServiceMessage(CNavigationServiceMessage* sender) { m_poNaviMessage = sender; }

    // Geometry and quantisation.
    void GetQuantizedSector(Rectangular_t* out, const XYThetaInt32_t* pos);
    // The first sector of a run: the robot's sector from the robot's row up.
    void GetInitQuantizedSector(Rectangular_t* out, const XYThetaInt32_t* pos);
    int GetSectorIndex(const Rectangular_t* rect);
    // 0 when pos lies inside rect (out = rect); else 1 with every side that pos lies beyond moved
    // to 100 + 100 x n mm past pos.
    int GetRectIncludingPos(Rectangular_t* out, const Rectangular_t* rect, const XYThetaInt32_t* pos, int n);
    void GetFakeRect(Rectangular_t* out, const XYThetaInt32_t* pos, int half);
    bool CheckPointInRect(const Rectangular_t* rect, const XYInt32_t* point, int margin);
    bool CheckPointInRect(const Rectangular_t* rect, const XYThetaInt32_t* point, int margin);
    bool CheckVicinity(const XYThetaInt32_t* a, const XYThetaInt32_t* b, int d);
    int GetPow(int n);
    int GetAtan2Deg(int angle);
    int GetAngleNearDiff(int a, int b);

    // Rays and local tests.
    // From pos along an axis direction (0, 2, 4 or 6): 1 when a covered cell comes before an
    // obstacle and before the walk leaves rect widened by one cell, else 0 (also for any other
    // direction).
    int CheckReachable(CGridMap* map, const XYInt32_t* pos, const Rectangular_t* rect, Direction_t dir);
    bool CheckFilledPossible(CGridMap* map, const Rectangular_t* rect, const XYInt32_t* pos);
    // The first existing uncovered neighbour of pos (up, down, left, right) as its cell corner.
    int CheckUncoveredAround(XYInt32_t* out, CGridMap* map, const XYInt32_t* pos, const Rectangular_t* rect);
    // The first existing covered neighbour of pos (up, down, left, right) that the planner's last
    // potentials reach.
    int CheckReachableCovered4DirectionFast(XYInt32_t* out, CGridMap* map, CPathPlanner* planner,
                                            const XYInt32_t* pos);
    // The nearest covered cell along the axes from pos (up to 29 cells), looked for only along the
    // sector sides that pos lies near.
    int CheckReachableCovered4Direction(XYInt32_t* out, CGridMap* map, const Rectangular_t* rect,
                                        const XYInt32_t* pos);

    // Potentials from pos over rect (grown to hold pos). Both clear the explored-only marks inside
    // rect and mark the cell of pos with 2 in `map`. option 1: unexplored cells block the wave;
    // flag: door sills block too.
    CPathPlanner* GetMapPotential(CGridMap* map, const Rectangular_t* rect, const XYThetaInt32_t* pos,
                                  int option, bool flag);
    // The reachability flood: every reachable cell gets potential 1.
    CPathPlanner* GetMapPotentialFast(CGridMap* map, const Rectangular_t* rect, const XYThetaInt32_t* pos,
                                      int option, bool flag);
    // 1 with the uncovered cell next to the nearest reachable cell inside rect, -1 (out unchanged)
    // when there is none.
    int GetClosestUncoveredCell(XYInt32_t* out, CGridMap* map, const XYThetaInt32_t* pos,
                                const Rectangular_t* rect, bool flag);
    // 1 with the nearest reachable cell of rect that touches uncovered floor, or -1.
    int GetClosestCoveredCell(XYInt32_t* out, CGridMap* map, const XYThetaInt32_t* pos,
                              const Rectangular_t* rect, bool flag);

    // The fake map.
    // Uncovered cells of rect that covered cells bound along one axis become covered.
    void FillCoveredToFakeMap(CGridMap* map, const Rectangular_t* rect, const Rectangular_t* subRect,
                              const XYThetaInt32_t* pos);
    // Uncovered cells of rect become filled obstacles.
    void FillObstacleToFakeMap(CGridMap* map, const Rectangular_t* rect);
    // Uncovered cells of target that a flood from pos over area reaches become filled obstacles,
    // quadrant by quadrant from the first reached cell of target.
    void FillObstacleToFakeMap(CGridMap* map, const Rectangular_t* area, const Rectangular_t* target,
                               const XYThetaInt32_t* pos);
    // Every cell of 2 or more of src within rect widened by 400 mm is copied into dst.
    void MakeFakeMap(CGridMap* dst, CGridMap* src, const Rectangular_t* rect);
    // Every cell of the rectangle (its sides inclusive) that is only observed becomes unexplored.
    void SetExploredOnlyToNoneInRect(CGridMap* map, const Rectangular_t* rect);

    // Map edits of `value` for the points, MAP_EDIT_RUN per request: 1 when all went out, 0 when
    // there was nothing to send or no sender, -1 when a request could not be sent.
    int SetCellPropertyForcibly(XYInt32_t* points, int count, int value);

    // Map-viewer drawings (each id has its fixed width and colour).
    void DrawSectorPoints(XYInt32_t pos, int id);
    void DrawSubRect(Rectangular_t rect, int id);
    void DrawCircle(XYThetaInt32_t pos, int id);
    void ClearObject(int id);
    void ClearAllObject();
    // Debug dumps of a rectangle's potentials (every `step` mm) or cell values, top row first.
    void PrintPotentialValue(CPathPlanner* planner, const Rectangular_t* rect, int step);
    void PrintMap(CGridMap* map, Rectangular_t rect);

protected:
    // The cell under p as the aids read it: the unsigned low byte, 0 off the map.
    static int CellByte(CGridMap* map, XYInt32_t p);
    static bool IsUncovered(int cellByte);
    static bool IsCovered(int cellByte);
    static bool IsBlocking(int cellByte);

    CNavigationServiceMessage* m_poNaviMessage;
    CGridMap* m_poGridMap;

private:
    // Steps 1 to 3 of both potential operations: the map prepared, the wave's rectangle and origin.
    void PrepareMapPotential(CGridMap* map, const Rectangular_t* rect, const XYThetaInt32_t* pos,
                             Rectangular_t* region, XYInt32_t* origin);
    static int CellPotential(CPathPlanner* planner, XYInt32_t p);
    void PrintRows(const Rectangular_t* rect, int step, const char* format, CPathPlanner* planner,
                   CGridMap* map);
};
