/*
 * Passes the messages of the service to the one active behaviour and turns the status it returns
 * into published responses. A message first refreshes the accumulated heading and distance, is
 * then handled here by its type, goes through the obstacle check if safe mode is on, and last
 * reaches the active behaviour. A status of complete or above stops the motion, publishes the
 * result and makes STOP active again. Initialize must come before the first message, because the
 * handlers use the message objects and the last moved pose without testing them; after Finalize
 * messages are ignored.
 */
#include "Navi/behaviour_manager.h"

#include <cmath>

#include "Navi/behaviors/abehavior.h"
#include "Navi/behaviors/robot_moved.h"
#include "catalog/das_records.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/playback_service_message.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "osal/debug.h"

namespace {

constexpr const char* kServiceName = "/Navi";
constexpr const char* kTopicExtSensor = "ExtSensor";

constexpr int kPause = 0;
constexpr int kResume = 1;
constexpr int kStopTimeMs = 300;
constexpr int kStopOriginNavigation = 1;

// Sensor packets that only count after a published around state, before the next change may be
// published.
constexpr int kAroundStatePeriod = 50;
// Readings above zero that one sensor needs within its own history for the state to become 1.
constexpr int kMajority = 3;

constexpr int kCellEdgeMm = 100;
constexpr double kDegToRad = 0.017453292;
// Cells more than 100 degrees off the heading are behind the robot.
constexpr double kSectorHalfAngle = 1.7453292;
constexpr double kPi = 3.14159265358979323846;

// Sent when the caller has no homing poses, so a response carries a full array in either case.
const XYThetaInt32_t kUnsetHomingPoses[NAVIGATION_NUM_HOMING_POSES] = {
    {GEOMETRY_NO_VALUE, GEOMETRY_NO_VALUE, 0},
    {GEOMETRY_NO_VALUE, GEOMETRY_NO_VALUE, 0},
    {GEOMETRY_NO_VALUE, GEOMETRY_NO_VALUE, 0},
    {GEOMETRY_NO_VALUE, GEOMETRY_NO_VALUE, 0},
};

// Maps the number of obstacle cells to a level: 1 or 2 cells give 1, 3 or 4 give 2, and 5 or more
// give 3.
int EmergencyLevel(int count) {
    if (count >= 5)
        return 3;
    if (count >= 3)
        return 2;
    if (count >= 1)
        return 1;
    return 0;
}

// Brings a difference of two angles back to the range from -pi to pi; 6.0 becomes about -0.283.
// The loops also handle several full turns.
double WrapToPi(double angle) {
    while (angle > kPi)
        angle -= 2.0 * kPi;
    while (angle < -kPi)
        angle += 2.0 * kPi;
    return angle;
}

}  // namespace

// Fills both histories with one value. With -1 the state counts as unknown, and the next reading
// decides it alone.
void CBehavior::CFrontUSSInfoToPublishAroundState::ResetUSSInfo(short value) {
    m_nIndex = 0;
    m_nState = value;
    for (int i = 0; i < HISTORY; ++i) {
        m_anHistory1[i] = value;
        m_anHistory2[i] = value;
    }
}

// Returns 1 when either front sensor has enough recent echoes, otherwise 0. Null input leaves the
// histories as they are and returns the last state.
int CBehavior::CFrontUSSInfoToPublishAroundState::UpdateUSSSensingData(const short* ultrasonic) {
    if (ultrasonic == nullptr) {
        DEBG_AssertFailed("pnUSSInfo", "UpdateUSSSensingData", 307);
        return m_nState;
    }
    const short nFirst = ultrasonic[2];
    const short nSecond = ultrasonic[3];
    // The first reading after a reset fills the whole history, so the state is known at once
    // instead of after several packets.
    if (m_nState == -1) {
        ResetUSSInfo(nFirst != 0 || nSecond != 0 ? 1 : 0);
        return m_nState;
    }
    m_anHistory1[m_nIndex] = nFirst;
    m_anHistory2[m_nIndex] = nSecond;
    // The index wraps, so the oldest reading is overwritten next.
    m_nIndex = static_cast<unsigned short>((m_nIndex + 1) % HISTORY);
    int nCount1 = 0;
    int nCount2 = 0;
    for (int i = 0; i < HISTORY; ++i) {
        nCount1 += m_anHistory1[i] > 0 ? 1 : 0;
        nCount2 += m_anHistory2[i] > 0 ? 1 : 0;
    }
    // The sensors are counted separately: two echoes on one and two on the other still give 0,
    // three on one give 1.
    m_nState = nCount1 >= kMajority || nCount2 >= kMajority ? 1 : 0;
    return m_nState;
}

