#pragma once
// Watches a trap escape: on each periodic response of the trap-escape behaviour the planner asks
// whether the robot has escaped, whether its region is small or large, and whether the escape
// has run out of time. Judged on the planner's map copy with the path planner's reachability
// flood. One object per process, bound to the caller's map on every CreateInstance.
#include <cstdint>

#include "library/geometry_types.h"

class CGridMap;

// What a check reports; 0 and 1 are also the region classes of GetDistToWall and GetDesiredV.
enum eTrapMonitorResult_t {
    eTRAP_MONITOR_FIRST_CHECK = -1,  // first check since Initialize: class known, not reported
    eTRAP_MONITOR_SMALL_REGION = 0,
    eTRAP_MONITOR_LARGE_REGION = 1,
    eTRAP_MONITOR_ESCAPED_CLEANING = 2,  // a reachable cell borders unexplored floor
    eTRAP_MONITOR_ESCAPED_HOMING = 3,    // the homing goal is reachable
    eTRAP_MONITOR_TIMEOUT_SMALL_REGION = 4,
    eTRAP_MONITOR_TIMEOUT_LARGE_REGION = 5,
};

class CTrapMonitor {
public:
    // Parameter keys with their defaults; the first four are read once, at creation.
    static constexpr int DEFAULT_TIMEOUT_SMALL_REGION_S = 180;
    static constexpr int DEFAULT_TIMEOUT_LARGE_REGION_S = 300;
    static constexpr int DEFAULT_RESPONSE_PERIOD_S = 5;
    static constexpr int DEFAULT_SMALL_REGION_CELL_MAX = 368;
    static constexpr int DEFAULT_DIST_TO_WALL_MM = 20;
    static constexpr int DEFAULT_DESIRED_V_MMS = 200;

    // Creates the monitor on the first call; binds `map` on every call.
    static CTrapMonitor* CreateInstance(CGridMap* map);
    static void DestroyInstance();
    virtual ~CTrapMonitor();
    CTrapMonitor(const CTrapMonitor&) = delete;
    CTrapMonitor& operator=(const CTrapMonitor&) = delete;

    // Starts counting a new escape.
    void Initialize();
    void SetGridMap(CGridMap* map);

    // eTRAP_MONITOR_ESCAPED_CLEANING, or what CheckException reports.
    int MonitorWhenCleaning(const XYThetaInt32_t* robotPose);
    // eTRAP_MONITOR_ESCAPED_HOMING when `goal` is reachable, or what CheckException reports.
    int MonitorWhenHoming(const XYThetaInt32_t* robotPose, const XYThetaInt32_t* goal);
    // Region class, first check or time-out of this check (counts one check).
    int CheckException(const XYThetaInt32_t* robotPose);
    // Cells reachable from the robot over the map's nodes; marks the robot's cell with 2.
    int CheckRegionSize(const XYThetaInt32_t* robotPose);
    // The counting of one region class for a region of `cellCount` cells: 1 on its time-out.
    int CheckTimeElapsedSmallRegion(int cellCount);
    int CheckTimeElapsedLargeRegion(int cellCount);
    int CheckEscapeTrapForCleaning(const XYThetaInt32_t* robotPose);
    int CheckEscapeTrapForHoming(const XYThetaInt32_t* robotPose, const XYThetaInt32_t* goal);

    // Values of the trap-escape command for a region class (any other class gets the default).
    int GetDistToWall(int regionClass);
    int GetDesiredV(int regionClass);
    int GetResponsePeriod() const { return m_nResponsePeriod; }

private:
    CTrapMonitor();

    bool IsSmallRegion(int cellCount) const { return cellCount <= m_nSmallRegionCellMax; }
    // Floods from the robot over the map's nodes; the rectangle flooded, false without a map.
    bool FloodFromRobot(const XYThetaInt32_t* robotPose, Rectangular_t* rect);

    static CTrapMonitor* m_poInstance;

    CGridMap* m_poGridMap;
    int32_t m_nResponsePeriod;
    int32_t m_nSmallRegionCellMax;
    int32_t m_nTimeoutSmallRegion;
    int32_t m_nTimeoutLargeRegion;
    int32_t m_nCountSmallRegion;  // checks in a row that found a small region
    int32_t m_nCountLargeRegion;  // checks since Initialize
};
