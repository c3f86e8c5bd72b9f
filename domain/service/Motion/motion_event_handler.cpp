/*
 * Turns the events of the main board into updates of the shared context and into motion commands.
 * OnEvent first stores what an event says in the flags and then tries the reactions in order of
 * precedence: emergency stop, wheel drop, bumping, floor type, motor error. Each of the first
 * three ends the handling when it acts. Storing first matters, because the later decisions read
 * those flags, and because an early return would otherwise lose the news. Bumping also waits until
 * a full robot state has arrived once.
 */
#include "Motion/motion_event_handler.h"

#include <cstdlib>

#include "Motion/motion_print.h"
#include "catalog/black_box_service_message.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"

namespace {

// The same value means different things in different events, so a bit may be tested only after the
// event code is known. 0x100 is a stuck left wheel in a wheel-stuck event but wheel current in a
// bumper event; 0x1000000 is the mop in a state word but a dropped left wheel in a bumper event.
enum eEventBits_t : uint32_t {
    eBITS_LIFTED = 0x40,
    eBITS_ON_FLOOR = 0x4000000,
    eBITS_LEFT_STUCK = 0x100,
    eBITS_RIGHT_STUCK = 0x200,
    eBITS_LEFT_FREE = 0x100000,
    eBITS_RIGHT_FREE = 0x200000,
    eBITS_MOP = 0x1000000,
    eBITS_ON_CONTACTS = 0x2000000,
    eBITS_WHEEL_DROP_ANY = 0xF000000,
    eBITS_LEFT_DROPPED = 0x1000000,
    eBITS_LEFT_BACK = 0x2000000,
    eBITS_RIGHT_DROPPED = 0x4000000,
    eBITS_RIGHT_BACK = 0x8000000,
    eBITS_SLAM_BUMP = 0x200,
    eBITS_FRONT_BUMPER = 0x10,
    eBITS_REAR_BUMPER = 0x20,
    eBITS_WHEEL_CURRENT = 0x100,
    eBITS_ACCELERATION_BUMP = 0x1000,
    eBITS_ENCODER_ERRORS = 0x3000,
    eBITS_MOTOR_LEFT = 0x4000,
    eBITS_MOTOR_RIGHT = 0x8000,
    // Fault bits of the events whose other values are notices (wheel free, part OK, bin in place).
    eBITS_WHEEL_STUCK = eBITS_LEFT_STUCK | eBITS_RIGHT_STUCK,
    eBITS_AGITATOR_ERROR = 0x1,
    eBITS_SUCTION_ERROR = 0x2,
    eBITS_DUSTBIN_REMOVED_OR_FULL = 0xC,
};

constexpr int kSlowForAccelerationBump = 50;
constexpr int kCliffStepsBeforeBumping = 25;
constexpr uint32_t kDoorsillStepsBeforeBumping = 100;

// The wheels' lifted / on-floor bits of a state word or a wheel-drop event.
void TakeWheelDrop(CMotionContext& c, uint32_t bits) {
    // A word with neither bit leaves the flag as it was; with both set, on-floor wins because it
    // is tested last.
    if (bits & eBITS_LIFTED)
        c.m_bWheelsOnFloor = false;
    if (bits & eBITS_ON_FLOOR)
        c.m_bWheelsOnFloor = true;
}

// The wheels' stuck / free bits of a state word or a wheel-stuck event.
void TakeWheelStuck(CMotionContext& c, uint32_t bits) {
    if (bits & eBITS_LEFT_STUCK)
        c.m_bLeftWheelFree = false;
    if (bits & eBITS_LEFT_FREE)
        c.m_bLeftWheelFree = true;
    if (bits & eBITS_RIGHT_STUCK)
        c.m_bRightWheelFree = false;
    if (bits & eBITS_RIGHT_FREE)
        c.m_bRightWheelFree = true;
}
constexpr int kEmergencyStopTimeMs = 300;

}  // namespace

// Tells faults from notices of the same event. A wheel-stuck event with 0x100 stops the robot,
// while 0x100000, the left wheel being free again, does not match the mask and passes.
bool CMotionEventHandler::IsEmergencyStop(uint32_t code, uint32_t bits) {
    switch (code) {
        case eDASEVENT_WHEEL_STUCK:
            return (bits & eBITS_WHEEL_STUCK) != 0;
        case eDASEVENT_AGITATOR:
            return (bits & eBITS_AGITATOR_ERROR) != 0;
        case eDASEVENT_SUCTION:
            return (bits & eBITS_SUCTION_ERROR) != 0;
        case eDASEVENT_DUSTBIN:
            return (bits & eBITS_DUSTBIN_REMOVED_OR_FULL) != 0;
        case eDASEVENT_WHEEL_ENCODER:
            return (bits & eBITS_ENCODER_ERRORS) != 0;
        default:
            return false;
    }
}

