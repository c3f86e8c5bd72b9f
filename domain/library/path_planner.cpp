/*
 * Plans routes over a cell map by spreading potentials from the destination until the start is
 * reached, then following the directions stored in the cells from the start. A region of the map
 * is first copied into flat arrays with a border around it; weights and potentials are worked out
 * there, so a wave needs a prepared grid. The results go into a second map only when something
 * reads or prints them there. A cheaper flood marks just which cells can be reached. One shared
 * instance holds the arrays, the queue and the last path, so a new plan replaces the previous one.
 */
#include "library/path_planner.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "osal/debug.h"

namespace {

// Only a first reservation: the vectors still grow when a wave needs more.
constexpr int kInitialQueueSlots = 16384;
// A diagonal step costs 1.5 straight ones, close to the true 1.41 and still an integer. The weight
// of the entered cell is added ten times over: a straight step into a cell of weight 25 costs 2 +
// 250 = 252.
constexpr int kCostOrthogonal = 2;
constexpr int kCostDiagonal = 3;
constexpr int kCostPerWeight = 10;

// Weights are stored in one byte per cell, so none may exceed 255. A cell beside an obstacle costs
// 1000 extra, as much as 500 straight steps over open floor: a strong deterrent, but not a ban, so
// narrow passages stay usable.
constexpr int kWeightSill = 50;
constexpr int kWeightObstacleNear = 100;
constexpr int kWeightSillNear = 25;
constexpr int kWeightObstacleFar = 1;

// Reached cells hold 1 or more and 0 means not reached yet, so both barrier values must stay
// negative. They are kept apart because the weighted wave refuses a diagonal only between two
// obstacle cells, while the flood refuses it between any two negative ones.
constexpr int kPotentialObstacle = -1;
constexpr int kPotentialBlocked = -2;
constexpr int kNoDirection = -1;

constexpr int kStartMarginCells = 2;
constexpr int kRunForBothEnds = 4;  // a run of adjacent corners this long keeps its first point too

// Column and row steps of the eight directions, clockwise from +y.
constexpr int kDirDX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// Even directions are straight and odd ones diagonal, which the d & 1 tests rely on. The
// directions before and after a diagonal are its two side cells; for 7 these are 6 and, wrapping
// round, 0.
constexpr int kDirDY[8] = {1, 1, 0, -1, -1, -1, 0, 1};

// Integer division rounds towards zero, so negative values off a multiple need one step more: with
// step 50, -130 gives -150 and not -100. Without this the cells on either side of 0 would fall
// together.
int FloorToMultiple(int32_t value, int step) {
    const int64_t v = value;
    int64_t q = v / step;
    if (v % step != 0 && v < 0)
        --q;
    return static_cast<int>(q * step);
}

bool IsMultiple(int32_t value, int step) {
    return value % step == 0;
}

// value / cell for a value of 0 or more; the standard cell edge known to the compiler makes it a
// multiplication instead of a division.
int64_t DivideByCell(int64_t value, int cell) {
    return cell == CGridMap::STANDARD_CELL_MM ? value / CGridMap::STANDARD_CELL_MM : value / cell;
}

// Two maps whose cells lie at the same places.
bool IsSameGeometry(const GridMapInfo_t& a, const GridMapInfo_t& b) {
    return a.nDimSzLUT == b.nDimSzLUT && a.nSzCellmm == b.nSzCellmm && a.nDimCellInNode == b.nDimCellInNode &&
           a.nMaxSizeNode == b.nMaxSizeNode;
}

}  // namespace

CPathPlanner* CPathPlanner::m_poInstance = nullptr;

// The instance is built on the first call; later calls only bind it to the given map, which
// affects everyone who holds the pointer.
CPathPlanner* CPathPlanner::CreateInstance(CGridMap* map) {
    if (m_poInstance == nullptr) {
        m_poInstance = new CPathPlanner();
        m_poInstance->Initialize();
    }
    m_poInstance->SetGridMap(map);
    return m_poInstance;
}

// Pointers handed out earlier dangle after this. The null lets a later CreateInstance build a
// fresh planner.
void CPathPlanner::DestroyInstance() {
    delete m_poInstance;
    m_poInstance = nullptr;
}

CPathPlanner::CPathPlanner()
    : m_poGridMap(nullptr),
      m_poGridMapPotential(nullptr),
      m_nCountPathPoints(0),
      m_nCellMM(CGridMap::STANDARD_CELL_MM),
      m_nGridLeft(0),
      m_nGridBottom(0),
      m_nGridWidth(0),
      m_nGridHeight(0),
      m_nRegionCols{0, -1},
      m_nRegionRows{0, -1},
      m_nPass(0),
      m_nSequence(0),
      m_nCountOld(0) {}

// Only the potential map belongs to the planner; the grid map stays with the caller and has to
// outlive its use here.
CPathPlanner::~CPathPlanner() {
    delete m_poGridMapPotential;
}

// The path array gets its full size at once because points are stored by index and counted
// separately.
int CPathPlanner::Initialize() {
    m_vecQueue.reserve(kInitialQueueSlots);
    m_vecFloodOld.reserve(kInitialQueueSlots);
    m_vecFloodNew.reserve(kInitialQueueSlots);
    m_astRawPoints.reserve(MAX_ROUTE_CORNERS);
    m_astPathPoints.assign(MAX_PATH_POINTS, XYInt32_t{0, 0});
    m_nCountPathPoints = 0;
    return 0;
}

// The planning methods test this first, since the steps after it use both maps and their info
// without further checks.
bool CPathPlanner::IsBound() const {
    return m_poGridMap != nullptr && m_poGridMap->GetGridMapInfo() != nullptr &&
           m_poGridMapPotential != nullptr && m_poGridMapPotential->GetGridMapInfo() != nullptr;
}

// The potential map and the cell size are taken from the first map that isn't null and kept when
// another map is bound. PrepareGrid therefore compares the two geometries for each plan instead of
// taking them as equal.
void CPathPlanner::SetGridMap(CGridMap* map) {
    m_poGridMap = map;
    if (map == nullptr || m_poGridMapPotential != nullptr)
        return;
    m_nCellMM = map->GetSizeCellMM() > 0 ? map->GetSizeCellMM() : CGridMap::STANDARD_CELL_MM;
    m_poGridMapPotential = new CGridMap(map, CGridMap::eGRIDMAP_CELL_4BYTE);
}

// The left and bottom sides belong to the rectangle. A right or top side on a cell edge doesn't,
// because the cell that begins there lies outside; a side off the edges does. The margin is in
// millimetres, and the sums are made in 64 bits so that sides near the integer limits don't
// overflow.
int CPathPlanner::IsPositionInRectangular(const Rectangular_t* rect, const XYInt32_t* position, int margin) {
    if (rect == nullptr || position == nullptr) {
        DEBG_ASSERT(rect && position);
        return 0;
    }
    const int c = CGridMap::STANDARD_CELL_MM;
    const int64_t x = position->nXmm;
    const int64_t y = position->nYmm;
    if (x < static_cast<int64_t>(rect->nLeftXmm) - margin ||
        y < static_cast<int64_t>(rect->nBottomYmm) - margin)
        return 0;
    const int64_t right = static_cast<int64_t>(rect->nRightXmm) + margin;
    const int64_t top = static_cast<int64_t>(rect->nTopYmm) + margin;
    const bool bInX = IsMultiple(rect->nRightXmm, c) ? x < right : x <= right;
    const bool bInY = IsMultiple(rect->nTopYmm, c) ? y < top : y <= top;
    return bInX && bInY ? 1 : 0;
}

