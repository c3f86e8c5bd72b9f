#pragma once
// Map tests of the homing planner on its planning map: which way the searching behaviour should
// set out, and whether the robot has arrived at a target.
#include "library/geometry_types.h"

class CGridMap;

class CMapOperatorForHoming {
public:
    // Rays of PickDirectionToWall reach this many nodes from the robot's cell.
    static constexpr int SEARCH_RAY_NODES = 10;

    CMapOperatorForHoming() = default;
    virtual ~CMapOperatorForHoming() = default;

    // The map read; not owned.
    void SetGridMap(CGridMap* map) { m_poGridMap = map; }

    // The direction (up 0, down 4, left 6, right 2) whose ray from p's cell crosses the most
    // unexplored cells; ties go to the earlier of up, down, left, right. Up without a map.
    Direction_t PickDirectionToWall(const XYInt32_t* p);
    // 1 when robot lies within `tolerance` of target on both axes, bounds included; else 0.
    int CheckReachedPosition(const XYInt32_t* robot, const XYInt32_t* target, int tolerance);

private:
    // Unexplored cells from `from` in steps of `step` while `inside` holds.
    template <typename Inside>
    int CountUnexplored(XYInt32_t from, XYInt32_t step, Inside inside);

    CGridMap* m_poGridMap = nullptr;
};