CBehavior::CBehavior(CGridMap* map) : m_poGridMap(map) {}

CBehavior::~CBehavior() {
    Finalize();
}

// May be called again: objects that exist are kept and only missing ones are created, but STOP
// becomes active each time.
int CBehavior::Initialize() {
    if (!m_oBehaviorTable.IsCreated()) {
        const int nStandIns = m_oBehaviorTable.Create(m_poGridMap);
        if (nStandIns > 0)
            NAVI_Print("[CBehavior] %d behaviors are not available in this build\n", nStandIns);
    }
    m_poActiveBehavior = m_oBehaviorTable.Get(eNAVIGATION_BEHAVIOR_STOP);
    if (m_poNaviMessage == nullptr)
        m_poNaviMessage = new CNavigationServiceMessage(kServiceName, kServiceName);
    if (m_poMotionMessage == nullptr)
        m_poMotionMessage = new CMotionServiceMessage(kServiceName, "/Motion");
    if (m_poPlaybackMessage == nullptr)
        m_poPlaybackMessage = new CPlaybackServiceMessage(kServiceName, "/Playback");
    if (m_poDASMessage == nullptr)
        m_poDASMessage = new CDataAccessServiceMessage(kServiceName, "/DAS");
    if (m_pstLastMovedPose == nullptr)
        m_pstLastMovedPose = new XYThetaInt32_t{};
    return 0;
}

int CBehavior::Finalize() {
    // Cleared before the table is destroyed, so that it does not outlive the behaviour it points
    // to.
    m_poActiveBehavior = nullptr;
    m_oBehaviorTable.Destroy();
    delete m_poMotionMessage;
    // Each pointer is nulled after its delete, so the destructor can call Finalize again after an
    // explicit call.
    m_poMotionMessage = nullptr;
    delete m_poNaviMessage;
    m_poNaviMessage = nullptr;
    delete m_poPlaybackMessage;
    m_poPlaybackMessage = nullptr;
    delete m_poDASMessage;
    m_poDASMessage = nullptr;
    delete m_pstLastMovedPose;
    m_pstLastMovedPose = nullptr;
    return 0;
}

// Returns to STOP without stopping the motion or publishing a response. Safe mode, fusion mode,
// emergency level and the mop flag keep their values.
int CBehavior::Reset() {
    m_poActiveBehavior = m_oBehaviorTable.Get(eNAVIGATION_BEHAVIOR_STOP);
    m_nExtSensorSubscribed = 0;
    // Differs from both real states, 0 and 1, so the first comparison after a reset counts as a
    // change.
    m_nLastAroundState = -1;
    m_nAroundStateCount = 0;
    m_oFrontUSSInfo.ResetUSSInfo(-1);
    m_nNoMotionCount = 0;
    if (m_poDASMessage != nullptr)
        m_poDASMessage->Unsubscribe(kServiceName, kTopicExtSensor, 0, 0, 0);
    return 0;
}

int CBehavior::GetActivatedBehaviorID() {
    if (m_poActiveBehavior == nullptr)
        return eNAVIGATION_BEHAVIOR_STOP;
    return m_poActiveBehavior->GetID();
}

bool CBehavior::IsActive(int number) {
    return m_poActiveBehavior != nullptr && m_poActiveBehavior->GetID() == number;
}

