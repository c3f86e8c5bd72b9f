// The five-point corner sequence of the sector wall following: four inset corners in the
// following's turning sense, then the robot position, adjusted so that the run ends where the
// robot stands.
#include <cstdlib>

#include "Planner/sector/plan_aide_for_optimal_sector_selection.h"

namespace {

void InsetCorners(XYInt32_t (&c)[4], const Rectangular_t* r, int inset) {
    c[0] = {r->nLeftXmm + inset, r->nBottomYmm + inset};
    c[1] = {r->nLeftXmm + inset, r->nTopYmm - inset};
    c[2] = {r->nRightXmm - inset, r->nTopYmm - inset};
    c[3] = {r->nRightXmm - inset, r->nBottomYmm + inset};
}

void BuildSequence(XYInt32_t* seq, const XYInt32_t (&c)[4], int k, int wfDirection, XYInt32_t robot) {
    for (int i = 0; i < 4; ++i)
        seq[i] = c[(k + (wfDirection == 0 ? 4 - i : i)) % 4];
    seq[4] = robot;
}

bool ShareX(XYInt32_t a, XYInt32_t b) {
    return a.nXmm == b.nXmm;
}

// The robot's value of the coordinate that a and b do not share lies strictly between theirs.
bool Between(XYInt32_t a, XYInt32_t b, XYInt32_t robot) {
    const int v = ShareX(a, b) ? robot.nYmm : robot.nXmm;
    const int p = ShareX(a, b) ? a.nYmm : a.nXmm;
    const int q = ShareX(a, b) ? b.nYmm : b.nXmm;
    return (p < v && v < q) || (q < v && v < p);
}

// Moves the coordinate that a and b share to the robot's value.
void TakeShared(XYInt32_t* a, XYInt32_t* b, XYInt32_t robot) {
    if (ShareX(*a, *b))
        a->nXmm = b->nXmm = robot.nXmm;
    else
        a->nYmm = b->nYmm = robot.nYmm;
}

}  // namespace

int CPlanAideForOptimalSectorSelection::CheckRobotNearCorner(XYInt32_t* corners, const XYThetaInt32_t* pose,
                                                             const Rectangular_t* sector, int wfDirection,
                                                             int sectorDirection) {
    (void)sectorDirection;
    XYInt32_t c[4];
    InsetCorners(c, sector, CORNER_INSET_MM);
    int k = -1;
    for (int i = 0; i < 4 && k < 0; ++i) {
        const XYThetaInt32_t stCorner = {c[i].nXmm, c[i].nYmm, 0};
        if (CheckVicinity(&stCorner, pose, CORNER_NEAR_MM))
            k = i;
    }
    if (k < 0)
        return 0;
    const XYInt32_t r = {pose->nXmm, pose->nYmm};
    BuildSequence(corners, c, k, wfDirection, r);
    XYInt32_t& p1 = corners[0];
    XYInt32_t& p2 = corners[1];
    XYInt32_t& p4 = corners[3];
    const bool bInside =
        c[0].nXmm <= r.nXmm && r.nXmm < c[2].nXmm && c[0].nYmm <= r.nYmm && r.nYmm < c[2].nYmm;
    if (Between(p1, p4, r)) {
        if (bInside) {
            if (ShareX(p1, p4))
                corners[4].nXmm = p1.nXmm;
            else
                corners[4].nYmm = p1.nYmm;
        } else {
            TakeShared(&p1, &p4, r);
        }
    } else if (Between(p1, p2, r)) {
        TakeShared(&p1, &p2, r);
        corners[4] = p1;
    } else {
        const XYInt32_t stOld = p1;
        p1 = r;
        // Each neighbour of P1 keeps its run along the edge it shared with the old P1.
        if (ShareX(stOld, p2))
            p2.nXmm = r.nXmm;
        else
            p2.nYmm = r.nYmm;
        if (ShareX(stOld, p4))
            p4.nXmm = r.nXmm;
        else
            p4.nYmm = r.nYmm;
    }
    return 1;
}

int CPlanAideForOptimalSectorSelection::SetCornerSequence(XYInt32_t* corners, const XYThetaInt32_t* pose,
                                                          const Rectangular_t* sector, int wfDirection,
                                                          int sectorDirection) {
    (void)sectorDirection;
    XYInt32_t c[4];
    InsetCorners(c, sector, CORNER_INSET_MM);
    const XYInt32_t r = {pose->nXmm, pose->nYmm};
    const int64_t dLeft = std::llabs(static_cast<int64_t>(r.nXmm) - c[0].nXmm);
    const int64_t dTop = std::llabs(static_cast<int64_t>(r.nYmm) - c[1].nYmm);
    const int64_t dRight = std::llabs(static_cast<int64_t>(r.nXmm) - c[2].nXmm);
    const int64_t dBottom = std::llabs(static_cast<int64_t>(r.nYmm) - c[0].nYmm);
    // In listing order, the k-th edge runs from corner k to the corner that ends the sequence.
    const int64_t dist[4] = {wfDirection == 0 ? dLeft : dBottom, wfDirection == 0 ? dTop : dLeft,
                             wfDirection == 0 ? dRight : dTop, wfDirection == 0 ? dBottom : dRight};
    int k = 0;
    for (int i = 1; i < 4; ++i) {
        if (dist[i] < dist[k])
            k = i;
    }
    BuildSequence(corners, c, k, wfDirection, r);
    XYInt32_t& p1 = corners[0];
    XYInt32_t& p4 = corners[3];
    if (Between(p1, p4, r)) {
        if (ShareX(p1, p4))
            p1.nXmm = p4.nXmm = r.nXmm;
        else
            p1.nYmm = p4.nYmm = r.nYmm;
    }
    return 1;
}
