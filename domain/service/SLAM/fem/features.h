// Contour description: each contour cut into straight pieces by its orientation profile, described
// as a polygon (whose vertices become corners) and as fitted, grouped straight lines.
#pragma once

#include <cstdint>

#include "cont.h"
#include "lines.h"

struct ContourVertex_t {
    int16_t x;
    int16_t y;
    int8_t turn;  // steps of 22.5 degrees, -8 to 8; 0 at the first and last vertex
    uint8_t reserved[3];
    double edge_length;  // of the edge arriving at the vertex, whole pixels
    int16_t bisector;    // tenths of a degree; interior vertices only
    uint8_t reserved2[2];
    int32_t point;  // index of the vertex's point in its contour
};
static_assert(sizeof(ContourVertex_t) == 24, "vertex record is 24 bytes");

struct ContourDescription_t {
    ContourVertex_t* vertices[kContourSlots];  // blocks of g_DscBuf
    int32_t vertex_count[kContourSlots];
    int32_t span[kContourSlots];
    int32_t count;
    ContourLine_t* lines;  // all lines, levels ended by a line of length 0; a block of g_DscBuf
    int32_t line_count;
    int32_t source[kContourSlots];  // index of polygon i's contour in the contour list
};

constexpr int kDescribePolygons = 1;
constexpr int kDescribeLines = 2;

void build_cont_description(const ContourList_t* contours, int what, ContourProgress progress,
                            ContourDescription_t* desc);
void approximate_contour(const int16_t xs[], const int16_t ys[], int n, const int16_t dirs[],
                         ContourVertex_t** vertices, int* vertex_count, int* span, ContourLine_t** lines,
                         int* line_count);
ContourLine_t* check_lines(const int16_t xs[], const int16_t ys[], const int32_t S[], const int32_t E[],
                           int segments, int* line_count);
// *segments in: segments of the cut contour; out: vertices of the polygon (0 when none).
ContourVertex_t* build_polygon(const int16_t xs[], const int16_t ys[], int32_t S[], int32_t E[], int16_t A[],
                               int* segments);
void clear_desc_info(ContourDescription_t* desc);
