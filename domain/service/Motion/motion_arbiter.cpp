/*
 * Turns motion commands and the states that motions return into the choice of the one current
 * motion. OnCommand first lets HandleCommand decide whether the commanded motion may take over,
 * then hands the same message to it if it is current, and passes the answer to CheckMotionState.
 * That check publishes changes and either keeps the motion, falls back to Stop or returns to the
 * interrupted one. Everything but the last command pose and the last printed number is kept in the
 * shared CMotionContext, so the order of the steps matters.
 */
#include "Motion/motion_arbiter.h"

#include "Motion/motion_payload.h"
#include "Motion/motion_print.h"
#include "Motion/motion_ramp.h"
#include "catalog/motion_service_message.h"

namespace {

// Payload offset of a Stop command's origin: 0 when "/Motion" itself sent it.
constexpr int kStopOriginOffset = 4;
// Compared with a squared distance, so no root is needed; exactly 50 mm no longer counts as stuck.
constexpr int kStuckDistanceSquared = 2500;  // 50 mm

// The mask bit that keeps an emergency motion out; 0 for ordinary motions.
int DisableBit(int number) {
    switch (number) {
        case eMOTION_BUMPING:
            return eDISABLE_BUMPING;
        case eMOTION_CLIFF:
            return eDISABLE_CLIFF;
        case eMOTION_WHEEL_DROP:
            return eDISABLE_WHEEL_DROP;
        case eMOTION_DOORSILL:
            return eDISABLE_DOORSILL;
        case eMOTION_MOTOR_ERROR:
            return eDISABLE_MOTOR_ERROR;
        default:
            return 0;
    }
}

// The current and the previous motion may both be null, and %s must not be given a null pointer.
const char* NameOf(IMotion* motion) {
    return motion == nullptr ? "" : motion->GetName();
}

}  // namespace

void CMotionArbiter::OnCommand(AServiceMessage* message) {
    CMotionContext& c = m_roContext;
    const int nNumber = message->GetMessageParam();
    if (nNumber == eMOTION_TEST_MODE_1) {
        c.m_nTestMode = 1;
        MOTION_Print("\n[CMotionService] TestMode 1!!!!!!!!!!!!!!!!!!!!!\n\n");
    } else if (nNumber == eMOTION_STOP && c.m_nTestMode != 0) {
        // A stop must always reach the wheels, also in the test drive.
        c.m_nTestMode = 0;
        MOTION_Print("[CMotionService] TestMode ends by Stop\n");
    }
    // This has to come first, because it may change m_poCurrent. The comparison below then keeps a
    // refused command away from its motion, while a repeated wheel-drop command, which
    // HandleCommand leaves early, still reaches the running wheel-drop motion.
    HandleCommand(nNumber, message);
    if (c.m_poCurrent != nullptr && nNumber == c.CurrentNumber()) {
        // Speeds a motion writes while taking a command are dropped.
        int nScratchV = 0;
        int nScratchW = 0;
        CheckMotionState(c.m_poCurrent->OnMessageHandler(message, &c.m_stRobotState, &nScratchV, &nScratchW));
    }
    if (c.m_oSafeMode.GetCleaningMode() == 2)
        c.UpdateSafeMode(0);
    else if (c.m_poCurrent != nullptr)
        c.m_poCurrent->SetSafeMode(c.m_oSafeMode.GetEffective());
}

