#pragma once
// Optimal sector selection of the sector-based planner: which 3 m sector is cleaned next and the
// position the robot enters it from. Every visited sector keeps the positions it was entered
// from; a stack of those entries in visiting order serves track back. A neighbour qualifies
// when uncleaned floor lies beyond the common border and the robot reaches the new entry.
//
// Directions of sector moves: 0 up (+y), 1 right (+x), 2 down (-y), 3 left (-x).
// Selection results: 1 an old sector to zigzag without a new wall following, 2 a new sector or
// plain uncleaned floor, 3 an old sector that needs a new wall following.
#include <cstdint>

#include "Planner/sector/plan_aide_for_common_sector.h"
#include "library/geometry_types.h"

class CGridMap;
class CPathPlanner;

constexpr int OSS_MAX_ZONE = 100;
constexpr int OSS_MAX_SECTOR = 128;
constexpr int OSS_MAX_STACK = OSS_MAX_SECTOR * OSS_MAX_ZONE;
constexpr int OSS_INDEX_TABLE_SIZE =
    CPlanAideForCommonSector::SECTOR_GRID_DIM * CPlanAideForCommonSector::SECTOR_GRID_DIM;

// A sector with the position it is entered from.
struct OssMeta_t {
    Rectangular_t stRect;
    XYThetaInt32_t RefPos;
    int32_t nDirection;  // of the move that led into the sector
    int32_t nTried;      // bits of the directions already found useless from this entry
};
static_assert(sizeof(OssMeta_t) == 36, "OssMeta_t is 36 bytes");

struct OssSector_t {
    Rectangular_t stRect;
    XYThetaInt32_t InputZoneRefPos[OSS_MAX_ZONE];
    int32_t nCount;
    int32_t anTried[OSS_MAX_ZONE];
    int32_t anDirection[OSS_MAX_ZONE];
};
static_assert(sizeof(OssSector_t) == 2020, "OssSector_t is 2020 bytes");

struct OssStack_t {
    int32_t nNum;
    int32_t anSector[OSS_MAX_STACK];
    int32_t anZone[OSS_MAX_STACK];
};

// The whole selection state: about 400 kB, so it lives in a long-lived record, never on a stack.
struct OssManager_t {
    OssMeta_t stOssMeta;
    OssMeta_t stOldOssMeta;
    int32_t nNumOfSector;
    OssSector_t astSector[OSS_MAX_SECTOR];
    OssStack_t stOssStack;
    int32_t anIndexTable[OSS_INDEX_TABLE_SIZE];  // -1: sector not recorded
    uint8_t bFlag;
};

class CPlanAideForOptimalSectorSelection : public CPlanAideForCommonSector {
public:
    // Sector coordinates beyond this are never proposed.
    static constexpr int SECTOR_LIMIT_MM = 48000;
    static constexpr int CORNER_INSET_MM = 50;
    static constexpr int CORNER_NEAR_MM = 150;
    static constexpr int DRAW_ID_INIT = 0x700;
    static constexpr int DRAW_ID_REF_POS = 0x702;
    static constexpr int DRAW_ID_DIRECT = 0x709;
    static constexpr int DRAW_ID_SUBSECT = 0x70B;
    static constexpr int DRAW_ID_SUBSECT_START = 0x70C;

    CPlanAideForOptimalSectorSelection();
    ~CPlanAideForOptimalSectorSelection() override;

    void SetGridMap(CGridMap* map) { m_poGridMap = map; }
    void SetGridNaviMap(CGridMap* map) { m_poGridNaviMap = map; }

    void InitOssManager(OssManager_t* oss);
    void GetInitSector(OssManager_t* oss, const XYThetaInt32_t* pose);
    void UpdateOssManager(OssManager_t* oss);
    void UpdateOssMeta(OssManager_t* oss, OssMeta_t* meta);
    // 0 when no sector is left, else the selection result with the new sector in the current meta.
    int GetSector(OssManager_t* oss, const XYThetaInt32_t* robotPose, bool replan, bool doorsill, bool b);

