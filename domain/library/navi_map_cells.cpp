/*
 * Writes, reads and clears cells of the navigation map by the bit rules in the header.
 * NAVI_MarkCell ORs marks in and lets a door sill win over ultrasonic echoes, while
 * NAVI_ClearFootprint takes marks away where the robot stands. The functions accept a null map and
 * then do nothing.
 */
#include "library/navi_map_cells.h"

#include "library/geometry_types.h"
#include "library/grid_map.h"

namespace {

constexpr int kCellMM = CGridMap::STANDARD_CELL_MM;
// Sides only, no diagonals; sill marking and footprint clearing share these steps.
constexpr XYInt32_t kAxisSteps[4] = {{-kCellMM, 0}, {kCellMM, 0}, {0, -kCellMM}, {0, kCellMM}};
constexpr int kCarpetClearRadiusCells = 2;

XYInt32_t Offset(XYInt32_t position, XYInt32_t step) {
    return XYInt32_t{position.nXmm + step.nXmm, position.nYmm + step.nYmm};
}

}  // namespace

int NAVI_MarkCell(CGridMap* map, XYInt32_t position, int kind) {
    const int nValue = NAVI_MarkValue(kind);
    if (map == nullptr || nValue == 0)
        return 0;
    if (NAVI_IsMarkSkipped(map->GetCellValue(position), nValue))
        return 0;
    if ((nValue & eNAVI_CELL_DOORSILL) == 0)
        return map->SetCellValueOR(position, nValue);
    // Earlier marks stay: a cell at 0x13 becomes 0x17.
    const int nWritten = map->SetCellValueOR(position, eNAVI_CELL_DOORSILL | eNAVI_CELL_OBSERVED);
    // An ultrasonic echo right beside a sill is the sill itself, seen from the front.
    for (const XYInt32_t& stStep : kAxisSteps) {
        const XYInt32_t stBeside = Offset(position, stStep);
        // Only the ultrasonic bit goes, so 0x91 becomes 0x81.
        if ((map->GetCellValue(stBeside) & eNAVI_CELL_USS) != 0)
            map->SetCellValueAND(stBeside, ~eNAVI_CELL_USS);
    }
    // Reports the sill cell alone, whatever happened beside it.
    return nWritten;
}

bool NAVI_ReadCell(CGridMap* map, XYInt32_t position, int* value) {
    // Places the cursor that the read below depends on; on failure *value stays as it was.
    if (map == nullptr || !map->SetCellPos(position))
        return false;
    *value = map->GetCellValue();
    return true;
}

void NAVI_ClearFootprint(CGridMap* map, XYInt32_t position, bool carpetMode) {
    if (map == nullptr)
        return;
    // The sill survives this step even in carpet mode: 0x05 becomes 0x07 here, and the later pass
    // makes it 0x03.
    map->SetCellValue(position, NAVI_ClearedUnderRobot(map->GetCellValue(position)));
    for (const XYInt32_t& stStep : kAxisSteps) {
        const XYInt32_t stBeside = Offset(position, stStep);
        map->SetCellValue(stBeside, NAVI_ClearedBesideRobot(map->GetCellValue(stBeside)));
    }
    if (!carpetMode)
        return;
    for (int dy = -kCarpetClearRadiusCells; dy <= kCarpetClearRadiusCells; ++dy) {
        for (int dx = -kCarpetClearRadiusCells; dx <= kCarpetClearRadiusCells; ++dx) {
            const XYInt32_t stCell = Offset(position, XYInt32_t{dx * kCellMM, dy * kCellMM});
            // Cells without a sill are left alone, so no node is assigned just to clear nothing.
            if ((map->GetCellValue(stCell) & eNAVI_CELL_DOORSILL) != 0)
                map->SetCellValueAND(stCell, ~eNAVI_CELL_DOORSILL);
        }
    }
}