void CMotionEventHandler::OnEvent(AServiceMessage* message) {
    CMotionContext& c = m_roContext;
    CDataAccessServiceMessage oEvent(message);
    const DasEvent_t* pstEvent = oEvent.DasGetEvent();
    if (pstEvent == nullptr)
        return;
    const uint32_t nCode = pstEvent->m_nEventType;
    const uint32_t nBits = pstEvent->m_nEventParam;
    MOTION_Print("[CMotionService::OnEventHandler] Event from Das (%x, %x)\n", nCode, nBits);
    // This is the answer to a state request, not an incident, so it sets the flags and starts no
    // reaction.
    if (nCode == eDASEVENT_RESPONSE_STATE) {
        TakeCurrentState(nBits);
        return;
    }
    if (!c.m_bRobotStateReceived)
        MOTION_Print("[CMotionService] Robot state is not received from main board yet.......\n");
    TakeFlags(nCode, nBits);

    const bool bWheelDropEvent = nCode == eDASEVENT_BUMPER && (nBits & eBITS_WHEEL_DROP_ANY) != 0;
    // Kept up to date even when no motion follows, as under Stop or the joystick, so that a later
    // wheel-drop command carries the true state of both wheels.
    if (bWheelDropEvent) {
        if (nBits & eBITS_LEFT_DROPPED)
            c.m_bWheelDropLeft = true;
        if (nBits & eBITS_LEFT_BACK)
            c.m_bWheelDropLeft = false;
        if (nBits & eBITS_RIGHT_DROPPED)
            c.m_bWheelDropRight = true;
        if (nBits & eBITS_RIGHT_BACK)
            c.m_bWheelDropRight = false;
    }
    // Comes before the motion reactions, so an encoder event of 0x5000, an error bit together with
    // the left motor bit, ends here with a stop.
    if (IsEmergencyStop(nCode, nBits)) {
        MOTION_Print("\n[CMotionService::OnEventHandler] Stop by emergency event!!! (%x)\n", nCode);
        c.m_pcMotionServiceMessage->Stop(kEmergencyStopTimeMs, 0);
        return;
    }
    const int nCurrent = c.CurrentNumber();
    // An emergency motion that broke into joystick driving still counts as joystick driving, where
    // a wheel drop starts no motion.
    const bool bInterruptsJoystick = c.CurrentIsEmergency() && c.PreviousNumber() == eMOTION_JOY_DRIVE;
    if (bWheelDropEvent && nCurrent != eMOTION_STOP && nCurrent != eMOTION_JOY_DRIVE &&
        !bInterruptsJoystick) {
        // Sent for a wheel coming back as well, since the mask covers those bits too; the motion
        // is told the state of both wheels each time.
        c.m_pcMotionServiceMessage->DoWheelDropMotion(c.m_bWheelDropLeft, c.m_bWheelDropRight,
                                                      c.DecisionAvoidanceMode(), 1);
        return;
    }
    if (nCode == eDASEVENT_BUMPER && StartBumpingMotion(nBits))
        return;
    if (nCode == eDASEVENT_FLOOR)
        TakeFloorType(nBits);
    // While the motor-error motion runs, a further event neither adds to the statistics nor starts
    // it again.
    if (nCurrent != eMOTION_MOTOR_ERROR && nCode == eDASEVENT_WHEEL_ENCODER &&
        (nBits & (eBITS_MOTOR_LEFT | eBITS_MOTOR_RIGHT)) != 0) {
        if (nBits & eBITS_MOTOR_LEFT)
            c.m_pcBlackboxServiceMessage->WriteStatisticIncrementCount("ERR_MOTOR_L", 1);
        if (nBits & eBITS_MOTOR_RIGHT)
            c.m_pcBlackboxServiceMessage->WriteStatisticIncrementCount("ERR_MOTOR_R", 1);
        MOTION_Print("\n[CMotionService::OnEventHandler] MotorErrorMotion starts!!! (%x)\n", nCode);
        c.m_pcMotionServiceMessage->DoMotorErrorMotion();
    }
    // The running motor-error motion gets the event itself, and the arbiter acts on the state it
    // answers. m_poCurrent cannot be null here, because CurrentNumber answers eMOTION_STOP without
    // a motion.
    if (nCurrent == eMOTION_MOTOR_ERROR)
        m_roArbiter.CheckMotionState(
            c.m_poCurrent->OnMessageHandler(message, &c.m_stRobotState, &c.m_nMotionV, &c.m_nMotionW));
}

void CMotionEventHandler::TakeCurrentState(uint32_t bits) {
    CMotionContext& c = m_roContext;
    TakeWheelDrop(c, bits);
    TakeWheelStuck(c, bits);
    c.m_bOffChargerContacts = true;
    c.m_nMopAttached = (bits & eBITS_MOP) != 0 ? 1 : 0;
    MOTION_Print("\n[CMotionService::OnEventHandler] Msg eDASEVENT_RESPONSE_STATE: %d, %d, %d, %d, %d\n\n",
                 c.m_bWheelsOnFloor, c.m_bLeftWheelFree, c.m_bRightWheelFree, c.m_bOffChargerContacts,
                 c.m_nMopAttached);
    // Opens the gate in StartBumpingMotion, which needs the wheel flags behind AllClear to be
    // filled in first.
    c.m_bRobotStateReceived = true;
}

