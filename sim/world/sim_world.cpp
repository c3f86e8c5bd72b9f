/*
 * Simulates a floor robot in a room, one tick at a time. Init compiles the room into a raster and
 * binds the collider, dock, odometry and truth record to it; after that each Step runs the script
 * and the doors, moves the body in sub-steps, and derives odometry, sensor words, events, battery
 * and trace from the new pose. Commands and injected faults only change state or queue events
 * between ticks, and the next Step acts on them. The true pose and the robot's own estimate are
 * kept apart: the collider moves the first, the encoders feed the second.
 */
#include "world/sim_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "world/range_sensors.h"
#include "world/room_reader.h"

namespace {

constexpr double STALL_COMMAND_MM_S = 50.0;  // a wheel counts as driven above this
constexpr double STALL_MOVE_MM_S = 10.0;     // and as not moving over the floor below this
// A turn counts as blocked when at least this rate is commanded while the body turns more slowly
// than the rate below.
constexpr double TURN_COMMAND_DEG_S = 20.0;
constexpr double TURN_MOVE_DEG_S = 2.0;
constexpr double SLIP_COUNT_SHARE = 0.3;  // encoders count this share of a blocked wheel's command
// Share of the forward travel lost on carpet; the encoders still count it.
constexpr double CARPET_SLIP = 0.03;
constexpr double CARPET_DRIFT = 0.005;  // sideways per mm of travel
constexpr double CARPET_HYSTERESIS_MM = 15.0;
constexpr double IMPACT_MM_S2 = 3000.0;
// Below this speed a push into an obstacle loads the wheels in the tick the bumper closes; the
// push is head-on when the contact lies at most this far off the direction of travel.
constexpr double LOW_PUSH_MM_S = 150.0;
constexpr double HEAD_ON_DEG = 60.0;
// How far the body's disc may reach into an obstacle before it is recorded as a penetration.
constexpr double PENETRATION_TOLERANCE_MM = 0.5;
// The bumper shell's travel: it stays pressed while an obstacle lies this close to the body.
constexpr double BUMPER_TRAVEL_MM = 1.0;
// A floor sensor reports an edge when the height under it changes by at least this much from one
// tick to the next.
constexpr int FLOOR_EDGE_MM = 5;
constexpr double GRAVITY_READING = 9800000.0;  // mm/s^2 x 1000
// Standard deviations of the acceleration noise, in the unit of GRAVITY_READING; the vertical axis
// has one for a moving and one for a resting body.
constexpr double ACCEL_NOISE_PLANE = 10000.0;
constexpr double ACCEL_NOISE_MOVING = 60000.0;
constexpr double ACCEL_NOISE_STILL = 10000.0;
constexpr double LANE_SPEED_MM_S = 300.0;  // drive load of the battery is relative to it
// Taken by SensorInit when a pose is asked for but none is given.
constexpr PoseData_t DEFAULT_INIT_POSE = {550.0f, 50.0f, 0.0f};

// Floor word bits.
constexpr int16_t FLOOR_CLIFF = 0x01;
constexpr int16_t FLOOR_SILL = 0x02;
constexpr int16_t FLOOR_DEEP = 0x04;  // centre word only
constexpr int16_t FLOOR_RISING = 0x08;
constexpr int16_t FLOOR_FALLING = 0x10;
constexpr int16_t FLOOR_NOT_MOVING = 0x40;

// State word bits of the answer to a current-state request.
constexpr uint32_t STATE_AGITATOR_FAULT = 0x1;
constexpr uint32_t STATE_SUCTION_FAULT = 0x2;
constexpr uint32_t STATE_DUST_BIN_OUT = 0x4;
constexpr uint32_t STATE_DUST_BIN_FULL = 0x8;
// These four bits also arrive through Inject, where they jam or free a wheel.
constexpr uint32_t STATE_LEFT_STUCK = 0x100;
constexpr uint32_t STATE_RIGHT_STUCK = 0x200;
constexpr uint32_t STATE_LEFT_FREE = 0x100000;
constexpr uint32_t STATE_RIGHT_FREE = 0x200000;
constexpr uint32_t STATE_MOP = 0x1000000;

// Injected fault bits.
constexpr uint32_t ENCODER_LEFT = 0x1000;
constexpr uint32_t ENCODER_RIGHT = 0x2000;

}  // namespace

// What one tick's motion adds up to. Integrate clears it, then sums the travels over the
// sub-steps; a flag set in one sub-step stays set for the tick. Step reads it for stalls,
// odometry, events and trace.
struct CSimWorld::TickMotion_t {
    bool m_bFrontPushed;
    bool m_bRearPushed;
    bool m_bImpact;
    double m_adEncoder[2];    // travel the encoders saw, mm
    double m_adTrueWheel[2];  // travel of each wheel over the floor, mm
    bool m_bPushLoaded;       // a slow push into what the bumper pressed held the wheels
    double m_dTrueTurn;       // degrees
    double m_dTrueTravel;     // mm along the heading
};

CSimWorld::CSimWorld()
    : m_oCollider(&m_oRaster, 170.0),
      m_sTick{},
      m_nTick(0),
      m_nNextAction(0),
      m_sStart{0.0, 0.0, 0.0},
      m_sPose{0.0, 0.0, 0.0},
      m_dTrueSpeed(0.0),
      m_dSubStepSpeed(0.0),
      m_adWheelSpeed{0.0, 0.0},
      m_nCommandV(0),
      m_nCommandW(0),
      m_nTicksSinceCommand(0),
      m_nWatchdogStops(0),
      m_bWatchdogStopped(false),
      m_bOverhangContact(false),
      m_bShellPressed(false),
      m_bLifted(false),
      m_bFallen(false),
      m_bOnCarpet(false),
      m_bOnContacts(false),
      m_bPenetration(false),
      m_abWheelDropped{false, false},
      m_nCarpetDrift(1),
      m_anLastFloorHeight{0, 0, 0},
      m_anAgitator{0, 0},
      m_anSuction{0, 0},
      m_abWheelJammed{false, false},
      m_abEncoderFrozen{false, false},
      m_bAgitatorFault(false),
      m_bSuctionFault(false),
      m_nDustBin(0),
      m_bMop(false),
      m_anUssState{-1, -1},
      m_nTouchKeys(0),
      m_nTouchUntil(0),
      m_anRemote{0, 0, 0, 0},
      m_anRemoteUntil{0, 0, 0, 0} {}

