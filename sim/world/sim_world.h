#pragma once
// The simulated robot in its room, stepped once per sensor packet (20 ms). The robot
// program's commands to "/DAS" go in through the methods below; each Step returns the tick's
// "Sensor" packet, its "DasEvent"s and, every fifth tick, the "ExtSensor" record. Within a
// tick: the latest wheel command (stopped after 10 ticks without one), motion in four 5 ms
// sub-steps with collisions, odometry, the range, floor and infrared sensors at the new pose,
// the event edges, the battery, the trace row. One seed fixes all noise. The odometry starts at
// (0, 0, 0), as a board after power-on, until a sensor init sets it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/das_records.h"
#include "world/battery_model.h"
#include "world/body_collider.h"
#include "world/dock_beams.h"
#include "world/event_edges.h"
#include "world/ground_truth.h"
#include "world/odometry_model.h"
#include "world/room.h"
#include "world/room_raster.h"
#include "world/sim_random.h"

// Bits of the trace row's flags.
constexpr uint32_t SIMTRACE_LIFTED = 0x01;
constexpr uint32_t SIMTRACE_FALLEN = 0x02;
constexpr uint32_t SIMTRACE_ON_CONTACTS = 0x04;
constexpr uint32_t SIMTRACE_CARPET = 0x08;
constexpr uint32_t SIMTRACE_STALLED = 0x10;
constexpr uint32_t SIMTRACE_PENETRATION = 0x20;
constexpr uint32_t SIMTRACE_WATCHDOG = 0x40;  // the wheel command was stopped this tick

// What the trace adds to the packet for one tick.
struct SimTraceRow_t {
    SimPose_t m_sTruePose;
    int32_t m_nCommandV;  // mm/s
    int32_t m_nCommandW;  // degrees per second
    double m_adWheelSpeed[2];
    int m_nContactSide;  // 0 none, 1 front, 2 rear, 3 both
    double m_dBatteryPercent;
    uint32_t m_nFlags;
};

struct SimTick_t {
    uint32_t m_nTick;  // 0 for the first
    double m_dTime;    // simulated seconds at the tick
    SensorData_t m_sSensor;
    std::vector<DasEvent_t> m_asEvents;  // in the order to publish them, before the packet
    bool m_bExtSensorDue;
    SensorRawDataForDiagnosis_t m_sExtSensor;
    SimTraceRow_t m_sTrace;
};

class CSimWorld {
public:
    static constexpr double TICK_SECONDS = 0.02;
    static constexpr int SUB_STEPS = 4;
    static constexpr int EXT_SENSOR_TICKS = 5;
    static constexpr int WATCHDOG_TICKS = 10;

    CSimWorld();
    CSimWorld(const CSimWorld&) = delete;
    CSimWorld& operator=(const CSimWorld&) = delete;

    // Reads and compiles a room file; 0, or -1 with "file:line: reason".
    int Load(const char* roomPath, uint64_t seed, std::string* error);
    // From a room already read (its robot settings may be changed first, e.g. the battery
    // speed-up); the robot must fit at its start.
    int Init(const CRoom& room, uint64_t seed, std::string* error);
    // Where the world's notes go (watchdog stops, falls, scenario actions); default: nowhere.
    void SetLogSink(std::function<void(const std::string&)> sink) { m_fnLog = std::move(sink); }

    // Commands of the robot program.
    void SetWheelVelocity(int32_t v, int32_t w);            // 0x30A, mm/s and degrees per second
    void AdoptPose(float x, float y, float theta);          // 0x30B
    void SetPoseCorrection(float x, float y, float theta);  // 0x30C
    void EchoBump(uint32_t bits);                           // 0x308: published with the next tick
    void SetAgitatorSuction(int16_t agitatorOn, int16_t agitatorSpeed, int16_t suctionOn,
                            int16_t suctionSpeed);                 // 0x30D
    DasEvent_t CurrentState() const;                               // 0x30F: the answer to publish at once
    DasEvent_t SensorInit(uint32_t mode, const PoseData_t* pose);  // 0x313: applied; the answer
    void SetFusionMode(int mode);                                  // 0x314
    void StopWheels();                                             // lifecycle reset

    // Scenario (the room's script runs these at their times; a driver may call them too).
    void Lift();
    void Place(const SimPose_t* pose);  // null: where it was lifted
    void Inject(uint32_t code, uint32_t bits);
    void PressTouchKeys(uint32_t bits, double seconds);
    void SendRemoteCode(uint8_t code, int receiver, double seconds);  // receiver -1: all four
    void ForceUltrasonicState(int left, int right);                   // -1, -1: measured again
    void SetBatteryPercent(double percent);
    // The dock's beams reach no receiver for `seconds` (a person stands before the dock).
    void CutDockBeams(double seconds);
    // The room's `door`th door (from 1, in file order) shuts as soon as the robot is clear of it
    // on the side its line names, or opens at once; false when the room has no such door.
    bool CommandDoor(int door, bool shut);