// Returns 0 in every case; results leave through published responses. The homing poses may be
// null, in which case unset ones are published.
int CBehavior::OnMessageHandler(AServiceMessage* message, XYThetaInt32_t* homingPoses) {
    if (message == nullptr || m_poActiveBehavior == nullptr)
        return 0;
    const int nId = message->GetMessageType();
    // Every report carries the accumulated heading and distance of the last sensor packet, also
    // one caused by another message.
    if (const SensorData_t* pstSensor = ABehavior::GetSensorData(message)) {
        m_nAccumulatedAngle = pstSensor->m_nAccumulatedTheta;
        m_nAccumulatedDistance = pstSensor->m_nDistancemm;
    }
    switch (nId) {
        case eNAVIGATIONSERVICE_REQUEST_BEHAVIOR:
        case eNAVIGATIONSERVICE_REQUEST_JOYDRIVE:
            // A number without a behaviour is not meant for the active one either.
            if (HandlerCommandBehavior(message) != 0)
                return 0;
            // The command itself also goes to the behaviour just made active, through the call
            // below.
            break;
        case eNAVIGATIONSERVICE_REQUEST_PAUSERESUME:
            HandlerCommandMotion(message);
            break;
        case eNAVIGATIONSERVICE_REQUEST_SAFEMODE:
            HandlerCommandSafemode(message);
            break;
        case eDASSERVICE_PUBLISH_SENSORDATA:
            HandlerPublishSensorData(message, homingPoses);
            break;
        case eDASSERVICE_PUBLISH_EVENT:
            HandlerDASEvent(message);
            break;
        default:
            break;
    }
    if (m_bUseOfSafeMode)
        CheckEmergencyObstacleAroundRobot(message, EMERGENCY_CHECK_RADIUS_MM);
    // Comes after the switch above, so the behaviour sees the message with the active behaviour,
    // mop state and safe mode already updated.
    const int nStatus = m_poActiveBehavior->OnMessageHandler(message);
    return CheckBehaviorStatus(nStatus, homingPoses, m_nAccumulatedAngle, m_nAccumulatedDistance);
}

// 0 when the behaviour became active; -1 for a number without a behaviour.
int CBehavior::HandlerCommandBehavior(AServiceMessage* message) {
    const int nNumber = message->GetMessageParam();
    IBehavior* poBehavior = m_oBehaviorTable.Get(nNumber);
    if (poBehavior == nullptr) {
        NAVI_Print("[CBehavior] Behavior command (%d) refused: no such behavior\n", nNumber);
        return -1;
    }
    // The behaviour being left is not called, and no response is published for it.
    m_poActiveBehavior = poBehavior;
    // Behaviours that are not active miss mop events, so the current state is handed over on
    // activation, before the command arrives.
    m_poActiveBehavior->SetMopAttachment(m_bMopAttached);
    NAVI_Print("\n== \"%s\" Behavior Activated (%d) ==\n", m_poActiveBehavior->GetName(),
               m_bMopAttached ? 1 : 0);
    if (nNumber == eNAVIGATION_BEHAVIOR_DIAGNOSIS) {
        // The flag keeps a repeated diagnosis command from subscribing a second time.
        if (m_nExtSensorSubscribed == 0) {
            m_poDASMessage->Subscribe(kServiceName, kTopicExtSensor, 0, 0, 0);
            m_nExtSensorSubscribed = 1;
            NAVI_Print("CBehavior::Subscribe Extra data\n");
        }
    } else if (m_nExtSensorSubscribed != 0) {
        m_poDASMessage->Unsubscribe(kServiceName, kTopicExtSensor, 0, 0, 0);
        m_nExtSensorSubscribed = 0;
        NAVI_Print("CBehavior::unsubscribe Extra data\n");
    }
    // Optical-flow fusion is off while the robot backs off.
    constexpr short kFusionIgnored = 2;
    if (nNumber == eNAVIGATION_BEHAVIOR_BACKMOVING) {
        // The mode is sent only on a change; the state remembers 2 while the command sent is 1.
        if (m_nFusionModeState != kFusionIgnored) {
            m_poDASMessage->DasSendSetFusionMode(1);
            m_nFusionModeState = kFusionIgnored;
            NAVI_Print("CBehavior::OFS Ignored\n");
        }
    } else if (m_nFusionModeState == kFusionIgnored) {
        // Reached by the next command for another behaviour; a completion makes STOP active
        // without passing through here.
        m_poDASMessage->DasSendSetFusionMode(0);
        m_nFusionModeState = 0;
        NAVI_Print("CBehavior::OFS enabled\n");
    }
    return 0;
}