// A room that cannot be read leaves the world as it was, while a failure in Init comes after the
// world has been reset.
int CSimWorld::Load(const char* roomPath, uint64_t seed, std::string* error) {
    CRoom room;
    if (CRoomReader::ReadFile(roomPath, &room, error) != 0) {
        return -1;
    }
    return Init(room, seed, error);
}

// Starts the world afresh from a room; only the log function survives. The room passed in must not
// be this world's own, which the reset clears before the copy is made. After -1 the world is only
// partly set up and needs another Init before it can be stepped.
int CSimWorld::Init(const CRoom& room, uint64_t seed, std::string* error) {
    std::function<void(const std::string&)> log = std::move(m_fnLog);
    *this = CSimWorld();
    m_fnLog = std::move(log);
    m_oRoom = room;
    const CRobotGeometry& robot = m_oRoom.m_oRobot;
    // The reset copied a collider built on the temporary world's raster, so it is built again on
    // this world's raster, now with the room's radius.
    m_oCollider = CBodyCollider(&m_oRaster, robot.m_dRadius);
    if (m_oRaster.Compile(m_oRoom, error) != 0) {
        return -1;
    }
    m_oDock.Init(m_oRoom.m_sDock, robot, &m_oRaster);
    // The docked pose comes from the dock, which therefore has to be set up first.
    m_sStart = m_oRoom.m_bStartOnDock ? m_oDock.DockedPose() : m_oRoom.m_sStart;
    SimContact_t contact;
    if (m_oCollider.Overlap({m_sStart.m_dX, m_sStart.m_dY}, &contact)) {
        *error = m_oRoom.m_strName + ": the robot does not fit at its start (obstacle at " +
                 std::to_string(static_cast<int>(contact.m_sPoint.m_dX)) + " " +
                 std::to_string(static_cast<int>(contact.m_sPoint.m_dY)) + ")";
        return -1;
    }
    m_sPose = m_sStart;
    // Seeded before the carpet's drift side is drawn below, so that a seed gives the same side
    // each time.
    m_oRandom.Seed(seed);
    m_oOdometry.Init(robot, &m_oRandom, {0.0, 0.0, 0.0});
    m_nCarpetDrift = m_oRandom.Sign();
    m_oBattery.Init(robot);
    m_oTruth.Init(&m_oRaster, robot, m_sStart);
    // Remembers the heights under the sensors at the start, so that the first tick reports no edge
    // for floor the robot already stands on.
    for (int i = 0; i < 3; ++i) {
        const SimPoint_t p = SIM_RobotToWorld(m_sPose, robot.m_asCliff[i]);
        m_anLastFloorHeight[i] = m_oRaster.FloorHeight(p.m_dX, p.m_dY);
    }
    m_bOnCarpet = false;
    return 0;
}

void CSimWorld::Log(const std::string& text) const {
    if (m_fnLog) {
        m_fnLog(text);
    }
}

// v is in mm/s and w in degrees per second, positive to the left. A repeated command also restarts
// the watchdog count, so a steady drive has to be sent again and again.
void CSimWorld::SetWheelVelocity(int32_t v, int32_t w) {
    m_nCommandV = v;
    m_nCommandW = w;
    m_nTicksSinceCommand = 0;
}

// Keeps NaN and infinity out of the odometry, where they would spread into each later pose.
bool CSimWorld::Finite(const char* command, float x, float y, float theta) const {
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(theta)) {
        return true;
    }
    Log(std::string(command) + ": pose is not a number; ignored");
    return false;
}

void CSimWorld::AdoptPose(float x, float y, float theta) {
    if (Finite("pose", x, y, theta)) {
        m_oOdometry.AdoptPose({x, y, theta});
    }
}

void CSimWorld::SetPoseCorrection(float x, float y, float theta) {
    if (Finite("pose correction", x, y, theta)) {
        m_oOdometry.SetCorrection({x, y, theta});
    }
}

// The event waits for the next Step, which hands it out ahead of that tick's own events and
// records its front and side bits in the truth like a real bump.
void CSimWorld::EchoBump(uint32_t bits) {
    m_asQueued.push_back({eDASEVENT_BUMPER, bits});
}

void CSimWorld::SetAgitatorSuction(int16_t agitatorOn, int16_t agitatorSpeed, int16_t suctionOn,
                                   int16_t suctionSpeed) {
    m_anAgitator[0] = agitatorOn;
    m_anAgitator[1] = agitatorSpeed;
    m_anSuction[0] = suctionOn;
    m_anSuction[1] = suctionSpeed;
}

DasEvent_t CSimWorld::CurrentState() const {
    return {eDASEVENT_RESPONSE_STATE, StateWord()};
}

// Answers with the mode whatever happens: a pose that is not finite leaves the odometry alone, and
// a mode not handled here changes nothing, yet the event comes back all the same.
DasEvent_t CSimWorld::SensorInit(uint32_t mode, const PoseData_t* pose) {
    if (mode == eDASEVENTPARAM_SENSORINIT_POSE || mode == eDASEVENTPARAM_SENSORINIT_POSE_MAPREUSE) {
        const PoseData_t p = pose ? *pose : DEFAULT_INIT_POSE;
        if (Finite("sensor init", p.m_fXmm, p.m_fYmm, p.m_fTheta)) {
            m_oOdometry.InitPose({p.m_fXmm, p.m_fYmm, p.m_fTheta});
        }
    } else if (mode == eDASEVENTPARAM_SENSORINIT_GYROONLY) {
        m_oOdometry.ResetGyro();
    }
    return {eDASEVENT_SENSORINIT, mode};
}

void CSimWorld::SetFusionMode(int mode) {
    // 0 fuses the floor-tracking sensor (the board's state until told otherwise); 1 leaves it
    // out, as the robot asks while it backs off.
    if (mode != 0 && mode != 1) {
        Log("fusion mode " + std::to_string(mode) + " unknown: left as it was");
        return;
    }
    m_oOdometry.SetFusion(mode == 0);
}