void CMotionArbiter::HandleCommand(int number, AServiceMessage* message) {
    CMotionContext& c = m_roContext;
    IMotion* poMotion = c.Motion(number);
    if (poMotion == nullptr)
        return;
    if (c.CurrentIsEmergency() && number == eMOTION_JOY_DRIVE)
        return;
    if (c.CurrentNumber() == eMOTION_WHEEL_DROP) {
        // The wheel-drop motion ends only by itself; a stop of its own making restarts it idle.
        if (number == eMOTION_STOP && MOTION_PayloadI32(message, kStopOriginOffset) == 0)
            c.m_pcMotionServiceMessage->DoWheelDropMotion(c.m_bWheelDropLeft, c.m_bWheelDropRight, 0, 0);
        return;
    }
    // Only an ordinary motion is remembered as interrupted. If a bump follows a cliff that
    // interrupted wall following, m_poPrevious stays at wall following, so the robot does not
    // return to the cliff motion.
    if (poMotion != c.m_poCurrent && c.CurrentNumber() < eMOTION_BUMPING) {
        c.m_poPrevious = c.m_poCurrent;
        c.m_bNewMotionIsEmergency = poMotion->IsEmergencyMotion() != 0;
        c.m_stRobotState.m_nInterruptedMotion = c.CurrentNumber();
    }
    if (IsAdmitted(number))
        Activate(number);

    if (c.CurrentNumber() == eMOTION_STOP)
        c.m_nStepsSinceStop = 0;
    c.m_bPaused = false;
    if (c.CurrentNumber() != eMOTION_DOORSILL)
        c.m_bDoorsillDetected = false;
    // Needs the motion chosen by Activate above, since only cliff and bumping count.
    CountStuck();
    if (c.CurrentNumber() == eMOTION_WHEEL_DROP) {
        c.m_stRobotState.m_nWheelDropXmm = c.m_nPoseXmm;
        c.m_stRobotState.m_nWheelDropYmm = c.m_nPoseYmm;
    }
    const int nCurrent = c.CurrentNumber();
    // An emergency that broke into joystick driving is left to finish, even with a wheel dropped.
    // Otherwise the wheel-drop motion is requested by a message and becomes current only when that
    // command is handled in its turn.
    const bool bInterruptsJoystick = c.CurrentIsEmergency() && c.PreviousNumber() == eMOTION_JOY_DRIVE;
    if (nCurrent != eMOTION_WHEEL_DROP && nCurrent != eMOTION_STOP && nCurrent != eMOTION_JOY_DRIVE &&
        c.WheelDropped() && !bInterruptsJoystick)
        CommandWheelDropMotion(c.DecisionAvoidanceMode(), 1);
}

bool CMotionArbiter::IsAdmitted(int number) const {
    const int nBit = DisableBit(number);
    return nBit == 0 || (m_roContext.DisabledEmergencyMask() & nBit) == 0;
}

void CMotionArbiter::Activate(int number) {
    CMotionContext& c = m_roContext;
    IMotion* poMotion = c.Motion(number);
    if (c.CurrentNumber() == eMOTION_BUMPING && number != eMOTION_BUMPING)
        c.Motion(eMOTION_BUMPING)->ResetMotion(0);
    // m_poCurrent is still the outgoing motion here, so the reset must precede the assignment
    // below.
    if (number == eMOTION_STOP)
        c.m_poCurrent->ResetMotion(0);
    if (poMotion != c.m_poCurrent) {
        // Makes CheckMotionState publish the new motion even if its state number equals the last
        // one.
        c.m_bMotionChanged = true;
        c.m_poCurrent = poMotion;
    }
    if (number != m_nPrintedNumber) {
        MOTION_Print("\n== \"%s\" Motion Activated  == (PrevMotion: \"%s\")\n", NameOf(c.m_poCurrent),
                     NameOf(c.m_poPrevious));
        m_nPrintedNumber = number;
    }
}