// Pauses or resumes the motion only. The active behaviour stays selected and still receives the
// message afterwards; other parameters do nothing here.
int CBehavior::HandlerCommandMotion(AServiceMessage* message) {
    switch (message->GetMessageParam()) {
        case kPause:
            m_poMotionMessage->Pause();
            NAVI_Print("\n== \"%s\" Behavior Paused ==\n", m_poActiveBehavior->GetName());
            break;
        case kResume:
            m_poMotionMessage->Resume();
            NAVI_Print("\n== \"%s\" Behavior Resumed ==\n", m_poActiveBehavior->GetName());
            break;
        default:
            break;
    }
    return 0;
}

int CBehavior::HandlerCommandSafemode(AServiceMessage* message) {
    const int nMode = message->GetMessageParam();
    // Modes outside 0 to 2 change neither the flag nor the cleaning mode.
    if (nMode < 0 || nMode > 2)
        return 0;
    // Modes 1 and 2 both turn on the obstacle check; 0 turns it off.
    m_bUseOfSafeMode = nMode != 0;
    m_poMotionMessage->SetCleaningMode(nMode);
    return 0;
}

int CBehavior::HandlerDASEvent(AServiceMessage* message) {
    CDataAccessServiceMessage oEvent(message);
    const DasEvent_t* pstEvent = oEvent.DasGetEvent();
    if (pstEvent == nullptr)
        return 0;
    // Both event types carry the mop bit in their parameter, so a state response sets the flag
    // just as a mop event does.
    if (pstEvent->m_nEventType != eDASEVENT_MOP && pstEvent->m_nEventType != eDASEVENT_RESPONSE_STATE)
        return 0;
    m_bMopAttached = (pstEvent->m_nEventParam & eDASEVENT_MOP) != 0;
    NAVI_Print("%s", m_bMopAttached ? "[CBehavior] Mop is attached...\n" : "[CBehavior] Mop is removed...\n");
    m_poActiveBehavior->SetMopAttachment(m_bMopAttached);
    return 0;
}

int CBehavior::HandlerPublishSensorData(AServiceMessage* message, XYThetaInt32_t* homingPoses) {
    SensorData_t* pstSensor = ABehavior::GetSensorData(message);
    if (pstSensor == nullptr)
        return 0;
    XYThetaInt32_t stPose = {pstSensor->m_nPoseXmm, pstSensor->m_nPoseYmm, pstSensor->m_nPoseTheta};
    CheckLogicalStuck(stPose, homingPoses);
    // The around state is watched only while STOP is active, so the echo history does not advance
    // during other behaviours.
    if (IsActive(eNAVIGATION_BEHAVIOR_STOP))
        CheckAroundState(pstSensor->m_anUltrasonic, &stPose);
    return 0;
}

