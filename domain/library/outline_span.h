#pragma once
// The span of a designated area's outline on one line of cells, which the macro behaviour and
// the macro planner both read off the outline points.
#include "library/geometry_types.h"

// With `onRow`, the smallest and largest x of the points at y = `line`, else the smallest and
// largest y of the points at x = `line`. False, with -1 and -1, when no point lies on the line.
bool OUTLINE_FindSpan(const XYInt32_t* points, int count, int line, bool onRow, int* min, int* max);
