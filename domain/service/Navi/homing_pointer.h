#pragma once
// Remembers where the robot can go home: three homing points and the start point on the
// navigation map, and for the homing points the way there as way points. Learns two points from
// the dock's infrared beams, takes the others from requests, re-expresses everything in the new
// frame when the service is reset, turns it with the map, and publishes "AutoDocking" when the
// dock's beams are seen close by. Runs on the navigation service's thread.
#include <cstdint>
#include <vector>

#include "catalog/navigation_service_data.h"
#include "library/geometry_types.h"

class AServiceMessage;
class CGridMap;
class CNavigationServiceMessage;

enum eHomingPose_t {
    eHOMING_POINT = 0,         // set by request
    eHOMING_POINT_CENTER = 1,  // where the dock's centre beam was seen near
    eHOMING_POINT_SIGNAL = 2,  // where any near beam of the dock was seen
    eHOMING_START_POINT = 3,   // the origin of the map frame
};

constexpr int HOMING_POSE_COUNT = NAVIGATION_NUM_HOMING_POSES;
constexpr int HOMING_WAY_COUNT = 3;  // the homing points keep a way, the start point does not

// An unset pose has this x.
constexpr int32_t HOMING_POSE_UNSET = GEOMETRY_NO_VALUE;

struct HomingData_t {
    XYThetaInt32_t astHomingPose[HOMING_POSE_COUNT];  // the block that travels in 0x603 and 0x605
    std::vector<XYInt32_t> avecWayPoints[HOMING_WAY_COUNT];
    int32_t anCountWayPoint[HOMING_WAY_COUNT];
    int32_t nCountWayPointMax;  // room of each way-point array
};

class CHomingPointer {
public:
    static constexpr int INITIAL_WAY_POINTS = 100;
    static constexpr int MAX_WAY_POINTS = 200;

    explicit CHomingPointer(CGridMap* map);
    virtual ~CHomingPointer();
    CHomingPointer(const CHomingPointer&) = delete;
    CHomingPointer& operator=(const CHomingPointer&) = delete;

    int Initialize();
    int Finalize();

    XYThetaInt32_t* GetHomingPose();
    XYThetaInt32_t* GetRobotPose() { return m_pstRobotPose; }
    // Way points of homing point `index` (0 to 2) and their number; null and 0 for another index.
    const XYInt32_t* GetWayPoints(int index) const;
    int GetWayPointCount(int index) const;

    void SetHomingPoint(int index, int x, int y, int theta);
    void InitializeHomingData();
    // Grows every way-point array, keeping its points, to at least needed + 1 (at most 200); -1
    // when that is not possible.
    int ReallocateHomingData(int needed);

    // Sensor packets, the charger event, homing commands, map rotations and homing point
    // requests; 0.
    int OnMessageHandler(AServiceMessage* message);
    // Before the service empties its map: draws the ways home and re-expresses the homing data
    // in the frame in which the robot stands at the origin.
    int Reset();
    void TransformHomingData();
    void DrawHomingTrajectory();
    void HandleRequestRotateMap(AServiceMessage* message);
    void HandleSetHomingPoint(AServiceMessage* message);
    void HandleSetHomingPointAbsolute(const NavigationHomingPointData_t* payload);
    void HandleSetHomingPointRelative(const NavigationHomingPointData_t* payload);
    void HandleResetHomingPoint();
    void HandleResetHomingPointTopmost();
    void HandleRequestTransfer(AServiceMessage* message);
    void HandlePublishSensorData(AServiceMessage* message);
    void HandlePublishDasEvent(AServiceMessage* message);
    void CheckDockingSignal(unsigned char* word, short* ultrasonic);

private:
    // Packet windows of the docking-signal check: once per process, like the homing pointer.
    struct DockingCounters_t {
        int nCenterCount;
        int nCenterWindow;
        int nSignalCount;
        int nSignalWindow;
        int nAutoDockingCount;
        int nAutoDockingCountdown;
    };
    static DockingCounters_t m_stDockingCounters;

    bool IsSet(int index) const;
    void Unset(int index);

    CNavigationServiceMessage* m_poNaviMessage;
    CGridMap* m_poGridMap;
    XYThetaInt32_t* m_pstRobotPose;
    HomingData_t* m_pstHomingData;
};