    // One tick; the result stays valid until the next Step.
    const SimTick_t& Step();

    const CRoom& Room() const { return m_oRoom; }
    const CRoomRaster& Raster() const { return m_oRaster; }
    const CGroundTruth& Truth() const { return m_oTruth; }
    const CDockBeams& Dock() const { return m_oDock; }
    SimPose_t TruePose() const { return m_sPose; }
    SimPose_t StartPose() const { return m_sStart; }
    uint32_t Ticks() const { return m_nTick; }
    bool HasFallen() const { return m_bFallen; }
    bool IsLifted() const { return m_bLifted; }
    bool OnContacts() const { return m_bOnContacts; }
    int WatchdogStops() const { return m_nWatchdogStops; }
    double BatteryPercent() const { return m_oBattery.Percent(); }
    double BatteryUsedPercent() const { return m_oBattery.UsedPercent(); }
    // The speeds the suction fan and the brush motor run at (0 when off or failed).
    int SuctionSpeed() const { return m_anSuction[0] != 0 && !m_bSuctionFault ? m_anSuction[1] : 0; }
    int AgitatorSpeed() const { return m_anAgitator[0] != 0 && !m_bAgitatorFault ? m_anAgitator[1] : 0; }

    // Puts the robot at a pose directly (tests and probes); false when the body does not fit.
    bool Teleport(const SimPose_t& pose);

private:
    // Init starts from a fresh world; the parts' pointers into it are set again there.
    CSimWorld& operator=(CSimWorld&&) = default;

    struct TickMotion_t;
    void Log(const std::string& text) const;
    // A pose from the wire that is not a number is ignored (it would poison the odometry).
    bool Finite(const char* command, float x, float y, float theta) const;
    void RunScript();
    // Shuts the doors whose time has come once the robot is clear of them.
    void ShutDoors(double now);
    void Integrate(const double wheelTarget[2], TickMotion_t* motion);
    // Presses the front or rear shell for an obstacle point; returns its bearing off the heading
    // in degrees (0 to 180).
    double PressShell(SimPoint_t point, TickMotion_t* motion) const;
    void FillFloorWords(bool stalled, SensorData_t* packet);
    void FillExtSensor(const double wheelSpeed[2], const bool wheelStalled[2],
                       SensorRawDataForDiagnosis_t* ext);
    bool OnCarpet() const;
    uint32_t StateWord() const;
    // The tick `seconds` from now, at least the next one.
    uint32_t TickAfter(double seconds) const;

    CRoom m_oRoom;
    CRoomRaster m_oRaster;
    CBodyCollider m_oCollider;
    CDockBeams m_oDock;
    COdometryModel m_oOdometry;
    CBatteryModel m_oBattery;
    CEventEdges m_oEdges;
    CGroundTruth m_oTruth;
    CSimRandom m_oRandom;
    std::function<void(const std::string&)> m_fnLog;

    SimTick_t m_sTick;
    uint32_t m_nTick;
    size_t m_nNextAction;
    SimPose_t m_sStart;
    SimPose_t m_sPose;         // true pose
    double m_dTrueSpeed;       // mm/s along the heading, last tick
    double m_dSubStepSpeed;    // mm/s, last sub-step
    double m_adWheelSpeed[2];  // actual wheel speeds (after clamp and lag)
    int32_t m_nCommandV;
    int32_t m_nCommandW;
    int m_nTicksSinceCommand;
    int m_nWatchdogStops;
    bool m_bWatchdogStopped;
    bool m_bOverhangContact;
    bool m_bShellPressed;  // the bumper shell was pressed in the last tick
    bool m_bLifted;
    bool m_bFallen;
    bool m_bOnCarpet;
    bool m_bOnContacts;
    bool m_bPenetration;
    bool m_abWheelDropped[2];
    int m_nCarpetDrift;  // side the carpet pushes the robot to, +1 left or -1 right
    int m_anLastFloorHeight[3];
    // Actuators and injected conditions.
    int16_t m_anAgitator[2];  // on, speed
    int16_t m_anSuction[2];
    bool m_abWheelJammed[2];
    bool m_abEncoderFrozen[2];
    bool m_bAgitatorFault;
    bool m_bSuctionFault;
    uint32_t m_nDustBin;
    bool m_bMop;
    int m_anUssState[2];  // -1: measured
    uint32_t m_nTouchKeys;
    uint32_t m_nTouchUntil;
    uint32_t m_nBeamsCutUntil = 0;
    uint8_t m_anRemote[4];
    uint32_t m_anRemoteUntil[4];
    std::vector<DasEvent_t> m_asQueued;
};
