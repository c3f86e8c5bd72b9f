#pragma once
// The nested state machine of the sector-based planner: it cleans the floor one 3 m sector at a
// time. Sector planning chooses the next sector and drives there, sector wall following runs
// around it, sub-sector planning picks the uncleaned parts inside it for the outer zigzag, and
// escaping frees the robot from a trap. A run ends with an end code the outer states act on.
// Each state is a singleton; the senders and the planner record are shared by all four.
#include <cstdint>

#include "Planner/aides/drive_failure_spots.h"
#include "Planner/sector/plan_aide_for_optimal_sector_selection.h"
#include "Planner/sector/plan_aide_for_sub_sector_planning.h"
#include "Planner/planner_state.h"
#include "library/geometry_types.h"

class AServiceMessage;
class CBlackBoxServiceMessage;
class CEventServiceMessage;
class CGridMap;
class CNavigationServiceMessage;
class CPlanningServiceMessage;

// How a run of the machine ends (the end code of the state it stops in).
enum eSectorEndCode_t {
    eSECTOR_END_WAIT = 0,          // wait for the next message
    eSECTOR_END_ZIGZAG = 1,        // zigzag the chosen sub-sector
    eSECTOR_END_COMPLETE = 2,      // cleaning complete
    eSECTOR_END_TRAP_TIMEOUT = 3,  // trap time-out in a small region
    eSECTOR_END_ONE_ROUND = 4,     // trap time-out in a large region
};

// What the sector states know of the last 0x603 and 0x605, with the maps they plan on.
struct SBPlanData_t {
    int32_t nMsgType;  // 0x603 or 0x605 of the last copy
    int32_t nCommand;
    int32_t nCommandType;  // 0 start, 2 resume, 5 start with map reuse
    int32_t nBehavior;
    int32_t nCondition;       // the behaviour's status
    CGridMap* poGridMap;      // planning map; may carry synthetic marks
    CGridMap* poGridNaviMap;  // the last map received from navigation
    XYThetaInt32_t stRobotPose;
    int32_t nAccumulatedAngle;
    int32_t nAccumulatedDistance;
};

// The command block of the sector zigzag (behaviour 14).
struct SectorZigzagCommand_t {
    Rectangular_t stRect;
    int32_t nLongDirection;
    int32_t nMainDirection;
    int32_t nStartDirection;
};

constexpr int SECTOR_CORNER_COUNT = 5;

// The sector-based planner's working record, shared with the outer states.
struct SectorPlanner_t {
    SBPlanData_t* pstSBPlanData;  // owned
    OssManager_t stOssManager;    // sector selection state
    Rectangular_t stCurrentSector;
    int32_t nWallFollowingDirection;  // 0 counter-clockwise, 1 clockwise
    int32_t nSectorSize;
    XYInt32_t astCornerSequence[SECTOR_CORNER_COUNT];
    int32_t nSkipFlag;  // 1: recorded sector, the wall following ends at once
    SectorZigzagCommand_t stSzzCommand;
    SzzSubsect_t stSubsect;
    XYInt32_t stSzzStartPos;
    uint8_t bFakeMap;               // 1 while running for homing
    uint8_t bWallFollowingFailure;  // 1 when the last wall following ended otherwise than 3
};

class AStateSector : public APlannerState {
public:
    ~AStateSector() override;

    virtual const char* GetNameEvent() = 0;
    virtual const char* GetNameState() = 0;
    virtual void SetEvent(int event) = 0;
    // Handles the message; the state to run next (again at once when its nContinue is 1).
    virtual AStateSector* Run(AServiceMessage* message) = 0;

    // Stores nContinue and the end code in `next` and returns it.
    AStateSector* SetState(AStateSector* next, int nContinue, int result);
    // Takes a 0x605 into the planner record and its map into both maps; others change nothing.
    void CheckResponse(AServiceMessage* message);

    // Null while no state exists.
    static SectorPlanner_t* GetSectorPlanner() { return m_pstSectorPlanner; }