// Moves only the sides the position lies beyond, out to the far edge of its cell plus the margin.
// With cell edge c, a right side at 10c, a position in the cell starting at 10c and a margin of 2,
// the new right side is 10c + c + 2c = 13c.
void CPathPlanner::GetRectangularIncludingPosition(Rectangular_t* out, const Rectangular_t* in,
                                                   const XYInt32_t* position, int marginCells) {
    if (out == nullptr || in == nullptr || position == nullptr) {
        DEBG_ASSERT(out && in && position);
        return;
    }
    const int c = CGridMap::STANDARD_CELL_MM;
    const int qx = FloorToMultiple(position->nXmm, c);
    const int qy = FloorToMultiple(position->nYmm, c);
    // The result is collected in a copy, so the same rectangle may be passed as input and output,
    // as PathPlanning does.
    Rectangular_t r = *in;
    if (qx < in->nLeftXmm)
        r.nLeftXmm = qx - marginCells * c;
    // A side off the cell edges already covers its partial cell for PrepareGrid, so a position in
    // that same cell doesn't move it.
    if (IsMultiple(in->nRightXmm, c) ? qx >= in->nRightXmm : qx > in->nRightXmm)
        r.nRightXmm = qx + c + marginCells * c;
    if (qy < in->nBottomYmm)
        r.nBottomYmm = qy - marginCells * c;
    if (IsMultiple(in->nTopYmm, c) ? qy >= in->nTopYmm : qy > in->nTopYmm)
        r.nTopYmm = qy + c + marginCells * c;
    *out = r;
}

// Sides are only ever pulled inwards. A region wholly beyond the limit ends up with its sides
// crossed, which PrepareGrid turns into zero columns or rows.
void CPathPlanner::CheckRectLUTBoundary(Rectangular_t* rect) const {
    GridMapInfo_t* pstInfo = m_poGridMap == nullptr ? nullptr : m_poGridMap->GetGridMapInfo();
    const int32_t nLimit = pstInfo == nullptr ? 50000 : pstInfo->nLimitPosLUTmm;
    rect->nLeftXmm = std::max(rect->nLeftXmm, -nLimit);
    rect->nBottomYmm = std::max(rect->nBottomYmm, -nLimit);
    rect->nRightXmm = std::min(rect->nRightXmm, nLimit);
    rect->nTopYmm = std::min(rect->nTopYmm, nLimit);
}

int CPathPlanner::CellCorner(int32_t coordinate) const {
    return FloorToMultiple(coordinate, m_nCellMM);
}

// With 1 a sill can be crossed at a cost; with any other value cells from the sill threshold up
// count as obstacles.
int CPathPlanner::ThresholdOf(int threshold8) {
    return threshold8 == 1 ? NAVI_CELL_THRESHOLD_OBSTACLE : NAVI_CELL_THRESHOLD_SILL;
}

// The region's cells are every cell that a position inside it falls in (the last one is the cell of
// the largest coordinate inside), so a region whose sides are off the cell edges still covers its
// partial cells and nothing inside it is left unprepared.
void CPathPlanner::PrepareGrid(const Rectangular_t& region) {
    const int c = m_nCellMM;
    // A side on a cell edge ends the region before the cell that starts there, so one millimetre
    // is taken off before rounding down.
    const int32_t nMaxX = IsMultiple(region.nRightXmm, c) ? region.nRightXmm - 1 : region.nRightXmm;
    const int32_t nMaxY = IsMultiple(region.nTopYmm, c) ? region.nTopYmm - 1 : region.nTopYmm;
    const int nLeft = CellCorner(region.nLeftXmm);
    const int nBottom = CellCorner(region.nBottomYmm);
    const int nCols = std::max(0, (CellCorner(nMaxX) - nLeft) / c + 1);
    const int nRows = std::max(0, (CellCorner(nMaxY) - nBottom) / c + 1);
    // The border lets code look two cells around a region cell without bounds tests. For a region
    // from 0 to 10 cells and a border of 2, the arrays start at cell -2, are 14 columns wide and
    // hold the region in columns 2 to 11.
    m_nGridLeft = nLeft - GRID_BORDER * c;
    m_nGridBottom = nBottom - GRID_BORDER * c;
    m_nGridWidth = nCols + 2 * GRID_BORDER;
    m_nGridHeight = nRows + 2 * GRID_BORDER;
    m_nRegionCols[0] = GRID_BORDER;
    m_nRegionCols[1] = GRID_BORDER + nCols - 1;
    m_nRegionRows[0] = GRID_BORDER;
    m_nRegionRows[1] = GRID_BORDER + nRows - 1;
    const size_t nCells = static_cast<size_t>(m_nGridWidth) * static_cast<size_t>(m_nGridHeight);
    // From here on the arrays no longer hold the last published plan, so reads must go to the
    // potential map until StorePotentials runs again.
    m_bArraysAnswer = false;
    m_vecBytes.assign(nCells, 0);
    m_vecMapCell.assign(nCells, NO_CELL);
    m_vecWeight.assign(nCells, 0);
    m_vecPotential.assign(nCells, 0);
    m_vecDirection.assign(nCells, kNoDirection);
    // Only region cells may take a potential from a wave. Border cells carry map bytes, which the
    // weight and sill tests read, but they stop the spread.
    m_vecInRegion.assign(nCells, 0);
    for (int nRow = m_nRegionRows[0]; nRow <= m_nRegionRows[1]; ++nRow) {
        const size_t nFirst = static_cast<size_t>(nRow) * static_cast<size_t>(m_nGridWidth);
        std::fill(m_vecInRegion.begin() + static_cast<std::ptrdiff_t>(nFirst + m_nRegionCols[0]),
                  m_vecInRegion.begin() + static_cast<std::ptrdiff_t>(nFirst + m_nRegionCols[1] + 1), 1);
    }
    const GridMapInfo_t& stInfo = *m_poGridMap->GetGridMapInfo();
    const int nHalf = stInfo.nSzNodemm * stInfo.nDimSzLUT / 2;
    // The arrays may answer in place of the potential map only if both divide the floor into the
    // same cells. The node loop below withdraws this when a node isn't where its look-up index
    // places it, or when two nodes share a square.
    m_bGridOnMapCells = stInfo.nSzCellmm == c && IsMultiple(stInfo.nSzNodemm, c) && IsMultiple(nHalf, c) &&
                        IsSameGeometry(stInfo, *m_poGridMapPotential->GetGridMapInfo());
    // The map's bytes node by node: one pass over the assigned nodes instead of a look-up per cell.
    const int nDim = stInfo.nDimCellInNode;
    const int nPerNode = stInfo.nNumofCellInNode;
    m_nPlanCellsPerNode = nPerNode;
    // Resizing keeps the old flags, which is right because each call leaves them all at zero.
    m_vecLutSeen.resize(static_cast<size_t>(stInfo.nSzLUT));
    const bool bByteCells = stInfo.nSzCellByte == 1;
    const int64_t nGridRight = static_cast<int64_t>(m_nGridLeft) + static_cast<int64_t>(m_nGridWidth) * c;
    const int64_t nGridTop = static_cast<int64_t>(m_nGridBottom) + static_cast<int64_t>(m_nGridHeight) * c;
    for (int nNode = 0; nNode < m_poGridMap->GetNumberofNode(); ++nNode) {
        const GridMapNode_t* pstNode = m_poGridMap->GetNode(nNode);
        const signed char* pcCells = m_poGridMap->GetCellBuffer(nNode);
        if (pstNode == nullptr || pcCells == nullptr)
            continue;
        // The potential map places its copy of the node by its look-up square, and takes one node
        // per square.
        const int nLut = pstNode->nIndexLut;
        if (nLut < 0 || nLut >= stInfo.nSzLUT || m_vecLutSeen[static_cast<size_t>(nLut)] != 0 ||
            pstNode->nPosXmm != nLut % stInfo.nDimSzLUT * stInfo.nSzNodemm - nHalf ||
            pstNode->nPosYmm != nLut / stInfo.nDimSzLUT * stInfo.nSzNodemm - nHalf)
            m_bGridOnMapCells = false;
        else
            m_vecLutSeen[static_cast<size_t>(nLut)] = 1;
        // Tested after the look-up check, so a misplaced node counts even when it lies outside the
        // arrays.
        if (pstNode->nPosXmm >= nGridRight || pstNode->nPosXmm + nDim * c <= m_nGridLeft ||
            pstNode->nPosYmm >= nGridTop || pstNode->nPosYmm + nDim * c <= m_nGridBottom)
            continue;
        // A node on the cell edges lies on the arrays' columns and rows: its rows are runs of the
        // arrays' cells.
        if (bByteCells && IsMultiple(pstNode->nPosXmm, c) && IsMultiple(pstNode->nPosYmm, c)) {
            CopyNodeRows(nNode, *pstNode, pcCells, nDim);
            continue;
        }
        // The general case: cell k lies in column k % nDim and row k / nDim of its node, so with
        // 10 cells a side, cell 23 is column 3 of row 2. Cells wider than a byte are read through
        // the map instead of the raw buffer.
        for (int k = 0; k < nPerNode; ++k) {
            const XYInt32_t stCorner = {pstNode->nPosXmm + (k % nDim) * c, pstNode->nPosYmm + (k / nDim) * c};
            const int nCell = GridCell(stCorner);
            if (nCell == NO_CELL)
                continue;
            const int nValue = bByteCells ? pcCells[k] : m_poGridMap->GetCellValue(stCorner);
            m_vecBytes[nCell] = static_cast<uint8_t>(NAVI_CellByte(nValue));
            m_vecMapCell[nCell] = nNode * nPerNode + k;
        }
    }
    // Resets just the squares in use, which is cheaper than clearing the whole table for each
    // plan.
    for (int nNode = 0; nNode < m_poGridMap->GetNumberofNode(); ++nNode) {
        const int nLut = m_poGridMap->GetNode(nNode)->nIndexLut;
        if (nLut >= 0 && nLut < stInfo.nSzLUT)
            m_vecLutSeen[static_cast<size_t>(nLut)] = 0;
    }
}

