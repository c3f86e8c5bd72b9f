/*
 * Builds the drawing records for lines, rectangles, circles, point sets and trajectories. In each
 * class the short constructors delegate to the one that takes every field, so they differ only in
 * the arguments they pass on. That constructor gives the CMbDraw base the record type, the id and
 * the size of the whole record. Point sets and trajectories then send their list through
 * CopyPoints, which limits it and reports how many points the record really holds.
 */
#include "library/map_viewer_shapes.h"

#include <cstring>

#include "osal/debug.h"

namespace {

constexpr int kDefaultWidth = 2;

// Copies at most MBDRAW_MAX_POINTS points into the record's zero-filled array; the number kept.
int32_t CopyPoints(XYInt32_t (&target)[MBDRAW_MAX_POINTS], const XYInt32_t* points, int count,
                   const char* record) {
    // Clearing comes before the early return because the constructors leave the array out of their
    // initialiser lists. An empty list therefore leaves 400 zero bytes, and two points are
    // followed by 48 zeroed slots.
    std::memset(target, 0, sizeof(target));
    // A negative count must stop here, since in the memcpy size below it would turn into a huge
    // unsigned value.
    if (points == nullptr || count <= 0) {
        return 0;
    }
    // The cut keeps the front of the list: of 60 points, points 0 to 49 stay and a warning names
    // both numbers.
    if (count > MBDRAW_MAX_POINTS) {
        DEBG_Print(eDEBG_WARN, "%s : %d points cut to %d\n", record, count, MBDRAW_MAX_POINTS);
        count = MBDRAW_MAX_POINTS;
    }
    std::memcpy(target, points, sizeof(XYInt32_t) * count);
    return count;
}

}  // namespace

CMbDrawLine::CMbDrawLine()
    : CMbDrawLine(XYInt32_t{0, 0}, XYInt32_t{0, 0}, 0, MBDRAW_DEFAULT_LINE_TYPE, kDefaultWidth, 0, 0, 0) {}

CMbDrawLine::CMbDrawLine(XYInt32_t start, XYInt32_t end, int id)
    : CMbDrawLine(start, end, id, MBDRAW_DEFAULT_LINE_TYPE, kDefaultWidth, 0, 255, 0) {}

// sizeof names the derived class, so the size in the header covers the fields after it too: 12
// header bytes, 16 for the two ends, 4 for the colour and 8 for type and width make 40.
CMbDrawLine::CMbDrawLine(XYInt32_t start, XYInt32_t end, int id, LineType_t type, int width, unsigned char r,
                         unsigned char g, unsigned char b)
    : CMbDraw(eMBDRAW_LINE, id, sizeof(CMbDrawLine)),
      m_stStart(start),
      m_stEnd(end),
      m_stColour(Colour(r, g, b)),
      m_nLineType(type),
      m_nWidth(width) {}

CMbDrawRect::CMbDrawRect()
    : CMbDrawRect(Rectangular_t{0, 0, 0, 0}, 0, MBDRAW_DEFAULT_LINE_TYPE, kDefaultWidth, 0, 0, 0) {}

CMbDrawRect::CMbDrawRect(Rectangular_t rect, int id)
    : CMbDrawRect(rect, id, MBDRAW_DEFAULT_LINE_TYPE, kDefaultWidth, 255, 255, 0) {}

CMbDrawRect::CMbDrawRect(Rectangular_t rect, int id, LineType_t type, int width, unsigned char r,
                         unsigned char g, unsigned char b)
    : CMbDraw(eMBDRAW_RECT, id, sizeof(CMbDrawRect)),
      m_stRect(rect),
      m_stColour(Colour(r, g, b)),
      m_nLineType(type),
      m_nWidth(width) {}

CMbDrawCircle::CMbDrawCircle()
    : CMbDrawCircle(Circle_t{0, 0, 0}, 0, MBDRAW_DEFAULT_LINE_TYPE, kDefaultWidth, 0, 0, 0) {}

CMbDrawCircle::CMbDrawCircle(Circle_t circle, int id)
    : CMbDrawCircle(circle, id, MBDRAW_DEFAULT_LINE_TYPE, kDefaultWidth, 0, 0, 255) {}

CMbDrawCircle::CMbDrawCircle(Circle_t circle, int id, LineType_t type, int width, unsigned char r,
                             unsigned char g, unsigned char b)
    : CMbDraw(eMBDRAW_CIRCLE, id, sizeof(CMbDrawCircle)),
      m_stCircle(circle),
      m_stColour(Colour(r, g, b)),
      m_nLineType(type),
      m_nWidth(width) {}

// The null list with count 0 takes the early return in CopyPoints, so all point slots are zero.
CMbDrawPoint::CMbDrawPoint() : CMbDrawPoint(nullptr, 0, 0, 100, 0, 0, 0) {}

CMbDrawPoint::CMbDrawPoint(const XYInt32_t* points, int count, int id)
    : CMbDrawPoint(points, count, id, 150, 100, 20, 80) {}

CMbDrawPoint::CMbDrawPoint(const XYInt32_t* points, int count, int id, int size, unsigned char r,
                           unsigned char g, unsigned char b)
    : CMbDraw(eMBDRAW_POINT, id, sizeof(CMbDrawPoint)),
      m_nPointSize(size),
      m_nCount(0),
      m_stColour(Colour(r, g, b)) {
    // Stores the number kept, not the argument: 60 is recorded as 50, and -5 as 0.
    m_nCount = CopyPoints(m_astPoints, points, count, "CMbDrawPoint");
}

// The line width here is 80, not kDefaultWidth as in the other default records.
CMbDrawTrajectory::CMbDrawTrajectory()
    : CMbDrawTrajectory(nullptr, 0, 0, MBDRAW_DEFAULT_LINE_TYPE, 80, 100, 0, 0, 0, 0, 0, 0) {}

CMbDrawTrajectory::CMbDrawTrajectory(const XYInt32_t* points, int count, int id)
    : CMbDrawTrajectory(points, count, id, MBDRAW_DEFAULT_LINE_TYPE, kDefaultWidth, 150, 255, 0, 0, 0, 102,
                        51) {}

CMbDrawTrajectory::CMbDrawTrajectory(const XYInt32_t* points, int count, int id, LineType_t type,
                                     int lineWidth, int pointSize, unsigned char r1, unsigned char g1,
                                     unsigned char b1, unsigned char r2, unsigned char g2, unsigned char b2)
    : CMbDraw(eMBDRAW_TRAJECTORY, id, sizeof(CMbDrawTrajectory)),
      m_nCount(0),
      m_stLineColour(Colour(r1, g1, b1)),
      m_stPointColour(Colour(r2, g2, b2)),
      m_nLineType(type),
      m_nLineWidth(lineWidth),
      m_nPointSize(pointSize) {
    // Runs in the body, once the base and the other fields are set; the name passed along only
    // labels the warning.
    m_nCount = CopyPoints(m_astPoints, points, count, "CMbDrawTrajectory");
}
