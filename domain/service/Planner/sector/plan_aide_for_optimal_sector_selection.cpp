/*
 * Chooses the next square sector for the robot and the pose at which to enter it. The working
 * state sits in the caller's OssManager_t: the current sector, a list of visited sectors with
 * their entry poses, a table from grid index to list position, and a stack of entries in order of
 * arrival. InitOssManager and GetInitSector must run first; GetSector then stores the current
 * sector and tries its four neighbours. If none can be entered, it restarts that neighbour search
 * from earlier entries, first down the stack and then through the whole list. A neighbour is
 * accepted when planning yields an entry pose that a flood over the map connects to the robot.
 */
#include "Planner/sector/plan_aide_for_optimal_sector_selection.h"

#include "library/navi_print.h"
#include "library/path_planner.h"
#include "library/grid_map.h"
#include "osal/debug.h"

namespace {

constexpr int kSector = CPlanAideForCommonSector::SECTOR_SIZE_MM;

uint32_t NowSeconds() {
    DEBG_TIMEDATE_T t = {};
    DEBG_TimeDate(&t);
    return t.nSeconds;
}

}  // namespace

CPlanAideForOptimalSectorSelection::CPlanAideForOptimalSectorSelection() : m_poGridNaviMap(nullptr) {}

CPlanAideForOptimalSectorSelection::~CPlanAideForOptimalSectorSelection() = default;

int CPlanAideForOptimalSectorSelection::CellMM() {
    // Falls back to the standard size when there is no map or the map reports a size of zero or
    // less, so callers can step by the result without a check.
    return m_poGridMap != nullptr && m_poGridMap->GetSizeCellMM() > 0 ? m_poGridMap->GetSizeCellMM()
                                                                      : CGridMap::STANDARD_CELL_MM;
}

// Returns -1 both for a rectangle outside the index table and for a sector not recorded yet, so
// callers need just one test for "not visited".
int CPlanAideForOptimalSectorSelection::RecordOf(const OssManager_t* oss, const Rectangular_t* rect) {
    const int nIndex = GetSectorIndex(rect);
    if (nIndex < 0 || nIndex >= OSS_INDEX_TABLE_SIZE)
        return -1;
    return oss->anIndexTable[nIndex];
}

void CPlanAideForOptimalSectorSelection::InitOssManager(OssManager_t* oss) {
    oss->nNumOfSector = 0;
    for (int i = 0; i < OSS_MAX_ZONE; ++i) {
        oss->astSector[i].stRect = Rectangular_t{0, 0, 0, 0};
        oss->astSector[i].nCount = 0;
    }
    // Empty slots hold -1 because 0 is a valid record number, that of the first sector stored.
    for (int32_t& n : oss->anIndexTable)
        n = -1;
    oss->stOssStack.nNum = 0;
    oss->bFlag = 0;
}

void CPlanAideForOptimalSectorSelection::GetInitSector(OssManager_t* oss, const XYThetaInt32_t* pose) {
    // The robot's own sector: the origin's square only when the robot starts there.
    Rectangular_t stSector;
    GetQuantizedSector(&stSector, pose);
    // Starts with direction 0, which is +Y, and an empty tried mask. Nothing enters the record
    // list here; the first GetSector call without replan does that.
    oss->stOssMeta = OssMeta_t{stSector, *pose, 0, 0};
    ClearObject(DRAW_ID_INIT);
    DrawSectorPoints(XYInt32_t{pose->nXmm, pose->nYmm}, DRAW_ID_INIT);
}

