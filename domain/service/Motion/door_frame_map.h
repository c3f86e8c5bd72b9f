#pragma once
// The door-frame local map of the robot-state record: floor-sensor edge marks (+1 and -1)
// kept in the frame of a reference pose and re-gridded around the robot on every scan. A +1
// with a -1 10 to 50 mm behind it in the same band is a door frame.
#include "Motion/robot_state_data.h"

class CDoorFrameMap {
public:
    explicit CDoorFrameMap(RobotStateData_t& state) : m_roState(state) {}

    // Empties the map and starts it at the pose (theta in hundredths of a degree).
    void Restart(int x, int y, int theta);
    // Clears the mark of every cell.
    void ClearMarks();
    // Inserts a point of the robot frame (mm) with a mark at the robot's pose; false when the
    // point lies outside the window around the robot.
    bool Insert(int px, int py, int mark, int x, int y, int theta);
    // Brings every mark back into the current robot frame and scans for door frames.
    void RegridAndScan(int x, int y, int theta);
    // The floor-sensor marks of one packet: edge bit 3 inserts +1, else bit 4 inserts -1.
    void AddFloorMarks(const short* floorWords, int x, int y, int theta);

    // The cell of a robot-frame point; -1 outside the window.
    static int CellOf(int px, int py);

private:
    void Scan();

    RobotStateData_t& m_roState;
};
