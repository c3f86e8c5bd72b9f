#pragma once
// The four states of the homing planner: planning (paths home or to the tomb position),
// searching (the dock's signal when only the start point is known), escaping (a trap, watched
// by the trap monitor) and ending (publishes how homing ended). Each state is a singleton; the
// senders come from the planner states' common base, the map operator and the planner data are
// shared by the four homing states.
#include <memory>

#include "Planner/aides/planner_navigation_data.h"
#include "Planner/planner_state.h"

class AServiceMessage;
class CGridMap;
class CMapOperatorForHoming;
class CPathPlanner;

// What the homing states know of the last 0x603 and 0x605, with the planning map they plan on.
struct HomingPlannerData_t {
    HomingPlannerData_t();
    ~HomingPlannerData_t();
    HomingPlannerData_t(const HomingPlannerData_t&) = delete;
    HomingPlannerData_t& operator=(const HomingPlannerData_t&) = delete;

    PlannerNavigationData_t stNavigation;
    std::unique_ptr<CGridMap> poGridMap;
};

class AStateHoming : public APlannerState {
public:
    // Homing pose indices (see the navigation's homing pointer) and the stand-in start point
    // used when the navigation service knows no pose at all.
    static constexpr int HOME_INDEX_NONE = -1;
    static constexpr int HOME_INDEX_START_POINT = 3;
    static constexpr int DEFAULT_START_X_MM = 550;
    static constexpr int DEFAULT_START_Y_MM = 50;

    ~AStateHoming() override;

    virtual const char* GetNameEvent() = 0;
    virtual const char* GetNameState() = 0;
    virtual void SetEvent(int event) = 0;
    // Handles the message; the state to run next (again at once when its continue flag is 1).
    virtual AStateHoming* Run(AServiceMessage* message) = 0;
    // Takes a 0x605 into the planner data; any other message changes nothing.
    virtual void CheckResponse(AServiceMessage* message);

    int GetTermination() const { return m_nTermination; }
    void SetTermination(int value) { m_nTermination = static_cast<short>(value); }

    // The lowest index whose homing pose is set and does not lie on an obstacle of the planning
    // map, or HOME_INDEX_NONE.
    int GetIndexHome();

    // Null while no state exists.
    static HomingPlannerData_t* GetManagedMessage() { return m_pstManagedMessage; }

protected:
    AStateHoming();

    // Hands `next` the continue flag and returns it.
    AStateHoming* TransitState(AStateHoming* next, int nContinue);
    // GetIndexHome, where no pose is set the start point becomes (550, 50, 0) here and in
    // the navigation service.
    int GetIndexHomeOrDefaultStart();
    // Sets the navigation service's start point.
    void SendStartPoint(XYThetaInt32_t pose);
    // Whether the last message taken is a response of `behavior`.
    bool IsResponseOf(int behavior) const;
    void LogPose(const char* tag, XYThetaInt32_t pose, const char* text);
    void PrintHomingPoses() const;

    XYInt32_t RobotPosition() const;
    PlannerNavigationData_t& Navigation() { return m_pstManagedMessage->stNavigation; }
    CGridMap* PlanningMap() { return m_pstManagedMessage->poGridMap.get(); }

    short m_nTermination;

    static CMapOperatorForHoming* m_poMapOperatorForHoming;
    static HomingPlannerData_t* m_pstManagedMessage;

private:
    // Homing states alive: the map operator and the planner data live from the first homing
    // state's construction to the last one's destruction.
    static int m_nLiveHomingStates;
};

class CStateHomingPlanning : public AStateHoming {
public:
    enum eEvent_t {
        eUSERINPUT = 0,
        eRESUMEINPUT = 1,
        eSTATEFLOW = 2,
        eLOWBATTERY = 3,
        eNEEDSEARCH = 4,
        eTRAPTIMEOUT = 5,
        eESCAPING_ESCAPED = 6,
        eSEARCHING_NOTFOUND = 7,
        ePLANNING_MOVEHOME = 8,
        ePLANNING_MOVETOMB = 9,
        ePLANNING_NULL = 10,
    };
    static constexpr int ARRIVAL_TOLERANCE_MM = 1000;
    // Drives to the tomb position in all, the first one included.
    static constexpr int TOMB_DRIVES = 3;
    // Drives home of one homing command that may fail before the tomb is driven to instead; a
    // narrow doorway can turn two or three paths back at its jamb before one gets through. The
    // last failure within the arrival tolerance ends the plan at home instead.
    static constexpr int HOME_DRIVES = 8;
    // Rounds of one homing command. A round gives out after HOME_DRIVES failed drives home or
    // when its trap escape times out, and sends the robot to the tomb, the most open floor it
    // knows; from there the next round plans home again, as the paths out of a corner beside low
    // furniture kept bumping into it and a robot shut in under a chair may get out on the way to
    // the tomb. The tomb of the last round ends the plan.
    static constexpr int HOME_ROUNDS = 2;

    static CStateHomingPlanning* CreateInstance(int event);
    static void DestroyInstance();