// Counts sensor packets since the robot last moved. The reference pose changes only on motion, so
// slow drift adds up: at 4 mm a packet along one axis the offsets are 4, 8 and 12, and the third
// packet counts as motion.
void CBehavior::CheckLogicalStuck(const XYThetaInt32_t& pose, XYThetaInt32_t* homingPoses) {
    const bool bMoved =
        NAVI_HasMoved(pose.nXmm - m_pstLastMovedPose->nXmm, pose.nYmm - m_pstLastMovedPose->nYmm,
                      pose.nTheta - m_pstLastMovedPose->nTheta);
    if (bMoved) {
        *m_pstLastMovedPose = pose;
        m_nNoMotionCount = 0;
        return;
    }
    ++m_nNoMotionCount;
    // Compared for equality, so each of the two responses goes out once per standstill; motion
    // resets the count and arms them again.
    if (m_nNoMotionCount == LOGICAL_STUCK_COUNT) {
        NAVI_PrintAt(eDEBG_ERROR, "\n***");
        NAVI_PrintAt(eDEBG_ERROR, "\n***CBehavior(%d), LOGICAL STUCK !!!  ***", GetActivatedBehaviorID());
        NAVI_PrintAt(eDEBG_ERROR, "\n***\n");
        PublishResponse(eBEHAVIOR_STATUS_LOGICAL_STUCK, homingPoses, m_nAccumulatedAngle,
                        m_nAccumulatedDistance);
    } else if (m_nNoMotionCount == LOGICAL_STUCK_CONFIRM_COUNT) {
        NAVI_PrintAt(eDEBG_ERROR, "\n***");
        NAVI_PrintAt(eDEBG_ERROR, "\n***CBehavior(%d), LOGICAL STUCK CONFIRM !!!***",
                     GetActivatedBehaviorID());
        NAVI_PrintAt(eDEBG_ERROR, "\n***\n");
        PublishResponse(eBEHAVIOR_STATUS_LOGICAL_STUCK_CONFIRM, homingPoses, m_nAccumulatedAngle,
                        m_nAccumulatedDistance);
    } else if (m_nNoMotionCount > NO_MOTION_COUNT_LIMIT) {
        // Holds the count at the limit, so a long standstill cannot overflow it.
        m_nNoMotionCount = NO_MOTION_COUNT_LIMIT;
    }
}

void CBehavior::CheckAroundState(const short* ultrasonic, XYThetaInt32_t* pose) {
    // Updated on every call, also during the waiting period, so the histories are current when the
    // comparison starts.
    const int nState = m_oFrontUSSInfo.UpdateUSSSensingData(ultrasonic);
    if (m_nAroundStateCount < kAroundStatePeriod) {
        ++m_nAroundStateCount;
        return;
    }
    // The count stays at its limit while nothing changes. After a publication 50 packets only
    // count; a change at the 51st or at any later one is then published at once.
    if (nState == m_nLastAroundState)
        return;
    m_nAroundStateCount = 0;
    m_nLastAroundState = static_cast<short>(nState);
    m_poNaviMessage->PublishAroundState(m_poGridMap, pose, nState);
}

int CBehavior::CheckBehaviorStatus(int status, XYThetaInt32_t* homingPoses, int accumulatedAngle,
                                   int accumulatedDistance) {
    // Tested before the completion check, so a periodic report is published and the behaviour
    // stays active.
    if (status == eBEHAVIOR_STATUS_PERIODIC_RESPONSE) {
        NAVI_Print("\n*** \"%s\" Behavior Publishes PERIODIC_RESPONSE ***\n", m_poActiveBehavior->GetName());
        PublishResponse(status, homingPoses, accumulatedAngle, accumulatedDistance);
        return 0;
    }
    // Lower statuses mean that the behaviour goes on, and nothing is published.
    if (status < eBEHAVIOR_STATUS_COMPLETE)
        return 0;
    NAVI_Print("\n*** \"%s\" Behavior Completed = %d ***\n", m_poActiveBehavior->GetName(), status);
    m_poMotionMessage->Stop(kStopTimeMs, kStopOriginNavigation);
    m_poNaviMessage->SetLongRangeMappingMode(false);
    // Must precede the return to STOP, because the response takes its number, data and pose from
    // the active behaviour.
    PublishResponse(status, homingPoses, accumulatedAngle, accumulatedDistance);
    // When STOP itself completes, the around state goes out at once, without the waiting period or
    // a change. The pose is the last one that counted as motion.
    if (IsActive(eNAVIGATION_BEHAVIOR_STOP))
        m_poNaviMessage->PublishAroundState(m_poGridMap, m_pstLastMovedPose, m_oFrontUSSInfo.GetState());
    m_poActiveBehavior = m_oBehaviorTable.Get(eNAVIGATION_BEHAVIOR_STOP);
    return 0;
}