    // Failed path followings since the last arrival, after which an approach that keeps failing
    // in the same place is given up as if it had no path.
    static constexpr int APPROACH_FAILURES_MAX = CDriveFailureSpots::FAILURES_MAX;
    static constexpr int APPROACH_FAILURE_NEAR_MM = CDriveFailureSpots::NEAR_MM;
    // An approach arrived, or a run starts: failures count anew.
    static void ForgetApproachFailures() { m_oApproachFailures.Forget(); }

    static SectorPlanner_t* m_pstSectorPlanner;

protected:
    AStateSector();

    // Copies a 0x603 or 0x605 into the plan data (fields it does not carry keep their values) and
    // its map into `map`; the message id, 0 when nothing was taken.
    int CopyNavigationData(AServiceMessage* message, CGridMap* map);
    // Whether the last message copied is a 0x605 of `behavior`.
    bool IsResponseOf(int behavior) const;

    SectorPlanner_t& Planner() { return *m_pstSectorPlanner; }
    SBPlanData_t& Data() { return *m_pstSectorPlanner->pstSBPlanData; }
    XYInt32_t RobotPosition() const;
    // Marks `pos` as a filled obstacle in the navigation service's map and in both local maps.
    void MarkFilledObstacle(XYInt32_t pos);
    // Path following along `count` points (no final heading).
    void SendPathFollowing(int count, XYInt32_t* points);
    // Counts a path following that ended in an exception where the robot stands now; true once
    // APPROACH_FAILURES_MAX of them ended near an earlier one (the count then starts anew).
    bool ApproachFailsInPlace();

private:
    static CDriveFailureSpots m_oApproachFailures;
    // Sector states alive: the planner record lives from the first one's construction to the
    // last one's destruction, so no state is left with a freed record.
    static int m_nLiveStates;
};

class CStateSectorPlanning : public AStateSector {
public:
    enum eEvent_t {
        eUSERINPUT = 0,
        eRESUME = 1,
        eHOMING_USERINPUT = 2,
        eHOMING_RESUME = 3,
        eSECTORCLEAR = 4,
        eMOVETOSECTOR = 5,
        eMOVETOSECTOR_WAIT = 6,
        eMOVETOSECTOR_REPLAN = 7,
        eMOVETOSECTOR_END = 8,
        eESCAPED = 9,
        ePLANNING_MAX = 10,
    };
    static constexpr int MAX_PATH_POINTS = 100;

    static CStateSectorPlanning* CreateInstance(int event);
    static void DestroyInstance();
    static CStateSectorPlanning* GetInstance() { return m_poState; }

    const char* GetNameEvent() override { return EventName(m_pcNameEvent, ePLANNING_MAX, m_nEvent); }
    const char* GetNameState() override { return m_pcNameState; }
    void SetEvent(int event) override;
    AStateSector* Run(AServiceMessage* message) override;

    // Copies a 0x603 (with its map into the planning map) or a 0x605 (CheckResponse).
    void CheckMessage(AServiceMessage* message);
    // The 0x603 copy alone.
    void CheckCommandType(AServiceMessage* message);
    // Events 2 and 3 set the fake-map flag, 0 and 1 clear it; others change nothing.
    void SetFakeMapFlag(int n);
    // The sector selection (0 when no sector is left); with the fake-map flag 0 it sets the skip
    // flag.
    int PlanningSector(bool replan, bool doorsill);
    // Path points from the robot to the current sector meta's reference position, kept in the
    // path buffer; 0 or less when there is none (the destination then becomes an obstacle).
    int GetPathPlaningMoveToSector();
    // The wall-following sector, direction, size and corner sequence.
    void PrepareSWF();

    const XYInt32_t* GetPathBuffer() const { return m_astPath; }

    static const char* const m_pcNameState;
    static const char* const m_pcNameEvent[ePLANNING_MAX + 1];

private:
    CStateSectorPlanning();
    ~CStateSectorPlanning() override;

