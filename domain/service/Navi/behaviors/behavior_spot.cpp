/*
 * Runs a spot clean as a step machine: the robot spirals outward from a centre, turns back,
 * spirals inward and finally rotates to its starting heading. Sensor records drive the machine,
 * running the present step once per record. Motion reports run no step; they only choose the one
 * the next record will run. The two paths meet in the present step, which says what to do, and the
 * last step, which says which motion a report belongs to. A spot command must reset this state
 * before records are handled. Obstacles, bumps, wheel drops and leaving the field branch off the
 * spiral and rejoin it or end it.
 */
#include "Navi/behaviors/behavior_spot.h"

#include "Navi/behaviors/behavior_table.h"
#include "library/navi_print.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

REGISTER_BEHAVIOR(CBehaviorSpot, eNAVIGATION_BEHAVIOR_SPOT);

const char* const CBehaviorSpot::m_pcNameBehavior = "SPOT";

namespace {

constexpr int kSpotSize = 750;
constexpr int kSpotModeOn = 1;
// Arc states the arc-following motion starts in.
constexpr int kArcSpiral = 0;
constexpr int kArcWallFollowing = 1;
constexpr int kArcFinish = 3;
// The previous spiral angle of an arc command that does not set it.
constexpr int kNoPreviousAngle = -10000;
// Leaving the field: while growing the spiral turns back, while shrinking it gives up.
constexpr int kGrowingFieldRadius = 870;
// Wider than the growing limit by 120, so a robot that turned back at 871 can begin the inward
// spiral without at once counting as lost.
constexpr int kShrinkingFieldRadius = 990;
// Rotations: no time-out, stop at an obstacle, no door-sill motion during the turn.
constexpr int kRotationTimeOut = 0;
constexpr int kRotationDisabledEmergency = eDISABLE_DOORSILL;
constexpr int kStopTimeMs = 300;
constexpr int kStopOrigin = 1;
constexpr int kPrintPeriod = 50;

// Sensor records since the last command; process-wide, touched only by the service thread.
int g_nStartCount = 0;

// True on every `period`-th call counted in `counter`.
bool PrintDue(int32_t& counter) {
    // From a counter of 0, calls 1 to 49 return false; the 50th returns true and starts the count
    // again. Each message needs its own counter, or the periods would mix.
    if (++counter < kPrintPeriod)
        return false;
    counter = 0;
    return true;
}

}  // namespace

CBehaviorSpot::CBehaviorSpot(short number, CGridMap* map) : ABehavior(number, map) {}

CBehaviorSpot::~CBehaviorSpot() = default;

int CBehaviorSpot::Initialize() {
    // A repeated Initialize keeps the existing message object; Finalize releases it, so a later
    // Initialize builds a new one. The step state is left alone here because each spot command
    // sets it.
    if (m_poDasMessage == nullptr)
        m_poDasMessage = std::make_unique<CDataAccessServiceMessage>("/Navi", "/DAS");
    m_stSensor = {};
    m_nMotionState = 0;
    return ABehavior::Initialize();
}

int CBehaviorSpot::Finalize() {
    m_poDasMessage.reset();
    return ABehavior::Finalize();
}

int CBehaviorSpot::OnMessageHandler(AServiceMessage* message) {
    return DispatchMessage(message, eBEHAVIOR_STATUS_RUNNING);
}