// Stores stOssMeta as one more entry of its sector, creating the record on the first visit, and
// pushes the (record, entry) pair on the stack. The early returns push nothing, so a refused or
// repeated entry leaves the stack as it was.
void CPlanAideForOptimalSectorSelection::UpdateOssManager(OssManager_t* oss) {
    const OssMeta_t& m = oss->stOssMeta;
    const int nIndex = GetSectorIndex(&m.stRect);
    // A rectangle outside the index cannot be recorded; it would write past the table.
    if (nIndex < 0 || nIndex >= OSS_INDEX_TABLE_SIZE)
        return;
    int r = oss->anIndexTable[nIndex];
    int nZone = 0;
    if (r < 0) {
        if (oss->nNumOfSector >= OSS_MAX_SECTOR) {
            NAVI_Print("[CPlanAideForOptimalSectorSelection::UpdateOssManager] OSS_MAX_SECTOR, return\n");
            return;
        }
        r = oss->nNumOfSector;
        OssSector_t& s = oss->astSector[r];
        s.stRect = m.stRect;
        s.InputZoneRefPos[0] = m.RefPos;
        s.anTried[0] = m.nTried;
        s.anDirection[0] = m.nDirection;
        s.nCount = 1;
        ++oss->nNumOfSector;
        // The table is what turns a later visit to this rectangle into an extra entry instead of a
        // second record.
        oss->anIndexTable[nIndex] = r;
    } else {
        OssSector_t& s = oss->astSector[r];
        if (s.nCount >= OSS_MAX_ZONE) {
            NAVI_Print("[CPlanAideForOptimalSectorSelection::UpdateOssManager] OSS_MAX_ZONE, return\n");
            return;
        }
        if (CheckSameZoneRefPos(oss, r) == 1) {
            NAVI_Print("[CPlanAideForOptimalSectorSelection::UpdateOssManager] Same ZoneRefPos, return\n");
            return;
        }
        nZone = s.nCount;
        s.InputZoneRefPos[nZone] = m.RefPos;
        s.anTried[nZone] = m.nTried;
        s.anDirection[nZone] = m.nDirection;
        ++s.nCount;
    }
    OssStack_t& st = oss->stOssStack;
    // With a full stack the entry still stays in its record, where GetSectorUsingFullCover can
    // find it although the track back cannot.
    if (st.nNum < OSS_MAX_STACK) {
        st.anSector[st.nNum] = r;
        st.anZone[st.nNum] = nZone;
        ++st.nNum;
    }
}

// Keeps the replaced meta in stOldOssMeta, the place a GetSector call with replan set starts from.
void CPlanAideForOptimalSectorSelection::UpdateOssMeta(OssManager_t* oss, OssMeta_t* meta) {
    oss->stOldOssMeta = oss->stOssMeta;
    oss->stOssMeta = *meta;
}

int CPlanAideForOptimalSectorSelection::GetSector(OssManager_t* oss, const XYThetaInt32_t* robotPose,
                                                  bool replan, bool doorsill, bool b) {
    // A normal call first stores the pose by which the sector was entered, then searches from
    // where the robot stands now. A replan goes back to the meta the last selection started from
    // and records nothing, so stOldOssMeta must already have been filled by an earlier selection
    // or by UpdateOssMeta.
    if (!replan) {
        UpdateOssManager(oss);
        oss->stOssMeta.RefPos = *robotPose;
        DrawSectorPoints(XYInt32_t{robotPose->nXmm, robotPose->nYmm}, DRAW_ID_REF_POS);
    } else {
        oss->stOssMeta = oss->stOldOssMeta;
    }
    OssMeta_t stNew = {};
    int r = GetSectorUsingNeighborhood(&stNew, oss, robotPose, true, doorsill, b, 0);
    if (r == 0)
        NAVI_Print("[CPlanAideForOptimalSectorSelection::GetSector] RefPoints Nothing \n");
    // Runs after the search so that the stored mask includes the directions just ruled out. On a
    // first visit the record then holds entry 0, the arrival pose, and entry 1, the robot's pose,
    // and both are on the stack.
    if (!replan)
        UpdateOssManager(oss);
    if (r == 0) {
        NAVI_Print("[CPlanAideForOptimalSectorSelection::GetSector] Begin GetSectorUsingTrackBack ***\n");
        uint32_t nStart = NowSeconds();
        r = GetSectorUsingTrackBackWithStack(&stNew, oss, robotPose, doorsill, b);
        NAVI_Print(
            "[CPlanAideForOptimalSectorSelection::GetSector] GetSectorUsingTrackBackWithStack Time "
            "Elapsed: sec(%ld) \n",
            static_cast<long>(NowSeconds() - nStart));
        // The full pass is the last resort and is left out when doorsill is set; a failed track
        // back then ends the call with 0.
        if (r == 0 && !doorsill) {
            NAVI_Print("[CPlanAideForOptimalSectorSelection::GetSector] Begin GetSectorUsingFullCover ***\n");
            nStart = NowSeconds();
            r = GetSectorUsingFullCover(&stNew, oss, robotPose, doorsill, b);
            NAVI_Print(
                "[CPlanAideForOptimalSectorSelection::GetSector] GetSectorUsingFullCover Time Elapsed: "
                "sec(%ld) \n",
                static_cast<long>(NowSeconds() - nStart));
        }
        if (r == 0)
            return 0;
    }
    // After a fallback, stOssMeta is the stored entry that led to success, not the sector the
    // robot was in, so a later replan resumes from that entry.
    oss->stOldOssMeta = oss->stOssMeta;
    oss->stOssMeta = stNew;
    return r;
}

