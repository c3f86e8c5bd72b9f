/*
 * Sizes and zeroes a bordered array for a span, then fills it with one map read per row.
 */
#include "Planner/trap/cell_raster.h"

#include "library/grid_map.h"

void CCellRaster::Clear(const PlanCellSpan_t& span) {
    m_stSpan = span;
    const int nCols = span.nCols > 0 ? span.nCols : 0;
    const int nRows = span.nRows > 0 ? span.nRows : 0;
    m_stSpan.nCols = nCols;
    m_stSpan.nRows = nRows;
    // The border adds two to each count: 3 columns and 2 rows take 5 * 4 = 20 cells.
    m_vecCells.assign(static_cast<size_t>(nCols + 2) * static_cast<size_t>(nRows + 2), 0);
}

bool CCellRaster::Read(CGridMap* map, const PlanCellSpan_t& span) {
    Clear(span);
    if (map == nullptr || map->GetGridMapInfo() == nullptr)
        return false;
    for (int row = -1; row <= m_stSpan.nRows; ++row)
        map->GetRowValues(m_stSpan.Centre(-1, row), Stride(),
                          &m_vecCells[static_cast<size_t>(Index(-1, row))]);
    return true;
}
