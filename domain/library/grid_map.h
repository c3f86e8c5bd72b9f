#pragma once
// Sparse occupancy grid of the robot's world: 1 m nodes of 10 x 10 cells of 100 mm inside a
// 100 m square around the map origin, nodes assigned on first write. The whole map is one
// contiguous little-endian buffer (header, node table, cells, look-up table) so that it can be
// saved, loaded and sent in a message as one block.
#include <cstdint>

#include "library/geometry_types.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the map buffer is little-endian in memory");

// Header at the start of the map buffer.
struct GridMapInfo_t {
    int32_t nSzCellByte;       // bytes per cell: 1, 2 or 4
    int32_t nDimSzLUT;         // nodes along one side of the look-up grid
    int32_t nSzLUT;            // nDimSzLUT squared
    int32_t nCenterLut;        // nDimSzLUT / 2
    int32_t nLimitPosLUTmm;    // every coordinate of the map lies strictly inside +-this
    int32_t nSzCellmm;         // cell edge
    int32_t nSzNodemm;         // node edge: nSzCellmm x nDimCellInNode
    int32_t nMaxSizeNode;      // node records in the table
    int32_t nNumofNode;        // nodes assigned so far
    int32_t nDimCellInNode;    // cells along one side of a node
    int32_t nNumofCellInNode;  // nDimCellInNode squared
};
static_assert(sizeof(GridMapInfo_t) == 44, "GridMapInfo_t is 44 bytes");

// One record of the node table; a free record is {0, 0, -1, 0}.
struct GridMapNode_t {
    int32_t nPosYmm;     // lower edge (y first)
    int32_t nPosXmm;     // left edge
    int32_t nIndexLut;   // look-up square covered by the node, -1 when free
    int32_t nIndexCell;  // first cell of the node, counted in cells
};
static_assert(sizeof(GridMapNode_t) == 16, "GridMapNode_t is 16 bytes");

class CGridMap {
public:
    // Bytes per cell; only 1, 2 and 4 give a usable map.
    enum GridMapAttribute_t : int32_t {
        eGRIDMAP_CELL_1BYTE = 1,
        eGRIDMAP_CELL_2BYTE = 2,
        eGRIDMAP_CELL_4BYTE = 4,
    };
    enum Operator_t : int32_t {
        eGRIDMAP_OPERATOR_SET = 0,
        eGRIDMAP_OPERATOR_OR = 1,
        eGRIDMAP_OPERATOR_AND = 2,
    };
    // Cell address; nIndexNode -1 is no cell.
    struct GridMapCell_t {
        int32_t nIndexNode;
        int32_t nIndexCell;
    };
    static_assert(sizeof(GridMapCell_t) == 8, "GridMapCell_t is 8 bytes");

    // The standard geometry.
    static constexpr int STANDARD_MAX_NODES = 1000;
    static constexpr int STANDARD_CELLS_PER_SIDE = 10;
    static constexpr int STANDARD_CELL_MM = 100;
    static constexpr int STANDARD_LUT_DIM = 100;
    // Buffer size of the standard geometry for a cell width.
    static constexpr int StandardMapSize(int bytesPerCell) { return 36044 + 100000 * bytesPerCell; }

    // Load results.
    enum { eGRIDMAP_LOAD_OK = 1, eGRIDMAP_LOAD_REFUSED = 0, eGRIDMAP_LOAD_FAILED = -1 };

    CGridMap();  // no buffer until SetGridMapDataBuffer
    explicit CGridMap(GridMapAttribute_t bytesPerCell);
    explicit CGridMap(CGridMap* other);  // other's geometry and cell width, empty
    CGridMap(CGridMap* other, GridMapAttribute_t bytesPerCell);
    CGridMap(void* buffer, int size);  // outside buffer holding a header: cleared with that geometry
    virtual ~CGridMap();
    CGridMap(const CGridMap&) = delete;
    CGridMap& operator=(const CGridMap&) = delete;

    // Buffer and header.
    int InitGridMap(int maxNodes, int cellsPerSide, int cellSizeMM, int lutDim,
                    GridMapAttribute_t bytesPerCell, void* buffer);
    int ClearMap();
    void SetGridMapDataBuffer(signed char* buffer, int size);  // adopts a map, not owned
    signed char* GetGridMapDataBuffer(int& size);
    int GetSizeofMapData() const;
    int GetCopyGridMapData(signed char* out, int length);
    int SetCopyGridMapData(signed char* in, int length);
    signed char* GetViewingMapData(int& length);  // header, node table, assigned cells
    // Whole buffer to or from a file (robot paths). Save: 1, or -1 when it cannot be written.
    // Load: eGRIDMAP_LOAD_OK; eGRIDMAP_LOAD_REFUSED (map unchanged) when the file's length is not
    // the buffer size or it holds a map of another geometry or node and look-up tables that do
    // not agree; eGRIDMAP_LOAD_FAILED when it
    // cannot be read (a missing file too: a load never creates one).
    int SaveMapFile(const char* path);
    int LoadMapFile(const char* path);