int CBehaviorSpot::HandleCommandBehavior(AServiceMessage*) {
    // The counter is not a member, so it keeps its value from an earlier command. Without this
    // reset a second spot clean would skip the settling delay.
    g_nStartCount = 0;
    InitSpotBehavior(-1, kSpotSize);
    m_poMotionMessage->SetSpotMode(kSpotModeOn);
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSpot::HandlePublishMotionState(AServiceMessage* message) {
    return NotifyMotionStateChange(message);
}

int CBehaviorSpot::HandlePublishDASSensorData(AServiceMessage* message) {
    // Messages without sensor data are dropped before counting, so they do not shorten the start
    // delay.
    if (GetSensorData(message) == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    // The motion service settles into spot mode before the spiral starts.
    if (g_nStartCount < START_DELAY_RECORDS) {
        ++g_nStartCount;
        return eBEHAVIOR_STATUS_RUNNING;
    }
    return ExecuteSpotBehavior(message);
}

// Direction is -1 while growing and 1 while shrinking, and it must agree with m_bShrinking: the
// reports are judged by the direction, while the field limits and the avoidance side go by the
// flag. Starting with -1 therefore goes with m_bShrinking being false.
void CBehaviorSpot::InitSpotBehavior(int direction, int /*spotSize*/) {
    m_nDirection = direction;
    m_nStep = eSPOT_START;
    m_nLastStep = eSPOT_START;
    m_bShrinking = false;
    m_bOutOfFieldSeen = false;
    m_bBumpInfoKept = false;
    m_bTurnedBack = false;
    m_bNearCentreTracking = false;
    m_bNearCentreTrajectory = false;
    m_nTurnCount = 0;
    m_fBaseRadius = 120.0f;
    m_nAngularVelocity = 30;
    m_nTurnBackAngle = 180;
    m_stStartPosition = {0, 0};
    m_stCentre = {0, 0};
    m_nStartHeading = 0;
    m_nDistance = 0;
    m_fTurnAngle = 0.0f;
    m_nPreviousHeading = 0;
    m_stWFStart = {-1, -1, -1};
    m_nStartWFRadius = 0;
    m_nAlpha = 0;
    m_nPreviousBearing = 0;
    m_fVirtualRadius = 0.0f;
    m_stVirtualPoint = {0, 0};
    m_nVirtualHeading = 0;
    m_nRestartHeading = 0;
    m_fWallTurn = 0.0f;
    m_nWallTurnReference = 0;
    m_stBumpPose = {0, 0, 0};
    m_nBumpDistance = 0;
    m_fBumpTrackingHeading = 0.0f;
    m_fBumpTrackingRadius = 60.0f;
    m_stWheelDropPose = {0, 0, 0};
    m_nWallFollowingPrints = 0;
    m_nNormalPrints = 0;
    m_nVirtualPrints = 0;
    m_nBumpTrackingPrints = 0;
}

int CBehaviorSpot::ExecuteSpotBehavior(AServiceMessage* message) {
    m_stSensor = *CopyRobotPose(message);
    m_nDistance = static_cast<int>(CurrentDistance());
    // The field check comes before RunStep so that a step it forces is carried out on this same
    // record, ahead of whatever step a motion report had chosen.
    CheckOutOfField();
    const int nStatus = RunStep();
    GetNumTurns2();
    return nStatus;
}

void CBehaviorSpot::CheckOutOfField() {
    // Before START has placed the centre the distance means nothing.
    if (m_bOutOfFieldSeen || m_nStep == eSPOT_START)
        return;
    // A distance of exactly 870 is still inside; 871 turns the robot back. Setting m_bShrinking
    // alone would bring the 990 limit into force during the turn, but the seen flag holds that
    // check off until SHRINKING clears it.
    if (!m_bShrinking && m_nDistance > kGrowingFieldRadius) {
        NAVI_Print(
            "\n\n\n[Spot Behavior] Unexpected out of spot cleaning field in GROWING MODE Radius: %d \n\n\n",
            m_nDistance);
        m_nStep = eSPOT_TURNING_BACK;
        m_bShrinking = true;
        m_bOutOfFieldSeen = true;
    } else if (m_bShrinking && m_nDistance > kShrinkingFieldRadius) {
        NAVI_Print(
            "\n\n\n[Spot Behavior] Unexpected out of spot cleaning field SHRINKING MODE Radius: %d \n\n\n",
            m_nDistance);
        m_nStep = eSPOT_TRAP;
        // The flag stays set on this path. Otherwise each further record beyond the limit would
        // force TRAP again, replace WAITING and send the finishing arc once more.
        m_bOutOfFieldSeen = true;
    }
}

// Steps that start a motion run for one record and then move to WAITING or NORMAL, so the command
// is not repeated on every record. From there a motion report or the field check moves the machine
// on.
int CBehaviorSpot::RunStep() {
    switch (m_nStep) {
        case eSPOT_START:
            return StepStart();
        case eSPOT_WAITING:
            return eBEHAVIOR_STATUS_RUNNING;
        case eSPOT_GROWING:
        case eSPOT_SHRINKING:
            NAVI_Print(m_nStep == eSPOT_GROWING ? "\n\n\n[Spot Behavior] GROWING \n\n\n"
                                                : "\n\n\n[Spot Behavior] SHRINKING \n\n\n");
            SendArc(kArcSpiral, kNoPreviousAngle, false, false);
            // Re-arms the field check for the inward spiral after it was latched while growing.
            if (m_nStep == eSPOT_SHRINKING)
                m_bOutOfFieldSeen = false;
            // The last step stays GROWING or SHRINKING until a record has been handled in NORMAL,
            // so a late COMPLETE from the preceding motion is not taken for the end of the new
            // spiral.
            m_nLastStep = m_nStep;
            m_nStep = eSPOT_NORMAL;
            m_bBumpInfoKept = false;
            return eBEHAVIOR_STATUS_RUNNING;
        case eSPOT_TURNING_BACK:
            return StepTurningBack();
        case eSPOT_READY_TO_COMPLETE:
            NAVI_Print("\n\n\n[Spot Behavior] READY TO COMPLETE \n\n\n");
            m_poMotionMessage->RotateToAbsoluteAngle(m_nStartHeading, m_nAngularVelocity, kRotationTimeOut,
                                                     eAVOIDANCEMODE_STOP, kRotationDisabledEmergency, false);
            // Marks the rotation as the closing one: the next COMPLETE report then leads to END.
            m_nLastStep = eSPOT_READY_TO_COMPLETE;
            m_nStep = eSPOT_WAITING;
            return eBEHAVIOR_STATUS_RUNNING;
        case eSPOT_END:
            NAVI_Print(
                "\n\n\n[Spot Behavior] ***************** SPOT CLEANING END ******************** \n\n\n");
            return eBEHAVIOR_STATUS_COMPLETE;
        case eSPOT_TRAJECTORY:
            return StepTrajectory();
        case eSPOT_DETECT_OBSTACLE:
            return StepDetectObstacle();
        case eSPOT_WALL_FOLLOWING:
            return StepWallFollowing();
        case eSPOT_NORMAL:
            if (PrintDue(m_nNormalPrints))
                NAVI_Print("\n\n\n[Spot Behavior] NORMAL: HD: %d \t Turns: %d \n\n\n", CurrentHeading(),
                           m_nTurnCount);
            // The reports for a finished spiral and for bumping are accepted only with this last
            // step.
            m_nLastStep = eSPOT_NORMAL;
            return eBEHAVIOR_STATUS_RUNNING;
        case eSPOT_TRAP:
            return StepTrap();
        case eSPOT_UNEXPECTED_END:
            NAVI_Print("\n\n\n[Spot Behavior] UNEXPECTED END \n\n\n");
            return eBEHAVIOR_STATUS_EXCEPTION;
        case eSPOT_MONITOR_BUMPING:
            return StepMonitorBumping();
        case eSPOT_DETECT_WHEEL_DROP:
            NAVI_Print("\n\n\n[Spot Behavior] DETECT WHEEL DROP \n\n\n");
            SetPosWheelDrop();
            // Further wheel-drop reports are ignored once this is set, so the pose kept at the
            // start of the drop is not taken again during it.
            m_nLastStep = eSPOT_DETECT_WHEEL_DROP;
            m_nStep = eSPOT_WAITING;
            return eBEHAVIOR_STATUS_NONE;
        case eSPOT_WHEEL_DROP_RECOVERY:
            return StepWheelDropRecovery();
        default:
            return eBEHAVIOR_STATUS_RUNNING;
    }
}

int CBehaviorSpot::StepStart() {
    NAVI_Print("\n\n\n[Spot Behavior] START \n\n\n");
    // The centre has to be placed first, because SendArc passes it on and the field check measures
    // from it once START is over.
    SetSpotCenter();
    // Only resets the arc motion; GROWING sends the spiral on the next record.
    SendArc(kArcSpiral, kNoPreviousAngle, false, true);
    // The last step remains START here, so obstacle reports have no effect until GROWING has sent
    // the spiral.
    m_nStep = eSPOT_GROWING;
    return eBEHAVIOR_STATUS_NONE;
}

int CBehaviorSpot::StepTurningBack() {
    // The turn is made at most once per spot command. A second request goes straight to SHRINKING,
    // without another half turn or another count.
    if (m_bTurnedBack) {
        NAVI_Print("\n\n\n[Spot Behavior] ALREADY TURN BACK!!! \n\n\n");
        m_nStep = eSPOT_SHRINKING;
        return eBEHAVIOR_STATUS_RUNNING;
    }
    NAVI_Print("\n\n\n[Spot Behavior] TURNING BACK \n\n\n");
    // Flag and direction change together before the rotation is sent, so that its COMPLETE report
    // and the next arc both belong to the inward phase.
    m_bShrinking = true;
    m_nDirection = 1;
    ++m_nTurnCount;
    m_nLastStep = eSPOT_TURNING_BACK;
    m_bTurnedBack = true;
    m_poMotionMessage->RotateToRelativeAngle(m_nTurnBackAngle, m_nAngularVelocity, kRotationTimeOut,
                                             eAVOIDANCEMODE_STOP, kRotationDisabledEmergency);
    m_nStep = eSPOT_WAITING;
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSpot::StepTrajectory() {
    NAVI_Print("\n\n\n[Spot Behavior] SPOT TRAJECTORY \n\n\n");
    int nHeading = 0;
    if (m_bNearCentreTrajectory) {
        NAVI_Print("\n\n\nCase 1: turning heading direction: %f\n\n\n", m_fBumpTrackingHeading);
        // After a bump the robot goes back to the heading kept in the bump pose; after an obstacle
        // met near the centre it takes the tracked heading, cut to whole degrees, so 89.7 becomes
        // 89.
        nHeading = m_nLastStep == eSPOT_MONITOR_BUMPING ? m_stBumpPose.nHeading
                                                        : static_cast<int>(m_fBumpTrackingHeading);
        // Used for one trajectory only; later ones take the virtual heading unless another
        // obstacle sets the flag again.
        m_bNearCentreTrajectory = false;
    } else {
        NAVI_Print("\n\n\nCase 2: turning heading direction: %d\n\n\n", m_nVirtualHeading);
        nHeading = m_nLastStep == eSPOT_MONITOR_BUMPING ? m_stBumpPose.nHeading : m_nVirtualHeading;
    }
    m_poMotionMessage->RotateToAbsoluteAngle(nHeading, m_nAngularVelocity, kRotationTimeOut,
                                             eAVOIDANCEMODE_STOP, kRotationDisabledEmergency, false);
    // The COMPLETE of this absolute rotation resumes the spiral in the present phase only if the
    // last step is TRAJECTORY.
    m_nLastStep = eSPOT_TRAJECTORY;
    m_nStep = eSPOT_WAITING;
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSpot::StepDetectObstacle() {
    NAVI_Print("\n\n\n[Spot Behavior] DETECT OBSTACLE \n\n\n");
    SetStartWFParam();
    SendArc(kArcWallFollowing, kNoPreviousAngle, false, false);
    // The two flags end separately: tracking stops once the obstacle has been rounded, while the
    // trajectory flag lasts until StepTrajectory has used it to pick a heading.
    if (StartWithObstacles()) {
        m_bNearCentreTracking = true;
        m_bNearCentreTrajectory = true;
    }
    m_nStep = eSPOT_WAITING;
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSpot::StepWallFollowing() {
    m_nLastStep = eSPOT_WALL_FOLLOWING;
    if (PrintDue(m_nWallFollowingPrints))
        NAVI_Print("\n\n\n[Spot Behavior] WALL FOLLOWING \n\n\n");
    // Near the centre the robot is tracked against where the obstacle was met until it has
    // gone round it; only the ideal-spiral tracking can tell that it has left the obstacle.
    if (m_nDirection == -1 && m_bNearCentreTracking) {
        // Escape is not tested on the record that clears the flag; the other branch takes over
        // from the next one.
        if (GetVirtualLocalization4())
            m_bNearCentreTracking = false;
    } else {
        GetVirtualLocalization();
        if (DetectEscaping()) {
            m_nStep = eSPOT_TRAJECTORY;
            m_nLastStep = eSPOT_WALL_FOLLOWING;
            SendArc(kArcFinish, static_cast<int>(GetCurAng(m_nRestartHeading)), true, false);
        }
    }
    // Tested last so that a blocked space outranks an escape found on the same record: TRAJECTORY
    // is replaced by TRAP.
    if (DetectBlockSpace())
        m_nStep = eSPOT_TRAP;
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSpot::StepTrap() {
    // A trap while growing costs only the rest of the outward spiral. While shrinking there is no
    // phase left to fall back on, so the arc is finished and its COMPLETE report ends the behavior
    // with an exception status.
    if (!m_bShrinking) {
        NAVI_Print("\n\n[Spot Behavior] TRAP SITUATION, TURN BACK \n\n");
        m_nLastStep = eSPOT_TRAP;
        m_nStep = eSPOT_TURNING_BACK;
        return eBEHAVIOR_STATUS_RUNNING;
    }
    NAVI_Print("\n\n[Spot Behavior] READY TO UNEXPECTED END \n\n");
    SendArc(kArcFinish, kNoPreviousAngle, false, false);
    m_nStep = eSPOT_WAITING;
    m_nLastStep = eSPOT_TRAP;
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSpot::StepMonitorBumping() {
    NAVI_Print("\n\n\n[Spot Behavior] MONITORING BUMPING SITUATION \n\n\n");
    // The spot information must come from the start of the bump, before the bumping motion shifts
    // the robot. The flag is cleared on leaving this step and whenever a spiral is sent, so the
    // next bump starts afresh.
    if (!m_bBumpInfoKept) {
        NAVI_Print("\n\n\n[Spot Behavior] KEEP SPOT INFO WHEN JUST START BUMPING \n\n\n");
        SetNormalSpotInfo();
    }
    if (MornitoringNormalSpot()) {
        NAVI_Print("\n\n\n[Spot Behavior] STOP BUMPING MOTION \n\n\n");
        m_poMotionMessage->Stop(kStopTimeMs, kStopOrigin);
        m_nStep = eSPOT_TRAJECTORY;
        m_bBumpInfoKept = false;
    }
    // Also tells StepTrajectory, on the next record, to turn to the heading of the bump pose.
    m_nLastStep = eSPOT_MONITOR_BUMPING;
    return eBEHAVIOR_STATUS_NONE;
}

int CBehaviorSpot::StepWheelDropRecovery() {
    NAVI_Print("\n\n\n[Spot Behavior] RECOVERRY FROM WHEEL DROP \n\n\n");
    m_nLastStep = eSPOT_WHEEL_DROP_RECOVERY;
    // The wheels turned while the robot was lifted: it is still where the drop began.
    m_poDasMessage->DasSendPose(static_cast<float>(m_stWheelDropPose.nXmm),
                                static_cast<float>(m_stWheelDropPose.nYmm),
                                static_cast<float>(CurrentHeading()));
    // Sends the spiral again in the phase the drop interrupted; direction and turn count are kept.
    m_nStep = m_bShrinking ? eSPOT_SHRINKING : eSPOT_GROWING;
    return eBEHAVIOR_STATUS_NONE;
}

// Takes centre, phase, direction and turn count from the members, so callers must update these
// before calling.
void CBehaviorSpot::SendArc(int arcState, int previousAngle, bool takePreviousAngle, bool reinitialise) {
    m_poMotionMessage->FollowArc(m_stCentre.nXmm, m_stCentre.nYmm, m_nStartHeading, m_bShrinking,
                                 m_nDirection, arcState, m_nTurnCount, previousAngle, takePreviousAngle,
                                 ArcAvoidanceMode(), reinitialise);
}

// The sides match the wall reports StepAfterMotionState accepts, left while growing and right
// while shrinking; changing one requires changing the other.
int CBehaviorSpot::ArcAvoidanceMode() const {
    // The obstacle is kept on the side away from the centre.
    return m_bShrinking ? eAVOIDANCEMODE_KEEP_RIGHT : eAVOIDANCEMODE_KEEP_LEFT;
}

int CBehaviorSpot::NotifyMotionStateChange(AServiceMessage* message) {
    CMotionServiceMessage oReport(message);
    const int nMotion = oReport.GetMotionID();
    m_nMotionState = oReport.GetMotionState();
    NAVI_Print("[CBehaviorSpot::NotifyMotionStateChange] Motion state: %d\n\n", m_nMotionState);
    // Only the step is replaced here. Several reports between two records are applied in turn, and
    // only the resulting step is run.
    m_nStep = StepAfterMotionState(nMotion, m_nMotionState);
    return eBEHAVIOR_STATUS_RUNNING;
}

// The first matching rule wins, so their order matters. The same COMPLETE means different things
// by last step: after TURNING_BACK a relative rotation leads to SHRINKING, after READY_TO_COMPLETE
// it leads to END.
int CBehaviorSpot::StepAfterMotionState(int motion, int state) const {
    const bool bGrowing = m_nDirection == -1;
    const bool bShrinking = m_nDirection == 1;
    if (state == eMOTION_STATE_EXCEPTION_OBSTACLE && m_nLastStep != eSPOT_START)
        return eSPOT_DETECT_OBSTACLE;
    if (motion == eMOTION_ABS_ROTATE && state == eMOTION_STATE_COMPLETE && m_nLastStep == eSPOT_TRAJECTORY) {
        if (bGrowing)
            return eSPOT_GROWING;
        if (bShrinking)
            return eSPOT_SHRINKING;
    }
    if (motion == eMOTION_REL_ROTATE && state == eMOTION_STATE_COMPLETE && m_nLastStep == eSPOT_TURNING_BACK)
        return eSPOT_SHRINKING;
    // The arc motion has gone over to following the obstacle.
    if ((bGrowing && state == eMOTION_STATE_WALL_LEFT) || (bShrinking && state == eMOTION_STATE_WALL_RIGHT))
        return eSPOT_WALL_FOLLOWING;
    // A time-out while growing goes through TRAP to turning back; while shrinking this rule does
    // not apply.
    if (bGrowing && state == eMOTION_STATE_TIMEOUT)
        return eSPOT_TRAP;
    if (m_nLastStep == eSPOT_READY_TO_COMPLETE && state == eMOTION_STATE_COMPLETE)
        return eSPOT_END;
    if (bShrinking && m_nLastStep == eSPOT_TRAP && state == eMOTION_STATE_COMPLETE)
        return eSPOT_UNEXPECTED_END;
    if (m_nLastStep == eSPOT_NORMAL && state == eMOTION_STATE_COMPLETE) {
        // The spiral has reached its end in the present phase.
        if (bShrinking)
            return eSPOT_READY_TO_COMPLETE;
        if (bGrowing)
            return eSPOT_TURNING_BACK;
    }
    // StepMonitorBumping changes the last step, so repeated bumping reports do not restart the
    // monitoring or displace the trajectory that follows.
    if (motion == eMOTION_BUMPING && m_nLastStep == eSPOT_NORMAL)
        return eSPOT_MONITOR_BUMPING;
    if (motion == eMOTION_WHEEL_DROP && m_nLastStep != eSPOT_DETECT_WHEEL_DROP)
        return eSPOT_DETECT_WHEEL_DROP;
    if (m_nLastStep == eSPOT_DETECT_WHEEL_DROP &&
        (state == eMOTION_STATE_EMERGENCYMOTION_COMPLETE || state == eMOTION_STATE_COMPLETE))
        return eSPOT_WHEEL_DROP_RECOVERY;
    // A report that fits no rule leaves the present step as it was.
    return m_nStep;
}
