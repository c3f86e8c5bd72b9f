#pragma once
// Grid path planner: a weighted wavefront from a destination over a rectangle of a grid map of
// 100 mm cells, the route back from the start along the cheapest directions, thinned into at most
// 100 way points; and an unweighted reachability flood. One object per process, bound to the
// caller's map on every CreateInstance; everything runs on the caller's thread.
//
// Potentials: 0 free and not reached, -1 obstacle, -2 outside the map or not traversable, 1 and
// more the cost to the wave's origin (the origin is 1). A region is a Rectangular_t in mm whose
// left and bottom are inclusive and whose right and top are exclusive when they are a multiple
// of the cell edge, inclusive otherwise; its cells are every cell that a position inside it falls
// in.
//
// A plan works on flat arrays over the region and two cells around it (the map's bytes, weights,
// potentials, directions) and leaves its potentials in a potential map for the callers to read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/geometry_types.h"

class CGridMap;
struct GridMapNode_t;

struct PotentialPosition_t {
    int32_t nPotential;
    int32_t nXmm;
    int32_t nYmm;
};

class CPathPlanner {
public:
    static constexpr int MAX_PATH_POINTS = 100;
    static constexpr int MAX_ROUTE_CORNERS = 200;

    // Creates the planner on the first call; binds `map` on every call.
    static CPathPlanner* CreateInstance(CGridMap* map);
    static void DestroyInstance();
    virtual ~CPathPlanner();
    CPathPlanner(const CPathPlanner&) = delete;
    CPathPlanner& operator=(const CPathPlanner&) = delete;

    // Binds a map; the potential map is created with the geometry of the first map bound.
    void SetGridMap(CGridMap* map);
    int Initialize();

    // Path from `start` to `destination` inside `region` (grown to hold both): the number of way
    // points, 0 when the start cannot be reached, -1 when the destination is refused (no cell,
    // an obstacle, or unexplored while `explored` is 1). Sets the start cell of the map to 2.
    int PathPlanning(const Rectangular_t* region, const XYInt32_t* destination, const XYInt32_t* start,
                     int explored);
    // Cell centres, the first one after the start first, the destination's last.
    XYInt32_t* GetArrayPathPoints() { return m_astPathPoints.data(); }
    int GetCountPathPoints() const { return m_nCountPathPoints; }

    // Reachability flood from `position`: every reachable cell of the region gets potential 1.
    // Sets the cell of `position` in the map to 2.
    void FastPlanning(const Rectangular_t* region, const XYInt32_t* position, int unexploredBlocked,
                      int threshold8);
    // Non-zero when the cell exists in the potential map; its potential (0 when it does not).
    int GetCellPotential(const XYInt32_t* position, int* potential);
    // The same answer read from the potential map itself, cell by cell through its nodes.
    int GetStoredCellPotential(const XYInt32_t* position, int* potential);

    static int IsPositionInRectangular(const Rectangular_t* rect, const XYInt32_t* position, int margin);
    // `in` widened so that the cell of `position` lies inside, `marginCells` cells beyond it.
    static void GetRectangularIncludingPosition(Rectangular_t* out, const Rectangular_t* in,
                                                const XYInt32_t* position, int marginCells);

    // Prepares a wave over `region`: weights (when `withWeights` is 1, else none) and the
    // potentials of obstacles and untraversable cells.
    void InitializePlanningMap(const Rectangular_t* region, int unexploredBlocked, int withWeights,
                               int threshold8);
    // The weighted wave from `origin` over the whole region prepared last; callers then read
    // potentials.
    void WavePlanningMap(const Rectangular_t* region, const XYInt32_t* origin);
    void SetPositionUnobstacled(const XYInt32_t* position);
    void PrintMapTemp(const Rectangular_t& rect);

private:
    CPathPlanner();

    // A queued cell with its place in the wave's order: potential first, then the later pass
    // that found it, then the order in which it was found within that pass.
    struct QueueEntry_t {
        int32_t nPotential;
        uint32_t nPass;
        uint32_t nSequence;
        int32_t nCell;
    };
    static bool IsQueuedAfter(const QueueEntry_t& a, const QueueEntry_t& b);

    static constexpr int GRID_BORDER = 2;  // cells around the region that weights look at
    static constexpr int NO_CELL = -1;

    bool IsBound() const;
    void CheckRectLUTBoundary(Rectangular_t* rect) const;
    int CellCorner(int32_t coordinate) const;
    static int ThresholdOf(int threshold8);
    // The flat arrays over the region's cells and the border around them, with the map's bytes.
    void PrepareGrid(const Rectangular_t& region);
    int GridCell(XYInt32_t position) const;  // NO_CELL outside the arrays
    XYInt32_t GridCentre(int cell) const;
    int GridByte(int cell) const { return m_vecBytes[cell]; }
    int NeighbourCell(int cell, int direction) const;
    // The rows of a node on the cell edges into the arrays.
    void CopyNodeRows(int node, const GridMapNode_t& info, const signed char* cells, int dim);
    // The neighbour of a cell of the region, which the border around it always holds.
    int RegionNeighbour(int cell, int direction) const;