    GridMapInfo_t* GetGridMapInfo();
    int GetNumberofNode();
    int GetNumberofCellinNode();
    int GetNumberofCellinNodeDim();
    int GetSizeCellMM();
    int GetSizeNodeMM();
    GridMapNode_t* GetNode(int i);      // null outside the node table
    signed char* GetCellBuffer(int i);  // first cell of node i; null outside the node table

    // Nodes.
    XYInt32_t CalculateNodePosefromLUTIndex(int nLUTIndex);
    int GetNodePosefromLUTIndex(int nLUTIndex, XYInt32_t* pstPosMM);
    int AssignMapNode(int nIndexLut, int* pnNodeIndex);
    int CalculateNodeLutandCellIndexfromPose(XYInt32_t pos, int* pnIndexLUT, int* pnIndexCell);
    int CloneNodeStructure(CGridMap* poGridMap);

    // Cells by position (mm); 0 outside the map.
    int SetCellPos(XYInt32_t pos);
    int GetCellPos(XYInt32_t* pstPosMM);
    int GetCellValue(XYInt32_t pos);
    int SetCellValue(XYInt32_t pos, int value);
    int SetCellValueOR(XYInt32_t pos, int value);
    int SetCellValueAND(XYInt32_t pos, int value);
    // Row-wise reading: values[j] = GetCellValue({pos.nXmm + j * cell edge, pos.nYmm}) for j below
    // `count`, found node by node instead of cell by cell. Returns `count` (0 for no array or a
    // count below 1); the cursor is left as it was.
    int GetRowValues(XYInt32_t pos, int count, int* values);
    // Row-wise writing of the values that are not 0: SetCellValue({pos.nXmm + j * cell edge,
    // pos.nYmm}, values[j]) for each j below `count` whose value is not 0, from the left, the
    // nodes found (and assigned) node by node. Returns the number of cells written; the cursor
    // is left where the last of those writes leaves it.
    int SetRowValues(XYInt32_t pos, int count, const int* values);
    int GetQuantizedLeftBottomPos(XYInt32_t* pstPosMM, XYInt32_t pos);
    int GetQuantizedCenterPos(XYInt32_t* pstPosMM, XYInt32_t pos);

    // The cell cursor.
    int GetCellValue();
    int SetCellValue(int value);
    int SetCellValueOR(int value);
    int SetCellValueAND(int value);
    bool IsValidCell();
    int LeftCell();
    int RightCell();
    int UpperCell();
    int BelowCell();
    GridMapCell_t GetNeighborCell(GridMapCell_t cell, Direction_t direction);
    int GetCellValue(GridMapCell_t cell, int* value);
    int SetCellValue(GridMapCell_t cell, int value);
    int GetNeighborCellValue(Direction_t direction, int* value);
    int SetNeighborCellValue(Direction_t direction, int value);
    int MoveCell(Direction_t direction);

    // Whole map and drawing.
    int OperateAndMapValue(int mask);
    int OperateOrMapValue(int bits);
    int GetGridMapRect(Rectangular_t* rect);
    void FillRectangle(Rectangular_t rect, int value, Operator_t op);
    void DrawTrajectory(XYInt32_t* points, int count, int value, int width);
    void Rotate(XYThetaFloat32_t* pose);

private:
    bool Ready(const char* function, int line) const;
    bool Attach(signed char* buffer, int size, const char* function, int line);
    void Detach();
    void AllocateLike(const GridMapInfo_t& geometry, int bytesPerCell);
    bool IsCellInMap(const GridMapCell_t& cell) const;
    int NodeAt(int indexLut) const;
    signed char* CellAddress(const GridMapCell_t& cell) const;
    int ReadCell(const GridMapCell_t& cell) const;
    int WriteCell(const GridMapCell_t& cell, int value, Operator_t op);
    int WriteCellPos(XYInt32_t pos, int value, Operator_t op);
    int MoveCursor(Direction_t direction);
    // Calls visit(first, run, lookUpSquare, cell) for the runs of the row of `count` cells from
    // `pos` (cell edges apart) that lie inside the map's limits, one per node: values first to
    // first + run - 1, from cell `cell` of the node of that look-up square on.
    template <typename Visit>
    void ForRowRuns(XYInt32_t pos, int count, Visit visit);

    GridMapInfo_t* m_pGridMapInfo;
    GridMapNode_t* m_pGridMapNode;
    signed char* m_pGridMapCell;
    int16_t* m_pLUTGridMapNode;
    signed char* m_pMapBuffer;
    signed char* m_pAllocBuffer;
    int m_nSzMapData;
    GridMapCell_t m_stCurCell;
};