void CMotionEventHandler::TakeFlags(uint32_t code, uint32_t bits) {
    CMotionContext& c = m_roContext;
    switch (code) {
        case eDASEVENT_WHEEL_DROP:
            TakeWheelDrop(c, bits);
            break;
        case eDASEVENT_WHEEL_STUCK:
            TakeWheelStuck(c, bits);
            break;
        case eDASEVENT_CHARGER:
            if (bits & eBITS_ON_CONTACTS)
                c.m_bOffChargerContacts = false;
            // Only an event without any bits clears the contacts; other charger notices leave the
            // flag alone.
            if (bits == 0)
                c.m_bOffChargerContacts = true;
            break;
        case eDASEVENT_MOP:
            if (bits == eBITS_MOP) {
                c.m_nMopAttached = 1;
                MOTION_Print("[CMotionService] Mop is attached...\n");
            } else if (bits == 0) {
                c.m_nMopAttached = 0;
                MOTION_Print("[CMotionService] Mop is removed...\n");
            }
            break;
        default:
            break;
    }
}

bool CMotionEventHandler::StartBumpingMotion(uint32_t bits) {
    CMotionContext& c = m_roContext;
    const int nCurrent = c.CurrentNumber();
    // Relies on the order of the motion numbers: those below eMOTION_ABS_ROTATE do not react to
    // bumps. Wheel drop and motor error are not to be interrupted by one either.
    if (nCurrent < eMOTION_ABS_ROTATE || nCurrent == eMOTION_WHEEL_DROP || nCurrent == eMOTION_MOTOR_ERROR)
        return false;
    if (!c.m_bRobotStateReceived)
        return false;
    // The cliff motion gets its first 25 steps undisturbed; a bump is taken from count 25 on.
    if (nCurrent == eMOTION_CLIFF && c.m_nCliffSteps < kCliffStepsBeforeBumping)
        return false;
    if (c.m_bDoorsillDetected && c.m_nStepsSinceDoorsillStart <= kDoorsillStepsBeforeBumping)
        return false;
    // While an emergency motion runs, the option comes from the interrupted motion alone, unlike
    // DisabledEmergencyMask, which joins both masks.
    IMotion* poMaskSource = c.CurrentIsEmergency() ? c.m_poPrevious : c.m_poCurrent;
    const bool bOption =
        poMaskSource != nullptr && (poMaskSource->GetDisabledEmergencyMotion() & eBUMPING_OPTION) != 0;
    // Wheels that stall without a bump met something under the shell (a base plate, a high
    // sill): it stands where the robot drove, so the robot backs off from it as from a bump of
    // the shell on that side instead of pressing on against it.
    if ((bits & (eBITS_FRONT_BUMPER | eBITS_REAR_BUMPER)) == 0 && (bits & eBITS_WHEEL_CURRENT) != 0 &&
        c.m_nMotionV != 0)
        bits |= c.m_nMotionV > 0 ? eBITS_FRONT_BUMPER : eBITS_REAR_BUMPER;
    // Recorded before the two refusals below, so the traction check also learns of a bump that
    // starts no motion. Stalled wheels at a positive v arrive here as 0x110 instead of 0x100.
    c.m_nLastBumpBits = bits;
    c.m_nTractionBumpBits = bits;
    if (c.m_nSpotMode != 0 && (bits & eBITS_SLAM_BUMP) != 0)
        return false;
    // At low speed in either direction a bump felt by acceleration is not believed: 49 is refused,
    // 50 is accepted.
    if ((bits & eBITS_ACCELERATION_BUMP) != 0 && std::abs(c.m_nMotionV) < kSlowForAccelerationBump)
        return false;
    c.m_nBumpingSteps = 0;
    c.m_pcMotionServiceMessage->DoBumpingMotion(static_cast<int>(bits), c.DecisionAvoidanceMode(),
                                                c.AllClear(), bOption, nCurrent);
    return true;
}

void CMotionEventHandler::TakeFloorType(uint32_t bits) {
    CMotionContext& c = m_roContext;
    const int nWas = c.m_bCarpet;
    // Only the two exact values switch the flag; any other floor type keeps the last one.
    if (c.m_bCarpet && bits == eDASEVENTPARAM_FLOOR_NORMAL)
        c.m_bCarpet = 0;
    else if (!c.m_bCarpet && bits == eDASEVENTPARAM_FLOOR_CARPET)
        c.m_bCarpet = 1;
    if (c.m_bCarpet != nWas) {
        // The request itself is unchanged, but the effective safe level depends on the carpet and
        // must be worked out again for the current motion.
        c.UpdateSafeMode(c.m_oSafeMode.GetRequested());
        MOTION_Print("[CMotionService] m_bCarpet : %d\n", c.m_bCarpet);
    }
    c.m_stRobotState.m_nCarpet = c.m_bCarpet;
}