// Needs a node whose corner lies on the cell edges, so that both divisions are exact even for a
// node starting left of or below the arrays. A node that starts 3 columns to the left with 10
// cells a side is copied from its cell 3 on, into array columns 0 to 6.
void CPathPlanner::CopyNodeRows(int node, const GridMapNode_t& info, const signed char* cells, int dim) {
    const int64_t nCol0 = (static_cast<int64_t>(info.nPosXmm) - m_nGridLeft) / m_nCellMM;
    const int64_t nRow0 = (static_cast<int64_t>(info.nPosYmm) - m_nGridBottom) / m_nCellMM;
    const int nFirst = static_cast<int>(std::max<int64_t>(0, -nCol0));
    const int nEnd = static_cast<int>(std::min<int64_t>(dim, m_nGridWidth - nCol0));
    for (int r = 0; r < dim; ++r) {
        const int64_t nRow = nRow0 + r;
        if (nRow < 0 || nRow >= m_nGridHeight)
            continue;
        const int64_t nBase = nCol0 + nRow * m_nGridWidth;
        // Gives the same number as node * cells per node + k in PrepareGrid: node 4, row 2, column
        // 3 at 10 cells a side is (40 + 2) * 10 + 3 = 423. WritePendingPotentials takes it apart
        // again, so the two must agree.
        const int nMapCell = (node * dim + r) * dim;
        for (int k = nFirst; k < nEnd; ++k) {
            m_vecBytes[static_cast<size_t>(nBase + k)] =
                static_cast<uint8_t>(NAVI_CellByte(cells[r * dim + k]));
            m_vecMapCell[static_cast<size_t>(nBase + k)] = nMapCell + k;
        }
    }
}

// The arrays start on a cell edge: a position's column is the floor of its distance from their
// left side in cells, as from the corner of its cell.
int CPathPlanner::GridCell(XYInt32_t position) const {
    const int64_t nDX = static_cast<int64_t>(position.nXmm) - m_nGridLeft;
    const int64_t nDY = static_cast<int64_t>(position.nYmm) - m_nGridBottom;
    // Tested before dividing, as a distance of -1 would round to column 0.
    if (nDX < 0 || nDY < 0)
        return NO_CELL;
    const int64_t nCol = DivideByCell(nDX, m_nCellMM);
    const int64_t nRow = DivideByCell(nDY, m_nCellMM);
    if (nCol >= m_nGridWidth || nRow >= m_nGridHeight)
        return NO_CELL;
    return static_cast<int>(nCol + nRow * m_nGridWidth);
}

XYInt32_t CPathPlanner::GridCentre(int cell) const {
    return XYInt32_t{m_nGridLeft + (cell % m_nGridWidth) * m_nCellMM + m_nCellMM / 2,
                     m_nGridBottom + (cell / m_nGridWidth) * m_nCellMM + m_nCellMM / 2};
}

// Has no bounds test, so the cell must be in the region; the border then holds its neighbours.
int CPathPlanner::RegionNeighbour(int cell, int direction) const {
    return cell + kDirDX[direction] + kDirDY[direction] * m_nGridWidth;
}

// The tested form, for cells that may lie at the rim of the arrays, where adding an offset would
// wrap into the next row.
int CPathPlanner::NeighbourCell(int cell, int direction) const {
    const int nCol = cell % m_nGridWidth + kDirDX[direction];
    const int nRow = cell / m_nGridWidth + kDirDY[direction];
    if (nCol < 0 || nRow < 0 || nCol >= m_nGridWidth || nRow >= m_nGridHeight)
        return NO_CELL;
    return nCol + nRow * m_nGridWidth;
}

// Changes the bound map itself, not a copy, and the change outlasts the plan. The arrays see it
// only if it is made before PrepareGrid copies the bytes.
void CPathPlanner::SetPositionUnobstacled(const XYInt32_t* position) {
    if (position == nullptr) {
        DEBG_AssertFailed("pstPosition", __func__, __LINE__);
        return;
    }
    if (m_poGridMap != nullptr)
        m_poGridMap->SetCellValue(*position, eNAVI_CELL_PASSABLE);
}