// Clears the command only. The wheels then run down with the motor lag in Integrate, and the
// watchdog stays quiet because it ignores a zero command.
void CSimWorld::StopWheels() {
    m_nCommandV = 0;
    m_nCommandW = 0;
}

// Builds the word from the present state. Lifted or on the floor, and stuck or free for each
// wheel, are pairs of which exactly one bit is chosen.
uint32_t CSimWorld::StateWord() const {
    uint32_t s = 0;
    s |= m_bAgitatorFault ? STATE_AGITATOR_FAULT : 0;
    s |= m_bSuctionFault ? STATE_SUCTION_FAULT : 0;
    // The bin holds the bits last injected: 4 reads as taken out, 8 as full, and other values set
    // neither bit.
    s |= m_nDustBin == 4 ? STATE_DUST_BIN_OUT : (m_nDustBin == 8 ? STATE_DUST_BIN_FULL : 0);
    s |= m_bLifted ? SIM_LIFTED : SIM_ON_FLOOR;
    s |= m_bOnCarpet ? SIM_CARPET : 0;
    s |= m_abWheelJammed[0] ? STATE_LEFT_STUCK : STATE_LEFT_FREE;
    s |= m_abWheelJammed[1] ? STATE_RIGHT_STUCK : STATE_RIGHT_FREE;
    s |= m_bMop ? STATE_MOP : 0;
    // Asked before the first tick (at power-on) the contacts are those of where the robot stands.
    if (!m_bLifted && m_oDock.Contact(m_sPose)) {
        s |= m_oBattery.Full() ? SIM_CHARGED_FULL : SIM_CHARGING;
    }
    return s;
}

// Moves the true pose without telling the odometry, which goes on from its old estimate. Where the
// body would overlap an obstacle it returns false and changes nothing.
bool CSimWorld::Teleport(const SimPose_t& pose) {
    SimContact_t contact;
    if (m_oCollider.Overlap({pose.m_dX, pose.m_dY}, &contact)) {
        return false;
    }
    m_sPose = {pose.m_dX, pose.m_dY, SIM_WrapDeg(pose.m_dTheta)};
    // Without these resets the jump would show up in the next tick as a sudden braking or an
    // impact.
    m_dTrueSpeed = 0.0;
    m_dSubStepSpeed = 0.0;
    m_bOverhangContact = false;
    // The heights are taken anew, or the jump itself would read as a rising or falling edge.
    for (int i = 0; i < 3; ++i) {
        const SimPoint_t p = SIM_RobotToWorld(m_sPose, m_oRoom.m_oRobot.m_asCliff[i]);
        m_anLastFloorHeight[i] = m_oRaster.FloorHeight(p.m_dX, p.m_dY);
    }
    return true;
}

void CSimWorld::Lift() {
    if (!m_bLifted) {
        m_bLifted = true;
        Log("lifted");
    }
}

// With no pose, or one that does not fit, the robot lands where it was lifted, as Integrate holds
// the body still while it is in the air. Placing also ends a fall, but if the centre still lies
// over a drop the next Step records a new one.
void CSimWorld::Place(const SimPose_t* pose) {
    if (pose && !Teleport(*pose)) {
        Log("place: the robot does not fit there; put back where it was lifted");
    }
    m_bLifted = false;
    m_bFallen = false;
    Log("placed");
}

// Applies a fault that lasts until another injection changes it, and queues the event for the
// program. A code not handled here only queues its event.
void CSimWorld::Inject(uint32_t code, uint32_t bits) {
    switch (code) {
        case eDASEVENT_DUSTBIN:
            m_nDustBin = bits;
            break;
        case eDASEVENT_WHEEL_ENCODER:
            // Both sides are set from the bits: 0x1000 alone freezes the left encoder and releases
            // the right one.
            m_abEncoderFrozen[0] = (bits & ENCODER_LEFT) != 0;
            m_abEncoderFrozen[1] = (bits & ENCODER_RIGHT) != 0;
            break;
        case eDASEVENT_WHEEL_STUCK:
            // A side whose bits are absent keeps its state, unlike the encoders above. The free
            // bits are looked at last, so free wins when both are given for a wheel.
            if (bits & STATE_LEFT_STUCK) {
                m_abWheelJammed[0] = true;
            }
            if (bits & STATE_RIGHT_STUCK) {
                m_abWheelJammed[1] = true;
            }
            if (bits & STATE_LEFT_FREE) {
                m_abWheelJammed[0] = false;
            }
            if (bits & STATE_RIGHT_FREE) {
                m_abWheelJammed[1] = false;
            }
            break;
        case eDASEVENT_MOP:
            m_bMop = bits != 0;
            break;
        case eDASEVENT_AGITATOR:
            m_bAgitatorFault = bits != 0;
            break;
        case eDASEVENT_SUCTION:
            m_bSuctionFault = bits != 0;
            break;
        default:
            break;
    }
    m_asQueued.push_back({code, bits});
}

// The first tick at which something held for this time is over. It rounds to the nearest tick but
// gives at least one: at tick 10 a hold of 0 seconds ends at tick 11, so the Step of tick 10 still
// shows it.
uint32_t CSimWorld::TickAfter(double seconds) const {
    return m_nTick + std::max(1u, static_cast<uint32_t>(std::lround(seconds / TICK_SECONDS)));
}

// Until then Step skips the dock's receivers, and the docking signals stay 0.
void CSimWorld::CutDockBeams(double seconds) {
    m_nBeamsCutUntil = TickAfter(seconds);
}

