#pragma once
// ZIGZAG (behaviour 1): cleans open floor in parallel lanes 200 mm apart. Each lane is one line
// following along a map axis; the lanes advance across the other axis (the zigzag direction) and
// alternate their sense. The behaviour completes when the next lanes are already covered in the
// navigation map or when the robot has left the corridor of its lanes.
#include "Navi/behaviors/abehavior.h"
#include "Navi/behaviors/lane_drawing.h"
#include "catalog/das_records.h"

class CGridMap;

// Zigzag and lane directions: the sense along a map axis.
enum eZigzagDirection_t {
    eZZ_DIRECTION_PLUS_X = 1,
    eZZ_DIRECTION_MINUS_X = 2,
    eZZ_DIRECTION_PLUS_Y = 3,
    eZZ_DIRECTION_MINUS_Y = 4,
};

// Stateless lane tests on the navigation map. A cell is a boundary when it holds a zigzag
// obstacle mark, unexplored below value 2, invalid when its map node is not assigned. The
// ParallelToYAxis forms look at lines along y (offsets across them in x); the ParallelToXAxis
// forms exchange the axes. The heading of a pose is not used.
class CMapOperatorForZigzagBehavior {
public:
    virtual ~CMapOperatorForZigzagBehavior() = default;

    // The free run [low, high] of the line through the pose (cell corners, mm), between the
    // nearest boundary or value-0 cells below and above it. A run that reaches a cell of an
    // unassigned node is not bounded: it comes back empty (low > high).
    void FindLineBoundaryParallelToYAxis(CGridMap* map, XYThetaInt32_t pose, int* low, int* high);
    void FindLineBoundaryParallelToXAxis(CGridMap* map, XYThetaInt32_t pose, int* low, int* high);
    // Whether the line `offset` mm beside the pose is explored from wall to wall over the free
    // run of the pose's own line.
    bool IsLineFilledParallelToYAxis(CGridMap* map, XYThetaInt32_t pose, int offset);
    bool IsLineFilledParallelToXAxis(CGridMap* map, XYThetaInt32_t pose, int offset);
    // Boundary cells within three cells beyond both ends of the free run: 0, 1 or 2.
    int CountObstacleOnLineBoundaryParallelToYAxis(CGridMap* map, XYThetaInt32_t pose, int* low, int* high);
    int CountObstacleOnLineBoundaryParallelToXAxis(CGridMap* map, XYThetaInt32_t pose, int* low, int* high);
    // Whether more than three cells in a row beside the free run (at `offset`) are not boundaries.
    bool CanNewLineBeGeneratedParallelToYAxis(CGridMap* map, XYThetaInt32_t pose, int offset);
    bool CanNewLineBeGeneratedParallelToXAxis(CGridMap* map, XYThetaInt32_t pose, int offset);
    // Free distance (mm) from the pose's cell in a direction 1 to 4 to the first cell with a
    // planning obstacle mark; -1 at an unexplored or invalid cell first, or for another direction.
    int CalculateDistanceToObstacle(CGridMap* map, XYThetaInt32_t pose, int direction);
    // Whether the pose's line and both lines beside it run explored to a boundary in both senses.
    bool IsLineCleanedParellelToYAxis(CGridMap* map, XYThetaInt32_t pose);
    bool IsLineCleanedParellelToXAxis(CGridMap* map, XYThetaInt32_t pose);
    // Whether the three lines run explored to a boundary ahead in the lane direction while
    // unexplored floor lies behind.
    bool IsLineCleanedInFrontOfRobotParellelToYAxis(CGridMap* map, XYThetaInt32_t pose, int laneDirection);
    bool IsLineCleanedInFrontOfRobotParellelToXAxis(CGridMap* map, XYThetaInt32_t pose, int laneDirection);
    // By zigzag direction: lines along y for 1 and 2, along x for 3 and 4; cleaned for any other.
    bool IsLineCleaned(CGridMap* map, XYThetaInt32_t pose, int zigzagDirection);
    bool IsLineCleanedInFrontOfRobot(CGridMap* map, XYThetaInt32_t pose, int zigzagDirection,
                                     int laneDirection);
};