    // The three strategies: 0 or a selection result.
    int GetSectorUsingNeighborhood(OssMeta_t* out, OssManager_t* oss, const XYThetaInt32_t* robotPose,
                                   bool loopCheck, bool doorsill, bool b, int attempt);
    int GetSectorUsingTrackBackWithStack(OssMeta_t* out, OssManager_t* oss, const XYThetaInt32_t* robotPose,
                                         bool doorsill, bool b);
    int GetSectorUsingFullCover(OssMeta_t* out, OssManager_t* oss, const XYThetaInt32_t* robotPose,
                                bool doorsill, bool b);
    int CheckSectorLoop(const OssManager_t* oss);
    // The first covered cell that the planner's last potentials reach beside an open uncleaned
    // cell of `near` without a sill (cells from the bottom row, each row from the left; beside
    // them up, down, left, right): 1 found, 0 none.
    int GetCoveredBesideUncovered(XYInt32_t* covered, CPathPlanner* planner, const Rectangular_t* near);

    // One neighbour: 0 nothing to do there, -1 refused, else a selection result with the entry.
    int GetSectorPlanning(XYThetaInt32_t* entry, const OssManager_t* oss, const XYThetaInt32_t* refPos,
                          int direction, const Rectangular_t* block, bool doorsill, bool b, int attempt);
    int GetResultOfSectorInspection(const OssManager_t* oss, CPathPlanner* planner, const XYInt32_t* pos,
                                    const Rectangular_t* block, bool doorsill, bool b);
    int CheckReachableVertexPotentialBySector(const XYInt32_t* pos, const OssSector_t* record, bool doorsill);

    // The covered cell below the first uncleaned cell beyond the border, columns nearest refPos
    // first; 1 found, 0 none.
    int GetCoveredPosWithUncovered(XYInt32_t* pos, CPathPlanner* planner, const XYThetaInt32_t* refPos,
                                   int direction, const Rectangular_t* block, bool doorsill, bool b);
    int GetCoveredPosWithUncoveredUp(XYInt32_t* pos, CPathPlanner* planner, const XYThetaInt32_t* refPos,
                                     const Rectangular_t* block, bool doorsill, bool b);
    int GetCoveredPosWithUncoveredRight(XYInt32_t* pos, CPathPlanner* planner, const XYThetaInt32_t* refPos,
                                        const Rectangular_t* block, bool doorsill, bool b);
    int GetCoveredPosWithUncoveredDown(XYInt32_t* pos, CPathPlanner* planner, const XYThetaInt32_t* refPos,
                                       const Rectangular_t* block, bool doorsill, bool b);
    int GetCoveredPosWithUncoveredLeft(XYInt32_t* pos, CPathPlanner* planner, const XYThetaInt32_t* refPos,
                                       const Rectangular_t* block, bool doorsill, bool b);

    // One line of that search: the column (direction 0 or 2) or row (1 or 3) at `line` walked
    // beyond the border; 1 with the covered cell before its first uncleaned one, else 0.
    int GetCoveredPosWithUncoveredSub(XYInt32_t* pos, CPathPlanner* planner, int direction, int line,
                                      const Rectangular_t* block);
    int GetCoveredPosWithUncoveredUpSub(XYInt32_t* pos, CPathPlanner* planner, int line,
                                        const Rectangular_t* block);
    int GetCoveredPosWithUncoveredRightSub(XYInt32_t* pos, CPathPlanner* planner, int line,
                                           const Rectangular_t* block);
    int GetCoveredPosWithUncoveredDownSub(XYInt32_t* pos, CPathPlanner* planner, int line,
                                          const Rectangular_t* block);
    int GetCoveredPosWithUncoveredLeftSub(XYInt32_t* pos, CPathPlanner* planner, int line,
                                          const Rectangular_t* block);
    // One line of the direct entry search: walked beyond the border until the first unreachable
    // cell, every uncleaned cell proposes the cell before it; the proposal of least potential so
    // far is kept in `best` (`bestPotential` 0 before the first). 1 when the line improved it.
    int GetCoveredWithUncoveredDirect(XYInt32_t* best, int* bestPotential, CPathPlanner* planner,
                                      int direction, int line, const Rectangular_t* block);
    int GetCoveredWithUncoveredUpDirect(XYInt32_t* best, int* bestPotential, CPathPlanner* planner, int line,
                                        const Rectangular_t* block);
    int GetCoveredWithUncoveredRightDirect(XYInt32_t* best, int* bestPotential, CPathPlanner* planner,
                                           int line, const Rectangular_t* block);
    int GetCoveredWithUncoveredDownDirect(XYInt32_t* best, int* bestPotential, CPathPlanner* planner,
                                          int line, const Rectangular_t* block);
    int GetCoveredWithUncoveredLeftDirect(XYInt32_t* best, int* bestPotential, CPathPlanner* planner,
                                          int line, const Rectangular_t* block);
    // One proposal: `back` replaces `best` when `cell` is not covered and `back` has a potential
    // above 0 and below `bestPotential` (or there is no best yet); 1 when it did.
    int GetCoveredWithUncoveredPotential(XYInt32_t* best, int* bestPotential, CPathPlanner* planner,
                                         const XYInt32_t* cell, const XYInt32_t* back);