void CBehavior::PublishResponse(int status, XYThetaInt32_t* homingPoses, int accumulatedAngle,
                                int accumulatedDistance) {
    XYThetaInt32_t astUnset[NAVIGATION_NUM_HOMING_POSES];
    if (homingPoses == nullptr) {
        // Copied because the poses are passed on as non-const; the local array lives until the
        // publishing call returns.
        for (int i = 0; i < NAVIGATION_NUM_HOMING_POSES; ++i)
            astUnset[i] = kUnsetHomingPoses[i];
        homingPoses = astUnset;
    }
    m_poNaviMessage->PublishResponseBehavior(
        m_poActiveBehavior->GetID(), status, homingPoses, m_poActiveBehavior->GetData(), m_poGridMap,
        m_poActiveBehavior->GetRobotPose(), accumulatedAngle, accumulatedDistance);
}

// Counts obstacle cells in the part of a circle around the robot that is not behind it, and
// reports a level only when it changes. Messages without sensor data, a missing map and the TRAP
// behaviour leave the last level as it is.
int CBehavior::CheckEmergencyObstacleAroundRobot(AServiceMessage* message, int radius) {
    if (IsActive(eNAVIGATION_BEHAVIOR_TRAP))
        return 0;
    const SensorData_t* pstSensor = ABehavior::GetSensorData(message);
    if (pstSensor == nullptr || m_poGridMap == nullptr)
        return 0;
    const int nX = pstSensor->m_nPoseXmm;
    const int nY = pstSensor->m_nPoseYmm;
    // Hundredths of a degree to radians: 9000 becomes 90 degrees, about 1.571.
    const double dHeading = pstSensor->m_nPoseTheta * 0.01 * kDegToRad;
    int nCount = 0;
    int nLevel = 0;
    bool bDoorsill = false;
    for (int nDx = -radius; nDx <= radius; nDx += kCellEdgeMm) {
        for (int nDy = -radius; nDy <= radius; nDy += kCellEdgeMm) {
            // Cuts the square to a circle: with a radius of 300 the offset (300, 100) gives
            // 100000, above 90000, and is skipped.
            if (nDx * nDx + nDy * nDy > radius * radius)
                continue;
            // The wrap matters near the half turn: with a heading of 170 degrees and a cell at
            // -170 the raw difference is -340, which becomes 20, so the cell is kept.
            if (std::fabs(WrapToPi(std::atan2(nDy, nDx) - dHeading)) > kSectorHalfAngle)
                continue;
            const int nCell = m_poGridMap->GetCellValue(XYInt32_t{nX + nDx, nY + nDy});
            if (NAVI_IsEmergencyObstacle(nCell)) {
                ++nCount;
                nLevel = EmergencyLevel(nCount);
            }
            // One doorsill cell in the scanned sector is enough. The scan runs to its end even at
            // the top level, since such a cell may come late.
            if ((NAVI_CellByte(nCell) & eNAVI_CELL_DOORSILL) != 0)
                bDoorsill = true;
        }
    }
    if (nLevel != m_nEmergencyLevel) {
        // A doorsill in view holds back the safe mode whatever the level, and the branch below
        // switches it off.
        if (nLevel > 0 && !bDoorsill) {
            m_poMotionMessage->SetSafeMode(nLevel);
            // Long-range mapping is on only at the top level, from five obstacle cells.
            m_poNaviMessage->SetLongRangeMappingMode(nLevel == 3);
            NAVI_Print(
                "[CBehavior::CheckEmergencyObstacleAroundRobot] Bumping obstacle around robot!!!!! "
                "(Level: %d)\n",
                nLevel);
        } else {
            m_poMotionMessage->SetSafeMode(0);
            m_poNaviMessage->SetLongRangeMappingMode(false);
            if (!bDoorsill)
                NAVI_Print(
                    "[CBehavior::CheckEmergencyObstacleAroundRobot] No bumping obstacle around "
                    "robot!!!!!\n");
        }
    }
    // Stores the counted level even when a doorsill held it back, so the next packet is compared
    // with the count and not with what was sent.
    m_nEmergencyLevel = nLevel;
    return 0;
}