class CBehaviorZigzag : public ABehavior {
public:
    CBehaviorZigzag(short number, CGridMap* map) : ABehavior(number, map) {}

    // 0x60D starts, 0x208 records the motion, 0x303 runs one step (running or complete);
    // anything else: running.
    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }
    int Initialize() override;

    // Positions on the lane grid once a lane was laid, (v / 200) x 200 + 50; as they are before.
    XYThetaInt32_t GetXYThetaOnZZLineUnit(XYThetaInt32_t pose);
    XYThetaInt32_t GetXYThetaOnZZLineUnit(int x, int y, int theta);
    XYInt32_t GetXYOnZZLineUnit(XYInt32_t point);
    XYInt32_t GetXYOnZZLineUnit(int x, int y);
    int GetOnZZLineUnit(int value);

    static const char* const m_pcNameBehavior;

private:
    int HandleCommandBehavior(AServiceMessage* message) override;
    int HandlePublishMotionState(AServiceMessage* message) override;
    int HandlePublishDASSensorData(AServiceMessage* message) override;

    int StartZigzagBehavior(AServiceMessage* message);
    int NotifyMotionStateChange(AServiceMessage* message);
    int ExecuteZZBehavior(AServiceMessage* message);
    // Step 1 of the sensor step: the packet, the pose and, on the first packet, the start.
    void SetZigzagBehaviorParam(AServiceMessage* message);
    // Whether the robot has left the corridor of its lanes.
    bool IsZZBehaviorEnded();
    // Ends the current lane early when it is covered already.
    void CheckReferenceLineIsCleaned();
    // Lays the current lane again in the opposite sense when it is covered ahead.
    void CheckChangeDirection();

    int ExecuteZigzagToPlusX() { return ExecuteZigzagAcrossX(1); }
    int ExecuteZigzagToMinusX() { return ExecuteZigzagAcrossX(-1); }
    int ExecuteZigzagToPlusY() { return ExecuteZigzagAcrossY(1); }
    int ExecuteZigzagToMinusY() { return ExecuteZigzagAcrossY(-1); }
    // Lanes along y advancing by `sign` in x, and lanes along x advancing in y.
    int ExecuteZigzagAcrossX(int sign);
    int ExecuteZigzagAcrossY(int sign);
    bool IsLaneDueAcrossY();
    void StartLaneAlongX(int sign);
    // Line following along one lane; the far margin faces the next lane.
    void SendLane(int x1, int y1, int x2, int y2, bool nextLaneOnRight);
    bool CanNewLineBeGeneratedParallelToYAxis(int sign);
    bool CanNewLineBeGeneratedParallelToXAxis(int sign);
    // Shared by both: the lanes 100, 200 and 300 mm further on from the lane test pose.
    bool CanNewLineBeGenerated(int sign, bool alongY);
    // Moves the lane on by one spacing and counts it.
    void AdvanceLane(int sign);

    int GetDistanceToRefLine();
    void DrawZZLine(int x1, int y1, int x2, int y2);
    void ClearZZLineDrawing();
    // The snapped robot pose with its advance coordinate on the current lane.
    XYThetaInt32_t GetLaneTestPose();
    // +1 when the lanes advance towards larger coordinates.
    int GetZigzagSign() const;
    bool IsAcrossX() const;
    bool IsAcrossY() const;

    SensorData_t m_stSensorData = {};
    CMapOperatorForZigzagBehavior m_oLaneTests;
    bool m_bStartPending = false;
    int m_nZZDirection = 0;
    // 0: the lane after an odd count runs in the positive sense; 1: in the negative sense.
    int m_nSense = 0;
    int m_nStartX = 0;
    int m_nStartY = 0;
    int m_nLaneCoordinate = 0;
    int m_nLaneCount = 0;
    int m_nLaneDelay = 0;
    int m_nDirectionChanges = 0;
    int m_nMotionState = 0;
    int m_nMotionID = 0;
    int m_nCliffHeading = 0;
    int m_nLaneLength = 0;
    int m_nLaneVelocity = 0;
    int m_nLaneDirection = 0;
    CLaneDrawing m_oLaneDrawing;
};