// Returns 1 when the sector ahead, or the one diagonally ahead on the left, is already recorded.
// For direction 0 (+Y) these are the offsets (0,1) and (-1,1).
int CPlanAideForOptimalSectorSelection::CheckSectorLoop(const OssManager_t* oss) {
    // Straight ahead and diagonally ahead on the left, as (dx, dy) in sectors.
    static const int kAhead[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    static const int kAheadLeft[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    // Brings any integer into 0..3, since % keeps the sign in C++: -1 becomes 3.
    const int d = ((oss->stOssMeta.nDirection % 4) + 4) % 4;
    for (const int(*pOffset)[2] : {&kAheadLeft[d], &kAhead[d]}) {
        Rectangular_t r = oss->stOssMeta.stRect;
        r.nLeftXmm += (*pOffset)[0] * kSector;
        r.nRightXmm += (*pOffset)[0] * kSector;
        r.nBottomYmm += (*pOffset)[1] * kSector;
        r.nTopYmm += (*pOffset)[1] * kSector;
        if (RecordOf(oss, &r) >= 0)
            return 1;
    }
    return 0;
}

// Tries the four directions around stOssMeta and fills out with the first neighbour that can be
// entered, returning the positive planning result, or 0 if there is none. Directions ruled out are
// marked in stOssMeta.nTried, so the caller's current meta changes even when the search fails.
int CPlanAideForOptimalSectorSelection::GetSectorUsingNeighborhood(OssMeta_t* out, OssManager_t* oss,
                                                                   const XYThetaInt32_t* robotPose,
                                                                   bool loopCheck, bool doorsill, bool b,
                                                                   int attempt) {
    const int nTurn = loopCheck ? CheckSectorLoop(oss) : 0;
    OssMeta_t& cur = oss->stOssMeta;
    for (int i = -2; i <= 1; ++i) {
        // The loop result mirrors the order of turns. With current direction 0, nTurn 1 gives 2,
        // 3, 0, 1 (behind, left, ahead, right), while nTurn 0 gives 2, 1, 0, 3 (behind, right,
        // ahead, left).
        const int d = nTurn == 1 ? i : -i;
        const int nDirection = (((d + 4 + cur.nDirection) % 4) + 4) % 4;
        const int nBit = GetPow(nDirection);
        if ((cur.nTried & nBit) != 0)
            continue;
        Rectangular_t stBlock;
        GetSearchBlock(&stBlock, &cur, nDirection);
        // The limit does not move, so a direction that crosses it is marked as tried for good.
        if (CheckSectorLimitBoundary(&stBlock) == 0) {
            cur.nTried |= nBit;
            continue;
        }
        Rectangular_t stWide;
        GetRectIncludingPos(&stWide, &stBlock, &cur.RefPos, 0);
        // Passed in as the current reference pose and used after planning as the entry pose, so it
        // has to be a copy: cur.RefPos must stay intact for the next direction.
        XYThetaInt32_t stEntry = cur.RefPos;
        const int e =
            GetSectorPlanning(&stEntry, oss, &cur.RefPos, nDirection, &stWide, doorsill, b, attempt);
        if (e == 0) {
            cur.nTried |= nBit;
            continue;
        }
        // A negative result skips the direction without marking it, unlike 0, so a later search
        // from this meta may try it again.
        if (e < 0)
            continue;
        // Not marked either, because the answer depends on the robot's pose and on the map at this
        // moment.
        if (CheckReachable(&stEntry, robotPose, doorsill) == 0)
            continue;
        Rectangular_t stNear;
        // The planned block spans two sectors, but the new meta must hold just the neighbour, with
        // an empty tried mask.
        GetNearRect(&stNear, nDirection, &cur.stRect);
        *out = OssMeta_t{stNear, stEntry, nDirection, 0};
        NAVI_Print(
            "[CPlanAideForOptimalSectorSelection::GetSectorUsingNeighborhood] nDirection(%d), "
            "stRefPos(%d,%d), stRect(%d,%d,%d,%d)\n",
            nDirection, stEntry.nXmm, stEntry.nYmm, stNear.nLeftXmm, stNear.nRightXmm, stNear.nTopYmm,
            stNear.nBottomYmm);
        return e;
    }
    return 0;
}

// Makes a stored entry the current meta; record and zone must be valid. It is a copy, so
// directions marked by the following search do not reach the record.
void CPlanAideForOptimalSectorSelection::LoadEntry(OssManager_t* oss, int record, int zone) {
    const OssSector_t& s = oss->astSector[record];
    oss->stOssMeta = OssMeta_t{s.stRect, s.InputZoneRefPos[zone], s.anDirection[zone], s.anTried[zone]};
}

// Logs the entry the search succeeded from, not the newly chosen sector, and hands result back so
// that callers can return it directly.
int CPlanAideForOptimalSectorSelection::SelectionLog(const char* strategy, int result,
                                                     const OssManager_t* oss,
                                                     const XYThetaInt32_t* robotPose) {
    const OssMeta_t& m = oss->stOssMeta;
    NAVI_Print(
        "[CPlanAideForOptimalSectorSelection::%s] nRetval=(%d), stOssMeta.RefPos=(%d,%d), "
        "pstRobotPos=(%d,%d)\n",
        strategy, result, m.RefPos.nXmm, m.RefPos.nYmm, robotPose->nXmm, robotPose->nYmm);
    NAVI_Print("[CPlanAideForOptimalSectorSelection::%s] stOssMeta.stRect=(%d,%d,%d,%d)\n", strategy,
               m.stRect.nLeftXmm, m.stRect.nRightXmm, m.stRect.nTopYmm, m.stRect.nBottomYmm);
    return result;
}

int CPlanAideForOptimalSectorSelection::GetSectorUsingTrackBackWithStack(OssMeta_t* out, OssManager_t* oss,
                                                                         const XYThetaInt32_t* robotPose,
                                                                         bool doorsill, bool b) {
    OssStack_t& st = oss->stOssStack;
    if (st.nNum < 2) {
        NAVI_Print(
            "[CPlanAideForOptimalSectorSelection::GetSectorUsingTrackBackWithStack] nNumOfStack(%d), "
            "return(0)\n",
            st.nNum);
        return 0;
    }
    NAVI_Print("[CPlanAideForOptimalSectorSelection::GetSectorUsingTrackBackWithStack] stOssStack.nNum(%d)\n",
               st.nNum);
    int nAttempt = 0;
    // The top element is normally the pose GetSector has just searched from, so the walk begins
    // one below it. With nNum 5 it visits 3, 2, 1, 0.
    for (int i = st.nNum - 2; i >= 0; --i) {
        const int nRecord = st.anSector[i];
        const int nZone = st.anZone[i];
        // An element without a valid record has no entry to start from: skip it rather than read
        // outside the records.
        if (nRecord < 0 || nRecord >= oss->nNumOfSector || nZone < 0 ||
            nZone >= oss->astSector[nRecord].nCount) {
            NAVI_Print("[CPlanAideForOptimalSectorSelection] nIndexSector is -1\n");
            continue;
        }
        LoadEntry(oss, nRecord, nZone);
        NAVI_Print(
            "[CPlanAideForOptimalSectorSelection::GetSectorUsingTrackBackWithStack] "
            "Sector[%d].InputZoneRefPos[%d] = (%d,%d)\n",
            nRecord, nZone, oss->stOssMeta.RefPos.nXmm, oss->stOssMeta.RefPos.nYmm);
        // nAttempt grows only for entries really searched, as skipped elements never get here. The
        // loop check is off, so the order of turns is the same for each entry.
        const int r = GetSectorUsingNeighborhood(out, oss, robotPose, false, doorsill, b, nAttempt++);
        if (r > 0) {
            // Drops what lies above the successful entry and keeps that entry on top: success at i
            // = 2 leaves elements 0 to 2.
            st.nNum = i + 1;
            return SelectionLog("GetSectorUsingTrackBackWithStack", r, oss, robotPose);
        }
    }
    return 0;
}

// Goes through the record list itself, newest sector and newest entry first, and so also reaches
// entries that were popped from the stack or never fitted on it. The stack is left unchanged.
int CPlanAideForOptimalSectorSelection::GetSectorUsingFullCover(OssMeta_t* out, OssManager_t* oss,
                                                                const XYThetaInt32_t* robotPose,
                                                                bool doorsill, bool b) {
    int nAttempt = 0;
    for (int nRecord = oss->nNumOfSector - 1; nRecord >= 0; --nRecord) {
        for (int nZone = oss->astSector[nRecord].nCount - 1; nZone >= 0; --nZone) {
            LoadEntry(oss, nRecord, nZone);
            const int r = GetSectorUsingNeighborhood(out, oss, robotPose, true, doorsill, b, nAttempt++);
            if (r > 0)
                return SelectionLog("GetSectorUsingFullCover", r, oss, robotPose);
        }
    }
    return 0;
}

int CPlanAideForOptimalSectorSelection::CheckSameZoneRefPos(const OssManager_t* oss, int record) {
    const OssSector_t& s = oss->astSector[record];
    // Up to two entries are accepted without comparison, so a third may repeat an earlier
    // position; from the fourth on, a repeated position is refused.
    if (s.nCount <= 2)
        return 0;
    for (int i = 0; i < s.nCount; ++i) {
        // Heading is ignored: the same X and Y with another angle counts as the same entry.
        if (s.InputZoneRefPos[i].nXmm == oss->stOssMeta.RefPos.nXmm &&
            s.InputZoneRefPos[i].nYmm == oss->stOssMeta.RefPos.nYmm)
            return 1;
    }
    return 0;
}

// The limits are inclusive, so a block whose edge lies exactly on SECTOR_LIMIT_MM still passes.
int CPlanAideForOptimalSectorSelection::CheckSectorLimitBoundary(const Rectangular_t* rect) {
    return rect->nTopYmm <= SECTOR_LIMIT_MM && rect->nBottomYmm >= -SECTOR_LIMIT_MM &&
                   rect->nRightXmm <= SECTOR_LIMIT_MM && rect->nLeftXmm >= -SECTOR_LIMIT_MM
               ? 1
               : 0;
}

// Floods from the given pose over the full map rectangle, so a route may leave the sectors
// involved. Needs m_poGridMap to be set.
CPathPlanner* CPlanAideForOptimalSectorSelection::FloodWholeMap(const XYThetaInt32_t* from, bool doorsill) {
    Rectangular_t stMap = {};
    m_poGridMap->GetGridMapRect(&stMap);
    return GetMapPotentialFast(m_poGridMap, &stMap, from, 1, doorsill);
}

// A missing planner, a failed lookup and a potential of zero or less all count as not reached. The
// position is copied because the lookup takes a non-const pointer.
bool CPlanAideForOptimalSectorSelection::ReachedByFlood(CPathPlanner* planner, const XYInt32_t* pos) {
    int n = 0;
    XYInt32_t p = *pos;
    return planner != nullptr && planner->GetCellPotential(&p, &n) != 0 && n > 0;
}

// The flood starts at from and is read at to. The neighbour search passes the new entry as from
// and the robot as to.
int CPlanAideForOptimalSectorSelection::CheckReachable(const XYThetaInt32_t* from, const XYThetaInt32_t* to,
                                                       bool doorsill) {
    CPathPlanner* poPlanner = FloodWholeMap(from, doorsill);
    const XYInt32_t p = {to->nXmm, to->nYmm};
    if (ReachedByFlood(poPlanner, &p))
        return 1;
    NAVI_Print("[CPlanAideForOptimalSectorSelection::CheckReachable] (%d) Not reachable (%d,%d)->(%d,%d)\n",
               doorsill ? 1 : 0, from->nXmm, from->nYmm, to->nXmm, to->nYmm);
    return 0;
}

// Unlike CheckReachable, the flood is confined to the record's own rectangle. One entry that
// reaches pos is enough, so the cost is up to one flood per stored entry.
int CPlanAideForOptimalSectorSelection::CheckReachablePosByZone(const XYInt32_t* pos,
                                                                const OssSector_t* record, bool doorsill) {
    // Without entries there is nothing to flood from, and the position is accepted.
    if (record->nCount <= 0)
        return 1;
    for (int i = 0; i < record->nCount && i < OSS_MAX_ZONE; ++i) {
        CPathPlanner* poPlanner =
            GetMapPotentialFast(m_poGridMap, &record->stRect, &record->InputZoneRefPos[i], 1, doorsill);
        if (ReachedByFlood(poPlanner, pos))
            return 1;
    }
    return 0;
}

// Looks at the 5 by 5 cells centred on pos; with 50 mm cells that reaches 100 mm to each side. The
// planner must not be null.
int CPlanAideForOptimalSectorSelection::CheckObstacleAround(const XYInt32_t* pos, CPathPlanner* planner) {
    const int c = CellMM();
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            XYInt32_t p = {pos->nXmm + dx * c, pos->nYmm + dy * c};
            int n = 0;
            planner->GetCellPotential(&p, &n);
            // n restarts at 0 for each cell, so a cell the lookup leaves unfilled counts as an
            // obstacle too.
            if (n == -1 || n == 0)
                return 1;
        }
    }
    return 0;
}

