// Grouping of a level's lines: lines that are one are merged, the rest gathered into groups of
// parallel or perpendicular lines lying close together.
#pragma once

#include <cstdint>

#include "cont.h"
#include "lines.h"

struct LineGroup_t {
    int32_t count;
    ContourLine_t* lines;  // in the order they joined; a block of g_ImgBufs
    int32_t reserved[2];
};

// Lines from start up to, not including, the first of length 0 or index n.
int get_level_size(const ContourLine_t lines[], int n, int start);
// Merges and compacts the level in place; returns the groups (g_ImgBufs) or none with a count of 0.
LineGroup_t* group_lines(ContourLine_t lines[], int n, const ContourList_t* contours, int* group_count);
// Copies the groups' lines into out, group by group, and returns every group block to g_ImgBufs.
void ungroup_lines(LineGroup_t groups[], int group_count, ContourLine_t out[], int* line_count);
int calc_num_lines(const LineGroup_t groups[], int group_count);