    AStateSector* EventUserInput();
    AStateSector* EventResume();
    AStateSector* EventSectorClear(bool replan);
    AStateSector* EventMoveToSectorWait();
    AStateSector* EventMoveToSectorEnd();
    AStateSector* EventTrapEscaped();
    // Path following to the current sector meta's reference position: false when there is no
    // path.
    bool SendPathToSector();
    // Path following to the sector when a path exists, else escaping.
    AStateSector* MoveToSectorOrEscape();

    static CStateSectorPlanning* m_poState;
    XYInt32_t* m_astPath;  // owned, MAX_PATH_POINTS
    CPlanAideForOptimalSectorSelection* m_poAide;
};

class CStateSubSectorPlanning : public AStateSector {
public:
    enum eEvent_t {
        eSSP_READY = 0,
        eSSP_EXCEPTION = 1,
        eSSP_WAIT = 2,
        eSSP_FAKEMAP = 3,
        eSSP_TRAPESCAPED = 4,
        eSSP_MAX = 5,
    };

    static CStateSubSectorPlanning* CreateInstance(int event);
    static void DestroyInstance();
    static CStateSubSectorPlanning* GetInstance() { return m_poState; }

    const char* GetNameEvent() override { return EventName(m_pcNameEvent, eSSP_MAX, m_nEvent); }
    const char* GetNameState() override { return m_pcNameState; }
    void SetEvent(int event) override;
    AStateSector* Run(AServiceMessage* message) override;

    // Choices of one sub-sector in a row without progress, after which the lanes at its zigzag
    // start are left as covered: floor that only the bumper meets (a low bed) looks uncleaned to
    // the planning aids, and the zigzag ends at its edge every time; so does a lane that runs
    // into a table leg. A zigzag that takes only a cell or two off such floor (a nook it bumps
    // into) makes no progress either: progress is at least this many cells cleaned, a short
    // stretch of one lane. A large sub-sector that each zigzag cleans a few lanes of is progress
    // however small the share, and is not given up.
    static constexpr int SUBSECT_STALLS = 2;
    static constexpr int SUBSECT_PROGRESS_CELLS = 6;
    // Rows (columns, for lanes along y) of a stalled sub-sector given up at a time, those nearest
    // its zigzag start: about what the first lane brushes. Giving up the whole sub-sector lost
    // square metres of open floor around the one lane that a leg blocked; floor under a bed
    // still goes, a few lanes a time.
    static constexpr int STALL_LANE_CELLS = 3;

    AStateSector* PlanningSubSector(const XYThetaInt32_t* pose, const Rectangular_t* sector);
    // A run starts: no sub-sector has been chosen yet.
    void ForgetSubsect();
    // 1 when a path to the zigzag start went out as path following, else 0.
    int MoveToSzzStartPos();
    // The zigzag start becomes a filled obstacle in both maps; another sub-sector is planned.
    AStateSector* GiveUpSzzStart();

    static const char* const m_pcNameState;
    static const char* const m_pcNameEvent[eSSP_MAX + 1];

private:
    CStateSubSectorPlanning();
    ~CStateSubSectorPlanning() override;

    AStateSector* EventSspReady();
    AStateSector* EventSspException();
    AStateSector* EventSspWait();
    AStateSector* EventSspFakeMap();
    AStateSector* EventSspTrapEscaped();

    // True when `subsect` is the sub-sector chosen the last times too and its uncleaned cells
    // have not grown markedly fewer since, SUBSECT_STALLS times in a row.
    bool SubsectStalled(const Rectangular_t& subsect);
    // The lanes of `subsect` given up when it stalled with its zigzag starting at `start`: the
    // STALL_LANE_CELLS rows or columns of it nearest the start, across the lanes' whole length.
    Rectangular_t StalledLanes(const SzzSubsect_t& subsect, XYInt32_t start);

    static CStateSubSectorPlanning* m_poState;
    CPlanAideForSubSectorPlanning* m_poAide;
    Rectangular_t m_stLastSubsect;
    int m_nLastUncleaned;
    int m_nStalls;
};

