#pragma once
// Homing after cleaning, as the homing runs share it: the zigzag planner cleans for a while,
// the scenario may do something, then the home command (planner 3) takes over until its plan
// complete, and the docking behaviour may follow. The run's figures and the checks they share.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "motion/motion_run.h"

// Homing plan complete: home or the dock's beams reached (8), the start point (9), the tomb (10).
constexpr int PLANNINGHOMING_CONDITION_HOME = 8;
constexpr int PLANNINGHOMING_CONDITION_START_POINT = 9;
constexpr int PLANNINGHOMING_CONDITION_TOMB = 10;

struct HomingScenario_t {
    std::string strRoom;  // the room file
    int nCleaningPackets;
    std::vector<std::pair<std::string, std::string>> vecTester = {};  // more "/Tester" parameters
    // What the scenario does between the cleaning and the home command: the packets it read,
    // or -1 with the reason.
    std::function<int(CMotionRun&, std::string*)> fnBeforeHome = {};
    bool bDock = true;  // the docking behaviour after the homing plan
    // The home command's type: 0 as the user's key sends it, 6 after a trap time-out.
    int nHomeCommandType = 0;
};

struct HomingRun_t {
    MotionRunResult_t stRun;
    int nHomingTick = -1;  // the home command
    int nHomeTick = -1;    // its plan complete
    int nCondition = -1;
    int nDockingStatus = -1;
    int nFailedDrives = 0;    // path followings of the homing that ended in exception or time-out
    SensorData_t stEnd = {};  // the packet at the plan complete (odometry)
};

HomingRun_t PLANNINGHOMING_Run(const std::string& caseName, const HomingScenario_t& scenario);

// A fnBeforeHome: home is where the run began, homing point 0 at the map's origin.
int PLANNINGHOMING_SetHomeAtTheStart(CMotionRun& run, std::string* error);

// The true path from the home command to the homing plan complete.
struct HomingLeg_t {
    double dDriven = 0.0;
    SimTraceTick_t stFrom = {};
    SimTraceTick_t stTo = {};
};
HomingLeg_t PLANNINGHOMING_Leg(const HomingRun_t& run);

// Home at a homing point, on a path at most 1.5 times the ground truth's shortest drive (and a
// turn's allowance), then docked.
void PLANNINGHOMING_ExpectShortWayHomeAndDocked(const HomingRun_t& run, const std::string& room);
void PLANNINGHOMING_ExpectDocked(const HomingRun_t& run);
// No wall penetrated, no fall.
void PLANNINGHOMING_ExpectNoHarm(const HomingRun_t& run);