// Returns 1 when the position has a cell and 0, with potential 0, when it has none. A return of 1
// doesn't mean reachable: the potential may still be 0 for an unreached cell or negative for a
// barrier.
int CPathPlanner::GetCellPotential(const XYInt32_t* position, int* potential) {
    if (position == nullptr || potential == nullptr) {
        DEBG_AssertFailed("pstPosition", __func__, __LINE__);
        return 0;
    }
    // A cell of the arrays answers as the potential map does (or would, once written), without
    // a look-up through its node.
    if (m_bArraysAnswer) {
        // Positions at or beyond the look-up limit are left to the potential map, so that its own
        // answer for them counts.
        const GridMapInfo_t& stInfo = *m_poGridMapPotential->GetGridMapInfo();
        const int nCell = GridCell(*position);
        if (nCell != NO_CELL && position->nXmm > -stInfo.nLimitPosLUTmm &&
            position->nXmm < stInfo.nLimitPosLUTmm && position->nYmm > -stInfo.nLimitPosLUTmm &&
            position->nYmm < stInfo.nLimitPosLUTmm) {
            const bool bInMap = m_vecMapCell[static_cast<size_t>(nCell)] != NO_CELL;
            *potential = bInMap ? m_vecPotential[static_cast<size_t>(nCell)] : 0;
            return bInMap ? 1 : 0;
        }
    }
    return GetStoredCellPotential(position, potential);
}

// Answers from the potential map itself, so a plan still waiting is written there first.
// SetCellPos selects the cell that GetCellValue then reads, and the two calls must stay together.
int CPathPlanner::GetStoredCellPotential(const XYInt32_t* position, int* potential) {
    if (position == nullptr || potential == nullptr) {
        DEBG_AssertFailed("pstPosition", __func__, __LINE__);
        return 0;
    }
    *potential = 0;
    WritePendingPotentials();
    if (m_poGridMapPotential == nullptr || m_poGridMapPotential->SetCellPos(*position) == 0)
        return 0;
    *potential = m_poGridMapPotential->GetCellValue();
    return 1;
}

// The plan's potentials are written into the potential map only when something reads it there;
// the nodes it is to have are those of the map at the time of the plan.
void CPathPlanner::StorePotentials() {
    m_vecPendingNodes.clear();
    const int nNodes = m_poGridMap->GetNumberofNode();
    for (int i = 0; i < nNodes; ++i) {
        const GridMapNode_t* pstNode = m_poGridMap->GetNode(i);
        m_vecPendingNodes.push_back(pstNode == nullptr ? -1 : pstNode->nIndexLut);
    }
    m_bPotentialsPending = true;
    // Must follow the wave, once the arrays hold the final potentials.
    m_bArraysAnswer = m_bGridOnMapCells;
}

// The cells the last write left are cleared when the nodes are the same; else the map is built
// anew with the plan's nodes.
void CPathPlanner::WritePendingPotentials() {
    if (!m_bPotentialsPending || m_poGridMapPotential == nullptr)
        return;
    // Cleared before writing, so the same plan is written once however many reads follow.
    m_bPotentialsPending = false;
    // A cell number counts the plan map's cells per node; with as many per node the number is
    // the cell's place in the potential map's cells.
    const GridMapInfo_t& stInfo = *m_poGridMapPotential->GetGridMapInfo();
    // The count saved by PrepareGrid is used because another map may have been bound since the
    // plan was made.
    const int nPerNode = m_nPlanCellsPerNode;
    signed char* const pcCells = m_poGridMapPotential->GetCellBuffer(0);
    const bool bSameCells =
        pcCells != nullptr && stInfo.nNumofCellInNode == nPerNode && stInfo.nSzCellByte == 4;
    const int64_t nCellCount = static_cast<int64_t>(stInfo.nMaxSizeNode) * nPerNode;
    // Stores one 4-byte value and tells whether the cell exists. With equal cell counts the number
    // is an offset from the buffer of node 0, limited by the size of all nodes; otherwise node and
    // cell are separated by division and remainder.
    auto Write = [&](int32_t nMapCell, int32_t nValue) {
        signed char* pcCell = nullptr;
        if (bSameCells && nMapCell < nCellCount) {
            pcCell = pcCells + sizeof(int32_t) * static_cast<size_t>(nMapCell);
        } else if (!bSameCells) {
            pcCell = m_poGridMapPotential->GetCellBuffer(nMapCell / nPerNode);
            pcCell = pcCell == nullptr ? nullptr
                                       : pcCell + sizeof(int32_t) * static_cast<size_t>(nMapCell % nPerNode);
        }
        if (pcCell != nullptr)
            memcpy(pcCell, &nValue, sizeof(nValue));
        return pcCell != nullptr;
    };
    // Resetting the few cells of the last write avoids a full rebuild. It works only while the
    // stored nodes match in number and order, since cell numbers count nodes by index.
    if (m_bStoredKnown && m_vecStoredNodes == m_vecPendingNodes) {
        for (int32_t nMapCell : m_vecStoredCells)
            Write(nMapCell, 0);
    } else {
        m_poGridMapPotential->ClearMap();
        for (int32_t nLut : m_vecPendingNodes) {
            int nNode = -1;
            m_poGridMapPotential->AssignMapNode(nLut, &nNode);
        }
        m_vecStoredNodes = m_vecPendingNodes;
        m_bStoredKnown = true;
    }
    // Only values other than 0 are written and remembered, so the next write knows exactly which
    // cells to reset. The old list has to be used up before this clear.
    m_vecStoredCells.clear();
    for (size_t i = 0; i < m_vecPotential.size(); ++i) {
        const int32_t nPotential = m_vecPotential[i];
        if (nPotential != 0 && m_vecMapCell[i] != NO_CELL && Write(m_vecMapCell[i], nPotential))
            m_vecStoredCells.push_back(m_vecMapCell[i]);
    }
}

// Marks a position the arrays don't cover. The waiting plan is written first, or its later write
// could wipe the mark. The mark isn't in the list of stored cells, so the next write must rebuild
// the map, and the arrays may no longer answer for it.
void CPathPlanner::SetPotentialOutsideGrid(const XYInt32_t& position) {
    WritePendingPotentials();
    m_poGridMapPotential->SetCellValue(position, 1);
    m_bStoredKnown = false;
    m_bArraysAnswer = false;
}

// Fills the arrays without publishing them, so a caller that runs a wave next publishes once, at
// its end. Without weights the zeros from PrepareGrid stand and only step lengths count. Returns
// false when the region is null or a map is not bound.
bool CPathPlanner::PreparePlanningMap(const Rectangular_t* region, int unexploredBlocked, int withWeights,
                                      int threshold8) {
    if (region == nullptr) {
        DEBG_AssertFailed("pstROI", __func__, __LINE__);
        return false;
    }
    if (!IsBound())
        return false;
    Rectangular_t stRect = *region;
    CheckRectLUTBoundary(&stRect);
    PrepareGrid(stRect);
    if (withWeights == 1)
        InitializePlanningMapWeight(threshold8);
    InitializePlanningMapPotential(unexploredBlocked, threshold8);
    return true;
}

void CPathPlanner::InitializePlanningMap(const Rectangular_t* region, int unexploredBlocked, int withWeights,
                                         int threshold8) {
    if (PreparePlanningMap(region, unexploredBlocked, withWeights, threshold8))
        StorePotentials();
}

// The test for a missing map cell comes first, because such a cell has byte 0 in the arrays and
// would otherwise be judged by a value the map never gave.
void CPathPlanner::InitializePlanningMapPotential(int unexploredBlocked, int threshold8) {
    const int T = ThresholdOf(threshold8);
    for (int nRow = m_nRegionRows[0]; nRow <= m_nRegionRows[1]; ++nRow) {
        for (int nCol = m_nRegionCols[0]; nCol <= m_nRegionCols[1]; ++nCol) {
            const int nCell = nCol + nRow * m_nGridWidth;
            const int v = GridByte(nCell);
            int32_t nPotential = 0;
            if (m_vecMapCell[nCell] == NO_CELL)
                nPotential = kPotentialBlocked;
            else if (v >= T)
                nPotential = kPotentialObstacle;
            else if (unexploredBlocked == 1 && NAVI_IsPlannerUnexplored(v))
                nPotential = kPotentialBlocked;
            m_vecPotential[nCell] = nPotential;
        }
    }
}