// Doors are counted from 1 in the order of the room's shapes. Shutting only sets the time;
// ShutDoors closes the door in a Step once the robot is out of its way. Opening acts at once and
// cancels a shutting still to come. False means there is no door of that number.
bool CSimWorld::CommandDoor(int door, bool shut) {
    // A shut door stays a wall with its shut time, which no other wall has.
    int index = 0;
    for (RoomShape_t& shape : m_oRoom.m_asShapes) {
        const bool isDoor =
            shape.m_eKind == eROOMSHAPE_DOOR || (shape.m_eKind == eROOMSHAPE_WALL && shape.m_dShutAt >= 0.0);
        // The count rises for doors only: among a box, a door, a leg and a door, door 2 is the
        // fourth shape.
        if (!isDoor || ++index != door) {
            continue;
        }
        if (shut) {
            // A door already shut keeps its time, since the time is what marks its wall as a door.
            shape.m_dShutAt = shape.m_eKind == eROOMSHAPE_DOOR ? m_nTick * TICK_SECONDS : shape.m_dShutAt;
            return true;
        }
        const bool wasShut = shape.m_eKind == eROOMSHAPE_WALL;
        shape.m_eKind = eROOMSHAPE_DOOR;
        shape.m_dShutAt = -1.0;
        std::string error;
        if (wasShut) {
            Log("door of line " + std::to_string(shape.m_nLine) + " open");
            // The raster still holds the leaf as a wall until it is compiled again; a door that
            // was not shut needs no compiling.
            if (m_oRaster.Compile(m_oRoom, &error) != 0) {
                Log("door: " + error);
            }
        }
        return true;
    }
    return false;
}

// A new press replaces the keys and the end time of the one before, even if that was still held.
void CSimWorld::PressTouchKeys(uint32_t bits, double seconds) {
    m_nTouchKeys = bits;
    m_nTouchUntil = TickAfter(seconds);
}

// A negative receiver sends to all four; otherwise only the one named gets the code, and the
// others keep theirs until their own time runs out.
void CSimWorld::SendRemoteCode(uint8_t code, int receiver, double seconds) {
    const uint32_t until = TickAfter(seconds);
    for (int r = 0; r < 4; ++r) {
        if (receiver < 0 || receiver == r) {
            m_anRemote[r] = code;
            m_anRemoteUntil[r] = until;
        }
    }
}

// A value of 0 or more replaces the echo state that Step reports for that side, -1 goes back to
// the measured one. The range itself stays as measured.
void CSimWorld::ForceUltrasonicState(int left, int right) {
    m_anUssState[0] = left;
    m_anUssState[1] = right;
}

void CSimWorld::SetBatteryPercent(double percent) {
    m_oBattery.SetPercent(percent);
}

// Carries out the actions that have come due, several in one tick if need be. The list has to be
// sorted by time, as the loop stops at the first action that is still ahead.
void CSimWorld::RunScript() {
    // The small addition makes up for rounding, which could leave the product just below an
    // action's time and delay it by a tick.
    const double now = m_nTick * TICK_SECONDS + 1e-9;
    while (m_nNextAction < m_oRoom.m_asActions.size() && m_oRoom.m_asActions[m_nNextAction].m_dTime <= now) {
        const SimAction_t& a = m_oRoom.m_asActions[m_nNextAction++];
        switch (a.m_eKind) {
            case eSIMACTION_LIFT:
                Lift();
                break;
            case eSIMACTION_PLACE:
                Place(a.m_bHasPose ? &a.m_sPose : nullptr);
                break;
            case eSIMACTION_INJECT:
                Inject(a.m_nCode, a.m_nBits);
                break;
            case eSIMACTION_TOUCH:
                PressTouchKeys(a.m_nCode, a.m_dHold);
                break;
            case eSIMACTION_REMOTE:
                SendRemoteCode(static_cast<uint8_t>(a.m_nCode), a.m_nReceiver, a.m_dHold);
                break;
            case eSIMACTION_USS_STATE:
                ForceUltrasonicState(a.m_anUssState[0], a.m_anUssState[1]);
                break;
            case eSIMACTION_SOUND:
                break;  // the room's sound plays it (the simulated robot's service)
        }
    }
}

// Turns doors whose time has come into walls and compiles the raster once for all that shut in
// this tick. A door held back by the robot is tried again each tick.
void CSimWorld::ShutDoors(double now) {
    const CRobotGeometry& robot = m_oRoom.m_oRobot;
    bool shut = false;
    for (RoomShape_t& door : m_oRoom.m_asShapes) {
        if (door.m_eKind != eROOMSHAPE_DOOR || door.m_dShutAt < 0.0 || now < door.m_dShutAt) {
            continue;
        }
        // A door never shuts on the body: it waits until the robot is clear of its leaf, and
        // on the side the room asks for.
        const SimPoint_t a = door.m_asPoints[0], b = door.m_asPoints[1];
        const double length = std::hypot(b.m_dX - a.m_dX, b.m_dY - a.m_dY);
        const double ux = (b.m_dX - a.m_dX) / length, uy = (b.m_dY - a.m_dY) / length;
        const double rx = m_sPose.m_dX - a.m_dX, ry = m_sPose.m_dY - a.m_dY;
        // The point of the leaf nearest to the robot, kept between its ends. For a leaf from (0,
        // 0) to (800, 0), 40 thick, and a robot at (1000, 300), along is cut from 1000 to 800; the
        // distance is hypot(200, 300), about 361, and clear about 341.
        const double along = std::clamp(rx * ux + ry * uy, 0.0, length);
        const double clear = std::hypot(rx - along * ux, ry - along * uy) - door.m_dValue / 2.0;
        // Positive when the robot stands to the left of the line from the first point to the
        // second; in the example above it is 300.
        const double left = ux * ry - uy * rx;
        const bool sideOk = door.m_eShutSide == eDOORSIDE_ANY ||
                            (door.m_eShutSide == eDOORSIDE_LEFT ? left > 0.0 : left < 0.0);
        if (clear <= robot.m_dRadius + CRoomRaster::CELL_MM || !sideOk) {
            continue;
        }
        door.m_eKind = eROOMSHAPE_WALL;
        shut = true;
        Log("door of line " + std::to_string(door.m_nLine) + " shut");
    }
    std::string error;
    if (shut && m_oRaster.Compile(m_oRoom, &error) != 0) {
        Log("door: " + error);
    }
}

