#pragma once
// TRAP (behaviour 7): drives a trapped robot along the walls (wall on the right) so that it can
// find the way out. It reports a periodic response every response period for the planner to
// judge the escape on its own map copy; the planner ends it. It ends by itself only when the
// docking signal is seen (dock watch on) or when the wall-following motion ends. Circling an
// island, it turns away and follows the wall afresh.
#include <cstdint>

#include "Navi/behaviors/abehavior.h"

class CDockingSignalCheck;

class CBehaviorTrap : public ABehavior {
public:
    CBehaviorTrap(short number, CGridMap* map) : ABehavior(number, map) {}
    ~CBehaviorTrap() override;

    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }
    int Initialize() override;
    int Finalize() override;

    // Takes the accumulated heading of the last sensor record into the highest heading and tells
    // whether the robot has since turned more than 540 degrees the other way.
    bool CheckIslandRounding();

    static const char* const m_pcNameBehavior;
    // The highest heading after construction and after each island: below every real heading.
    static constexpr int32_t NO_HEADING = static_cast<int32_t>(0x80000002u);

private:
    int HandleCommandBehavior(AServiceMessage* message) override;
    int HandleMotionState(AServiceMessage* message);
    int HandleSensorData(AServiceMessage* message);
    void StartWallFollowing();
    // Counts one sensor record; the periodic-response status once per response period.
    int CountResponse();

    SensorData_t* m_pstSensorData = nullptr;
    bool m_bDockWatch = false;
    int m_nDistToWall = 0;
    int m_nDesiredV = 0;
    int m_nResponsePeriod = 0;  // seconds
    int32_t m_nHighestHeading = NO_HEADING;
    CDockingSignalCheck* m_poDockingSignalCheck = nullptr;
};