class CStateSectorWallFollowing : public AStateSector {
public:
    enum eEvent_t {
        eSWF_WAIT = 0,
        eSWF_END = 1,
        eSWF_EXCEPTION = 2,
        eSWF_MAX = 3,
    };

    static CStateSectorWallFollowing* CreateInstance(int event);
    static void DestroyInstance();
    static CStateSectorWallFollowing* GetInstance() { return m_poState; }

    const char* GetNameEvent() override { return EventName(m_pcNameEvent, eSWF_MAX, m_nEvent); }
    const char* GetNameState() override { return m_pcNameState; }
    void SetEvent(int event) override;
    AStateSector* Run(AServiceMessage* message) override;

    // Widens the current sector so that it holds the robot.
    void AdjustSectorBoundary();

    static const char* const m_pcNameState;
    static const char* const m_pcNameEvent[eSWF_MAX + 1];

private:
    CStateSectorWallFollowing() = default;
    ~CStateSectorWallFollowing() override = default;

    AStateSector* EventSwfWait();
    AStateSector* EventSwfEnd();

    static CStateSectorWallFollowing* m_poState;
};

class CStateSectorEscaping : public AStateSector {
public:
    enum eEvent_t {
        eESCAPING_TRAPOCCURRED = 0,
        eESCAPING_ESCAPETRAP = 1,
        eESCAPING_MAX = 2,
    };

    static CStateSectorEscaping* CreateInstance(int event);
    static void DestroyInstance();
    static CStateSectorEscaping* GetInstance() { return m_poState; }

    const char* GetNameEvent() override { return EventName(m_pcNameEvent, eESCAPING_MAX, m_nEvent); }
    const char* GetNameState() override { return m_pcNameState; }
    void SetEvent(int event) override;
    AStateSector* Run(AServiceMessage* message) override;

    // Acts on a trap-monitor result (-1 for the start of an escape).
    AStateSector* DriveTrapEscape(int level);
    // The region class last sent with a trap escape; -1 before any.
    static int GetPreviousTrapLevel() { return m_nPreviousTrapLevel; }
    // A run starts or resumes: the escapes since then start counting anew.
    static void ForgetEscapes() { m_nEscapesFruitless = 0; }
    // Covered floor cells of `map`: the covered bit without an obstacle mark.
    static int CountCoveredFloor(CGridMap* map);

    // Escapes in a row after each of which fewer than ESCAPE_PROGRESS_CELLS of floor were covered
    // before the next trap; the next trap then ends the run as one round of a large region does.
    // The monitor calls the robot escaped as soon as any reachable floor borders uncleaned floor,
    // also when that floor lies where the robot cannot go (under a low bed, or behind the walls
    // of a map that has drifted): the approach fails or the sector holds nothing to clean, the
    // detector finds the trap again, and the monitor again the same border, escape after escape
    // of minutes each until the time limit.
    static constexpr int ESCAPES_FRUITLESS_MAX = 3;
    // Half a square metre of 100 mm cells: without any new floor the covered count wavers by
    // some 30 cells from one trap to the next, as marks land on covered cells and clear again.
    static constexpr int ESCAPE_PROGRESS_CELLS = 50;

    static const char* const m_pcNameState;
    static const char* const m_pcNameEvent[eESCAPING_MAX + 1];

private:
    CStateSectorEscaping() = default;
    ~CStateSectorEscaping() override = default;

    AStateSector* EventTrapOccurred();
    AStateSector* EventEscapingTrap();
    AStateSector* EventEscapedTrap();
    AStateSector* EventTrapTimeOut();
    AStateSector* EventTrapOneRound();
    // Black-box record of the escape's end; kind 3 time-out, 4 one round, else escaped.
    void LogTrapEnds(int kind);

    static CStateSectorEscaping* m_poState;
    static int32_t m_nPreviousTrapLevel;
    static int32_t m_nEscapesFruitless;
    static int32_t m_nCoveredAtEscape;  // covered floor cells when the last escape ended
};