// Shared edges are allowed, so a sector is a valid part of itself.
int CPlanAideForOptimalSectorSelection::CheckValidSubsect(const Rectangular_t* sub,
                                                          const Rectangular_t* sector) {
    return sub->nLeftXmm >= sector->nLeftXmm && sub->nRightXmm <= sector->nRightXmm &&
                   sub->nBottomYmm >= sector->nBottomYmm && sub->nTopYmm <= sector->nTopYmm
               ? 1
               : 0;
}

// Moves the whole square by one sector and keeps its size. For direction 1, X from 0 to kSector
// becomes kSector to 2 * kSector.
void CPlanAideForOptimalSectorSelection::GetNearRect(Rectangular_t* out, int direction,
                                                     const Rectangular_t* rect) {
    static const int kStep[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const int d = ((direction % 4) + 4) % 4;
    *out = *rect;
    out->nLeftXmm += kStep[d][0] * kSector;
    out->nRightXmm += kStep[d][0] * kSector;
    out->nBottomYmm += kStep[d][1] * kSector;
    out->nTopYmm += kStep[d][1] * kSector;
}

// Moves one edge only, so the block covers the current sector and its neighbour together. For
// direction 1, X from 0 to kSector becomes 0 to 2 * kSector, which lets planning start inside the
// current sector and cross the shared edge.
void CPlanAideForOptimalSectorSelection::GetSearchBlock(Rectangular_t* block, const OssMeta_t* meta,
                                                        int direction) {
    *block = meta->stRect;
    switch (((direction % 4) + 4) % 4) {
        case 0:
            block->nTopYmm += kSector;
            break;
        case 1:
            block->nRightXmm += kSector;
            break;
        case 2:
            block->nBottomYmm -= kSector;
            break;
        default:
            block->nLeftXmm -= kSector;
            break;
    }
}
