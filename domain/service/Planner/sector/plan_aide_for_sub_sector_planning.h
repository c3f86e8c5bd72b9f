#pragma once
// Sub-sector planning of the sector-based planner: inside one 3 m sector, the next rectangle of
// uncleaned floor for the sector zigzag, its lane orientation and the cell the zigzag starts
// from; and the forced marks that close a finished sector.
//
// Cells are read as their unsigned low byte: uncleaned below 2, covered with bit 2, obstacle
// under the planning-aid mask (door sills too when the doorsill flag is set). The searches read
// the potentials the path planner left: reachable above 0, open neither -1 nor 0 (-2, off the
// known map, counts as open).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Planner/sector/plan_aide_for_common_sector.h"
#include "library/geometry_types.h"

class CGridMap;
class CPathPlanner;

constexpr int MAX_SUBSECT_COUNT = 20;
// The count of a list that no search has filled yet.
constexpr int32_t SUBSECT_LIST_UNFILLED = 0x7fffffff;

enum eSubsectLongDirection_t {
    eSUBSECT_LONG_X = 1,  // at least as wide as tall: lanes along x
    eSUBSECT_LONG_Y = 2,
};

struct SzzSubsect_t {
    Rectangular_t stRect;  // right and top exclusive
    int32_t nLongDirection;
    int32_t nValid;
};
static_assert(sizeof(SzzSubsect_t) == 24, "SzzSubsect_t is 24 bytes");

struct SzzSubsectCandidates_t {
    SzzSubsect_t astSubsect[MAX_SUBSECT_COUNT];
    int32_t nNumOfCand;
};
static_assert(sizeof(SzzSubsectCandidates_t) == 484, "SzzSubsectCandidates_t is 484 bytes");

class CPlanAideForSubSectorPlanning : public CPlanAideForCommonSector {
public:
    // Cells marked per filtering or map-modifying step.
    static constexpr int MAX_FORCED_CELLS = 900;
    // Holes are looked for only in rectangles at most this wide and tall.
    static constexpr int MAX_HOLE_MM = 200;
    static constexpr int DRAW_ID_SUBSECT = 0x704;
    static constexpr int DRAW_ID_START = 0x705;
    static constexpr int DRAW_ID_UNCOVERED = 0x706;

    CPlanAideForSubSectorPlanning() = default;
    ~CPlanAideForSubSectorPlanning() override = default;

    void SetGridMap(CGridMap* map) { m_poGridMap = map; }
    CGridMap* GetGridMap() { return m_poGridMap; }

    // 1 with the chosen sub-sector and zigzag start, 0 when the sector has nothing left to clean.
    int GetSubSector(XYInt32_t* start, SzzSubsect_t* subsect, const XYThetaInt32_t* pose,
                     const Rectangular_t* sector, bool doorsill);
    // 1 when the list holds at least one candidate; useMap binds `map` first.
    int GetSubsectCandidates(SzzSubsectCandidates_t* cands, const XYThetaInt32_t* pose,
                             const Rectangular_t* sector, bool doorsill, bool designationOnly, CGridMap* map,
                             bool useMap);
    // 1 with the candidate whose start cell the robot reaches cheapest.
    int GetSubsetClosest(XYInt32_t* start, SzzSubsect_t* subsect, SzzSubsectCandidates_t* cands,
                         const XYThetaInt32_t* pose, const Rectangular_t* sector, bool doorsill,
                         CGridMap* map, bool useMap);
    // 1 with a strip from the cheapest reachable cell beside uncleaned floor, -1 when none.
    int GetSubsectBrute(XYInt32_t* start, SzzSubsect_t* subsect, SzzSubsectCandidates_t* cands,
                        const XYThetaInt32_t* pose, const Rectangular_t* sector, bool doorsill);
    // Every uncleaned cell still reachable in the sector becomes a filled obstacle, nearest first
    // (only while the robot is in the sector).
    void SetLastCoveredOrObstacleForcibly(CGridMap* map, const Rectangular_t* sector,
                                          const XYThetaInt32_t* pose, bool doorsill);
    // Uncleaned cells that their neighbours close become filled obstacles.
    void ModifyMapPropertyForcibly(CGridMap* map, const Rectangular_t* sector);

    // The two candidate methods.
    int CheckAnnexationMethod(SzzSubsectCandidates_t* cands, CPathPlanner* planner,
                              const XYThetaInt32_t* pose, const Rectangular_t* sector, bool doorsill);
    int CheckDesignationMethod(SzzSubsectCandidates_t* cands, CPathPlanner* planner,
                               const XYThetaInt32_t* pose, const Rectangular_t* sector, bool doorsill);
    void CopyCandListMin(SzzSubsectCandidates_t* min, const SzzSubsectCandidates_t* work);
    void AnnexSearchLBRB(SzzSubsectCandidates_t* out, CPathPlanner* planner, const XYThetaInt32_t* pose,
                         const Rectangular_t* sector, bool doorsill);
    void AnnexSearchRBRT(SzzSubsectCandidates_t* out, CPathPlanner* planner, const XYThetaInt32_t* pose,
                         const Rectangular_t* sector, bool doorsill);
    void AnnexSearchRTLT(SzzSubsectCandidates_t* out, CPathPlanner* planner, const XYThetaInt32_t* pose,
                         const Rectangular_t* sector, bool doorsill);
    void AnnexSearchLTLB(SzzSubsectCandidates_t* out, CPathPlanner* planner, const XYThetaInt32_t* pose,
                         const Rectangular_t* sector, bool doorsill);
    bool CheckSubsectList(const XYInt32_t* pos, const SzzSubsectCandidates_t* list);

