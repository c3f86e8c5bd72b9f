#pragma once
// DOCKING (behaviour 4): brings the robot onto its charging dock by the dock's infrared beams.
// Every sensor packet adds the receivers' bits to a window of 7 packets; each closed window is
// classified into an area and drives either the signal search (states 2 to 4) or the approach
// by velocity (states 0, 5 to 8) until "/DAS" reports the charging contact. A bump backs the
// robot off and lets it try again. A request with mode 0 docks from anywhere, any other mode
// (diagnosis) starts right in front of the dock with the approach.
#include "Navi/behaviors/abehavior.h"
#include "Navi/behaviors/behavior_docking_field.h"
#include "catalog/das_records.h"

// What InitBehaviorDocking starts over: everything of a docking run but the packet and contact
// counts (cleared by a full initialisation only), the docking type and the mop flag.
struct DockingRun_t {
    PositionField_t m_nPositionField = 0;
    PositionField_t m_nRawPositionField = 0;
    int m_nArea = 0;
    int m_nMotionState = 0;
    int m_nMotionId = 0;
    int m_nState = 0;
    int m_nNearSearchStep = 0;
    int m_nCenterSearchStep = 0;
    int m_nFindCenterStep = 0;
    int m_nLostCount = 0;  // approach windows without signal
    bool m_bBusy = false;  // a sub-step waits for the motion it commanded
    bool m_bDocked = false;
    bool m_bContacted = false;
    bool m_bNearWall = false;
    bool m_bBackMoveRequest = false;
    bool m_bRubBump = false;
    // Search flags.
    bool m_bTurning = false;
    bool m_bDone = false;
    bool m_bMoving = false;
    bool m_abSeen[4] = {};
    bool m_bDriving = false;
    bool m_bReverse = false;
    bool m_bAfterFarBackMove = false;
    int m_nEscapeDirection = 1;
    int m_nEscapeStep = 1;
    // Last velocity command of the approach.
    int m_nW = 0;
    int m_nV = 0;
    int m_nSearchDirection = 0;  // -360, 0 or 360
    int m_anBearing[4] = {};     // degrees
    int m_nSmoothV = 0;
    int m_nSmoothW = 0;
    int m_nSmoothIdleCount = 0;
    int m_nWindowCount = 0;
    int m_nBackMoveCount = 0;
    int m_nAreaCheckCount = 0;
    int m_nRubCount = 0;
    int m_nHeadingCount = 0;
    int m_nCenterSearchCount = 0;
    int m_nCenterCount = 0;
    int m_nRetryCount = 0;
    int m_nNoMotionCount = 0;
    int m_nUltrasonicBumpCount = 0;
    // Approach windows in a row that found the robot where the previous one left it, only
    // turned: it turns on the spot instead of closing in on the dock.
    int m_nStallCount = 0;
    XYThetaInt32_t m_stStoredPose = {0, 0, 0};  // the robot's pose at the previous approach window
};

class CBehaviorDocking : public ABehavior, private DockingRun_t {
public:
    // Docking states.
    enum eDockingState_t {
        eDOCKINGSTATE_APPROACH_AGAIN = 0,  // after a back move
        eDOCKINGSTATE_FAR_SEARCH = 2,      // ordinary docking starts here
        eDOCKINGSTATE_WALL_ESCAPE = 3,
        eDOCKINGSTATE_CENTER_SEARCH = 4,
        eSTARTSTATE_DOCKINGSTART = 5,  // the approach; diagnosis docking starts here
        eDOCKINGSTATE_RUBBING = 6,
        eDOCKINGSTATE_CONTACT = 7,
        eDOCKINGSTATE_SEARCH_CONTACT = 8,
    };
    enum eDockingType_t { eDOCKINGTYPE_NORMAL = 1, eDOCKINGTYPE_DIAGNOSIS = 2 };
    // Steps of the search from afar (state 2).
    enum eNearSearchStep_t {
        eNEARSEARCH_CHECK = 0,
        eNEARSEARCH_IDLE = 1,
        eNEARSEARCH_DIRECTION = 2,
        eNEARSEARCH_NEAR_SIGNAL = 3,
        eNEARSEARCH_SMOOTH = 4,
        eNEARSEARCH_FOUND = 5,
        eNEARSEARCH_FAILED = 6,
    };
    // Steps of the centre search (state 4).
    enum eFindCenterStep_t {
        eFINDCENTER_CHECK = 1,
        eFINDCENTER_SEARCH = 2,
        eFINDCENTER_FOUND = 3,
        eFINDCENTER_FAILED = 4,
    };
    // Sub-steps of FindCenterSignal.
    enum eFindCenterState_t {
        eFINDCENTERSTATE_ROTATION = 0,
        eFINDCENTERSTATE_HEADING = 1,
        eFINDCENTERSTATE_CENTER = 2,
        eFINDCENTERSTATE_START_DOCKING = 3,
        eFINDCENTERSTATE_START_FAR_SIGNAL_DOCKING = 4,
        eFINDCENTERSTATE_ESCAPE = 5,
        eFINDCENTERSTATE_FOUND = 6,
        eFINDCENTERSTATE_FAILED = 7,
        eFINDCENTERSTATE_REVERSE = 8,  // nothing leads to it
    };