// Moves the body through one tick in sub-steps: wheel speeds follow their targets, the collider
// cuts the move short at obstacles, and the encoders count what the wheels seem to have done.
// Contacts, stalls and impacts are judged by Step from the sums left in motion.
void CSimWorld::Integrate(const double wheelTarget[2], TickMotion_t* motion) {
    const CRobotGeometry& robot = m_oRoom.m_oRobot;
    const double dt = TICK_SECONDS / SUB_STEPS;
    // The share of the gap to the target closed in a sub-step. A lag of 20 ms and a sub-step of 2
    // ms would give 1 - exp(-0.1), about 0.095; with no lag the wheels take the target at once.
    const double follow =
        robot.m_dMotorLagMs > 0.0 ? 1.0 - std::exp(-dt * 1000.0 / robot.m_dMotorLagMs) : 1.0;
    const double halfBase = robot.m_dWheelBase / 2.0;
    *motion = TickMotion_t{};
    for (int step = 0; step < SUB_STEPS; ++step) {
        double drive[2];
        for (int w = 0; w < 2; ++w) {
            m_adWheelSpeed[w] += (wheelTarget[w] - m_adWheelSpeed[w]) * follow;
            // A jammed wheel neither drives nor counts, but its speed goes on following the
            // target, so once freed it drives at that speed at once.
            drive[w] = m_abWheelJammed[w] ? 0.0 : m_adWheelSpeed[w];
        }
        if (m_bLifted || m_bFallen) {
            // The wheels spin in the air (or over the edge); the body stays.
            motion->m_adEncoder[0] += drive[0] * dt;
            motion->m_adEncoder[1] += drive[1] * dt;
            m_dSubStepSpeed = 0.0;
            m_bOverhangContact = false;
            continue;
        }
        // The difference of the wheels turns the body, their mean moves it: 100 mm/s left and 200
        // right on a base of 250 mm give 0.4 rad/s to the left at 150 mm/s.
        const double turnRad = (drive[1] - drive[0]) / robot.m_dWheelBase * dt;
        double forward = (drive[0] + drive[1]) / 2.0 * dt;
        double sideways = 0.0;
        if (m_bOnCarpet) {
            forward *= 1.0 - CARPET_SLIP;
            // Positive is to the left. The absolute value keeps the drift on one side of the body
            // in reverse too: 10 mm forward become 9.7, with 0.0485 sideways.
            sideways = CARPET_DRIFT * std::fabs(forward) * m_nCarpetDrift;
        }
        // The heading halfway through the turn follows the arc more closely than the one at its
        // start.
        const double mid = m_sPose.m_dTheta * SIM_DEG2RAD + turnRad / 2.0;
        const double cm = std::cos(mid), sm = std::sin(mid);
        const SimPoint_t from = {m_sPose.m_dX, m_sPose.m_dY};
        SimMove_t move;
        const SimPoint_t to =
            m_oCollider.Move(from, {forward * cm - sideways * sm, forward * sm + sideways * cm}, &move);
        const SimPose_t before = m_sPose;
        // The turn is applied in full even against an obstacle, since the collider knows the body
        // only as a disc, which turns in place without touching more.
        m_sPose = {to.m_dX, to.m_dY, SIM_WrapDeg(m_sPose.m_dTheta + turnRad / SIM_DEG2RAD)};
        // Only progress along the heading counts, so sliding along a wall shows up as less travel
        // than commanded.
        const double travel = (to.m_dX - from.m_dX) * cm + (to.m_dY - from.m_dY) * sm;
        const double trueWheel[2] = {travel - turnRad * halfBase, travel + turnRad * halfBase};
        for (int w = 0; w < 2; ++w) {
            const double commanded = drive[w] * dt;
            // A held wheel slips, and its encoder counts part of the slip: with 4 mm commanded and
            // 1 mm made, 1 + 0.3 * 3 = 1.9 mm. The odometry thus runs ahead of the true pose
            // during a push.
            motion->m_adEncoder[w] += move.m_bConstrained
                                          ? trueWheel[w] + SLIP_COUNT_SHARE * (commanded - trueWheel[w])
                                          : commanded;
            motion->m_adTrueWheel[w] += trueWheel[w];
        }
        motion->m_dTrueTurn += turnRad / SIM_DEG2RAD;
        motion->m_dTrueTravel += travel;
        m_oTruth.Sweep(before, m_sPose);

        const double speed = travel / dt;
        bool overhang = false;
        if (move.m_bVisible) {
            const double off = PressShell(move.m_sVisiblePoint, motion);
            const bool front = off <= 90.0;
            // Forward the contact has to lie within 60 degrees of the heading, in reverse within
            // 60 degrees of straight behind, that is at 120 or more.
            const bool headOn =
                front ? forward > 0.0 && off <= HEAD_ON_DEG : forward < 0.0 && off >= 180.0 - HEAD_ON_DEG;
            if (headOn && std::fabs(forward) <= LOW_PUSH_MM_S * dt) {
                motion->m_bPushLoaded = true;
            }
        } else if (move.m_bOverhang) {
            overhang = true;
            // An overhang does not press the bumper, so only the jolt shows it. It is looked for
            // in the first sub-step of a contact; resting against the overhang gives no further
            // impacts. With sub-steps of 2 ms a loss of more than 6 mm/s would be enough.
            if (!m_bOverhangContact && (std::fabs(m_dSubStepSpeed) - std::fabs(speed)) / dt > IMPACT_MM_S2) {
                motion->m_bImpact = true;
            }
        }
        m_bOverhangContact = overhang;
        m_dSubStepSpeed = speed;
        if (m_oCollider.Clearance(to, robot.m_dRadius) < robot.m_dRadius - PENETRATION_TOLERANCE_MM) {
            // The log gets one entry a tick, as Step clears the flag before each Integrate, while
            // the truth counts each sub-step.
            if (!m_bPenetration) {
                Log("penetration of an obstacle at " + std::to_string(static_cast<int>(to.m_dX)) + " " +
                    std::to_string(static_cast<int>(to.m_dY)));
            }
            m_bPenetration = true;
            m_oTruth.AddPenetration();
        }
    }
    // A body resting against what it pushed keeps the shell pressed, whether the wheels still
    // push or not: the shell springs back only once the body has moved away. Only a push
    // presses it in the first place.
    SimContact_t shell;
    if (m_bShellPressed && !motion->m_bFrontPushed && !motion->m_bRearPushed && !m_bLifted && !m_bFallen &&
        m_oCollider.BumperContact({m_sPose.m_dX, m_sPose.m_dY}, BUMPER_TRAVEL_MM, &shell)) {
        PressShell(shell.m_sPoint, motion);
    }
    // Carried into the next tick. A lifted or fallen robot sets neither flag, so its shell is
    // released here.
    m_bShellPressed = motion->m_bFrontPushed || motion->m_bRearPushed;
}

