#pragma once
// What the navigation benchmarks share: the simulated robot's "/Navi" parameters, and a robot
// driving lanes across a 20 m x 20 m floor, one sensor packet per 20 mm so that every packet is
// mapped.
#include <cstdint>

#include "catalog/das_records.h"

class CParameterList;

// Reads config/sim/params/Navi.xml from the source tree into the list; false when unreadable.
bool BENCH_LoadSimNaviParameters(CParameterList* list);

// Sets the pose words of packet `n` of the drive.
void BENCH_LanePose(uint64_t n, SensorData_t* data);
// A wall beside the robot and echoes ahead: every marking path of the map builder runs.
void BENCH_WallBeside(SensorData_t* data);