// Builds a table in which entry (row + 1, column + 1) counts the matching cells from the
// lower-left corner up to that cell. The extra first row and column of zeros spare the reader
// special cases. With threshold 5, a first row of 9, 0, 5 gives 0, 1, 1, 2.
void CPathPlanner::SumCellsAtOrAbove(int threshold, std::vector<int32_t>* sums) const {
    const int nStride = m_nGridWidth + 1;
    sums->assign(static_cast<size_t>(nStride) * static_cast<size_t>(m_nGridHeight + 1), 0);
    for (int nRow = 0; nRow < m_nGridHeight; ++nRow) {
        const uint8_t* pcRow =
            m_vecBytes.data() + static_cast<size_t>(nRow) * static_cast<size_t>(m_nGridWidth);
        const int32_t* pnAbove = sums->data() + static_cast<size_t>(nRow) * static_cast<size_t>(nStride) + 1;
        int32_t* pnOut = sums->data() + static_cast<size_t>(nRow + 1) * static_cast<size_t>(nStride) + 1;
        int32_t nRowSum = 0;
        for (int nCol = 0; nCol < m_nGridWidth; ++nCol) {
            nRowSum += pcRow[nCol] >= threshold ? 1 : 0;
            pnOut[nCol] = pnAbove[nCol] + nRowSum;
        }
    }
}

// Counts a square window with four reads, whatever its size: the block up to the far corner, less
// the two strips before the window, plus the part taken off twice. Radius 1 around column 5 spans
// columns 4 to 6; a window over the rim is clipped.
int CPathPlanner::CountAround(const std::vector<int32_t>& sums, int col, int row, int radius) const {
    const int nStride = m_nGridWidth + 1;
    const int nCol0 = std::max(0, col - radius);
    const int nRow0 = std::max(0, row - radius);
    const int nCol1 = std::min(m_nGridWidth, col + radius + 1);
    const int nRow1 = std::min(m_nGridHeight, row + radius + 1);
    return sums[static_cast<size_t>(nRow1 * nStride + nCol1)] -
           sums[static_cast<size_t>(nRow0 * nStride + nCol1)] -
           sums[static_cast<size_t>(nRow1 * nStride + nCol0)] +
           sums[static_cast<size_t>(nRow0 * nStride + nCol0)];
}

// Both tables are rebuilt from the current bytes before any weight is set. The second also counts
// obstacles, as they lie above the sill threshold too.
void CPathPlanner::InitializePlanningMapWeight(int threshold8) {
    const int T = ThresholdOf(threshold8);
    SumCellsAtOrAbove(NAVI_CELL_THRESHOLD_OBSTACLE, &m_vecObstacleSums);
    SumCellsAtOrAbove(std::min(NAVI_CELL_THRESHOLD_SILL, NAVI_CELL_THRESHOLD_OBSTACLE), &m_vecSillSums);
    for (int nRow = m_nRegionRows[0]; nRow <= m_nRegionRows[1]; ++nRow) {
        for (int nCol = m_nRegionCols[0]; nCol <= m_nRegionCols[1]; ++nCol)
            SetWeightMap(nCol, nRow, T);
    }
}

// Cells near obstacles cost more to enter, so routes keep their distance where there is room.
void CPathPlanner::SetWeightMap(int col, int row, int threshold) {
    const int cell = col + row * m_nGridWidth;
    if (m_vecMapCell[cell] == NO_CELL) {
        NAVI_Print("\n*** CPathPlanner::SetWeightMap, invalid cell ***\n");
        return;
    }
    const int v = GridByte(cell);
    // The wave never enters these cells, so they need no weight.
    if (v >= threshold)
        return;
    int nWeight = 0;
    // Reached only when sills may be crossed, as the threshold test above has otherwise returned
    // already.
    if (v >= NAVI_CELL_THRESHOLD_SILL) {
        nWeight = kWeightSill;
    } else if (CountAround(m_vecSillSums, col, row, 1) == 0 &&
               CountAround(m_vecObstacleSums, col, row, 2) == 0) {
        // Open floor: neither search below would find anything.
    } else {
        // The first raised cell found, going row by row from the lower left, ends the search and
        // decides between 100 and 25.
        for (int dy = -1; dy <= 1 && nWeight == 0; ++dy) {
            for (int dx = -1; dx <= 1 && nWeight == 0; ++dx) {
                const int b = GridByte(cell + dx + dy * m_nGridWidth);
                if (b >= NAVI_CELL_THRESHOLD_OBSTACLE)
                    nWeight = kWeightObstacleNear;
                else if (b >= NAVI_CELL_THRESHOLD_SILL)
                    nWeight = kWeightSillNear;
            }
        }
        // Just the outer ring is read, since the inner nine cells gave nothing. Only obstacles
        // count at this distance; a sill two cells away adds no weight.
        for (int dy = -2; dy <= 2 && nWeight == 0; ++dy) {
            for (int dx = -2; dx <= 2 && nWeight == 0; ++dx) {
                if (std::abs(dx) == 2 || std::abs(dy) == 2) {
                    if (GridByte(cell + dx + dy * m_nGridWidth) >= NAVI_CELL_THRESHOLD_OBSTACLE)
                        nWeight = kWeightObstacleFar;
                }
            }
        }
    }
    m_vecWeight[cell] = static_cast<uint8_t>(nWeight);
}

// Gives an unreached region cell its potential from its cheapest usable neighbour and records the
// direction towards it. Returns 0, leaving the cell open for a later try from another side, when
// no neighbour can be used or the cell already has a value, so that no cell is queued twice.
int CPathPlanner::PropagatePotentialQueue(int cell) {
    if (cell == NO_CELL || m_vecInRegion[static_cast<size_t>(cell)] == 0 || m_vecPotential[cell] != 0)
        return 0;
    m_vecDirection[cell] = kNoDirection;
    int anPotential[8];
    for (int d = 0; d < 8; ++d)
        anPotential[d] = m_vecPotential[RegionNeighbour(cell, d)];
    // The cell itself counts as well, so on a sill and right beside one only straight steps
    // remain.
    bool bSill = false;
    for (int dy = -1; dy <= 1 && !bSill; ++dy) {
        for (int dx = -1; dx <= 1 && !bSill; ++dx)
            bSill = NAVI_IsSillValue(GridByte(cell + dx + dy * m_nGridWidth));
    }
    int nBest = -1;
    for (int d = 0; d < 8; ++d) {
        if (anPotential[d] < 1)
            continue;
        // No diagonal step past a sill, nor between two obstacle corners.
        if ((d & 1) != 0 && (bSill || (anPotential[d - 1] == kPotentialObstacle &&
                                       anPotential[(d + 1) % 8] == kPotentialObstacle)))
            continue;
        // Neighbours are compared by their own potential, without the step cost. Of equal ones the
        // first clockwise from +y wins, which keeps routes repeatable.
        if (nBest < 0 || anPotential[d] < anPotential[nBest])
            nBest = d;
    }
    if (nBest < 0)
        return 0;
    // From a neighbour at 1, a cell without weight gets 3 by a straight step and 4 by a diagonal
    // one; with weight 100 the straight step gives 1003. The value always exceeds the neighbour's,
    // so following the directions can't run in a circle.
    m_vecPotential[cell] = anPotential[nBest] + ((nBest & 1) != 0 ? kCostDiagonal : kCostOrthogonal) +
                           kCostPerWeight * m_vecWeight[cell];
    m_vecDirection[cell] = static_cast<int8_t>(nBest);
    return m_vecPotential[cell];
}

