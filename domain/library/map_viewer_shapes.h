#pragma once
// Map-viewer drawings of lines, rectangles, circles, point sets and trajectories. Point sets and
// trajectories hold at most MBDRAW_MAX_POINTS points; a longer list is cut to its first ones.
#include "library/geometry_types.h"
#include "library/map_viewer_record.h"

constexpr int MBDRAW_MAX_POINTS = 50;

class CMbDrawLine : public CMbDraw {
public:
    CMbDrawLine();
    // Green, line type 10, width 2.
    CMbDrawLine(XYInt32_t start, XYInt32_t end, int id);
    CMbDrawLine(XYInt32_t start, XYInt32_t end, int id, LineType_t type, int width, unsigned char r,
                unsigned char g, unsigned char b);

private:
    XYInt32_t m_stStart;
    XYInt32_t m_stEnd;
    MbDrawColour_t m_stColour;
    LineType_t m_nLineType;
    int32_t m_nWidth;
};
static_assert(sizeof(CMbDrawLine) == 40, "line record is 40 bytes");

class CMbDrawRect : public CMbDraw {
public:
    CMbDrawRect();
    // Yellow, line type 10, width 2.
    CMbDrawRect(Rectangular_t rect, int id);
    CMbDrawRect(Rectangular_t rect, int id, LineType_t type, int width, unsigned char r, unsigned char g,
                unsigned char b);

private:
    Rectangular_t m_stRect;
    MbDrawColour_t m_stColour;
    LineType_t m_nLineType;
    int32_t m_nWidth;
};
static_assert(sizeof(CMbDrawRect) == 40, "rectangle record is 40 bytes");

class CMbDrawCircle : public CMbDraw {
public:
    CMbDrawCircle();
    // Blue, line type 10, width 2.
    CMbDrawCircle(Circle_t circle, int id);
    CMbDrawCircle(Circle_t circle, int id, LineType_t type, int width, unsigned char r, unsigned char g,
                  unsigned char b);

private:
    Circle_t m_stCircle;
    MbDrawColour_t m_stColour;
    LineType_t m_nLineType;
    int32_t m_nWidth;
};
static_assert(sizeof(CMbDrawCircle) == 36, "circle record is 36 bytes");

class CMbDrawPoint : public CMbDraw {
public:
    // Point size 100, no points.
    CMbDrawPoint();
    // Point size 150, colour (100, 20, 80).
    CMbDrawPoint(const XYInt32_t* points, int count, int id);
    CMbDrawPoint(const XYInt32_t* points, int count, int id, int size, unsigned char r, unsigned char g,
                 unsigned char b);

private:
    int32_t m_nPointSize;
    int32_t m_nCount;
    MbDrawColour_t m_stColour;
    XYInt32_t m_astPoints[MBDRAW_MAX_POINTS];
};
static_assert(sizeof(CMbDrawPoint) == 424, "point record is 424 bytes");

class CMbDrawTrajectory : public CMbDraw {
public:
    // No points, black, line type 10, line width 80, point size 100.
    CMbDrawTrajectory();
    // Red line, green points (0, 102, 51), line type 10, line width 2, point size 150.
    CMbDrawTrajectory(const XYInt32_t* points, int count, int id);
    // Line colour r1, g1, b1; point colour r2, g2, b2.
    CMbDrawTrajectory(const XYInt32_t* points, int count, int id, LineType_t type, int lineWidth,
                      int pointSize, unsigned char r1, unsigned char g1, unsigned char b1, unsigned char r2,
                      unsigned char g2, unsigned char b2);

private:
    int32_t m_nCount;
    MbDrawColour_t m_stLineColour;
    MbDrawColour_t m_stPointColour;
    LineType_t m_nLineType;
    int32_t m_nLineWidth;
    int32_t m_nPointSize;
    XYInt32_t m_astPoints[MBDRAW_MAX_POINTS];
};
static_assert(sizeof(CMbDrawTrajectory) == 436, "trajectory record is 436 bytes");