    CBehaviorDocking(short number, CGridMap* map) : ABehavior(number, map) {}

    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }
    int SetMopAttachment(bool attached) override;

    static const char* const m_pcNameBehavior;

    // Resets the run; `full` also clears the packet count and the contact count. Returns 0.
    int InitBehaviorDocking(int full);
    // One sensor step: 2 running, 3 docked, 4 failed.
    int ExcuteBehaviorDocking(AServiceMessage* message);
    int NotifyMotionStateChange(AServiceMessage* message);

    PositionField_t GetDockingIRPosition(SensorData_t* sensor);
    PositionField_t GetDockingRawIRPosition(SensorData_t* sensor);
    // Adds a packet to the window: 1 while the window is open, 0 when this packet closed it.
    int UpdateDockingIRValue(SensorData_t* sensor);
    int EstimateArea(PositionField_t field);
    // Counts windows without any bit: 1 when too many came in a row.
    int NoSignal(SensorData_t* sensor);
    void FilteredDockingSignal(PositionField_t* field);
    void print_debg_data();

    // The approach and the contact handling.
    int CenterSignalMove(SensorData_t* sensor);
    int AreaNoneMove();
    int Contacted();
    int RubDock();
    int RetryBackMove();
    int CheckDockingFail();
    int DockClimb(SensorData_t* sensor);
    int LogicalStuckPrevent(SensorData_t* sensor);
    int Docked();
    int WheelDrop();

    // The signal search from afar and the wall escape.
    int CheckArea();
    int CheckSignal(SensorData_t* sensor);
    int FindNearSignal(SensorData_t* sensor);
    int GetDockingDirection(SensorData_t* sensor);
    int GetNearSignal(SensorData_t* sensor);
    int GetNearSignalSmooth(SensorData_t* sensor);
    int EscapefromWall(int direction, SensorData_t* sensor);
    // The centre search.
    int FindCenterSignal(SensorData_t* sensor);
    int SetRotateDirection(SensorData_t* sensor);
    int GetHeading(int direction);
    int GetCenter(int direction, SensorData_t* sensor);
    int StartDocking(int direction);
    int StartFarSignalDocking(int direction);
    int EscapefromRefrect(int direction, SensorData_t* sensor);

    int GetState() const { return m_nState; }
    int GetArea() const { return m_nArea; }
    int GetContactedCount() const { return m_nContactedCount; }
    int GetStallCount() const { return m_nStallCount; }

private:
    void HandleRequest(AServiceMessage* message);
    void HandleDasEvent(AServiceMessage* message);
    // States 2, 3 and 4, once per closed window: 2 running or 4 failed.
    int RunSignalSearch(SensorData_t* sensor);
    int RunFarSearch(SensorData_t* sensor);
    int RunCenterSearch(SensorData_t* sensor);
    // The approach states, once per closed window.
    int RunApproach(SensorData_t* sensor);
    // No approach command while the door-sill motion runs; a finished emergency motion stops the
    // robot and restarts the docking.
    bool ApproachInterrupted();
    // Counts the window when the robot stands where it stood and only turned; past the limit
    // the approach speeds up without a command of this window (true).
    bool CheckStall(const SensorData_t* sensor);
    // Both fields start the next window empty.
    void ClearFields();
    bool Sees(int receiver) const { return DOCKFIELD_Sees(m_nPositionField, receiver); }
    // The search's motions; each makes the next "MotionState" report the one that tells its end.
    void Rotate(int angle, int speed, int avoidanceMode);
    void MoveAhead(int distance, int speed, int avoidanceMode, int spare, int timeOutMs);
    void FollowLineTo(int endX, int endY, int margin, int avoidanceMode, bool sideChoice);
    // The search's full turn back towards the dock after crossing the centre beam.
    void TurnBackTowardsDock(int direction);
    // The small turn that cuts it once the front receivers see the dock; 0 while they do not.
    int CutTurnAngle(int direction) const;
    // The front receivers face the dock: the approach may start. Returns the found step.
    int CenterFound();
    // Near beams of both front receivers in the window (or in the packet) that put the robot in
    // front of the dock's centre.
    bool CenterPattern() const;
    static int MoveTowardsZero(int value, int step);
    // Looking around starts again: no receiver has seen the dock, no line is driven.
    void ClearSightings();
    // The point `distance` mm ahead of the robot along its heading.
    void PointAhead(int distance, int* x, int* y) const;
    bool AnyCliff() const;
    int FrontLeft() const { return m_stSensor.m_anUltrasonic[0]; }
    int FrontRight() const { return m_stSensor.m_anUltrasonic[1]; }
    int SideLeft() const { return m_stSensor.m_anPSDRangemm[0]; }
    int SideRight() const { return m_stSensor.m_anPSDRangemm[1]; }

    // Kept over InitBehaviorDocking(0); the run's other fields are in the base DockingRun_t.
    SensorData_t m_stSensor = {};
    int m_nDockingType = 0;
    int m_nPacketCount = 0;
    int m_nContactedCount = 0;
    bool m_bMopAttached = false;
};