    // The entry on the current sector's border row next to the neighbour: 1 found, 0 none.
    int GetSectorPlanningSub(XYThetaInt32_t* entry, CPathPlanner* planner, int direction,
                             const Rectangular_t* block, bool doorsill);
    int GetSectorPlanningUpSub(XYThetaInt32_t* entry, CPathPlanner* planner, const Rectangular_t* block,
                               bool doorsill);
    int GetSectorPlanningRightSub(XYThetaInt32_t* entry, CPathPlanner* planner, const Rectangular_t* block,
                                  bool doorsill);
    int GetSectorPlanningDownSub(XYThetaInt32_t* entry, CPathPlanner* planner, const Rectangular_t* block,
                                 bool doorsill);
    int GetSectorPlanningLeftSub(XYThetaInt32_t* entry, CPathPlanner* planner, const Rectangular_t* block,
                                 bool doorsill);
    int CheckObstacleBothSidesUpDown(const XYInt32_t* pos, const Rectangular_t* block, CPathPlanner* planner);
    int GetSectorPlanningDirect(XYThetaInt32_t* entry, const XYInt32_t* pos, const XYThetaInt32_t* refPos,
                                int direction, const Rectangular_t* block, bool doorsill, bool b);

    // Five-point corner sequence of the sector wall following; wfDirection 0 counter-clockwise.
    int CheckRobotNearCorner(XYInt32_t* corners, const XYThetaInt32_t* pose, const Rectangular_t* sector,
                             int wfDirection, int sectorDirection);
    int SetCornerSequence(XYInt32_t* corners, const XYThetaInt32_t* pose, const Rectangular_t* sector,
                          int wfDirection, int sectorDirection);
    int GetCCW() { return 0; }
    int GetCCWorCW(int theta) { return theta > 0 ? 1 : 0; }
    int GetSectorSize() { return SECTOR_SIZE_MM; }

    int CheckSameZoneRefPos(const OssManager_t* oss, int record);
    int CheckSectorLimitBoundary(const Rectangular_t* rect);
    int CheckReachable(const XYThetaInt32_t* from, const XYThetaInt32_t* to, bool doorsill);
    int CheckReachablePosByZone(const XYInt32_t* pos, const OssSector_t* record, bool doorsill);
    int CheckObstacleAround(const XYInt32_t* pos, CPathPlanner* planner);
    int CheckValidSubsect(const Rectangular_t* sub, const Rectangular_t* sector);
    void GetNearRect(Rectangular_t* out, int direction, const Rectangular_t* rect);
    void GetSearchBlock(Rectangular_t* block, const OssMeta_t* meta, int direction);

private:
    // The record number of a sector, -1 when unrecorded or outside the index.
    int RecordOf(const OssManager_t* oss, const Rectangular_t* rect);
    // The reachability flood over the whole planning map.
    CPathPlanner* FloodWholeMap(const XYThetaInt32_t* from, bool doorsill);
    bool ReachedByFlood(CPathPlanner* planner, const XYInt32_t* pos);
    // The current meta := entry `zone` of record `record`.
    void LoadEntry(OssManager_t* oss, int record, int zone);
    int SelectionLog(const char* strategy, int result, const OssManager_t* oss,
                     const XYThetaInt32_t* robotPose);
    int CellMM();

    CGridMap* m_poGridNaviMap;
};
