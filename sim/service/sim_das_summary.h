#pragma once
// The figures of a simulated run, as the summary.json of its output folder and as the
// progress.json that shows a run while it goes.
#include <cstdint>
#include <string>

#include "service/sim_latency.h"
#include "world/run_picture.h"

// What the service knows of the run beyond the world's ground truth.
struct SimRunFacts_t {
    std::string m_strRoom;
    uint64_t m_nSeed = 0;
    std::string m_strMode;  // "realtime" or "lockstep"
    double m_dTimeScale = 1.0;
    double m_dWallSeconds = 0.0;
    // "plan complete", "docked", "time limit", "fall", "finalized" or "error"
    std::string m_strEndReason;
    std::string m_strError;          // why the run could not start; empty otherwise
    double m_dDockedSeconds = -1.0;  // simulated time of docking; negative: not docked
    std::string m_strFinalState;     // the robot state of the last display packet
    double m_dRechargeSeconds = 0.0;  // on the dock between leaving it and the last docking
    double m_dPlanCompleteSeconds = -1.0;  // simulated time of the first cleaning plan's end; negative: none
    double m_dRechargeBeforePlanComplete = 0.0;  // the part of the recharge before it
    std::string m_strActivity;       // what the robot's wheels and body do at the last tick
    CSimLatency m_oLatency;          // milliseconds of the robot clock
    int m_nCommands = 0;             // wheel commands received
    int m_nCollisions = 0;           // bumper contacts begun
    int m_nLockstepMisses = 0;       // lockstep packets sent without waiting for their command
    int m_nPaceRestarts = 0;         // real-time pace started afresh after falling behind
    bool m_bReproducible = false;    // lockstep paced on the settled program from start to end
    bool m_bInterrupted = false;     // stopped by an interrupt of whoever started the run
    std::string m_strPlanner;        // what drives the robot, for the picture's title
};

// `world` null: the room could not be loaded; the summary then carries the error and zeros.
std::string SIM_SummaryJson(const SimRunFacts_t& facts, const CSimWorld* world);
std::string SIM_ProgressJson(const SimRunFacts_t& facts, const CSimWorld& world);
// The picture's caption: room, seed and planner; how the run ended and what it achieved.
RunPictureCaption_t SIM_PictureCaption(const SimRunFacts_t& facts, const CSimWorld& world);

// The name of a robot state of the display packet ("working", "charging", ...).
std::string SIM_RobotStateName(int state);
// What the robot does at a tick, as the simulator sees it: "lifted", "on the dock", "bumping",
// "stopped", "turning", "forward" or "backward".
// `v` mm/s and `w` degrees/s are the wheel command, `contactSide` the bumper contact (0: none).
std::string SIM_RobotActivity(int v, int w, int contactSide, bool lifted, bool onContacts);