// The heap functions put the entry that comes after no other at the front. An entry of potential 4
// leaves first; of two with potential 5, one from pass 2 leaves before one from pass 1, and within
// a pass the lower sequence number goes first.
bool CPathPlanner::IsQueuedAfter(const QueueEntry_t& a, const QueueEntry_t& b) {
    if (a.nPotential != b.nPotential)
        return a.nPotential > b.nPotential;
    if (a.nPass != b.nPass)
        return a.nPass < b.nPass;
    return a.nSequence > b.nSequence;
}

// Sequence numbers restart with each pass, so they order entries only together with the pass
// number.
void CPathPlanner::PushPotentialQueue(int potential, int cell) {
    m_vecQueue.push_back(QueueEntry_t{potential, m_nPass, m_nSequence++, cell});
    std::push_heap(m_vecQueue.begin(), m_vecQueue.end(), IsQueuedAfter);
}

void CPathPlanner::PopPotentialQueue(QueueEntry_t* entry) {
    std::pop_heap(m_vecQueue.begin(), m_vecQueue.end(), IsQueuedAfter);
    *entry = m_vecQueue.back();
    m_vecQueue.pop_back();
}

void CPathPlanner::WavePotentialQueue(const QueueEntry_t& entry) {
    // The neighbours of a region cell all lie in the arrays; only an origin on the border needs the test.
    const bool bInRegion = m_vecInRegion[static_cast<size_t>(entry.nCell)] != 0;
    const int nCol = bInRegion ? 0 : entry.nCell % m_nGridWidth;
    const int nRow = bInRegion ? 0 : entry.nCell / m_nGridWidth;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0)
                continue;
            // Without this test an origin at the left or right rim would reach cells at the other
            // end of a neighbouring row.
            if (!bInRegion &&
                (nCol + dx < 0 || nRow + dy < 0 || nCol + dx >= m_nGridWidth || nRow + dy >= m_nGridHeight))
                continue;
            const int nCell = entry.nCell + dx + dy * m_nGridWidth;
            const int nPotential = PropagatePotentialQueue(nCell);
            if (nPotential != 0)
                PushPotentialQueue(nPotential, nCell);
        }
    }
}

// A cell's potential is fixed when it is first reached, from the neighbours that hold one at that
// moment, so the order in which cells are taken decides the potentials. The wave runs in passes:
// each takes the cheapest cell left from the earlier passes (the first found of equal ones) and
// ends when a cell found in this pass is no costlier, or when no earlier cell is left; the next
// pass starts with this pass's cells ahead of the ones carried over. The heap keeps exactly that
// order: potential, then the later pass, then the order found.
void CPathPlanner::WavePlanningMapCheckDeparture(const XYInt32_t* origin, const XYInt32_t* departure) {
    m_vecQueue.clear();
    const int nOrigin = GridCell(*origin);
    if (nOrigin == NO_CELL) {
        // Too far from the region for any of its cells to be reached.
        SetPotentialOutsideGrid(*origin);
        return;
    }
    const int nDeparture = departure == nullptr ? NO_CELL : GridCell(*departure);
    m_nSequence = 0;
    m_nPass = 0;
    // The origin gets 1 whatever its cell held, even a barrier, and needs no place in the region:
    // a border cell can start the wave too.
    m_vecPotential[nOrigin] = 1;
    m_vecDirection[nOrigin] = kNoDirection;
    PushPotentialQueue(1, nOrigin);
    m_nPass = 1;
    m_nCountOld = 1;
    for (;;) {
        // While earlier cells are left the queue can't be empty, so reading its front is valid.
        // The count must be tested first for that reason.
        if (m_nCountOld == 0 || m_vecQueue.front().nPass == m_nPass) {
            // The departure is looked at only between passes, so the wave finishes its current
            // pass after reaching it. Without a departure it runs until the queue is empty.
            if (nDeparture != NO_CELL && m_vecPotential[nDeparture] > 0)
                break;
            if (m_vecQueue.empty())
                break;
            ++m_nPass;
            m_nSequence = 0;
            m_nCountOld = m_vecQueue.size();
            continue;
        }
        QueueEntry_t stEntry;
        PopPotentialQueue(&stEntry);
        --m_nCountOld;
        WavePotentialQueue(stEntry);
    }
    StorePotentials();
}

// Works on the arrays as the last preparation left them; the region given there bounds the wave,
// while the one passed here is only checked for null. Since only cells at 0 take a potential, the
// map has to be prepared again before another wave.
void CPathPlanner::WavePlanningMap(const Rectangular_t* region, const XYInt32_t* origin) {
    if (region == nullptr) {
        DEBG_AssertFailed("pstROI", __func__, __LINE__);
        return;
    }
    if (origin == nullptr) {
        DEBG_AssertFailed("pstPosition", __func__, __LINE__);
        return;
    }
    if (IsBound() && !m_vecPotential.empty())
        WavePlanningMapCheckDeparture(origin, nullptr);
}

// Returns -1 when planning can't begin, 0 when no route exists, and otherwise the number of path
// points. The destination must have a map cell below the obstacle threshold, so one on a sill is
// accepted; with explored set to 1 it must also be explored.
int CPathPlanner::PathPlanning(const Rectangular_t* region, const XYInt32_t* destination,
                               const XYInt32_t* start, int explored) {
    if (region == nullptr) {
        DEBG_AssertFailed("pstROI", __func__, __LINE__);
        return -1;
    }
    if (destination == nullptr || start == nullptr) {
        DEBG_AssertFailed("pstPosition", __func__, __LINE__);
        return -1;
    }
    if (!IsBound())
        return -1;
    // SetCellPos also selects the cell whose value is read a few lines below.
    if (m_poGridMap->SetCellPos(*destination) == 0) {
        NAVI_Print("\n*** CPathPlanner::PathPlanning, destination is INVALID cell(%d, %d)***\n",
                   destination->nXmm, destination->nYmm);
        return -1;
    }
    const int v = NAVI_CellByte(m_poGridMap->GetCellValue());
    if (NAVI_IsPlannerObstacle(v, NAVI_CELL_THRESHOLD_OBSTACLE)) {
        NAVI_Print("\n*** CPathPlanner::PathPlanning, destination is obstacle cell(%d, %d)***\n",
                   destination->nXmm, destination->nYmm);
        return -1;
    }
    if (explored == 1 && NAVI_IsPlannerUnexplored(v)) {
        NAVI_Print("\n*** CPathPlanner::PathPlanning, destination is unexplored cell(%d, %d)***\n",
                   destination->nXmm, destination->nYmm);
        return -1;
    }
    Rectangular_t stRect;
    GetRectangularIncludingPosition(&stRect, region, start, kStartMarginCells);
    // The start gets two spare cells around it, so the route can leave it on any side; the
    // destination needs only its own cell.
    GetRectangularIncludingPosition(&stRect, &stRect, destination, 0);
    // Done before the preparation, which copies the bytes and would otherwise plan with an
    // obstacle under the start.
    SetPositionUnobstacled(start);
    if (!PreparePlanningMap(&stRect, 1, 1, 1))
        return -1;
    // The wave publishes the potentials itself, over what the preparation would have published,
    // unless its origin falls outside the arrays.
    if (GridCell(*destination) == NO_CELL)
        StorePotentials();
    // The wave begins at the destination, so each direction points towards it and the route can be
    // read forwards from the start. Passing the start as the departure lets the wave stop early.
    WavePlanningMapCheckDeparture(destination, start);
    return ExtractPathPoints(*destination, *start);
}