    const char* GetNameEvent() override { return EventName(m_pcNameEvent, ePLANNING_NULL, m_nEvent); }
    const char* GetNameState() override { return m_pcNameState; }
    void SetEvent(int event) override;
    AStateHoming* Run(AServiceMessage* message) override;

    // Path from the robot to `destination` on the planning map, sent as path following: the
    // number of way points, 0 or less when there is none.
    int Move(const XYInt32_t* destination, bool checkDock);
    // The most open reachable cell: left x right + up x down of its free runs is largest there.
    // False (t untouched) without a map or without any reached cell.
    bool GetTombPosition(XYInt32_t* t);
    // Cells with a potential of 0 or more from p along d (0, 2, 4 or 6), p's own included.
    int GetLengthReachable(CPathPlanner* planner, const XYInt32_t* p, const Rectangular_t* rect,
                           Direction_t d);
    // 1 when the robot is within ARRIVAL_TOLERANCE_MM of the home pose on both axes (or no pose).
    int CheckArrivalNormal();

    int GetRetryCount() const { return m_nRetryCount; }

    static const char* const m_pcNameState;
    static const char* const m_pcNameEvent[ePLANNING_NULL + 1];

private:
    CStateHomingPlanning() : m_nRetryCount(0), m_nHomeDriveFailures(0), m_nHomeRounds(0) {}

    AStateHoming* EventUserInput(int nextWithoutHome);
    AStateHoming* EventMoveHome();
    AStateHoming* EventMoveTomb();
    AStateHoming* MoveHome();
    AStateHoming* MoveTomb();
    // The tomb out of reach: the next round from where the robot stands, or the plan's end.
    AStateHoming* HomeAgainFromHere();

    static CStateHomingPlanning* m_poState;
    int m_nRetryCount;
    int m_nHomeDriveFailures;
    int m_nHomeRounds;  // rounds that gave out since the command
};

class CStateHomingSearching : public AStateHoming {
public:
    enum eEvent_t {
        ePLANNING_NEEDSEARCH = 0,
        eSEARCHING_SEARCHHOME = 1,
        eSEARCHING_NULL = 2,
    };
    static constexpr int SEARCH_TIMEOUT_S = 900;

    static CStateHomingSearching* CreateInstance(int event);
    static void DestroyInstance();

    const char* GetNameEvent() override { return EventName(m_pcNameEvent, eSEARCHING_NULL, m_nEvent); }
    const char* GetNameState() override { return m_pcNameState; }
    void SetEvent(int event) override;
    AStateHoming* Run(AServiceMessage* message) override;

    static const char* const m_pcNameState;
    static const char* const m_pcNameEvent[eSEARCHING_NULL + 1];

private:
    CStateHomingSearching() = default;

    AStateHoming* EventSearchHome();

    static CStateHomingSearching* m_poState;
};

class CStateHomingEscaping : public AStateHoming {
public:
    enum eEvent_t {
        ePLANNING_TRAPOCCURRED = 0,
        eESCAPING_ESCAPETRAP = 1,
        eESCAPING_NULL = 2,
    };

    static CStateHomingEscaping* CreateInstance(int event);
    static void DestroyInstance();

    const char* GetNameEvent() override { return EventName(m_pcNameEvent, eESCAPING_NULL, m_nEvent); }
    const char* GetNameState() override { return m_pcNameState; }
    void SetEvent(int event) override;
    AStateHoming* Run(AServiceMessage* message) override;

    // Acts on a trap monitor result (-1 for the start of an escape).
    AStateHoming* DriveTrapEscape(int result);
    // The region class last sent with a trap escape during homing; -1 before any.
    static int GetLastHomingTrapCondition();

    static const char* const m_pcNameState;
    static const char* const m_pcNameEvent[eESCAPING_NULL + 1];

private:
    CStateHomingEscaping() = default;

    AStateHoming* EventTrapOccurred();
    AStateHoming* EventEscapingTrap();

    static CStateHomingEscaping* m_poState;
};

class CStateHomingEnding : public AStateHoming {
public:
    enum eEvent_t {
        ePLANNING_COMPLETE = 0,
        ePLANNING_DOCKFOUND = 1,
        ePLANNING_LOOKAROUND = 2,
        eSEARCHING_DOCKFOUND = 3,
        eESCAPING_DOCKFOUND = 4,
        ePLANNING_TOMBARRIVED = 5,
        eENDING_NULL = 6,
    };

    static CStateHomingEnding* CreateInstance(int event);
    static void DestroyInstance();

    const char* GetNameEvent() override { return EventName(m_pcNameEvent, eENDING_NULL, m_nEvent); }
    const char* GetNameState() override { return m_pcNameState; }
    void SetEvent(int event) override;
    // Publishes the plan-complete condition of the event and ends the plan.
    AStateHoming* Run(AServiceMessage* message) override;
    void Terminate() { m_nTermination = 1; }

    static const char* const m_pcNameState;
    static const char* const m_pcNameEvent[eENDING_NULL + 1];

private:
    CStateHomingEnding() = default;

    static CStateHomingEnding* m_poState;
};
