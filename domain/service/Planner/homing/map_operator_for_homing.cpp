/*
 * Answers two geometric questions for homing: which of four straight rays from the robot crosses
 * the most unexplored cells, and whether the robot is close enough to a target. The ray test reads
 * the map set beforehand through SetGridMap, while the arrival test works on coordinates alone.
 */
#include "Planner/homing/map_operator_for_homing.h"

#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "library/grid_map.h"
#include "osal/debug.h"

// The step must lead towards the limit tested by inside, since nothing else ends the loop.
template <typename Inside>
int CMapOperatorForHoming::CountUnexplored(XYInt32_t from, XYInt32_t step, Inside inside) {
    int nCount = 0;
    for (XYInt32_t p = from; inside(p); p.nXmm += step.nXmm, p.nYmm += step.nYmm)
        if (NAVI_IsPlannerUnexplored(m_poGridMap->GetCellValue(p)))
            ++nCount;
    return nCount;
}

Direction_t CMapOperatorForHoming::PickDirectionToWall(const XYInt32_t* p) {
    if (m_poGridMap == nullptr || p == nullptr)
        return eDIRECTION_UP;
    XYInt32_t q = *p;
    // All four rays start at this same cell, so it adds equally to each count and cannot change
    // the choice.
    m_poGridMap->GetQuantizedLeftBottomPos(&q, *p);
    const int c = m_poGridMap->GetSizeCellMM();
    const int L = m_poGridMap->GetSizeNodeMM() * SEARCH_RAY_NODES;
    const int nUp = CountUnexplored(q, {0, c}, [&](XYInt32_t r) { return r.nYmm < q.nYmm + L; });
    const int nDown = CountUnexplored(q, {0, -c}, [&](XYInt32_t r) { return r.nYmm > q.nYmm - L; });
    const int nLeft = CountUnexplored(q, {-c, 0}, [&](XYInt32_t r) { return r.nXmm > q.nXmm - L; });
    const int nRight = CountUnexplored(q, {c, 0}, [&](XYInt32_t r) { return r.nXmm < q.nXmm + L; });

    Direction_t eBest = eDIRECTION_UP;
    int nBest = nUp;
    const struct {
        int nCount;
        Direction_t eDirection;
    } kLater[] = {{nDown, eDIRECTION_DOWN}, {nLeft, eDIRECTION_LEFT}, {nRight, eDIRECTION_RIGHT}};
    for (const auto& ray : kLater) {
        // Strictly greater keeps the earlier direction on a tie: U 3, D 5, L 5, R 2 gives down,
        // because left's 5 does not exceed 5.
        if (ray.nCount > nBest) {
            nBest = ray.nCount;
            eBest = ray.eDirection;
        }
    }
    NAVI_Print("\n*** CMapOperatorForHoming::PickDirectionToWall (U %d, D %d, L %d, R %d) -> %d ***\n", nUp,
               nDown, nLeft, nRight, eBest);
    return eBest;
}

int CMapOperatorForHoming::CheckReachedPosition(const XYInt32_t* robot, const XYInt32_t* target,
                                                int tolerance) {
    if (target == nullptr) {
        NAVI_PrintAt(eDEBG_ERROR, "DEBG_Assert(pstTargetPos):%s, %d\n", "CheckReachedPosition", __LINE__);
        return 0;
    }
    if (robot == nullptr) {
        NAVI_PrintAt(eDEBG_ERROR, "DEBG_Assert(pstRobotPos):%s, %d\n", "CheckReachedPosition", __LINE__);
        return 0;
    }
    // The accepted area is a square, not a circle.
    const bool bX = target->nXmm - tolerance <= robot->nXmm && robot->nXmm <= target->nXmm + tolerance;
    const bool bY = target->nYmm - tolerance <= robot->nYmm && robot->nYmm <= target->nYmm + tolerance;
    return bX && bY ? 1 : 0;
}