// False means the path is full; the points already stored stay valid.
bool CPathPlanner::PushPathPoint(XYInt32_t point) {
    if (m_nCountPathPoints >= MAX_PATH_POINTS) {
        NAVI_Print(
            "CPathPlanner::PushPathPoint : BE PROBLEM, m_nCountPathPoints == NAVIGATION_MAXNUM_PATHFOLLOW\n");
        return false;
    }
    m_astPathPoints[m_nCountPathPoints++] = point;
    return true;
}

// Follows the directions from the start and notes a corner where they change. With steps 2, 2, 2,
// 1, 1 the raw points are the cell after the third step and the goal. The start isn't part of the
// path; when it shares the goal's cell, that centre is the only point.
int CPathPlanner::ExtractPathPoints(XYInt32_t destination, XYInt32_t start) {
    ResetPathPoints();
    m_astRawPoints.clear();
    const int nGoal = GridCell(destination);
    int nCell = GridCell(start);
    if (nGoal == NO_CELL || nCell == NO_CELL) {
        NAVI_Print("\n*** CPathPlanner::ExtractPathPoints, path is blocked !!! ***\n");
        return 0;
    }
    const XYInt32_t stStart = GridCentre(nCell);
    if (nCell == nGoal) {
        PushPathPoint(GridCentre(nGoal));
        return m_nCountPathPoints;
    }
    int nLast = kNoDirection;
    bool bCut = false;
    while (nCell != nGoal) {
        const int d = m_vecDirection[nCell];
        // A start the wave never reached has no direction, which shows that the route is blocked.
        if (d == kNoDirection) {
            NAVI_Print("\n*** CPathPlanner::ExtractPathPoints, path is blocked !!! ***\n");
            m_astRawPoints.clear();
            return 0;
        }
        // The start itself is never a corner.
        if (nLast != kNoDirection && d != nLast) {
            m_astRawPoints.push_back(GridCentre(nCell));
            // At the limit the walk ends and the goal isn't added, so the path is a usable first
            // part of the route that stops at its last corner.
            if (static_cast<int>(m_astRawPoints.size()) >= MAX_ROUTE_CORNERS) {
                NAVI_Print("\n*** CPathPlanner::ExtractPathPoints, path points is over 200 !!! ***\n");
                bCut = true;
                break;
            }
        }
        nLast = d;
        nCell = NeighbourCell(nCell, d);
    }
    if (!bCut)
        m_astRawPoints.push_back(GridCentre(nGoal));
    TrimPathPoints(stStart, m_astRawPoints.data(), static_cast<int>(m_astRawPoints.size()));
    return m_nCountPathPoints;
}

// Whether the straight leg between two cell centres stays off obstacle cells: every cell whose
// inside the leg crosses, in order (a leg through a cell corner passes between its side cells).
bool CPathPlanner::IsLegClear(XYInt32_t from, XYInt32_t to) {
    // Distances are 64-bit because they are multiplied with each other below.
    const int64_t nDX = std::abs(static_cast<int64_t>(to.nXmm) - from.nXmm);
    const int64_t nDY = std::abs(static_cast<int64_t>(to.nYmm) - from.nYmm);
    const int nStepX = to.nXmm > from.nXmm ? 1 : -1;
    const int nStepY = to.nYmm > from.nYmm ? 1 : -1;
    int x = CellCorner(from.nXmm);
    int y = CellCorner(from.nYmm);
    const int nEndX = CellCorner(to.nXmm);
    const int nEndY = CellCorner(to.nYmm);
    // Distances along each axis from `from` to the next cell edge the leg meets.
    int64_t nToEdgeX = nStepX > 0 ? x + m_nCellMM - from.nXmm : from.nXmm - x;
    int64_t nToEdgeY = nStepY > 0 ? y + m_nCellMM - from.nYmm : from.nYmm - y;
    // With 50 mm cells, a leg from (25, 25) to (125, 75) compares 25 * 50 with 25 * 100 and moves
    // in x first, then 75 * 50 with 25 * 100 and moves in y, then in x again. It enters the cells
    // at (50, 0), (50, 50) and (100, 50).
    while (x != nEndX || y != nEndY) {
        // Compare nToEdgeX / nDX with nToEdgeY / nDY; a leg along one axis never meets the other.
        const int64_t nCrossX = nDX == 0 ? INT64_MAX : nToEdgeX * nDY;
        const int64_t nCrossY = nDY == 0 ? INT64_MAX : nToEdgeY * nDX;
        // On a tie both steps are taken at once, which is the passage through a cell corner.
        if (nCrossX <= nCrossY) {
            x += nStepX * m_nCellMM;
            nToEdgeX += m_nCellMM;
        }
        if (nCrossY <= nCrossX) {
            y += nStepY * m_nCellMM;
            nToEdgeY += m_nCellMM;
        }
        // Tests each cell entered, the last included, but not the one the leg starts in. It reads
        // the bound map, so cells outside the planned region count too.
        if (NAVI_IsPlannerObstacle(m_poGridMap->GetCellValue(XYInt32_t{x, y}), NAVI_CELL_THRESHOLD_OBSTACLE))
            return false;
    }
    return true;
}

// Runs of adjacent corners (a staircase) shrink to their ends: a short run keeps its last point,
// a run of four or more its first and last. A leg that would then cut through an obstacle keeps
// the corners of the route between its ends, whose legs follow the route's own cells.
void CPathPlanner::TrimPathPoints(XYInt32_t start, const XYInt32_t* points, int count) {
    ResetPathPoints();
    m_vecKept.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
    // Corners are adjacent when they lie at most one cell apart on each axis, diagonal neighbours
    // included.
    auto bAdjacent = [this](const XYInt32_t& a, const XYInt32_t& b) {
        return std::abs(a.nXmm - b.nXmm) <= m_nCellMM && std::abs(a.nYmm - b.nYmm) <= m_nCellMM;
    };
    int nRunStart = 0;
    for (int i = 0; i < count; ++i) {
        if (count < 2) {
            m_vecKept[i] = 1;
            continue;
        }
        // A gap closes the run before it. A run of 3 corners keeps only its third, one of 5 its
        // first and fifth, and a corner standing alone is its own run and stays.
        if (i > 0 && !bAdjacent(points[i], points[i - 1])) {
            if (i - nRunStart >= kRunForBothEnds)
                m_vecKept[nRunStart] = 1;
            m_vecKept[i - 1] = 1;
            nRunStart = i;
        }
        // No gap follows the final run, so it is closed here; its last point, normally the goal,
        // is always kept.
        if (i == count - 1) {
            if (count - nRunStart >= kRunForBothEnds)
                m_vecKept[nRunStart] = 1;
            m_vecKept[i] = 1;
        }
    }
    XYInt32_t stFrom = start;
    int nFrom = -1;
    for (int i = 0; i < count; ++i) {
        if (m_vecKept[i] == 0)
            continue;
        // Checks from one kept point to the next, beginning at the start. Marking corners behind i
        // doesn't disturb the loop, and the next leg begins at points[i] either way.
        if (!IsLegClear(stFrom, points[i])) {
            for (int k = nFrom + 1; k < i; ++k)
                m_vecKept[k] = 1;
        }
        stFrom = points[i];
        nFrom = i;
    }
    for (int i = 0; i < count; ++i) {
        if (m_vecKept[i] != 0 && !PushPathPoint(points[i]))
            return;
    }
}

