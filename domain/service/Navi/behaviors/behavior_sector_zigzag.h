#pragma once
// SZZ (behaviour 14): cleans one rectangle, normally a sub-sector of the sector-based planner,
// in parallel lanes 200 mm apart. Each lane is one line following from the robot to the far
// edge of the rectangle; the lanes advance in the main direction and each runs towards the side
// of it that holds more unexplored cells. The behaviour completes when the next lane lies outside
// the rectangle or is covered already, when the robot is too far from its lane or outside the
// rectangle, or when an emergency motion pushed it off its lane.
#include "Navi/behaviors/abehavior.h"
#include "catalog/das_records.h"
#include "library/geometry_types.h"

// The lane record. Direction codes as the zigzag's: 1 +x, 2 -x, 3 +y, 4 -y. With main direction
// 1 or 2 the lanes run along y at x = nReferenceLine; with 3 or 4 along x at y = nReferenceLine.
struct SzzInfo_t {
    Rectangular_t stRect;
    int32_t nLongDir;  // 1: the rectangle is at least as wide as tall; read for other main directions only
    int32_t nMainDir;
    int32_t nStartDir;
    XYInt32_t stStartPos;
    XYInt32_t stDestPos;
    int32_t nReferenceLine;
    int32_t nMarginR;
    int32_t nMarginL;
    int32_t nWFMode;  // avoidance mode of the lane motion: 2 or 3
};

class CBehaviorSectorZigzag : public ABehavior {
public:
    CBehaviorSectorZigzag(short number, CGridMap* map) : ABehavior(number, map) {}

    // 0x60D arms the start (running), 0x208 records the motion (running), 0x303 runs one step:
    // 0 while a lane runs, 2 when one was started, 3 at the end; anything else: running.
    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }
    int Initialize() override;

    // The signs of the lane advance and of the first lane's side: +1 for the directions 1 and
    // 3, -1 for 2 and 4, 0 for any other.
    int GetSignForMainDirection() const;
    int GetSignForStartDirection() const;

    static const char* const m_pcNameBehavior;

private:
    int HandleCommandBehavior(AServiceMessage* message) override;
    int HandlePublishMotionState(AServiceMessage* message) override;
    int HandlePublishDASSensorData(AServiceMessage* message) override;

    int StartSZZ(AServiceMessage* message);
    int NotifyMotionStateChange(AServiceMessage* message);
    int ManageSZZ(AServiceMessage* message);

    // Lane planning.
    void InitReferenceLine();
    // Moves the lane on by `lanes` spacings in the main direction.
    void UpdateReferenceLine(int lanes);
    void UpdateStartDirection(int line, bool reverse);
    void UpdateWFMode();
    void UpdateWFParameter();
    void UpdateStartDestPos();
    // 3 when the new lane is not to be driven, else 2.
    int MonitorLF();
    int StartLF();
    void ChangeMotionMode(int mode);

    // End tests.
    bool CheckEnded();
    bool CheckLFStartImpossible();
    bool CheckLFMotionDone();
    bool CheckReferenceLine();

    // Map judgments (behavior_sector_zigzag_lanes.cpp).
    bool CheckReferenceCleaned();
    bool CheckLineCleanedParallelToXAxis();
    bool CheckLineCleanedParallelToYAxis();
    bool CheckLineFilledParallelToXAxis(XYThetaInt32_t point, int offset, int startDir);
    bool CheckLineFilledParallelToYAxis(XYThetaInt32_t point, int offset, int startDir);
    void GetNoneCellCountParallelToXAxis(int* plus, int* minus, Rectangular_t rect, XYThetaInt32_t point);
    void GetNoneCellCountParallelToYAxis(int* plus, int* minus, Rectangular_t rect, XYThetaInt32_t point);
    // Shared by the axis forms: `alongX` picks the axis the line runs along.
    bool CheckLineCleaned(bool alongX);
    bool CheckLineFilled(bool alongX, XYThetaInt32_t point, int offset, int startDir);
    void GetNoneCellCount(bool alongX, int* plus, int* minus, Rectangular_t rect, XYThetaInt32_t point);
    // Whether the cell under (x, y) lies in an assigned node; its value then goes to `value`.
    bool ReadCell(int x, int y, int* value);

    static int GetDistanceToReferenceLine(SzzInfo_t* info, const XYThetaInt32_t* pose);
    static bool CheckPointInRect(const Rectangular_t* rect, const XYThetaInt32_t* point, int margin);
    // +1 for the directions 1 and 3, -1 for 2 and 4, 0 for any other.
    static int GetDirectionSign(int direction);
    bool IsLaneAlongY() const;
    bool IsLaneAlongX() const;
    int GetDistance() { return GetDistanceToReferenceLine(&m_stSzzInfo, m_pstRobotPose); }

    void DrawSZZLine(XYInt32_t start, XYInt32_t end);
    void DrawPoints(XYInt32_t point);
    void ClearSZZLineObject();
    void ClearPoints();

    SensorData_t m_stSensorData = {};
    SzzInfo_t m_stSzzInfo = {};
    int m_nLaneVelocity = 0;
    int m_nHeadingThreshold = 0;
    int m_nNearMargin = 0;
    int m_nFarMargin = 0;
    int m_nMotionState = 0;
    int m_nMotionMode = 0;
    int m_nMotionID = 0;
    int m_nPrevMotionID = 0;
    bool m_bStartPending = false;
    int m_nCellSize = 0;
};