    void InitializePlanningMapPotential(int unexploredBlocked, int threshold8);
    void InitializePlanningMapWeight(int threshold8);
    void SetWeightMap(int col, int row, int threshold);
    // The running sums of the cells at or above `threshold` into `sums`.
    void SumCellsAtOrAbove(int threshold, std::vector<int32_t>* sums) const;
    // How many cells of the square of `radius` cells around cell (col, row) the sums count.
    int CountAround(const std::vector<int32_t>& sums, int col, int row, int radius) const;
    int PropagatePotentialQueue(int cell);
    void WavePotentialQueue(const QueueEntry_t& entry);
    void WavePlanningMapCheckDeparture(const XYInt32_t* origin, const XYInt32_t* departure);
    // The arrays over the region with the potentials of obstacles and untraversable cells (and the
    // weights when `withWeights` is 1); false when nothing could be prepared.
    bool PreparePlanningMap(const Rectangular_t* region, int unexploredBlocked, int withWeights,
                            int threshold8);
    // Publishes the potentials of the arrays as the potential map's, with the grid map's nodes of
    // now; they are written into the potential map when a reading needs them there.
    void StorePotentials();
    // Writes the published potentials into the potential map. The map is rebuilt only when its
    // nodes change; otherwise only the cells the last write left are cleared, which leaves the
    // same map at a fraction of the cost.
    void WritePendingPotentials();
    // A write into the potential map beside the published potentials: the next write rebuilds it.
    void SetPotentialOutsideGrid(const XYInt32_t& position);
    int ExtractPathPoints(XYInt32_t destination, XYInt32_t start);
    void TrimPathPoints(XYInt32_t start, const XYInt32_t* points, int count);
    bool IsLegClear(XYInt32_t from, XYInt32_t to);
    bool PushPathPoint(XYInt32_t point);
    void ResetPathPoints() { m_nCountPathPoints = 0; }
    void PushPotentialQueue(int potential, int cell);
    void PopPotentialQueue(QueueEntry_t* entry);
    void WavePlanningMapFast(const XYInt32_t* position);
    void WavePotentialFast(int cell);

    static CPathPlanner* m_poInstance;

    CGridMap* m_poGridMap;
    CGridMap* m_poGridMapPotential;
    std::vector<XYInt32_t> m_astRawPoints;
    std::vector<XYInt32_t> m_astPathPoints;
    std::vector<char> m_vecKept;  // corners that become way points
    int m_nCountPathPoints;
    int m_nCellMM;

    // The arrays: cell (col, row) is col + row * m_nGridWidth, its lower-left corner at
    // (m_nGridLeft + col * cell, m_nGridBottom + row * cell).
    int32_t m_nGridLeft;
    int32_t m_nGridBottom;
    int m_nGridWidth;
    int m_nGridHeight;
    int m_nRegionCols[2];  // first and last column of the region
    int m_nRegionRows[2];
    std::vector<uint8_t> m_vecBytes;    // the map's cell as an unsigned byte, 0 outside its nodes
    std::vector<int32_t> m_vecMapCell;  // node x cells per node + cell in node, NO_CELL outside
    std::vector<uint8_t> m_vecWeight;   // extra cost of entering: 0, 1, 25, 50 or 100
    std::vector<int32_t> m_vecPotential;
    std::vector<int8_t> m_vecDirection;  // towards the origin, Direction_t; -1 none
    std::vector<uint8_t> m_vecInRegion;  // 1 for the region's cells, 0 for the border
    // The arrays' cells are the map's cells: same geometry as the potential map, every node on
    // the cell edges where its look-up square places it.
    bool m_bGridOnMapCells = false;
    // Running sums over the grid of the cells at or above the obstacle and the sill threshold,
    // (m_nGridWidth + 1) x (m_nGridHeight + 1): a square without either needs no weight search.
    std::vector<int32_t> m_vecObstacleSums;
    std::vector<int32_t> m_vecSillSums;

    // The potential map as the last write left it: the look-up squares of its nodes, and the
    // cells (node x cells per node + cell in node) it wrote; m_bStoredKnown false forces a rebuild.
    std::vector<int32_t> m_vecStoredNodes;
    std::vector<int32_t> m_vecStoredCells;
    bool m_bStoredKnown = false;
    // Published potentials not yet written, and the nodes the potential map is to have for them.
    bool m_bPotentialsPending = false;
    std::vector<int32_t> m_vecPendingNodes;
    int m_nPlanCellsPerNode = 0;
    // The potential map holds (or is to hold) the arrays' potentials and nothing else, node for
    // node, so a cell of the arrays answers for it.
    bool m_bArraysAnswer = false;
    std::vector<uint8_t> m_vecLutSeen;  // look-up squares met by the last preparation, all 0 between

    // The wave's queue: a binary heap in the wave's order, grown as needed and never shrunk, so
    // no reachable cell is ever dropped. Entries of earlier passes are the "old" ones.
    std::vector<QueueEntry_t> m_vecQueue;
    uint32_t m_nPass;
    uint32_t m_nSequence;
    size_t m_nCountOld;
    // The flood's two passes.
    std::vector<int32_t> m_vecFloodOld;
    std::vector<int32_t> m_vecFloodNew;
};
