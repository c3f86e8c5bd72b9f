#pragma once
// PATHFOLLOWING (behaviour 3): drives the robot along the way points a planner hands over (a
// plan of the path planner, at most 100 points): a turn towards the first point, one absolute
// move per leg, and a turn to the requested final heading. Ends COMPLETE at the goal, EXCEPTION
// when a leg fails or makes no progress, DOCKDETECTED when asked to watch for the dock.
#include "Navi/behaviors/abehavior.h"
#include "catalog/navigation_service_data.h"

class CNavigationServiceMessage;
class CDockingSignalCheck;

class CBehaviorPathFollowing : public ABehavior {
public:
    CBehaviorPathFollowing(short number, CGridMap* map) : ABehavior(number, map) {}
    ~CBehaviorPathFollowing() override;

    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }
    int Initialize() override;
    int Finalize() override;
    int SetMopAttachment(bool attached) override;

    // The same handling as a "MotionState" report through OnMessageHandler.
    int NotifyMotionStateChange(AServiceMessage* message);
    // Takes a request (0x60D). Returns 0.
    int SetPathFollowingBehavior(AServiceMessage* message);
    // One step on a sensor packet: 2 running, 3 complete, 4 exception, 6 dock detected.
    int ExecutePathFollowingBehavior(AServiceMessage* message);
    // What the first sensor packet after a request does: the turn towards the first way point
    // and the drawing of the path.
    void StartPathFollowingBehavior();
    void RotateBeforePathFollowing();
    // One leg to way point `index`; `mode` non-zero drives off without turning first.
    void MoveToWaypoint(int index, int mode);
    // mm from the robot to way point `index`; 0 for a negative index.
    int CalculateDistToWaypoint(int index);
    // 2 (keep the obstacle on the right) when the robot turns left at way point `index`, else 3.
    int GetAvoidanceDirection(int index);
    // 1 when following has to stop: a turn that does not end, or no progress towards `index`.
    int IsWaypointFollowingEnding(int index);
    void DrawPath(int count, const XYInt32_t* points);
    void ClearPathDrawing();

    // The way point being driven to; -1 before the first leg.
    int GetCurrentMotionNo() const { return m_nCurrentMotionNo; }

    static const char* const m_pcNameBehavior;

private:
    int HandleCommandBehavior(AServiceMessage* message) override { return SetPathFollowingBehavior(message); }
    int HandlePublishMotionState(AServiceMessage* message) override {
        return NotifyMotionStateChange(message);
    }
    int HandlePublishDASSensorData(AServiceMessage* message) override {
        return ExecutePathFollowingBehavior(message);
    }
    // Leg supervision after the first turn.
    int SuperviseLeg();
    // The leg to way point `m_nCurrentMotionNo` has ended (or an intermediate point is reached).
    int ContinueAfterLeg();
    int LastIndex() const { return m_nPointCount - 1; }
    // Blocks the cells at and around the last way point in the map, so planners stop choosing it.
    void MarkLastWaypointBlocked();
    // Every end of the behaviour removes the drawing.
    int End(int status);

    CNavigationServiceMessage* m_poNaviMessage = nullptr;
    SensorData_t* m_pstSensorData = nullptr;
    int m_nMotionState = 0;
    int m_nMotionId = 0;
    XYInt32_t m_astWaypoint[NAVIGATION_MAXNUM_PATHFOLLOW] = {};
    int m_nPointCount = 0;
    int m_nFinalHeading = 0;
    int m_nCurrentMotionNo = -1;
    int m_nFinalRotation = 0;
    int m_nFirstRotation = 0;
    bool m_bStart = false;
    int m_nLegCount = 0;
    int m_nRepeatCount = 0;
    int m_nTrackingCount = 0;
    int m_nLegSpeed = 0;
    bool m_bDockingWatch = false;
    int m_nPathDrawn = 0;
    bool m_bMopAttached = false;
    CDockingSignalCheck* m_poDockingSignalCheck = nullptr;
};