    // Growing one rectangle from a seed (mode 1 annexation, 2 designation).
    void GetTempSubsect(Rectangular_t* rect, CPathPlanner* planner, const SzzSubsectCandidates_t* list,
                        const XYInt32_t* seed, const Rectangular_t* sector, const XYThetaInt32_t* pose,
                        int mode, bool doorsill);
    int GetReferenceLengthX(int32_t* x0, CPathPlanner* planner, const SzzSubsectCandidates_t* list,
                            const XYInt32_t* seed, const Rectangular_t* sector, const XYThetaInt32_t* pose,
                            bool doorsill);
    int GetReferenceLengthY(int32_t* y0, CPathPlanner* planner, const SzzSubsectCandidates_t* list,
                            const XYInt32_t* seed, const Rectangular_t* sector, const XYThetaInt32_t* pose,
                            bool doorsill);
    void ExtendDirectionRight(Rectangular_t* rect, CPathPlanner* planner, const SzzSubsectCandidates_t* list,
                              const Rectangular_t* sector, const XYThetaInt32_t* pose, bool doorsill);
    void ExtendDirectionLeft(Rectangular_t* rect, CPathPlanner* planner, const SzzSubsectCandidates_t* list,
                             const Rectangular_t* sector, const XYThetaInt32_t* pose, bool doorsill);
    void ExtendDirectionTop(Rectangular_t* rect, CPathPlanner* planner, const SzzSubsectCandidates_t* list,
                            const Rectangular_t* sector, const XYThetaInt32_t* pose, bool doorsill);
    void ExtendDirectionBottom(Rectangular_t* rect, CPathPlanner* planner, const SzzSubsectCandidates_t* list,
                               const Rectangular_t* sector, const XYThetaInt32_t* pose, bool doorsill);
    // The extension's test of the column at x over [bottom, top) or the row at y over [left,
    // right): -1 blocked, 0 idle, 1 useful.
    int CheckCellsX(int x, int bottom, int top, CPathPlanner* planner, const SzzSubsectCandidates_t* list);
    int CheckCellsY(int y, int left, int right, CPathPlanner* planner, const SzzSubsectCandidates_t* list);
    // 1 appended, -1 empty after clipping, -2 full list.
    int GetRealSubsect(SzzSubsectCandidates_t* list, const Rectangular_t* rect, const Rectangular_t* sector);
    bool CheckSubsectInSector(Rectangular_t* rect, const Rectangular_t* sector);

    // Filtering and merging.
    int FilteringAnnexedSubsect(SzzSubsectCandidates_t* out, const SzzSubsectCandidates_t* in, bool doorsill);
    void AnnexSubsect(SzzSubsectCandidates_t* out, SzzSubsectCandidates_t* in);
    bool CheckAdjacency(int k, int h, SzzSubsectCandidates_t* list);
    int CheckValidAnnexedResults(const SzzSubsectCandidates_t* cands, const Rectangular_t* sector);
    // Every border cell that is no obstacle lies in covered floor on all four sides.
    bool CheckCovered4DirectionLoop(const Rectangular_t* rect);
    bool CheckCovered4DirectionLoopSub(const Rectangular_t* rect, XYInt32_t cell);
    bool CheckValidSubsect(const Rectangular_t* rect, bool doorsill);
    // 1 when an axis neighbour within r cells is no obstacle and above 1.
    int CheckCovered4Direction(const XYInt32_t* pos, int r, bool doorsill);
    // In the (2r + 1)^2 block: the first cell with the doorsill bit gives 0, with an obstacle 1;
    // -1 when neither.
    int CheckObstacle8Direction(const XYInt32_t* pos, int r, bool doorsill);
    int SetRectCoveredPropertyForcibly(const Rectangular_t* rect);
    // Gives up uncleaned cells of the rectangle, on the map and the navigation map: those behind a
    // line of bump marks (floor under furniture that only the bumper meets) as filled obstacles,
    // so that no travel is planned into them, and the open ones stay; without any behind bumps,
    // all as covered. Returns the number of cells marked; *filled those given up as obstacles.
    int SetRectGivenUpForcibly(const Rectangular_t* rect, const XYThetaInt32_t* pose,
                               const Rectangular_t* sector, int* filled);
    // Uncleaned cells of the rectangle on the planning map.
    int CountRectUncleaned(const Rectangular_t* rect);
    int SetRectObstaclePropertyForcibly(const Rectangular_t* rect);