void CMotionArbiter::CountStuck() {
    CMotionContext& c = m_roContext;
    const int nDistanceSquared = MOTION_SquaredDistance(
        m_stPreviousCommandPose.nXmm, m_stPreviousCommandPose.nYmm, c.m_nPoseXmm, c.m_nPoseYmm);
    // Stored before the joystick return, so the next distance is measured from this command in
    // every case. A cliff 30 mm further on gives 900, below 2500, and counts as stuck.
    m_stPreviousCommandPose = c.Position();
    c.m_stCommandPosition = c.Position();
    if (c.PreviousNumber() == eMOTION_JOY_DRIVE)
        return;
    if (c.CurrentNumber() == eMOTION_CLIFF && nDistanceSquared < kStuckDistanceSquared)
        ++c.m_nStuckCounter;
    // Floor-sensor and gyro bumps.
    if (c.CurrentNumber() == eMOTION_BUMPING && (c.m_nLastBumpBits & 0x110000u) != 0) {
        ++c.m_nStuckCounter;
        // Cleared so that a further command during the same bump does not count it twice.
        c.m_nLastBumpBits = 0;
    }
}

void CMotionArbiter::CommandWheelDropMotion(int avoidanceMode, int possible) {
    CMotionContext& c = m_roContext;
    c.m_pcMotionServiceMessage->DoWheelDropMotion(c.m_bWheelDropLeft, c.m_bWheelDropRight, avoidanceMode,
                                                  possible);
}

void CMotionArbiter::CheckMotionState(int state) {
    CMotionContext& c = m_roContext;
    const int nCurrent = c.CurrentNumber();
    if (state != c.m_nLastState || c.m_bMotionChanged) {
        // Stop is published only as running; its other states are only printed.
        if (!(nCurrent == eMOTION_STOP && state != eMOTION_STATE_RUNNING))
            c.m_pcMotionServiceMessage->PublishMotionState(nCurrent, state);
        MOTION_Print("[CheckMotionState] \"%s\" motion state: %d -> %d\n", NameOf(c.m_poCurrent),
                     c.m_nLastState, state);
    }
    c.m_bMotionChanged = false;
    c.m_nLastState = static_cast<int16_t>(state);
    // Keeps the last state of an ordinary motion while emergency motions run.
    if (!c.CurrentIsEmergency())
        c.m_nLastOrdinaryState = state;

    // A failed emergency motion does not resume the interrupted one. The default code covers every
    // emergency motion other than wheel drop and motor error.
    if (state == eMOTION_STATE_EMERGENCYMOTION_FAIL) {
        int nCode = eMOTIONFAIL_CLIFF_OR_STUCK;
        if (nCurrent == eMOTION_WHEEL_DROP)
            nCode = eMOTIONFAIL_WHEEL_DROP;
        else if (nCurrent == eMOTION_MOTOR_ERROR)
            nCode = eMOTIONFAIL_MOTOR;
        c.m_pcMotionServiceMessage->PublishMotionFailure(nCode);
        c.SetCurrent(eMOTION_STOP);
        return;
    }
    if (state == eMOTION_STATE_EMERGENCYMOTION_COMPLETE) {
        // A velocity motion is not resumed after a wheel drop. The extra COMPLETE follows the
        // emergency state already published above.
        if (c.PreviousNumber() == eMOTION_MOVE_BY_VELOCITY && nCurrent == eMOTION_WHEEL_DROP) {
            c.m_pcMotionServiceMessage->PublishMotionState(eMOTION_WHEEL_DROP, eMOTION_STATE_COMPLETE);
            c.SetCurrent(eMOTION_STOP);
            return;
        }
        c.m_poCurrent = c.m_poPrevious;
        // After a doorsill the interrupted motion goes on without a reset; after other emergencies
        // it is reset with its own number.
        if (nCurrent != eMOTION_DOORSILL && c.m_poCurrent != nullptr)
            c.m_poCurrent->ResetMotion(c.m_poCurrent->GetID());
        MOTION_Print("[CMotionService::CheckMotionState] m_nSafeMode: %d\n", c.m_oSafeMode.GetEffective());
        if (c.m_poCurrent != nullptr)
            c.m_poCurrent->SetSafeMode(c.m_oSafeMode.GetEffective());
        return;
    }
    // Both emergency results have returned above, so this ends motions that finished in other
    // ways.
    if (state >= eMOTION_STATE_COMPLETE)
        c.SetCurrent(eMOTION_STOP);
}
