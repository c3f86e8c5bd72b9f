// Map-viewer drawings and debug dumps of the sector aids.
#include <cstdint>
#include <cstdio>
#include <string>

#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/path_planner.h"
#include "Planner/sector/plan_aide_for_common_sector.h"
#include "library/grid_map.h"
#include "library/map_viewer_shapes.h"
#include "osal/debug.h"

namespace {

struct DrawStyle_t {
    int nId;
    int nWidth;
    unsigned char acColour[3];
};

constexpr DrawStyle_t kPointStyles[] = {
    {0x700, 80, {0, 0, 0}},      {0x701, 50, {0, 0, 255}},  {0x702, 50, {148, 0, 211}},
    {0x708, 50, {148, 0, 211}},  {0x705, 50, {255, 0, 0}},  {0x706, 50, {0, 255, 0}},
    {0x709, 100, {255, 165, 0}}, {0x70A, 100, {255, 0, 0}},
};
constexpr DrawStyle_t kPointDefault = {0, 0, {0, 0, 0}};

constexpr DrawStyle_t kRectStyles[] = {
    {0x703, 2, {0, 255, 0}},
    {0x704, 2, {255, 0, 0}},
    {0x70B, 2, {0, 0, 255}},
    {0x70C, 2, {148, 0, 211}},
};
constexpr DrawStyle_t kRectDefault = {0, 1, {0, 0, 0}};

constexpr DrawStyle_t kCircleStyles[] = {{eSECTOR_DRAW_ID_TRAP_START, 3, {255, 0, 0}}};
constexpr DrawStyle_t kCircleDefault = {0, 3, {0, 0, 0}};
constexpr int kCircleRadiusMM = 500;

template <size_t N>
const DrawStyle_t& StyleOf(const DrawStyle_t (&styles)[N], const DrawStyle_t& fallback, int id) {
    for (const DrawStyle_t& stStyle : styles)
        if (stStyle.nId == id)
            return stStyle;
    return fallback;
}

const char* const kDumpHeader = "[CPlanAideForSubSectorPlanning::PrintPotentialValue] **** \n";

}  // namespace

void CPlanAideForCommonSector::DrawSectorPoints(XYInt32_t pos, int id) {
    const DrawStyle_t& s = StyleOf(kPointStyles, kPointDefault, id);
    CMbDrawPoint(&pos, 1, id, s.nWidth, s.acColour[0], s.acColour[1], s.acColour[2]).Draw();
}

void CPlanAideForCommonSector::DrawSubRect(Rectangular_t rect, int id) {
    const DrawStyle_t& s = StyleOf(kRectStyles, kRectDefault, id);
    CMbDrawRect(rect, id, MBDRAW_DEFAULT_LINE_TYPE, s.nWidth, s.acColour[0], s.acColour[1], s.acColour[2])
        .Draw();
}

void CPlanAideForCommonSector::DrawCircle(XYThetaInt32_t pos, int id) {
    const DrawStyle_t& s = StyleOf(kCircleStyles, kCircleDefault, id);
    const Circle_t stCircle = {pos.nXmm, pos.nYmm, kCircleRadiusMM};
    CMbDrawCircle(stCircle, id, MBDRAW_DEFAULT_LINE_TYPE, s.nWidth, s.acColour[0], s.acColour[1],
                  s.acColour[2])
        .Draw();
}

void CPlanAideForCommonSector::ClearObject(int id) {
    CMbDraw::ClearObject(id);
}

void CPlanAideForCommonSector::ClearAllObject() {
    for (int id = eSECTOR_DRAW_ID_FIRST; id <= eSECTOR_DRAW_ID_LAST; ++id)
        ClearObject(id);
}

void CPlanAideForCommonSector::PrintRows(const Rectangular_t* rect, int step, const char* format,
                                         CPathPlanner* planner, CGridMap* map) {
    if (debug_level > eDEBG_INFO || step <= 0)
        return;
    NAVI_Print("%s", kDumpHeader);
    for (int64_t y = rect->nTopYmm; y >= rect->nBottomYmm; y -= step) {
        std::string strRow;
        for (int64_t x = rect->nLeftXmm; x <= rect->nRightXmm; x += step) {
            const XYInt32_t p = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
            const int nValue = planner != nullptr ? CellPotential(planner, p) : CellByte(map, p);
            char acCell[16];
            snprintf(acCell, sizeof(acCell), format, nValue);
            strRow += acCell;
        }
        NAVI_Print("%s\n", strRow.c_str());
    }
    NAVI_Print("\n\n");
}

void CPlanAideForCommonSector::PrintPotentialValue(CPathPlanner* planner, const Rectangular_t* rect,
                                                   int step) {
    PrintRows(rect, step, "%2d,", planner, nullptr);
}

void CPlanAideForCommonSector::PrintMap(CGridMap* map, Rectangular_t rect) {
    PrintRows(&rect, map->GetSizeCellMM(), "%3d,", nullptr, map);
}
