/*
 * Counts uncovered and other cells on both sides of a start position, along one axis up to the
 * edges of a rectangle, and turns the two counts into a direction code. The two public tests share
 * this path and differ in axis, edges and codes: 1 and 2 along x, 3 and 4 along y. The grid map
 * has to be set first for cells to be read.
 */
#include "Planner/sector/sb_planner_sector_zigzag_aide.h"

#include "library/grid_map.h"

CPlanAideForSectorZigzag::CellCount_t CPlanAideForSectorZigzag::CountCells(XYInt32_t from, XYInt32_t step,
                                                                           int end) {
    CellCount_t stCount = {0, 0};
    if (m_poGridMap == nullptr)
        return stCount;
    // The walk stops at `end` whichever way it runs: along x or y, upwards or downwards.
    const bool bAlongX = step.nXmm != 0;
    const int nStep = bAlongX ? step.nXmm : step.nYmm;
    // A zero step would never move towards `end`, so the loop below could not finish.
    if (nStep == 0)
        return stCount;
    // The start cell is left out and a cell exactly at `end` is counted: from x 1000 in steps of
    // 50 to 1150, the cells at 1050, 1100 and 1150 are visited.
    XYInt32_t stCell = {from.nXmm + step.nXmm, from.nYmm + step.nYmm};
    for (;;) {
        const int nCoord = bAlongX ? stCell.nXmm : stCell.nYmm;
        if (nStep > 0 ? nCoord > end : nCoord < end)
            break;
        if (IsUncovered(CellByte(m_poGridMap, stCell)))
            ++stCount.nFree;
        else
            ++stCount.nOther;
        stCell.nXmm += step.nXmm;
        stCell.nYmm += step.nYmm;
    }
    return stCount;
}

int CPlanAideForSectorZigzag::ChooseDirection(CellCount_t plus, CellCount_t minus, int plusDirection,
                                              int minusDirection) {
    // A difference in free cells decides whatever the other counts are: 2 free cells towards
    // larger x and none towards smaller x give 1.
    if (plus.nFree != minus.nFree)
        return plus.nFree < minus.nFree ? minusDirection : plusDirection;
    return minus.nOther < plus.nOther ? plusDirection : minusDirection;
}

int CPlanAideForSectorZigzag::GetMainDirectionParallelToXAxis(Rectangular_t rect, const XYThetaInt32_t* pos) {
    const int nCell = m_poGridMap != nullptr ? m_poGridMap->GetSizeCellMM() : 0;
    const XYInt32_t stFrom = {pos->nXmm, pos->nYmm};
    const CellCount_t stPlus = CountCells(stFrom, XYInt32_t{nCell, 0}, rect.nRightXmm);
    const CellCount_t stMinus = CountCells(stFrom, XYInt32_t{-nCell, 0}, rect.nLeftXmm);
    return ChooseDirection(stPlus, stMinus, 1, 2);
}

int CPlanAideForSectorZigzag::GetMainDirectionParallelToYAxis(Rectangular_t rect, const XYThetaInt32_t* pos) {
    const int nCell = m_poGridMap != nullptr ? m_poGridMap->GetSizeCellMM() : 0;
    const XYInt32_t stFrom = {pos->nXmm, pos->nYmm};
    const CellCount_t stPlus = CountCells(stFrom, XYInt32_t{0, nCell}, rect.nTopYmm);
    const CellCount_t stMinus = CountCells(stFrom, XYInt32_t{0, -nCell}, rect.nBottomYmm);
    return ChooseDirection(stPlus, stMinus, 3, 4);
}