// Answers only whether cells can be reached: potential 1 for those connected to the position,
// without distances, weights or a path. Passability of the position is set before the arrays are
// filled, so they already show it as free.
void CPathPlanner::FastPlanning(const Rectangular_t* region, const XYInt32_t* position, int unexploredBlocked,
                                int threshold8) {
    if (region == nullptr) {
        DEBG_AssertFailed("pstROI", __func__, __LINE__);
        return;
    }
    if (position == nullptr) {
        DEBG_AssertFailed("pstPosition", __func__, __LINE__);
        return;
    }
    if (!IsBound())
        return;
    Rectangular_t stRect = *region;
    CheckRectLUTBoundary(&stRect);
    SetPositionUnobstacled(position);
    PrepareGrid(stRect);
    InitializePlanningMapPotential(unexploredBlocked, threshold8);
    WavePlanningMapFast(position);
    // Published before the outside mark is set, because setting it first writes out the waiting
    // plan.
    StorePotentials();
    if (GridCell(*position) == NO_CELL)
        SetPotentialOutsideGrid(*position);
}

// Spreads in rings from the position, using one list for the current ring and one for the next.
// Nothing spreads when the position is outside the region or has no map cell.
void CPathPlanner::WavePlanningMapFast(const XYInt32_t* position) {
    const int nStart = GridCell(*position);
    if (nStart != NO_CELL && m_vecMapCell[nStart] == NO_CELL) {
        NAVI_Print("\n*** CPathPlanner::WavePlanningMapFast, invalid referencePos(%d, %d)***\n",
                   position->nXmm, position->nYmm);
        return;
    }
    if (nStart == NO_CELL || m_vecInRegion[static_cast<size_t>(nStart)] == 0) {
        // A position on the border is still marked as reached, although the flood doesn't start
        // from it.
        if (nStart != NO_CELL)
            m_vecPotential[nStart] = 1;
        const int nLeft = m_nGridLeft + m_nRegionCols[0] * m_nCellMM;
        const int nBottom = m_nGridBottom + m_nRegionRows[0] * m_nCellMM;
        NAVI_Print(
            "\n*** CPathPlanner::WavePlanningMapFast, RefPos(%d, %d) is not in Rect(%d, %d, %d, %d)***\n",
            position->nXmm, position->nYmm, nLeft,
            nLeft + (m_nRegionCols[1] - m_nRegionCols[0] + 1) * m_nCellMM, nBottom,
            nBottom + (m_nRegionRows[1] - m_nRegionRows[0] + 1) * m_nCellMM);
        return;
    }
    m_vecPotential[nStart] = 1;
    // The starting cell is marked before the loop, so its neighbours don't queue it again.
    m_vecFloodOld.assign(1, nStart);
    while (!m_vecFloodOld.empty()) {
        m_vecFloodNew.clear();
        for (int32_t nCell : m_vecFloodOld)
            WavePotentialFast(nCell);
        m_vecFloodOld.swap(m_vecFloodNew);
    }
}

void CPathPlanner::WavePotentialFast(int cell) {
    if (m_vecMapCell[cell] == NO_CELL) {
        const XYInt32_t stCentre = GridCentre(cell);
        NAVI_Print("\n*** CPathPlanner::WavePotentialFast, invalid referencePos(%d, %d)***\n", stCentre.nXmm,
                   stCentre.nYmm);
        return;
    }
    // A cell of the region has all its neighbours in the arrays (the border is two cells wide).
    int32_t* const pnPotential = m_vecPotential.data();
    const uint8_t* const pcInRegion = m_vecInRegion.data();
    // Marking a cell as it is queued keeps it from entering the list again through another
    // neighbour.
    auto Reach = [&](int next) {
        if (pcInRegion[next] == 0 || pnPotential[next] != 0)
            return;
        pnPotential[next] = 1;
        m_vecFloodNew.push_back(next);
    };
    int anPotential[8];
    // The straight neighbours go first, as their values decide which diagonals are open.
    for (int d = 0; d < 8; d += 2) {
        const int nNext = RegionNeighbour(cell, d);
        anPotential[d] = pnPotential[nNext];
        Reach(nNext);
    }
    for (int d = 1; d < 8; d += 2) {
        // A diagonal is closed only when both its side cells are barriers, whether obstacle or
        // blocked; one free side is enough to pass. For direction 7 the sides are 6 and 0.
        if (anPotential[d - 1] < 0 && anPotential[(d + 1) % 8] < 0)
            continue;
        Reach(RegionNeighbour(cell, d));
    }
}

// Prints the same rectangle from both maps, with the highest y first so that +y points up on the
// page. The waiting plan is written beforehand, or the second map would show older potentials.
void CPathPlanner::PrintMapTemp(const Rectangular_t& rect) {
    if (m_poGridMap == nullptr || m_poGridMapPotential == nullptr)
        return;
    WritePendingPotentials();
    const int c = m_nCellMM;
    const int nLeft = CellCorner(rect.nLeftXmm);
    // A side on a cell edge leaves out the cell beginning there, as in PrepareGrid.
    const int nRight = CellCorner(IsMultiple(rect.nRightXmm, c) ? rect.nRightXmm - 1 : rect.nRightXmm);
    const int nBottom = CellCorner(rect.nBottomYmm);
    const int nTop = CellCorner(IsMultiple(rect.nTopYmm, c) ? rect.nTopYmm - 1 : rect.nTopYmm);
    struct Shown_t {
        const char* pcHeader;
        CGridMap* poMap;
    };
    const Shown_t astShown[] = {
        {"m_poGridMap:\nNo. of nodes: %d (%d, %d)(%d, %d)\n", m_poGridMap},
        {"m_poGridMapPotential:\nNo. of nodes: %d (%d, %d)(%d, %d)\n", m_poGridMapPotential},
    };
    for (const Shown_t& s : astShown) {
        Rectangular_t stBounds;
        s.poMap->GetGridMapRect(&stBounds);
        NAVI_Print(s.pcHeader, s.poMap->GetNumberofNode(), stBounds.nLeftXmm, stBounds.nBottomYmm,
                   stBounds.nRightXmm, stBounds.nTopYmm);
        for (int y = nTop; y >= nBottom; y -= c) {
            std::string strRow;
            for (int x = nLeft; x <= nRight; x += c) {
                const int v = s.poMap->GetCellValue(XYInt32_t{x, y});
                char acCell[16];
                // Zero is shown as a dot so that other values stand out. Values of up to three
                // characters keep the columns aligned; wider ones push the rest of their row to
                // the right.
                if (v == 0)
                    snprintf(acCell, sizeof(acCell), "%3s", ".");
                else
                    snprintf(acCell, sizeof(acCell), "%3d", v);
                strRow += acCell;
            }
            NAVI_Print("%s\n", strRow.c_str());
        }
    }
}
