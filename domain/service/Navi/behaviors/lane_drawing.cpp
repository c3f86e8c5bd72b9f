/*
 * Keeps at most one line in the viewer under a fixed object number: drawing clears first, and
 * clearing does nothing unless a line is shown.
 */
#include "Navi/behaviors/lane_drawing.h"

#include "library/map_viewer_shapes.h"

namespace {

constexpr int kLineWidth = 3;

}  // namespace

void CLaneDrawing::Draw(int x1, int y1, int x2, int y2) {
    Clear();
    CMbDrawLine(XYInt32_t{x1, y1}, XYInt32_t{x2, y2}, LANE_OBJECT, MBDRAW_DEFAULT_LINE_TYPE, kLineWidth, 0,
                255, 0)
        .Draw();
    m_bShown = true;
}

void CLaneDrawing::Clear() {
    if (!m_bShown)
        return;
    CMbDraw::ClearObject(LANE_OBJECT);
    m_bShown = false;
}
