#pragma once
// Keeps the navigation map up to date: clears the robot's footprint on every sensor packet, turns
// the side distance sensors, front ultrasonic sensors, cliff and door-sill flags and the virtual
// wall of a wall-following robot into marks once the robot has moved, marks bumps, and serves the
// map requests of the navigation service. Runs on the service thread.
#include <cstdint>

#include "catalog/das_records.h"
#include "library/geometry_types.h"

class AServiceMessage;
class CBlackBoxServiceMessage;
class CGridMap;

// One sensed point in the robot's frame (x forward, y to the left, mm) and the cell bit of its
// sensor (0 marks nothing). Not the library's integer MapPoint_t.
struct MapBuilderPoint_t {
    float fXmm;
    float fYmm;
    int32_t nKind;
};
static_assert(sizeof(MapBuilderPoint_t) == 12, "MapBuilderPoint_t is 12 bytes");

// Folder that map files are saved to and loaded from; a name outside it is refused.
constexpr const char* NAVI_MAP_FOLDER = "/usr/data/map";

class CMapBuilder {
public:
    enum WallFollowState_t : int32_t {
        eWALLFOLLOW_NONE = 0,
        eWALLFOLLOW_LEFT = 1,
        eWALLFOLLOW_RIGHT = 2,
    };
    enum LongRangeMapping_t : int32_t {
        eLONGRANGE_OFF = 0,
        eLONGRANGE_ON = 1,
        eLONGRANGE_AT_DOCK = 2,
    };

    static constexpr int FOOTPRINT_POINTS = 6;
    static constexpr int PSD_BEAM_STEP_MM = 50;
    // Room for every point one packet can give, so that no mark is ever dropped: both PSD beams
    // at the longest range a reading can report with their obstacles, three ultrasonic, eight
    // virtual-wall, fifteen cliff and ten door-sill points.
    static constexpr int MAX_PSD_POINTS_PER_SIDE = (INT16_MAX + PSD_BEAM_STEP_MM - 1) / PSD_BEAM_STEP_MM + 1;
    static constexpr int MAX_POINTS = FOOTPRINT_POINTS + 2 * MAX_PSD_POINTS_PER_SIDE + 3 + 8 + 15 + 10;

    explicit CMapBuilder(CGridMap* map);
    virtual ~CMapBuilder();
    CMapBuilder(const CMapBuilder&) = delete;
    CMapBuilder& operator=(const CMapBuilder&) = delete;

    // Clears the map, turns mapping on and reads the parameters; 0.
    int Initialize();
    int Finalize() { return 0; }
    int Reset() { return 0; }

    // Sensor packets, DAS events, motion reports and the map requests; 0.
    int OnMessageHandler(AServiceMessage* message);
    void SensorDataHandler(SensorData_t* data);
    // ORs the points, robot frame, into the map at `pose`; the number drawn.
    int DrawMap(XYThetaInt32_t* pose, MapBuilderPoint_t* points, int count);
    void ClearObstacleonRobotPose(XYThetaInt32_t* pose);

    // Generators: each writes at most `capacity` points and returns how many it wrote.
    int GenerateObstaclePoint(SensorData_t* data, MapBuilderPoint_t* points, int capacity);
    int GeneratePSDObstaclePoint(SensorData_t* data, MapBuilderPoint_t* points, int capacity);
    int GenerateUSSObstaclePoint(SensorData_t* data, MapBuilderPoint_t* points, int capacity);
    int GenerateVirtualObstaclePoint(SensorData_t* data, MapBuilderPoint_t* points, int capacity,
                                     WallFollowState_t state);
    int GenerateCliffObstaclePoint(SensorData_t* data, MapBuilderPoint_t* points, int capacity);
    int GenerateDoorsillObstaclePoint(SensorData_t* data, MapBuilderPoint_t* points, int capacity);
    void GenerateBumpObstaclePoint(MapBuilderPoint_t* point, SensorData_t* data);
    // The points of a sill the wheels stalled at (bumper event `bumpBits`), kept out as a virtual
    // wall: none unless the wheels stalled without a bump while a floor sensor read the sill.
    int GenerateStalledSillPoint(uint32_t bumpBits, SensorData_t* data, MapBuilderPoint_t* points,
                                 int capacity);
    // 1 when the sill flag of floor sensor `sensor` (0 left, 1 centre, 2 right) has just come on.
    int CheckDoorsillMappingAvaiability(int sensor, int word);
    // 1 when the wall is near on the followed side and the other side is clear.
    int CheckVirtualObstacleMapping(SensorData_t* data, int state);
    static XYFloat32_t GetPSDObstacleLocalPos(float distance, float angleDeg, float sensorX, float sensorY);

    void SetCarpetMode(int mode);
    void SetMappingEnable(int enable);
    int GetMappingEnable() const { return m_nMappingEnable; }

    // Map file of a request: `name` joined to the map folder when relative; 0 and the path when
    // it stays inside the folder, -1 otherwise.
    static int GetMapFilePath(const char* name, char* path, int size);

private:
    // Consecutive-reading counts of the ultrasonic sensors, door-sill runs of the floor sensors
    // and the packet count of the viewer records: once per process, like the map builder.
    struct Counters_t {
        int nUSSLeft;
        int nUSSRight;
        int nUSSBoth;
        int anDoorsillRun[3];
        uint32_t nPackets;
    };
    static Counters_t m_stCounters;

    void HandleSensorData(AServiceMessage* message);
    void HandleDasEvent(AServiceMessage* message);
    void HandleMapEdit(AServiceMessage* message);
    void HandleMapSave(AServiceMessage* message);
    void HandleMapLoad(AServiceMessage* message);
    void HandleMapLogging();
    void LogForMapViewer(const SensorData_t& data);
    void ReadParameters();
    // The heading as the float transform that maps robot-frame points into the map.
    static XYThetaFloat32_t PoseTransform(const XYThetaInt32_t& pose);
    // The map position (whole mm) of the robot-frame point (x, y) under `transform`.
    static XYInt32_t MapPosition(const XYThetaFloat32_t& transform, float x, float y);
    // Whether the robot's footprint has covered the map cell at `position`.
    bool IsCoveredCell(XYInt32_t position);

    CGridMap* m_poGridMap;
    MapBuilderPoint_t* m_pstFootprintPoints;
    XYThetaInt32_t m_stRobotPose;
    int32_t m_anLastMappedPose[3];
    // The packet being mapped moved the robot less than the mapping step: it only turned.
    bool m_bTurnedOnly;
    SensorData_t m_stSensorData;
    int32_t m_nRobotRadius;
    int32_t m_nPSDAngle;
    int32_t m_nPSDMappingDistance;
    int32_t m_nPSDPoseX;
    int32_t m_nPSDPoseY;
    int32_t m_nUSSMappingDistance;
    int32_t m_nUSSPoseX;
    int32_t m_nUSSPoseY;
    int32_t m_nWallFollowDistance;
    WallFollowState_t m_eWallFollowState;
    int32_t m_nCliffLeftPoseX;
    int32_t m_nCliffLeftPoseY;
    int32_t m_nCliffCenterPoseX;
    int32_t m_nCliffCenterPoseY;
    int32_t m_nCliffRightPoseX;
    int32_t m_nCliffRightPoseY;
    int32_t m_anCliffFlag[3];
    int32_t m_nCarpetMode;
    int32_t m_bMopAttached;
    int32_t m_nMappingEnable;
    int32_t m_nLongRangeMapping;
    MapBuilderPoint_t* m_pstPoints;         // the list of one packet
    CBlackBoxServiceMessage* m_poBlackBox;  // created on the first map logging request
};