    // Start cells.
    void ConfirmLongDirection(SzzSubsectCandidates_t* cands, CPathPlanner* planner,
                              const XYThetaInt32_t* pose, const Rectangular_t* sector, bool doorsill);
    void RedefineLongDirection(SzzSubsectCandidates_t* cands);
    int GetDestCoveredPos(XYInt32_t* start, SzzSubsectCandidates_t* cands, CPathPlanner* planner,
                          const XYThetaInt32_t* pose, const Rectangular_t* sector, bool doorsill);
    int GetNeighborLongDirection(XYInt32_t* start, CPathPlanner* planner, const SzzSubsect_t* subsect,
                                 const XYThetaInt32_t* pose, const Rectangular_t* sector, bool doorsill);
    // Directions 0 up, 1 right, 2 down, 3 left.
    int CheckUncoveredNeedClean(int direction, const XYInt32_t* pos, const SzzSubsect_t* subsect,
                                bool doorsill);
    int CheckUncoveredNeedCleanUp(const XYInt32_t* pos, const SzzSubsect_t* subsect, bool doorsill);
    int CheckUncoveredNeedCleanRight(const XYInt32_t* pos, const SzzSubsect_t* subsect, bool doorsill);
    int CheckUncoveredNeedCleanDown(const XYInt32_t* pos, const SzzSubsect_t* subsect, bool doorsill);
    int CheckUncoveredNeedCleanLeft(const XYInt32_t* pos, const SzzSubsect_t* subsect, bool doorsill);
    int CheckUncoveredOnLine(const XYInt32_t* pos, const SzzSubsect_t* subsect, bool doorsill);
    // Non-obstacle uncleaned cells of the row y over [from, to) or of the column x over [from, to).
    int GetUncoveredCountDirectionX(int y, int from, int to, bool doorsill);
    int GetUncoveredCountDirectionY(int x, int from, int to, bool doorsill);
    // Non-obstacle uncleaned cells on one edge line of `rect` (right and top edges exclusive, so
    // the last column and row inside) that the planner's last flood reached.
    int GetUncoveredCountRightLine(const Rectangular_t* rect, CPathPlanner* planner, bool doorsill);
    int GetUncoveredCountLeftLine(const Rectangular_t* rect, CPathPlanner* planner, bool doorsill);
    int GetUncoveredCountUpLine(const Rectangular_t* rect, CPathPlanner* planner, bool doorsill);
    int GetUncoveredCountDownLine(const Rectangular_t* rect, CPathPlanner* planner, bool doorsill);

protected:
    static bool IsUncleaned(int cellByte) { return cellByte < 2; }
    static bool IsCoveredBit(int cellByte);
    static bool IsObstacle(int cellByte, bool doorsill);
    static bool IsOpenPotential(int potential) { return potential != -1 && potential != 0; }
    static int Potential(CPathPlanner* planner, XYInt32_t p);
    int Cell(XYInt32_t p) { return CellByte(m_poGridMap, p); }
    int CellMM();

private:
    void AnnexSearch(SzzSubsectCandidates_t* out, CPathPlanner* planner, const XYThetaInt32_t* pose,
                     const Rectangular_t* sector, bool doorsill, bool columnsOuter, bool outerDown,
                     bool innerDown);
    int ReferenceLength(int32_t* start, CPathPlanner* planner, const SzzSubsectCandidates_t* list,
                        const XYInt32_t* seed, int lower, int upper, bool alongX);
    int ExtendWalk(int from, int limit, int step, const Rectangular_t* rect, bool alongX,
                   CPathPlanner* planner, const SzzSubsectCandidates_t* list, int* idle);
    // The directional check of CheckUncoveredNeedClean: the run of pos along the other axis, each
    // of its lines walked from pos by (dx, dy) cells.
    int CheckUncoveredNeedCleanAlong(const XYInt32_t* pos, const SzzSubsect_t* subsect, bool doorsill, int dx,
                                     int dy);
    // The edge-line count from `first` in steps of (dx, dy) cells while before `end` on the axis.
    int CountReachedUncleaned(XYInt32_t first, int dx, int dy, int end, CPathPlanner* planner, bool doorsill);
    // Map cells to `value` and their navigation map edit; the number marked.
    int MarkCells(const XYInt32_t* cells, int count, int value);
    // Closes the gaps of the sector's bump lines in `map`: the eight neighbours of every bump
    // mark become filled obstacles (a line of lanes bumping into an edge marks every other cell).
    void CloseBumpLines(CGridMap* map, const Rectangular_t* sector);
    // The uncleaned cells of the rectangle, rows from the bottom, at most `limit`.
    std::vector<XYInt32_t> RectUncleanedCells(const Rectangular_t* rect, size_t limit);
};