// Marks the front or rear of the shell as pressed and returns how far the contact lies off the
// heading, from 0 to 180 degrees. With a heading of 90, a contact due right has bearing 0 and
// gives 90, which still counts as front.
double CSimWorld::PressShell(SimPoint_t point, TickMotion_t* motion) const {
    const double bearing = std::atan2(point.m_dY - m_sPose.m_dY, point.m_dX - m_sPose.m_dX);
    const double off = std::fabs(SIM_WrapDeg(bearing / SIM_DEG2RAD - m_sPose.m_dTheta));
    (off <= 90.0 ? motion->m_bFrontPushed : motion->m_bRearPushed) = true;
    return off;
}

// Samples the centre and eight points on a circle of 15 mm around it, so that a robot on the very
// edge does not flicker between the two. On a carpet starting at x = 1000, driving right, it
// enters at about 1015 and, coming back, leaves at about 985.
bool CSimWorld::OnCarpet() const {
    int carpet = 0;
    for (int i = 0; i < 9; ++i) {
        const double a = i * M_PI / 4.0;
        const double r = i == 8 ? 0.0 : CARPET_HYSTERESIS_MM;
        carpet += (m_oRaster.Floor(m_sPose.m_dX + r * std::cos(a), m_sPose.m_dY + r * std::sin(a)) &
                   eSIMFLOOR_CARPET)
                      ? 1
                      : 0;
    }
    // Enter when the centre is this far inside, leave when this far outside.
    return m_bOnCarpet ? carpet > 0 : carpet == 9;
}

// Builds the three floor words and remembers the heights for the next tick, so it has to run once
// in each tick. While the robot is lifted the heights stay as they were, and setting it down in
// place makes no edge.
void CSimWorld::FillFloorWords(bool stalled, SensorData_t* packet) {
    const CRobotGeometry& robot = m_oRoom.m_oRobot;
    for (int i = 0; i < 3; ++i) {
        int16_t word = 0;
        if (m_bLifted) {
            // Nothing under the sensors.
            word = FLOOR_CLIFF | (i == 1 ? FLOOR_DEEP : 0);
        } else {
            const SimPoint_t p = SIM_RobotToWorld(m_sPose, robot.m_asCliff[i]);
            const int height = m_oRaster.FloorHeight(p.m_dX, p.m_dY);
            const uint8_t floor = m_oRaster.Floor(p.m_dX, p.m_dY);
            if (height <= -SIM_DROP_MM) {
                word |= FLOOR_CLIFF | (i == 1 ? FLOOR_DEEP : 0);
            }
            if (floor & eSIMFLOOR_SILL) {
                word |= FLOOR_SILL;
            }
            // Dark floor looks deep to the centre sensor but sets no cliff bit, which tells it
            // from a drop.
            if (i == 1 && (floor & eSIMFLOOR_DARK)) {
                word |= FLOOR_DEEP;
            }
            // Compared with the tick before: from 0 to 12 mm is rising, from 0 to -100 falling,
            // and a change of 4 mm is no edge.
            if (height - m_anLastFloorHeight[i] >= FLOOR_EDGE_MM) {
                word |= FLOOR_RISING;
            } else if (height - m_anLastFloorHeight[i] <= -FLOOR_EDGE_MM) {
                word |= FLOOR_FALLING;
            }
            m_anLastFloorHeight[i] = height;
        }
        if (stalled) {
            word |= FLOOR_NOT_MOVING;
        }
        packet->m_anFloor[i] = word;
    }
}

// Fills the diagnosis record. The speeds passed in are the wheels' targets, not what the motors
// have reached. A broken cliff sensor comes first and reads 0 whatever lies below it; then drop,
// dark and plain floor are told apart.
void CSimWorld::FillExtSensor(const double wheelSpeed[2], const bool wheelStalled[2],
                              SensorRawDataForDiagnosis_t* ext) {
    const CRobotGeometry& robot = m_oRoom.m_oRobot;
    std::memset(ext, 0, sizeof(*ext));
    for (int i = 0; i < 3; ++i) {
        const SimPoint_t p = SIM_RobotToWorld(m_sPose, robot.m_asCliff[i]);
        if (robot.m_abCliffFault[i]) {
            ext->m_anCliff[i] = 0;
        } else if (m_bLifted || m_oRaster.IsDrop(p.m_dX, p.m_dY)) {
            ext->m_anCliff[i] = 500;
        } else if (m_oRaster.Floor(p.m_dX, p.m_dY) & eSIMFLOOR_DARK) {
            ext->m_anCliff[i] = 80;
        } else {
            // Plain floor reads 35, with noise 32 to 38: the remainder of 7 is 0 to 6, less 3.
            ext->m_anCliff[i] = 35 + (robot.m_bNoise ? static_cast<int32_t>(m_oRandom.Next() % 7) - 3 : 0);
        }
    }
    ext->m_nFloorSensor = (m_bLifted || m_oRaster.IsDrop(m_sPose.m_dX, m_sPose.m_dY)) ? 0 : 40;
    ext->m_nAgitator = m_anAgitator[0] ? m_anAgitator[1] : 0;
    // Scales the commanded speed so that 8500 reads 400 and 4250 reads 200.
    ext->m_nSuction = m_anSuction[0] ? static_cast<int16_t>(m_anSuction[1] * 400 / 8500) : 0;
    for (int w = 0; w < 2; ++w) {
        // A stalled wheel draws a fixed high current; a turning one at 300 mm/s draws 150 + 180 =
        // 330.
        ext->m_anWheelCurrent[w] =
            wheelStalled[w] ? 1400 : static_cast<uint16_t>(150.0 + 0.6 * std::fabs(wheelSpeed[w]));
    }
    ext->m_nGyroTheta = m_oOdometry.GyroAngle();
}

