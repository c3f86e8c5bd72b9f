#pragma once
// The cells of a span of a grid map in one array, with a border of one cell around the span,
// read from the map row by row. A step to a neighbour cell is a step of the index: the trap
// detector's passes read each cell and its neighbours many times, which cell by cell would look
// every one up through its node.
#include <cstdint>
#include <vector>

#include "Planner/aides/plan_aide_for_common.h"

class CGridMap;

class CCellRaster {
public:
    // Reads the cells of `span` and of its border as the map reads them at their centres (0 off
    // the map and in unassigned nodes). False, and every cell 0, without a usable map.
    bool Read(CGridMap* map, const PlanCellSpan_t& span);
    // Every cell of `span` and of its border 0.
    void Clear(const PlanCellSpan_t& span);

    const PlanCellSpan_t& Span() const { return m_stSpan; }
    // The index of span cell (col, row); -1 and the column or row count reach the border.
    int Index(int col, int row) const { return (row + 1) * Stride() + col + 1; }
    // Index steps to the neighbours: a row up is +Stride() (rows count upwards, as y does).
    int Stride() const { return m_stSpan.nCols + 2; }
    int32_t& operator[](int index) { return m_vecCells[static_cast<size_t>(index)]; }
    int32_t operator[](int index) const { return m_vecCells[static_cast<size_t>(index)]; }

    // Calls visit(index, centre) for the span's cells, rows from the top, each from the left.
    template <typename Visit>
    void ForEachCellFromTop(Visit visit) const {
        for (int row = m_stSpan.nRows - 1; row >= 0; --row) {
            for (int col = 0; col < m_stSpan.nCols; ++col)
                visit(Index(col, row), m_stSpan.Centre(col, row));
        }
    }

private:
    PlanCellSpan_t m_stSpan = {0, 0, 0, 0, 0};
    std::vector<int32_t> m_vecCells;
};
