#pragma once
// Picks the main direction of a sector zigzag: the lanes run towards the side of the start
// position that holds more uncovered floor.
#include "Planner/sector/plan_aide_for_common_sector.h"

class CPlanAideForSectorZigzag : public CPlanAideForCommonSector {
public:
    // The map the direction tests read; not owned.
    void SetGridMap(CGridMap* map) { m_poGridMap = map; }

    // Along x through pos within rect: 1 (towards larger x) or 2 (towards smaller x).
    int GetMainDirectionParallelToXAxis(Rectangular_t rect, const XYThetaInt32_t* pos);
    // Along y through pos within rect: 3 (towards larger y) or 4 (towards smaller y).
    int GetMainDirectionParallelToYAxis(Rectangular_t rect, const XYThetaInt32_t* pos);

private:
    // Free (uncovered) and other cells met from `from` in steps of `step` until `end` is passed.
    struct CellCount_t {
        int nFree;
        int nOther;
    };
    CellCount_t CountCells(XYInt32_t from, XYInt32_t step, int end);
    // The direction towards the side with more free cells; on a tie towards fewer others
    // (`plus` when the minus side has fewer others, else `minus`).
    static int ChooseDirection(CellCount_t plus, CellCount_t minus, int plusDirection, int minusDirection);
};
