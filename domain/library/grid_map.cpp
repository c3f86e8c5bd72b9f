/*
 * Keeps a sparse square grid of cells in one flat buffer: a header, a table of nodes (square
 * blocks of cells), the cells of those nodes, and a look-up table that maps each square of the
 * covered area to a node index or -1. A position is shifted to be positive, then divided into a
 * look-up square and a cell within the node; the first write into a square assigns it the next
 * free node. Because everything lies in that buffer, a map is copied or replaced as plain bytes,
 * after which Attach checks the header and sets the section pointers again. Until Attach has
 * succeeded, the cell and node operations refuse to work. Calls that take a position also move a
 * shared cursor, which the calls without a position read, write and step from.
 */
#include "library/grid_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "library/rp_math.h"
#include "osal/debug.h"

namespace {

constexpr int HEADER_BYTES = static_cast<int>(sizeof(GridMapInfo_t));
constexpr int NODE_BYTES = static_cast<int>(sizeof(GridMapNode_t));
constexpr int LUT_ENTRY_BYTES = static_cast<int>(sizeof(int16_t));
constexpr int MAX_CELL_BYTES = 21474;  // 100000 cells of this width still fit an i32 size

// Byte size of the buffer that a header describes, or -1 when the header is not a consistent
// geometry whose every offset and coordinate sum fits an i32.
int64_t LayoutSize(const GridMapInfo_t& h) {
    if (h.nSzCellByte < 1 || h.nDimSzLUT < 1 || h.nSzCellmm < 1 || h.nDimCellInNode < 1)
        return -1;
    // Look-up entries are i16 node indices.
    if (h.nMaxSizeNode < 1 || h.nMaxSizeNode > INT16_MAX)
        return -1;
    const int64_t lutDim = h.nDimSzLUT;
    const int64_t nodeMM = static_cast<int64_t>(h.nSzCellmm) * h.nDimCellInNode;
    // The derived fields must agree with the basic ones, since later code divides and indexes with
    // them unchecked. With 5 squares a side, 20 cells a side and 50 mm cells, the header must hold
    // 25 squares, centre 2, 400 cells, a node edge of 1000 mm and a limit of 2000 mm.
    if (h.nSzLUT != lutDim * lutDim || h.nCenterLut != h.nDimSzLUT / 2 ||
        h.nNumofCellInNode != static_cast<int64_t>(h.nDimCellInNode) * h.nDimCellInNode ||
        h.nSzNodemm != nodeMM || h.nLimitPosLUTmm != nodeMM * h.nCenterLut) {
        return -1;
    }
    // Positions are shifted by half the look-up grid before dividing; the sums must not overflow.
    if (nodeMM * lutDim + nodeMM > INT_MAX)
        return -1;
    if (h.nNumofNode < 0 || h.nNumofNode > h.nMaxSizeNode)
        return -1;
    // The terms follow the order of the sections in the buffer, the same order Attach uses to
    // place its pointers; a change to one needs the same change in the other. Cells are counted
    // for the maximum number of nodes, not for the assigned ones, so the size stays the same as
    // the map fills.
    const int64_t size = HEADER_BYTES + static_cast<int64_t>(NODE_BYTES) * h.nMaxSizeNode +
                         static_cast<int64_t>(h.nMaxSizeNode) * h.nNumofCellInNode * h.nSzCellByte +
                         static_cast<int64_t>(LUT_ENTRY_BYTES) * h.nSzLUT;
    return size > INT_MAX ? -1 : size;
}

// The header of an empty map of the given dimensions; false when they make no usable layout.
bool MakeGeometry(int maxNodes, int cellsPerSide, int cellSizeMM, int lutDim, int bytes, GridMapInfo_t* h) {
    constexpr int MAX_SIDE = 46340;  // its square still fits an i32
    if (cellsPerSide < 1 || cellsPerSide > MAX_SIDE || lutDim < 1 || lutDim > MAX_SIDE || cellSizeMM < 1)
        return false;
    const int64_t nodeMM = static_cast<int64_t>(cellSizeMM) * cellsPerSide;
    // This bound also covers the limit computed below: the centre is at most the look-up
    // dimension, so the narrowing casts lose nothing.
    if (nodeMM * lutDim > INT_MAX)
        return false;
    h->nSzCellByte = bytes;
    h->nDimSzLUT = lutDim;
    h->nSzLUT = lutDim * lutDim;
    h->nCenterLut = lutDim / 2;
    h->nLimitPosLUTmm = static_cast<int32_t>(nodeMM * h->nCenterLut);
    h->nSzCellmm = cellSizeMM;
    h->nSzNodemm = static_cast<int32_t>(nodeMM);
    h->nMaxSizeNode = maxNodes;
    h->nNumofNode = 0;
    h->nDimCellInNode = cellsPerSide;
    h->nNumofCellInNode = cellsPerSide * cellsPerSide;
    // The node count and the cell width have not been checked up to here; LayoutSize does it. When
    // it refuses them, the header has been filled in all the same, so callers must go by the
    // result.
    return LayoutSize(*h) > 0;
}

bool IsUsableCellWidth(int bytes) {
    return bytes == 1 || bytes == 2 || bytes == 4;
}

// A cell as a signed integer of its width; written back with the low bytes (little-endian).
int LoadCell(const signed char* address, int bytes) {
    // The bytes are copied out because a cell need not be aligned for its width. Narrow cells are
    // sign-extended: a one-byte cell holding 0xFF reads as -1, not 255. A width of 3 reads as 0.
    switch (bytes) {
        case 1:
            return *address;
        case 2: {
            int16_t v;
            memcpy(&v, address, sizeof(v));
            return v;
        }
        case 4: {
            int32_t v;
            memcpy(&v, address, sizeof(v));
            return v;
        }
        default:
            return 0;
    }
}

// Returns 1 when the cell was written, 0 for an unusable width or an unknown operator. Bits above
// the cell's width are dropped: 0x1FF set into a one-byte cell stores 0xFF.
int ApplyCell(signed char* address, int bytes, int value, CGridMap::Operator_t op) {
    if (!IsUsableCellWidth(bytes))
        return 0;
    int result;
    switch (op) {
        case CGridMap::eGRIDMAP_OPERATOR_SET:
            result = value;
            break;
        case CGridMap::eGRIDMAP_OPERATOR_OR:
            result = LoadCell(address, bytes) | value;
            break;
        case CGridMap::eGRIDMAP_OPERATOR_AND:
            result = LoadCell(address, bytes) & value;
            break;
        default:
            return 0;
    }
    memcpy(address, &result, bytes);
    return 1;
}

// Column and row steps of the eight directions (clockwise from +y).
constexpr int DIRECTION_DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// Both tables are indexed by the value of Direction_t, so their order must follow that enum: index
// 3 gives +1 and -1, right and down.
constexpr int DIRECTION_DY[8] = {1, 1, 0, -1, -1, -1, 0, 1};

// Fails IsCellInMap through its negative indices, so it can be passed on to the cell calls without
// a test of its own.
constexpr CGridMap::GridMapCell_t NO_CELL = {-1, -1};

// The look-up square and cell of a position shifted into the look-up grid (both coordinates 0 or
// more). Called with the standard edges as constants, the compiler multiplies instead of dividing.
inline void LocateCell(int x, int y, int nodeMM, int cellMM, const GridMapInfo_t& h, int* lut, int* cell) {
    *lut = (y / nodeMM) * h.nDimSzLUT + x / nodeMM;
    *cell = ((y % nodeMM) / cellMM) * h.nDimCellInNode + (x % nodeMM) / cellMM;
}

int32_t SaturateToInt32(int64_t v) {
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

}  // namespace

// A macro, so that a failed check is reported with the function and line of the caller instead of
// those of Ready.
#define GRIDMAP_READY() Ready(__func__, __LINE__)

// The other constructors delegate to this one first. Whatever makes them return early, the object
// is left with null pointers, which Ready refuses and the destructor can delete.
CGridMap::CGridMap()
    : m_pGridMapInfo(nullptr),
      m_pGridMapNode(nullptr),
      m_pGridMapCell(nullptr),
      m_pLUTGridMapNode(nullptr),
      m_pMapBuffer(nullptr),
      m_pAllocBuffer(nullptr),
      m_nSzMapData(0),
      m_stCurCell(NO_CELL) {}

CGridMap::CGridMap(GridMapAttribute_t bytesPerCell) : CGridMap() {
    int bytes = bytesPerCell;
    if (bytes < 1 || bytes > MAX_CELL_BYTES) {
        DEBG_Print(eDEBG_ERROR, "Grid map buffer size overflow!!\n");
        DEBG_ASSERT(0);
    }
    // Widths above 4 are cut to 4, the widest that LoadCell and ApplyCell handle.
    if (bytes > 4)
        bytes = 4;
    // Without a cell there is no map to make: the object stays without buffer.
    if (bytes < 1)
        return;
    // Only these four dimensions are needed: AllocateLike derives the other header fields from
    // them.
    GridMapInfo_t geometry = {};
    geometry.nMaxSizeNode = STANDARD_MAX_NODES;
    geometry.nDimCellInNode = STANDARD_CELLS_PER_SIDE;
    geometry.nSzCellmm = STANDARD_CELL_MM;
    geometry.nDimSzLUT = STANDARD_LUT_DIM;
    AllocateLike(geometry, bytes);
}

// Takes over the geometry and cell width of the other map but none of its nodes or cells; the new
// map starts empty. Rotate depends on this.
CGridMap::CGridMap(CGridMap* other) : CGridMap() {
    if (other == nullptr || other->m_pGridMapInfo == nullptr) {
        DEBG_ASSERT(other != nullptr && other->m_pGridMapInfo != nullptr);
        return;
    }
    AllocateLike(*other->m_pGridMapInfo, other->m_pGridMapInfo->nSzCellByte);
}

CGridMap::CGridMap(CGridMap* other, GridMapAttribute_t bytesPerCell) : CGridMap() {
    if (other == nullptr || other->m_pGridMapInfo == nullptr) {
        DEBG_ASSERT(other != nullptr && other->m_pGridMapInfo != nullptr);
        return;
    }
    AllocateLike(*other->m_pGridMapInfo, bytesPerCell);
}

// Uses the caller's buffer without owning it, so the buffer must outlive the map. Only the
// dimensions and cell width are taken from its header: InitGridMap then clears nodes, cells and
// look-up table. To keep the contents of a filled buffer, use SetGridMapDataBuffer instead.
CGridMap::CGridMap(void* buffer, int size) : CGridMap() {
    if (buffer == nullptr || size < HEADER_BYTES) {
        DEBG_ASSERT(buffer != nullptr && size >= HEADER_BYTES);
        return;
    }
    GridMapInfo_t geometry;
    memcpy(&geometry, buffer, sizeof(geometry));
    // Pointer and size are set before InitGridMap, which then recognises the buffer as the map's
    // own and checks the layout against its real size. Otherwise it would assume that the buffer
    // is large enough.
    m_pMapBuffer = static_cast<signed char*>(buffer);
    m_nSzMapData = size;
    InitGridMap(geometry.nMaxSizeNode, geometry.nDimCellInNode, geometry.nSzCellmm, geometry.nDimSzLUT,
                static_cast<GridMapAttribute_t>(geometry.nSzCellByte), buffer);
}

CGridMap::~CGridMap() {
    ::operator delete(m_pAllocBuffer);
}

// Owns a fresh buffer for the geometry's node and look-up dimensions with the given cell width.
void CGridMap::AllocateLike(const GridMapInfo_t& geometry, int bytesPerCell) {
    // Overwrites m_pAllocBuffer without freeing it, so it is meant for a map that owns no buffer
    // yet, as in the constructors.
    GridMapInfo_t h;
    if (!MakeGeometry(geometry.nMaxSizeNode, geometry.nDimCellInNode, geometry.nSzCellmm, geometry.nDimSzLUT,
                      bytesPerCell, &h)) {
        DEBG_ASSERT(0);
        return;
    }
    const int64_t size = LayoutSize(h);
    m_pAllocBuffer = static_cast<signed char*>(::operator new(static_cast<size_t>(size)));
    m_pMapBuffer = m_pAllocBuffer;
    m_nSzMapData = static_cast<int>(size);
    InitGridMap(h.nMaxSizeNode, h.nDimCellInNode, h.nSzCellmm, h.nDimSzLUT,
                static_cast<GridMapAttribute_t>(bytesPerCell), m_pMapBuffer);
}

// Reports each missing pointer separately, then returns false so that the caller can give up with
// its own failure value.
bool CGridMap::Ready(const char* function, int line) const {
    if (m_pGridMapInfo != nullptr && m_pLUTGridMapNode != nullptr && m_pMapBuffer != nullptr)
        return true;
    if (m_pGridMapInfo == nullptr)
        DEBG_AssertFailed("m_pGridMapInfo", function, line);
    if (m_pLUTGridMapNode == nullptr)
        DEBG_AssertFailed("m_pLUTGridMapNode", function, line);
    if (m_pMapBuffer == nullptr)
        DEBG_AssertFailed("m_pMapBuffer", function, line);
    return false;
}

// Drops the sections but keeps the buffer and its size, so a valid header can still be copied in
// later with SetCopyGridMapData.
void CGridMap::Detach() {
    m_pGridMapInfo = nullptr;
    m_pGridMapNode = nullptr;
    m_pGridMapCell = nullptr;
    m_pLUTGridMapNode = nullptr;
}

// Points the sections at a buffer whose header is already written. A header that does not
// describe a map fitting the buffer leaves the map without sections (unusable).
bool CGridMap::Attach(signed char* buffer, int size, const char* function, int line) {
    // Detaching first means that each early return below leaves the map refused by Ready, never
    // pointing into the previous buffer.
    Detach();
    m_pMapBuffer = buffer;
    m_nSzMapData = buffer != nullptr ? size : 0;
    if (buffer == nullptr || size < HEADER_BYTES) {
        DEBG_AssertFailed("m_pMapBuffer", function, line);
        return false;
    }
    GridMapInfo_t h;
    // The header is checked on a copy, before any pointer is derived from it. A buffer larger than
    // the layout is accepted and its tail stays unused.
    memcpy(&h, buffer, sizeof(h));
    const int64_t layout = LayoutSize(h);
    if (layout <= 0 || layout > size) {
        DEBG_AssertFailed("layout > 0 && layout <= size", function, line);
        return false;
    }
    m_pGridMapInfo = reinterpret_cast<GridMapInfo_t*>(buffer);
    m_pGridMapNode = reinterpret_cast<GridMapNode_t*>(buffer + HEADER_BYTES);
    m_pGridMapCell = buffer + HEADER_BYTES + NODE_BYTES * h.nMaxSizeNode;
    // The look-up table follows the cells directly, without padding. With one-byte cells and an
    // odd number of them it can start at an odd address, which is why its entries are read and
    // written with memcpy.
    m_pLUTGridMapNode = reinterpret_cast<int16_t*>(m_pGridMapCell + static_cast<int64_t>(h.nMaxSizeNode) *
                                                                        h.nNumofCellInNode * h.nSzCellByte);
    return true;
}

// Returns 0, or -1 with the map left as it was, since nothing is written until the geometry and
// size have passed. A different buffer replaces the current one without being owned; a buffer the
// map allocated itself is kept until the destructor.
int CGridMap::InitGridMap(int maxNodes, int cellsPerSide, int cellSizeMM, int lutDim,
                          GridMapAttribute_t bytesPerCell, void* buffer) {
    if (buffer == nullptr) {
        DEBG_ASSERT(buffer);
        return -1;
    }
    GridMapInfo_t h;
    if (!MakeGeometry(maxNodes, cellsPerSide, cellSizeMM, lutDim, bytesPerCell, &h)) {
        DEBG_ASSERT(0);
        return -1;
    }
    signed char* target = static_cast<signed char*>(buffer);
    const int64_t layout = LayoutSize(h);
    // A buffer other than the map's own is taken to be as large as the layout needs.
    const int64_t size = (target == m_pMapBuffer && m_nSzMapData > 0) ? m_nSzMapData : layout;
    if (layout <= 0 || layout > size) {
        DEBG_ASSERT(layout > 0 && layout <= size);
        return -1;
    }
    // The header has to be in place before Attach, which reads the layout from it, and ClearMap
    // needs the sections that Attach sets.
    memcpy(target, &h, sizeof(h));
    Attach(target, static_cast<int>(size), __func__, __LINE__);
    ClearMap();
    return 0;
}

int CGridMap::ClearMap() {
    if (!GRIDMAP_READY())
        return -1;
    const GridMapInfo_t& h = *m_pGridMapInfo;
    // Bytes of 0xFF make every i16 entry -1, the mark for a square without a node.
    memset(m_pLUTGridMapNode, 0xFF, static_cast<size_t>(LUT_ENTRY_BYTES) * h.nSzLUT);
    for (int i = 0; i < h.nMaxSizeNode; ++i)
        m_pGridMapNode[i] = GridMapNode_t{0, 0, -1, 0};
    // The cells of all possible nodes are zeroed here because AssignMapNode does not clear a node
    // when it hands it out.
    memset(m_pGridMapCell, 0, static_cast<size_t>(h.nMaxSizeNode) * h.nNumofCellInNode * h.nSzCellByte);
    m_pGridMapInfo->nNumofNode = 0;
    // The cursor would point into a node that no longer exists.
    m_stCurCell = NO_CELL;
    return 0;
}

// Takes the buffer with its contents: nothing is cleared. The caller keeps ownership and must keep
// it alive while the map uses it.
void CGridMap::SetGridMapDataBuffer(signed char* buffer, int size) {
    Attach(buffer, size, __func__, __LINE__);
    m_stCurCell = NO_CELL;
}

signed char* CGridMap::GetGridMapDataBuffer(int& size) {
    size = m_nSzMapData;
    return m_pMapBuffer;
}

int CGridMap::GetSizeofMapData() const {
    return m_nSzMapData;
}

int CGridMap::GetCopyGridMapData(signed char* out, int length) {
    if (m_pMapBuffer == nullptr || out == nullptr) {
        DEBG_ASSERT(m_pMapBuffer);
        return 0;
    }
    // A length that is negative or larger than the map is brought into range, so the returned
    // count can be less than asked for.
    const int count = std::max(0, std::min(length, m_nSzMapData));
    memcpy(out, m_pMapBuffer, count);
    return count;
}

int CGridMap::SetCopyGridMapData(signed char* in, int length) {
    if (m_pMapBuffer == nullptr || in == nullptr) {
        DEBG_ASSERT(m_pMapBuffer);
        return 0;
    }
    const int count = std::max(0, std::min(length, m_nSzMapData));
    // The source may overlap the map's own buffer, hence memmove. A length shorter than the map
    // replaces only the front and leaves the remaining bytes as they were.
    memmove(m_pMapBuffer, in, count);
    // The header came with the copy: the sections follow it.
    Attach(m_pMapBuffer, m_nSzMapData, __func__, __LINE__);
    return count;
}

signed char* CGridMap::GetViewingMapData(int& length) {
    if (!GRIDMAP_READY()) {
        length = 0;
        return nullptr;
    }
    const GridMapInfo_t& h = *m_pGridMapInfo;
    // Nodes are assigned in order, so the cells in use form the front of the cell section. With
    // 100 possible nodes of 400 one-byte cells and 3 assigned, 1200 cell bytes are counted instead
    // of 40000. The look-up table lies behind them and is not part of the length.
    length = HEADER_BYTES + NODE_BYTES * h.nMaxSizeNode + h.nNumofNode * h.nNumofCellInNode * h.nSzCellByte;
    return m_pMapBuffer;
}

GridMapInfo_t* CGridMap::GetGridMapInfo() {
    return m_pGridMapInfo;
}

int CGridMap::GetNumberofNode() {
    return GRIDMAP_READY() ? m_pGridMapInfo->nNumofNode : 0;
}

int CGridMap::GetNumberofCellinNode() {
    return GRIDMAP_READY() ? m_pGridMapInfo->nNumofCellInNode : 0;
}

int CGridMap::GetNumberofCellinNodeDim() {
    return GRIDMAP_READY() ? m_pGridMapInfo->nDimCellInNode : 0;
}

int CGridMap::GetSizeCellMM() {
    return GRIDMAP_READY() ? m_pGridMapInfo->nSzCellmm : 0;
}

int CGridMap::GetSizeNodeMM() {
    return GRIDMAP_READY() ? m_pGridMapInfo->nSzNodemm : 0;
}

// The index is tested against the maximum, not the assigned count, so a node not yet assigned is
// returned as well; after ClearMap such a node carries look-up index -1.
GridMapNode_t* CGridMap::GetNode(int i) {
    if (!GRIDMAP_READY() || i < 0 || i >= m_pGridMapInfo->nMaxSizeNode)
        return nullptr;
    return &m_pGridMapNode[i];
}

signed char* CGridMap::GetCellBuffer(int i) {
    if (!GRIDMAP_READY() || i < 0 || i >= m_pGridMapInfo->nMaxSizeNode)
        return nullptr;
    return m_pGridMapCell +
           static_cast<int64_t>(i) * m_pGridMapInfo->nNumofCellInNode * m_pGridMapInfo->nSzCellByte;
}

// Gives the corner with the smallest x and y. With 5 squares of 1000 mm a side, half is 2500, and
// index 7 is column 2, row 1: (2000 - 2500, 1000 - 2500) = (-500, -1500). A negative index is not
// caught here, so callers check the range first.
XYInt32_t CGridMap::CalculateNodePosefromLUTIndex(int nLUTIndex) {
    if (!GRIDMAP_READY())
        return XYInt32_t{0, 0};
    const GridMapInfo_t& h = *m_pGridMapInfo;
    DEBG_ASSERT(nLUTIndex < m_pGridMapInfo->nSzLUT);
    const int half = h.nSzNodemm * h.nDimSzLUT / 2;
    return XYInt32_t{(nLUTIndex % h.nDimSzLUT) * h.nSzNodemm - half,
                     (nLUTIndex / h.nDimSzLUT) * h.nSzNodemm - half};
}

int CGridMap::GetNodePosefromLUTIndex(int nLUTIndex, XYInt32_t* pstPosMM) {
    if (pstPosMM == nullptr) {
        DEBG_ASSERT(pstPosMM);
        return 0;
    }
    if (!GRIDMAP_READY() || nLUTIndex < 0 || nLUTIndex >= m_pGridMapInfo->nSzLUT)
        return 0;
    // The stored corner is used when the square has a node, the computed one otherwise. Both
    // return 1, so the result does not tell whether a node exists.
    const int node = NodeAt(nLUTIndex);
    if (node >= 0)
        *pstPosMM = XYInt32_t{m_pGridMapNode[node].nPosXmm, m_pGridMapNode[node].nPosYmm};
    else
        *pstPosMM = CalculateNodePosefromLUTIndex(nLUTIndex);
    return 1;
}

// The node of a look-up square, or -1; an entry naming no assigned node counts as none.
int CGridMap::NodeAt(int indexLut) const {
    // The index is not checked; it must lie within the look-up table. An entry at or above the
    // assigned count, as a loaded buffer might hold, counts as no node, so the result can index
    // the node table directly.
    int16_t node;
    memcpy(&node, m_pLUTGridMapNode + indexLut, sizeof(node));
    return (node >= 0 && node < m_pGridMapInfo->nNumofNode) ? node : -1;
}

// Gives a square the next free node. Returns 0, leaving the output untouched, when the square
// already has one, the table is full or the index is out of range. Single nodes are not released;
// ClearMap takes them all back.
int CGridMap::AssignMapNode(int nIndexLut, int* pnNodeIndex) {
    if (pnNodeIndex == nullptr) {
        DEBG_ASSERT(pnNodeIndex);
        return 0;
    }
    if (!GRIDMAP_READY())
        return 0;
    GridMapInfo_t& h = *m_pGridMapInfo;
    if (nIndexLut >= m_pGridMapInfo->nSzLUT || nIndexLut < 0) {
        DEBG_ASSERT(nIndexLut < m_pGridMapInfo->nSzLUT);
        DEBG_ASSERT(nIndexLut >= 0);
        return 0;
    }
    if (NodeAt(nIndexLut) >= 0 || h.nNumofNode >= h.nMaxSizeNode)
        return 0;
    const int node = h.nNumofNode;
    const XYInt32_t corner = CalculateNodePosefromLUTIndex(nIndexLut);
    // The node record starts with y, then x. Its last field is the node's first cell: node 3 with
    // 400 cells a node starts at cell 1200.
    m_pGridMapNode[node] = GridMapNode_t{corner.nYmm, corner.nXmm, nIndexLut, node * h.nNumofCellInNode};
    const int16_t entry = static_cast<int16_t>(node);
    memcpy(m_pLUTGridMapNode + nIndexLut, &entry, sizeof(entry));
    // NodeAt ignores the new entry until this count includes it, so a write to the node has to
    // come after this step.
    ++h.nNumofNode;
    *pnNodeIndex = node;
    return 1;
}

int CGridMap::CalculateNodeLutandCellIndexfromPose(XYInt32_t pos, int* pnIndexLUT, int* pnIndexCell) {
    if (pnIndexLUT == nullptr || pnIndexCell == nullptr) {
        DEBG_ASSERT(pnIndexLUT);
        DEBG_ASSERT(pnIndexCell);
        return 0;
    }
    if (!GRIDMAP_READY())
        return 0;
    const GridMapInfo_t& h = *m_pGridMapInfo;
    const int limit = h.nLimitPosLUTmm;
    // Both limits are exclusive. With 5 squares of 1000 mm the limit is 2000 but half the grid is
    // 2500, so the outer half square on each side is never used. Every accepted position is
    // positive after the shift, which makes the divisions round down for negative coordinates too.
    if (pos.nXmm <= -limit || pos.nXmm >= limit || pos.nYmm <= -limit || pos.nYmm >= limit)
        return 0;
    const int half = h.nSzNodemm * h.nDimSzLUT / 2;
    const int x = pos.nXmm + half;
    const int y = pos.nYmm + half;
    // Both branches give the same indices; only the speed of the division differs.
    if (h.nSzNodemm == STANDARD_CELL_MM * STANDARD_CELLS_PER_SIDE && h.nSzCellmm == STANDARD_CELL_MM)
        LocateCell(x, y, STANDARD_CELL_MM * STANDARD_CELLS_PER_SIDE, STANDARD_CELL_MM, h, pnIndexLUT,
                   pnIndexCell);
    else
        LocateCell(x, y, h.nSzNodemm, h.nSzCellmm, h, pnIndexLUT, pnIndexCell);
    return 1;
}

// Gives the other map this map's nodes with the same indices, and empty cells. The cell widths are
// not compared and may differ. It returns 0 on every path, so the result does not show success.
int CGridMap::CloneNodeStructure(CGridMap* poGridMap) {
    if (poGridMap == nullptr || poGridMap->GetGridMapInfo() == nullptr) {
        DEBG_ASSERT(poGridMap && poGridMap->GetGridMapInfo());
        return 0;
    }
    if (!GRIDMAP_READY())
        return 0;
    DEBG_ASSERT(m_pGridMapInfo->nCenterLut == poGridMap->GetGridMapInfo()->nCenterLut);
    DEBG_ASSERT(m_pGridMapInfo->nDimSzLUT == poGridMap->GetGridMapInfo()->nDimSzLUT);
    DEBG_ASSERT(m_pGridMapInfo->nLimitPosLUTmm == poGridMap->GetGridMapInfo()->nLimitPosLUTmm);
    DEBG_ASSERT(m_pGridMapInfo->nMaxSizeNode == poGridMap->GetGridMapInfo()->nMaxSizeNode);
    DEBG_ASSERT(m_pGridMapInfo->nNumofCellInNode == poGridMap->GetGridMapInfo()->nNumofCellInNode);
    DEBG_ASSERT(m_pGridMapInfo->nSzCellmm == poGridMap->GetGridMapInfo()->nSzCellmm);
    DEBG_ASSERT(m_pGridMapInfo->nSzLUT == poGridMap->GetGridMapInfo()->nSzLUT);
    // Clearing restarts the assignment at node 0. Repeating it in this map's order then gives node
    // i the same square in both maps, so a cell index pair of one is valid in the other.
    poGridMap->ClearMap();
    for (int i = 0; i < m_pGridMapInfo->nNumofNode; ++i) {
        int IdxNode = -1;
        poGridMap->AssignMapNode(m_pGridMapNode[i].nIndexLut, &IdxNode);
        DEBG_ASSERT(IdxNode == i);
    }
    return 0;
}

// Cells of nodes that are not assigned yet do not count, although the buffer has room for them.
bool CGridMap::IsCellInMap(const GridMapCell_t& cell) const {
    return m_pGridMapInfo != nullptr && cell.nIndexNode >= 0 &&
           cell.nIndexNode < m_pGridMapInfo->nNumofNode && cell.nIndexCell >= 0 &&
           cell.nIndexCell < m_pGridMapInfo->nNumofCellInNode;
}

// Does no checks: the map must be attached and the cell must have passed IsCellInMap or come from
// a node just looked up. ReadCell and WriteCell inherit this condition.
signed char* CGridMap::CellAddress(const GridMapCell_t& cell) const {
    const GridMapInfo_t& h = *m_pGridMapInfo;
    return m_pGridMapCell +
           (static_cast<int64_t>(cell.nIndexNode) * h.nNumofCellInNode + cell.nIndexCell) * h.nSzCellByte;
}

int CGridMap::ReadCell(const GridMapCell_t& cell) const {
    return LoadCell(CellAddress(cell), m_pGridMapInfo->nSzCellByte);
}

int CGridMap::WriteCell(const GridMapCell_t& cell, int value, Operator_t op) {
    return ApplyCell(CellAddress(cell), m_pGridMapInfo->nSzCellByte, value, op);
}

int CGridMap::WriteCellPos(XYInt32_t pos, int value, Operator_t op) {
    int lut;
    int cell;
    // Width and position are checked before a node is assigned, so a write refused here does not
    // use one up.
    if (!GRIDMAP_READY() || !IsUsableCellWidth(m_pGridMapInfo->nSzCellByte) ||
        !CalculateNodeLutandCellIndexfromPose(pos, &lut, &cell)) {
        m_stCurCell = NO_CELL;
        return 0;
    }
    int node = NodeAt(lut);
    // The node is assigned whatever the operator or value: an AND or a zero written into an empty
    // square takes a node as well.
    if (node < 0 && !AssignMapNode(lut, &node)) {
        m_stCurCell = NO_CELL;
        return 0;
    }
    m_stCurCell = GridMapCell_t{node, cell};
    return WriteCell(m_stCurCell, value, op);
}

// Reads must not create nodes, so a square without one makes this fail and clears the cursor. A
// position outside the limits also fails but leaves the cursor where it was.
int CGridMap::SetCellPos(XYInt32_t pos) {
    int lut;
    int cell;
    if (!CalculateNodeLutandCellIndexfromPose(pos, &lut, &cell))
        return 0;
    const int node = NodeAt(lut);
    if (node < 0) {
        m_stCurCell = NO_CELL;
        return 0;
    }
    m_stCurCell = GridMapCell_t{node, cell};
    return 1;
}

int CGridMap::GetCellPos(XYInt32_t* pstPosMM) {
    if (pstPosMM == nullptr) {
        DEBG_ASSERT(pstPosMM);
        return 0;
    }
    if (!IsCellInMap(m_stCurCell))
        return 0;
    const GridMapInfo_t& h = *m_pGridMapInfo;
    const GridMapNode_t& node = m_pGridMapNode[m_stCurCell.nIndexNode];
    // The result is the cell's lower left corner. For a node at (-500, -1500) with 20 cells of 50
    // mm a side, cell 22 is column 2, row 1, which gives (-400, -1450).
    pstPosMM->nXmm = node.nPosXmm + (m_stCurCell.nIndexCell % h.nDimCellInNode) * h.nSzCellmm;
    pstPosMM->nYmm = node.nPosYmm + (m_stCurCell.nIndexCell / h.nDimCellInNode) * h.nSzCellmm;
    return 1;
}

// Moves the cursor as a side effect. A result of 0 can mean a stored zero or no cell at all.
int CGridMap::GetCellValue(XYInt32_t pos) {
    return SetCellPos(pos) ? ReadCell(m_stCurCell) : 0;
}

int CGridMap::SetCellValue(XYInt32_t pos, int value) {
    return WriteCellPos(pos, value, eGRIDMAP_OPERATOR_SET);
}

int CGridMap::SetCellValueOR(XYInt32_t pos, int value) {
    return WriteCellPos(pos, value, eGRIDMAP_OPERATOR_OR);
}

int CGridMap::SetCellValueAND(XYInt32_t pos, int value) {
    return WriteCellPos(pos, value, eGRIDMAP_OPERATOR_AND);
}

// Stepping one cell edge moves the shifted coordinate on by one whole cell, so the row's cells
// are consecutive cells of the map: the node is looked up where the row enters it. The geometry
// is held in locals: the values written could otherwise alias the header for the compiler.
template <typename Visit>
void CGridMap::ForRowRuns(XYInt32_t pos, int count, Visit visit) {
    const GridMapInfo_t h = *m_pGridMapInfo;
    const int64_t limit = h.nLimitPosLUTmm;
    if (pos.nYmm <= -limit || pos.nYmm >= limit)
        return;
    const int64_t half = static_cast<int64_t>(h.nSzNodemm) * h.nDimSzLUT / 2;
    const int64_t shiftedY = pos.nYmm + half;
    const int lutRow = static_cast<int>(shiftedY / h.nSzNodemm) * h.nDimSzLUT;
    const int cellRow = static_cast<int>((shiftedY % h.nSzNodemm) / h.nSzCellmm) * h.nDimCellInNode;
    int64_t x = pos.nXmm;
    // Steps over cells left of the limit while j keeps counting, so the index given to the visitor
    // still matches the caller's array.
    int j = 0;
    for (; j < count && x <= -limit; ++j)
        x += h.nSzCellmm;
    if (j == count || x >= limit)
        return;
    // Cells left before the limit: x + n * cell edge < limit.
    const int64_t inLimit = (limit - 1 - x) / h.nSzCellmm + 1;
    // With a limit of 2000 and 50 mm cells, x = 1930 leaves (1999 - 1930) / 50 + 1 = 2 cells, at
    // 1930 and 1980.
    const int end = static_cast<int>(std::min<int64_t>(count, j + inLimit));
    const int64_t column = (x + half) / h.nSzCellmm;
    int nodeColumn = static_cast<int>(column / h.nDimCellInNode);
    int inNode = static_cast<int>(column % h.nDimCellInNode);
    while (j < end) {
        // A run ends at the node's right edge or the row's end. With 20 cells a side, 50 cells
        // starting at column 15 are visited in runs of 5, 20, 20 and 5. The visitor receives the
        // first array index, the run length, the look-up index and the first cell in the node.
        const int run = std::min(end - j, h.nDimCellInNode - inNode);
        visit(j, run, lutRow + nodeColumn, cellRow + inNode);
        j += run;
        inNode = 0;
        ++nodeColumn;
    }
}

int CGridMap::GetRowValues(XYInt32_t pos, int count, int* values) {
    if (values == nullptr || count < 1)
        return 0;
    // Zeroing first lets the walk skip cells off the map and squares without a node: they read as
    // 0, as in the single read. The cursor is not moved.
    std::fill(values, values + count, 0);
    if (!GRIDMAP_READY() || !IsUsableCellWidth(m_pGridMapInfo->nSzCellByte))
        return count;
    const int bytes = m_pGridMapInfo->nSzCellByte;
    ForRowRuns(pos, count, [&](int first, int run, int lut, int cell) {
        const int node = NodeAt(lut);
        if (node < 0)
            return;
        const signed char* cells = CellAddress(GridMapCell_t{node, cell});
        for (int k = 0; k < run; ++k)
            values[first + k] = LoadCell(cells + static_cast<int64_t>(k) * bytes, bytes);
    });
    return count;
}

// A node is assigned where the row's first value for it is written, so nodes come in the order
// single writes from the left would assign them; a write off the map or into a full node table
// fails as a single one does.
int CGridMap::SetRowValues(XYInt32_t pos, int count, const int* values) {
    if (values == nullptr || count < 1)
        return 0;
    // A zero value means leave the cell alone, not write zero. Trailing zeros are cut so that last
    // - 1 is the final value to write: for {0, 5, 0, 7, 0} last is 4, two cells are written and
    // the cursor ends on the cell of the 7. A row of zeros leaves the cursor alone.
    int last = count;
    while (last > 0 && values[last - 1] == 0)
        --last;
    if (last == 0)
        return 0;
    m_stCurCell = NO_CELL;
    if (!GRIDMAP_READY() || !IsUsableCellWidth(m_pGridMapInfo->nSzCellByte))
        return 0;
    const int bytes = m_pGridMapInfo->nSzCellByte;
    int written = 0;
    // The last array index the walk got to; compared at the end to detect values beyond the limit.
    int reached = -1;
    ForRowRuns(pos, last, [&](int first, int run, int lut, int cell) {
        reached = first + run - 1;
        int k = 0;
        // Leading zeros are skipped before the node is looked up, so a run of zeros takes no node
        // from the table.
        while (k < run && values[first + k] == 0)
            ++k;
        if (k == run)
            return;
        int node = NodeAt(lut);
        if (node < 0 && !AssignMapNode(lut, &node)) {
            // Only this run is given up. A later run whose square already has a node is still
            // written and sets the cursor again.
            m_stCurCell = NO_CELL;
            return;
        }
        signed char* cells = CellAddress(GridMapCell_t{node, cell});
        for (; k < run; ++k) {
            if (values[first + k] == 0)
                continue;
            ApplyCell(cells + static_cast<int64_t>(k) * bytes, bytes, values[first + k],
                      eGRIDMAP_OPERATOR_SET);
            m_stCurCell = GridMapCell_t{node, cell + k};
            ++written;
        }
    });
    // A walk that ends before the last value ends at the limit: that write failed.
    if (reached < last - 1)
        m_stCurCell = NO_CELL;
    return written;
}

int CGridMap::GetQuantizedLeftBottomPos(XYInt32_t* pstPosMM, XYInt32_t pos) {
    int lut;
    int cell;
    if (pstPosMM == nullptr) {
        DEBG_ASSERT(pstPosMM);
        return 0;
    }
    if (!CalculateNodeLutandCellIndexfromPose(pos, &lut, &cell))
        return 0;
    const GridMapInfo_t& h = *m_pGridMapInfo;
    const int half = h.nSzNodemm * h.nDimSzLUT / 2;
    // The shift makes the division round down on both sides of zero. With half 2500 and 50 mm
    // cells, -370 becomes 2130, then 2100, then -400; dividing -370 directly would give -350. No
    // node is needed and the cursor stays put.
    pstPosMM->nXmm = (pos.nXmm + half) / h.nSzCellmm * h.nSzCellmm - half;
    pstPosMM->nYmm = (pos.nYmm + half) / h.nSzCellmm * h.nSzCellmm - half;
    return 1;
}

int CGridMap::GetQuantizedCenterPos(XYInt32_t* pstPosMM, XYInt32_t pos) {
    XYInt32_t corner;
    if (pstPosMM == nullptr) {
        DEBG_ASSERT(pstPosMM);
        return 0;
    }
    // On failure the output keeps its previous value, which FillRectangle's initial values rely on
    // being defined.
    if (!GetQuantizedLeftBottomPos(&corner, pos))
        return 0;
    pstPosMM->nXmm = corner.nXmm + m_pGridMapInfo->nSzCellmm / 2;
    pstPosMM->nYmm = corner.nYmm + m_pGridMapInfo->nSzCellmm / 2;
    return 1;
}

// Returns 0 for a cleared cursor too; IsValidCell tells that apart from a stored zero.
int CGridMap::GetCellValue() {
    return IsCellInMap(m_stCurCell) ? ReadCell(m_stCurCell) : 0;
}

int CGridMap::SetCellValue(int value) {
    return IsCellInMap(m_stCurCell) ? WriteCell(m_stCurCell, value, eGRIDMAP_OPERATOR_SET) : 0;
}

int CGridMap::SetCellValueOR(int value) {
    return IsCellInMap(m_stCurCell) ? WriteCell(m_stCurCell, value, eGRIDMAP_OPERATOR_OR) : 0;
}

int CGridMap::SetCellValueAND(int value) {
    return IsCellInMap(m_stCurCell) ? WriteCell(m_stCurCell, value, eGRIDMAP_OPERATOR_AND) : 0;
}

bool CGridMap::IsValidCell() {
    return IsCellInMap(m_stCurCell);
}

// Returns the value of the cell reached. When there is no neighbour it returns 0 and the cursor
// stays, which looks the same as stepping onto a zero cell; MoveCell reports the move itself.
int CGridMap::MoveCursor(Direction_t direction) {
    const GridMapCell_t next = GetNeighborCell(m_stCurCell, direction);
    if (next.nIndexNode < 0)
        return 0;
    m_stCurCell = next;
    return ReadCell(m_stCurCell);
}

int CGridMap::LeftCell() {
    return MoveCursor(eDIRECTION_LEFT);
}

int CGridMap::RightCell() {
    return MoveCursor(eDIRECTION_RIGHT);
}

int CGridMap::UpperCell() {
    return MoveCursor(eDIRECTION_UP);
}

int CGridMap::BelowCell() {
    return MoveCursor(eDIRECTION_DOWN);
}

CGridMap::GridMapCell_t CGridMap::GetNeighborCell(GridMapCell_t cell, Direction_t direction) {
    if (!IsCellInMap(cell) || direction < 0 || direction > 7)
        return NO_CELL;
    const GridMapInfo_t& h = *m_pGridMapInfo;
    const int dim = h.nDimCellInNode;
    int column = cell.nIndexCell % dim + DIRECTION_DX[direction];
    int row = cell.nIndexCell / dim + DIRECTION_DY[direction];
    int nodeDx = 0;
    int nodeDy = 0;
    // Stepping over a node's edge enters the next node on its opposite side. With 20 cells a side,
    // right of cell 39 (column 19, row 1) is cell 20 (column 0, row 1) of the node to the right.
    if (column < 0) {
        column = dim - 1;
        nodeDx = -1;
    } else if (column >= dim) {
        column = 0;
        nodeDx = 1;
    }
    if (row < 0) {
        row = dim - 1;
        nodeDy = -1;
    } else if (row >= dim) {
        row = 0;
        nodeDy = 1;
    }
    int node = cell.nIndexNode;
    if (nodeDx != 0 || nodeDy != 0) {
        // Neighbouring nodes need not have neighbouring indices, as these follow the order of
        // assignment, so the way to the next node goes through the look-up grid.
        const int lut = m_pGridMapNode[node].nIndexLut;
        if (lut < 0 || lut >= h.nSzLUT)
            return NO_CELL;
        const int lutX = lut % h.nDimSzLUT + nodeDx;
        const int lutY = lut / h.nDimSzLUT + nodeDy;
        // Column and row are tested separately: in the flat index alone, a step right from the
        // last column would land in the first square of the next row.
        if (lutX < 0 || lutX >= h.nDimSzLUT || lutY < 0 || lutY >= h.nDimSzLUT)
            return NO_CELL;
        node = NodeAt(lutY * h.nDimSzLUT + lutX);
        if (node < 0)
            return NO_CELL;
    }
    return GridMapCell_t{node, row * dim + column};
}

// The output is left untouched when 0 is returned, so unlike the plain reads this one separates a
// missing cell from a zero value.
int CGridMap::GetCellValue(GridMapCell_t cell, int* value) {
    if (value == nullptr || !IsCellInMap(cell))
        return 0;
    *value = ReadCell(cell);
    return 1;
}

int CGridMap::SetCellValue(GridMapCell_t cell, int value) {
    return IsCellInMap(cell) ? WriteCell(cell, value, eGRIDMAP_OPERATOR_SET) : 0;
}

int CGridMap::GetNeighborCellValue(Direction_t direction, int* value) {
    return GetCellValue(GetNeighborCell(m_stCurCell, direction), value);
}

// Writes only where the neighbour's node already exists; it does not assign one as a write by
// position does.
int CGridMap::SetNeighborCellValue(Direction_t direction, int value) {
    return SetCellValue(GetNeighborCell(m_stCurCell, direction), value);
}

int CGridMap::MoveCell(Direction_t direction) {
    const GridMapCell_t next = GetNeighborCell(m_stCurCell, direction);
    if (next.nIndexNode < 0)
        return 0;
    m_stCurCell = next;
    return 1;
}

int CGridMap::OperateAndMapValue(int mask) {
    if (!GRIDMAP_READY())
        return 0;
    const GridMapInfo_t& h = *m_pGridMapInfo;
    // Only cells of assigned nodes are changed, and they are contiguous from the start of the
    // section. A node assigned later does not receive the effect of this call.
    const int cells = h.nNumofNode * h.nNumofCellInNode;
    for (int i = 0; i < cells; ++i)
        ApplyCell(m_pGridMapCell + static_cast<int64_t>(i) * h.nSzCellByte, h.nSzCellByte, mask,
                  eGRIDMAP_OPERATOR_AND);
    return 0;
}

int CGridMap::OperateOrMapValue(int bits) {
    if (!GRIDMAP_READY())
        return 0;
    const GridMapInfo_t& h = *m_pGridMapInfo;
    // As with the mask, squares without a node stay without one, so their cells keep reading 0
    // instead of the new bits.
    const int cells = h.nNumofNode * h.nNumofCellInNode;
    for (int i = 0; i < cells; ++i)
        ApplyCell(m_pGridMapCell + static_cast<int64_t>(i) * h.nSzCellByte, h.nSzCellByte, bits,
                  eGRIDMAP_OPERATOR_OR);
    return 0;
}

int CGridMap::GetGridMapRect(Rectangular_t* rect) {
    if (rect == nullptr) {
        DEBG_ASSERT(rect);
        return 0;
    }
    *rect = Rectangular_t{0, 0, 0, 0};
    // An empty map gives a zero rectangle and 0, before the extreme start values below could reach
    // the caller.
    if (!GRIDMAP_READY() || m_pGridMapInfo->nNumofNode == 0)
        return 0;
    const GridMapInfo_t& h = *m_pGridMapInfo;
    int left = INT_MAX, bottom = INT_MAX, right = INT_MIN, top = INT_MIN;
    for (int i = 0; i < h.nNumofNode; ++i) {
        left = std::min(left, m_pGridMapNode[i].nPosXmm);
        right = std::max(right, m_pGridMapNode[i].nPosXmm);
        bottom = std::min(bottom, m_pGridMapNode[i].nPosYmm);
        top = std::max(top, m_pGridMapNode[i].nPosYmm);
    }
    rect->nLeftXmm = left;
    rect->nBottomYmm = bottom;
    // Node positions are lower left corners, so the far edges add the node edge less 1 to be
    // inclusive. A single 1000 mm node at (-500, -1500) gives left -500, right 499, bottom -1500
    // and top -501. Whole nodes count, even if their cells are all zero.
    rect->nRightXmm = SaturateToInt32(static_cast<int64_t>(right) + h.nSzNodemm - 1);
    rect->nTopYmm = SaturateToInt32(static_cast<int64_t>(top) + h.nSzNodemm - 1);
    return 1;
}

void CGridMap::FillRectangle(Rectangular_t rect, int value, Operator_t op) {
    if (op != eGRIDMAP_OPERATOR_SET && op != eGRIDMAP_OPERATOR_OR && op != eGRIDMAP_OPERATOR_AND)
        return;
    if (!GRIDMAP_READY())
        return;
    XYInt32_t topLeft = {0, 0};
    XYInt32_t bottomRight = {0, 0};
    GetQuantizedCenterPos(&topLeft, XYInt32_t{rect.nLeftXmm, rect.nTopYmm});
    GetQuantizedCenterPos(&bottomRight, XYInt32_t{rect.nRightXmm, rect.nBottomYmm});
    const int step = m_pGridMapInfo->nSzCellmm;
    // Starting at a cell centre and stepping by the cell edge meets each cell once. With 50 mm
    // cells, left -370 and right -290 have centres -375 and -275, so three columns are written,
    // the partly covered ones included. The 64-bit counters keep the last step from overflowing,
    // and each write moves the cursor.
    for (int64_t x = topLeft.nXmm; x <= bottomRight.nXmm; x += step) {
        for (int64_t y = bottomRight.nYmm; y <= topLeft.nYmm; y += step)
            WriteCellPos(XYInt32_t{static_cast<int32_t>(x), static_cast<int32_t>(y)}, value, op);
    }
}

void CGridMap::DrawTrajectory(XYInt32_t* points, int count, int value, int width) {
    if (points == nullptr || count < 2 || !GRIDMAP_READY())
        return;
    const int half = width / 2;
    const int step = m_pGridMapInfo->nSzCellmm;
    for (int i = 0; i + 1 < count; ++i) {
        const XYInt32_t from = points[i];
        const XYInt32_t to = points[i + 1];
        const double dx = static_cast<double>(from.nXmm) - to.nXmm;
        const double dy = static_cast<double>(from.nYmm) - to.nYmm;
        // One square is stamped per cell length travelled, both ends included: from (0, 0) to
        // (300, 400) is 500 mm, so 50 mm cells give 10 steps and 11 squares.
        const int64_t steps = static_cast<int64_t>(sqrt(dx * dx + dy * dy)) / step;
        for (int64_t k = 0; k <= steps; ++k) {
            // Points closer together than a cell give no steps; t is then set to 0 instead of
            // dividing zero by zero, and one square is drawn at the first point.
            const float t = steps == 0 ? 0.0f : static_cast<float>(k) / static_cast<float>(steps);
            const int64_t x = CRPMath::TruncateToInt32(static_cast<float>(from.nXmm) * (1.0f - t) +
                                                       static_cast<float>(to.nXmm) * t);
            const int64_t y = CRPMath::TruncateToInt32(static_cast<float>(from.nYmm) * (1.0f - t) +
                                                       static_cast<float>(to.nYmm) * t);
            const Rectangular_t square = {SaturateToInt32(x - half), SaturateToInt32(x + half),
                                          SaturateToInt32(y + half), SaturateToInt32(y - half)};
            // OR keeps the bits already in the cells, so overlapping squares and crossing segments
            // do not disturb each other.
            FillRectangle(square, value, eGRIDMAP_OPERATOR_OR);
        }
    }
}

void CGridMap::Rotate(XYThetaFloat32_t* pose) {
    if (pose == nullptr) {
        DEBG_ASSERT(pose);
        return;
    }
    if (!GRIDMAP_READY())
        return;
    // The result is built in a second, empty map of the same geometry, so cells already moved are
    // not read again as sources.
    CGridMap rotated(this);
    if (rotated.GetGridMapInfo() == nullptr)
        return;
    const GridMapInfo_t& h = *m_pGridMapInfo;
    // Each cell is moved as four points at its quarter positions, 12 and 37 mm into a 50 mm cell.
    // A single point per cell could leave gaps, since turned cells do not line up with the grid.
    const int q = static_cast<int>(h.nSzCellmm * 0.25);
    const int q3 = static_cast<int>(h.nSzCellmm * 0.25 * 3.0);
    const XYInt32_t samples[4] = {{q, q}, {q, q3}, {q3, q}, {q3, q3}};
    for (int node = 0; node < h.nNumofNode; ++node) {
        for (int cell = 0; cell < h.nNumofCellInNode; ++cell) {
            const int value = ReadCell(GridMapCell_t{node, cell});
            // Skipping zeros keeps empty cells from overwriting moved values and from taking nodes
            // in the new map.
            if (value == 0)
                continue;
            const int cornerX = m_pGridMapNode[node].nPosXmm + (cell % h.nDimCellInNode) * h.nSzCellmm;
            const int cornerY = m_pGridMapNode[node].nPosYmm + (cell / h.nDimCellInNode) * h.nSzCellmm;
            for (const XYInt32_t& sample : samples) {
                XYInt32_t moved;
                CRPMath::Transform2DPoint(XYInt32_t{cornerX + sample.nXmm, cornerY + sample.nYmm}, *pose,
                                          &moved);
                // Where several points land in one cell the last one written stays. Points that
                // leave the limits are dropped.
                rotated.SetCellValue(moved, value);
            }
        }
    }
    int size;
    signed char* data = rotated.GetGridMapDataBuffer(size);
    // Copies header, nodes, cells and look-up table back together. Nodes were assigned anew in the
    // order the moved points arrived, so node indices and cell pairs obtained before the call no
    // longer name the same places.
    SetCopyGridMapData(data, size);
}
