#pragma once
// Cell access and grid arithmetic shared by the two sources of the macro map operator.
#include <climits>
#include <cstdint>

#include "library/navi_map_cells.h"
#include "library/geometry_types.h"
#include "library/grid_map.h"

namespace macro_cells {

constexpr int kCovered = eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED;
constexpr int kObstacle = eNAVI_CELL_PSD;  // the plain obstacle the area's outside gets
// More outline points than this mark a broken outline.
constexpr int kMaxOutlinePoints = 0x40000000;

inline int CellMM(CGridMap* map) {
    return map == nullptr || map->GetGridMapInfo() == nullptr ? 0 : map->GetSizeCellMM();
}

inline int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

inline int Byte(CGridMap* map, int64_t x, int64_t y) {
    return NAVI_CellByte(map->GetCellValue(XYInt32_t{Clamp32(x), Clamp32(y)}));
}

inline void Set(CGridMap* map, int64_t x, int64_t y, int value) {
    map->SetCellValue(XYInt32_t{Clamp32(x), Clamp32(y)}, value);
}

// Snapping as the area's bounding box does it: down takes the remainder (with the sign of v)
// and one more cell off, up only the remainder.
inline int64_t SnapDown(int64_t v, int c) {
    const int64_t r = v % c;
    return r != 0 ? v - r - c : v;
}
inline int64_t SnapUp(int64_t v, int c) {
    const int64_t r = v % c;
    return r != 0 ? v - r : v;
}
// The grid line at or below v.
inline int64_t FloorTo(int64_t v, int c) {
    const int64_t r = v % c;
    return r < 0 ? v - r - c : v - r;
}

// The frame `band` wide around `rect`: its cells for which `isReplaced` holds become obstacles.
template <typename IsReplaced>
void FillFrame(CGridMap* map, const Rectangular_t& rect, int band, IsReplaced isReplaced) {
    const int c = CellMM(map);
    if (c <= 0)
        return;
    const int64_t l = rect.nLeftXmm, r = rect.nRightXmm, t = rect.nTopYmm, b = rect.nBottomYmm;
    auto Replace = [&](int64_t x, int64_t y) {
        if (isReplaced(Byte(map, x, y)))
            Set(map, x, y, kObstacle);
    };
    auto SideColumns = [&](auto&& column) {
        for (int64_t x = l - band; x < l; x += c)
            column(x);
        for (int64_t x = r; x < r + band; x += c)
            column(x);
    };
    // Left and right bands, corners included.
    SideColumns([&](int64_t x) {
        for (int64_t y = t; y > b; y -= c)
            Replace(x, y);
        for (int64_t y = b; y > b - band; y -= c)
            Replace(x, y);
        for (int64_t y = t + band; y > t; y -= c)
            Replace(x, y);
    });
    // Bottom and top bands.
    for (int64_t x = l; x < r; x += c) {
        for (int64_t y = b - band; y < b; y += c)
            Replace(x, y);
        for (int64_t y = t; y < t + band; y += c)
            Replace(x, y);
    }
}

}  // namespace macro_cells