// Runs one tick and returns a reference to the world's own record, which the next Step overwrites;
// a caller that keeps ticks has to copy them. The order matters: motion comes before the sensors,
// which read the new pose, and the events before the trace.
const SimTick_t& CSimWorld::Step() {
    const CRobotGeometry& robot = m_oRoom.m_oRobot;
    SimTick_t& out = m_sTick;
    out.m_asEvents.clear();
    out.m_nTick = m_nTick;
    out.m_dTime = m_nTick * TICK_SECONDS;
    RunScript();
    ShutDoors(out.m_dTime);

    // 1. The wheel command, stopped when the program has gone quiet.
    uint32_t flags = 0;
    // The count is compared before it goes up, so a command drives for WATCHDOG_TICKS steps and is
    // stopped in the one after. A zero command needs no stop and is not counted as one.
    if (m_nTicksSinceCommand >= WATCHDOG_TICKS && (m_nCommandV != 0 || m_nCommandW != 0)) {
        Log("no wheel command for " + std::to_string(WATCHDOG_TICKS) + " ticks: wheels stopped (was " +
            std::to_string(m_nCommandV) + ", " + std::to_string(m_nCommandW) + ")");
        StopWheels();
        ++m_nWatchdogStops;
        flags |= SIMTRACE_WATCHDOG;
    }
    ++m_nTicksSinceCommand;
    // Half the speed difference of the wheels: v = 200 and w = 90 on a base of 200 mm give 157, so
    // 43 left and 357 right. Each wheel is then limited by itself, which flattens the turn when
    // only one is over the limit.
    const double half = m_nCommandW * SIM_DEG2RAD * robot.m_dWheelBase / 2.0;
    const double target[2] = {
        std::clamp(m_nCommandV - half, -robot.m_dWheelSpeedMax, robot.m_dWheelSpeedMax),
        std::clamp(m_nCommandV + half, -robot.m_dWheelSpeedMax, robot.m_dWheelSpeedMax)};

    // 2. Motion.
    TickMotion_t motion;
    m_bPenetration = false;
    Integrate(target, &motion);
    // Recorded once for each fall: m_bFallen holds the body still from here on until Place clears
    // it.
    if (!m_bLifted && !m_bFallen && m_oRaster.IsDrop(m_sPose.m_dX, m_sPose.m_dY)) {
        m_bFallen = true;
        m_oTruth.AddFall({m_sPose.m_dX, m_sPose.m_dY});
        Log("FALL at " + std::to_string(static_cast<int>(m_sPose.m_dX)) + " " +
            std::to_string(static_cast<int>(m_sPose.m_dY)));
    }
    const bool moving = !m_bLifted && !m_bFallen;
    bool wheelStalled[2];
    for (int w = 0; w < 2; ++w) {
        // Measured over the floor, not by the encoders, which go on counting part of a blocked
        // wheel's command.
        wheelStalled[w] = moving && std::fabs(target[w]) > STALL_COMMAND_MM_S &&
                          std::fabs(motion.m_adTrueWheel[w]) / TICK_SECONDS < STALL_MOVE_MM_S;
        const SimPoint_t wheel =
            SIM_RobotToWorld(m_sPose, {0.0, (w == 0 ? 1.0 : -1.0) * robot.m_dWheelBase / 2.0});
        m_abWheelDropped[w] = m_bLifted || m_oRaster.IsDrop(wheel.m_dX, wheel.m_dY);
    }
    const bool stalled = wheelStalled[0] || wheelStalled[1];
    const bool turnStalled = moving && std::abs(m_nCommandW) >= TURN_COMMAND_DEG_S &&
                             std::fabs(motion.m_dTrueTurn) / TICK_SECONDS < TURN_MOVE_DEG_S;

    // 3. Odometry.
    m_oOdometry.Update(motion.m_adEncoder[0], motion.m_adEncoder[1], m_abEncoderFrozen[0],
                       m_abEncoderFrozen[1], motion.m_dTrueTurn, motion.m_dTrueTravel, stalled, TICK_SECONDS);

    // 4. Sensors at the new pose.
    SensorData_t& s = out.m_sSensor;
    // What is not written below stays 0, among it the docking signals when the robot is lifted or
    // the beams are cut.
    std::memset(&s, 0, sizeof(s));
    const SimPose_t odometry = m_oOdometry.Odometry();
    const SimPose_t pose = m_oOdometry.Pose();
    s.m_nOdometryXmm = static_cast<int32_t>(std::lround(odometry.m_dX));
    s.m_nOdometryYmm = static_cast<int32_t>(std::lround(odometry.m_dY));
    s.m_nOdometryTheta = m_oOdometry.OdometryTheta();
    s.m_nPoseXmm = static_cast<int32_t>(std::lround(pose.m_dX));
    s.m_nPoseYmm = static_cast<int32_t>(std::lround(pose.m_dY));
    s.m_nPoseTheta = m_oOdometry.PoseTheta();
    s.m_nAccumulatedTheta = m_oOdometry.AccumulatedTheta();
    s.m_nDistancemm = m_oOdometry.Distance();
    FillFloorWords(stalled, &s);
    for (int side = 0; side < 2; ++side) {
        // In the air nothing answers, so the reading is the full range, which also gives no echo
        // below.
        const int range = m_bLifted ? static_cast<int>(robot.m_dUltrasonicMax)
                                    : CRangeSensors::Ultrasonic(m_oRaster, robot, m_sPose, side);
        s.m_anUltrasonic[side] = static_cast<int16_t>(range);
        const int echo = range < static_cast<int>(robot.m_dUltrasonicMax) ? 1 : 0;
        s.m_anUltrasonic[2 + side] =
            static_cast<int16_t>(m_anUssState[side] >= 0 ? m_anUssState[side] : echo);
        s.m_anPSDRangemm[side] =
            static_cast<int16_t>(m_bLifted ? static_cast<int>(robot.m_dPSDMax)
                                           : CRangeSensors::PSD(m_oRaster, robot, m_sPose, side));
    }
    const double speed = motion.m_dTrueTravel / TICK_SECONDS;
    const double turnRate = motion.m_dTrueTurn * SIM_DEG2RAD / TICK_SECONDS;
    const bool bodyMoving =
        std::fabs(speed) > STALL_MOVE_MM_S || std::fabs(turnRate) > TURN_MOVE_DEG_S * SIM_DEG2RAD;
    // Ahead it is the change of speed since the last tick, to the side speed times turn rate: 300
    // mm/s at 1 rad/s read 300000.
    double accel[3] = {(speed - m_dTrueSpeed) / TICK_SECONDS * 1000.0, speed * turnRate * 1000.0,
                       GRAVITY_READING};
    // Kept for the next tick, and only after the difference above has been taken.
    m_dTrueSpeed = speed;
    if (robot.m_bNoise) {
        accel[0] += ACCEL_NOISE_PLANE * m_oRandom.Gaussian();
        accel[1] += ACCEL_NOISE_PLANE * m_oRandom.Gaussian();
        accel[2] += (bodyMoving ? ACCEL_NOISE_MOVING : ACCEL_NOISE_STILL) * m_oRandom.Gaussian();
    }
    for (int i = 0; i < 3; ++i) {
        s.m_anAcceleration[i] = static_cast<int32_t>(std::lround(accel[i]));
    }
    s.m_nTouchKeys = m_nTick < m_nTouchUntil ? m_nTouchKeys : 0;
    for (int r = 0; r < 4; ++r) {
        s.m_anRemoteCode[r] = m_nTick < m_anRemoteUntil[r] ? m_anRemote[r] : 0;
    }
    if (!m_bLifted && m_nTick >= m_nBeamsCutUntil) {
        m_oDock.Receivers(m_sPose, s.m_anDockingSignal);
    }
    // A lifted or fallen robot keeps its last carpet state, so picking it up makes no carpet
    // change.
    m_bOnCarpet = moving ? OnCarpet() : m_bOnCarpet;
    s.m_nSlipState = stalled ? 0 : (m_bOnCarpet ? 2 : 1);

    // 5. Event edges, after what was asked for or injected before this tick.
    m_bOnContacts = !m_bLifted && m_oDock.Contact(m_sPose);
    SimTickFacts_t facts{};
    facts.m_bFrontPushed = motion.m_bFrontPushed;
    facts.m_bRearPushed = motion.m_bRearPushed;
    facts.m_bPushLoaded = motion.m_bPushLoaded;
    facts.m_bStalled = stalled;
    facts.m_bTurnStalled = turnStalled;
    facts.m_bImpact = motion.m_bImpact;
    facts.m_abWheelDropped[0] = m_abWheelDropped[0];
    facts.m_abWheelDropped[1] = m_abWheelDropped[1];
    facts.m_bLifted = m_bLifted;
    facts.m_bOnCarpet = m_bOnCarpet;
    facts.m_nCharger = m_bOnContacts ? (m_oBattery.Full() ? SIM_CHARGED_FULL : SIM_CHARGING) : 0;
    facts.m_nBatteryLevel = m_oBattery.Level();
    // The record's list was emptied at the start, so the swap hands over the queued events and
    // leaves the queue empty. What the script injected in this Step is among them.
    out.m_asEvents.swap(m_asQueued);
    m_asQueued.clear();
    m_oEdges.Update(facts, &out.m_asEvents);
    for (const DasEvent_t& e : out.m_asEvents) {
        // A bumper event with none but the two back bits is no bump for the truth.
        const uint32_t bumps = e.m_nEventParam & ~(SIMBUMP_LEFT_BACK | SIMBUMP_RIGHT_BACK);
        if (e.m_nEventType == eDASEVENT_BUMPER && bumps != 0) {
            m_oTruth.AddBump({m_sPose.m_dX, m_sPose.m_dY}, bumps);
        }
    }

    // 8. The diagnosis record, every fifth tick.
    out.m_bExtSensorDue = (m_nTick + 1) % EXT_SENSOR_TICKS == 0;
    if (out.m_bExtSensorDue) {
        FillExtSensor(target, wheelStalled, &out.m_sExtSensor);
    }

    // 9. Battery.
    const double driveShare =
        (std::fabs(m_adWheelSpeed[0]) + std::fabs(m_adWheelSpeed[1])) / 2.0 / LANE_SPEED_MM_S;
    // The drive share is 1 when both wheels run at 300 mm/s and 0.5 at 150, taken from the lagged
    // speeds, not the command.
    m_oBattery.Update(TICK_SECONDS, driveShare, m_anAgitator[0] != 0, m_anSuction[0] != 0, m_bOnContacts);

    // 10. Trace.
    m_oTruth.AddPathPoint({m_sPose.m_dX, m_sPose.m_dY});
    SimTraceRow_t& trace = out.m_sTrace;
    trace.m_sTruePose = m_sPose;
    trace.m_nCommandV = m_nCommandV;
    trace.m_nCommandW = m_nCommandW;
    trace.m_adWheelSpeed[0] = m_adWheelSpeed[0];
    trace.m_adWheelSpeed[1] = m_adWheelSpeed[1];
    // 1 is front, 2 rear, and 3 both within the same tick.
    trace.m_nContactSide = (motion.m_bFrontPushed ? 1 : 0) | (motion.m_bRearPushed ? 2 : 0);
    trace.m_dBatteryPercent = m_oBattery.Percent();
    flags |= m_bLifted ? SIMTRACE_LIFTED : 0;
    flags |= m_bFallen ? SIMTRACE_FALLEN : 0;
    flags |= m_bOnContacts ? SIMTRACE_ON_CONTACTS : 0;
    flags |= m_bOnCarpet ? SIMTRACE_CARPET : 0;
    flags |= stalled ? SIMTRACE_STALLED : 0;
    flags |= m_bPenetration ? SIMTRACE_PENETRATION : 0;
    trace.m_nFlags = flags;
    // Raised last, so that all of this Step works with one tick number; holds set between steps
    // count from the tick to come.
    ++m_nTick;
    return out;
}
