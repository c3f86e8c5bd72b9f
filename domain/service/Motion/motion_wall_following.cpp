/*
 * Connects the wall-following kernel to the motion interface. Initialize creates the kernel from
 * configured distances, a command message then sets its parameters and starts the time limit, and
 * each sensor message runs one kernel step that writes v and w. Outside the sensor path the
 * handler answers "running" and leaves v and w untouched.
 */
#include "Motion/motion_wall_following.h"

#include "Motion/motion_parameter.h"
#include "Motion/motion_payload.h"
#include "Motion/motion_table.h"
#include "Motion/wall_follow_kernel.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"

REGISTER_MOTION(CMotionWallFollowing, eMOTION_WALL_FOLLOWING);

const char* const CMotionWallFollowing::m_pcNameMotion = "WallFollowing";

namespace {

// The command carries no limit for turning, so this fixed one is passed to the kernel.
constexpr int kMaxAngularVelocity = 60;

}  // namespace

CMotionWallFollowing::~CMotionWallFollowing() = default;

int CMotionWallFollowing::Initialize() {
    // The second argument is the default value of the distance.
    const int nTurnDistanceWall = MOTION_GetParameterInt("TURN_DISTANCE_WALL_VALUE", 90);
    const int nTurnDistanceObstacle = MOTION_GetParameterInt("TURN_DISTANCE_OBSTACLE_VALUE", 140);
    const int nOneDirection = MOTION_GetParameterInt("TURN_DISTANCE_OBSTACLEONONEDIRECTION_VALUE", 140);
    const int nWallDistance = MOTION_GetParameterInt("WF_DISTANCE_VALUE", 100);
    const int nCornerApproaching = MOTION_GetParameterInt("CORNERAPPROACHING_DISTANCE_VALUE", 75);
    const int nSpeedReduction = MOTION_GetParameterInt("SPEEDREDUCTION_DISTANCE_VALUE", 150);
    m_oWallFollowing.Create(nTurnDistanceWall, nTurnDistanceObstacle, nOneDirection, nWallDistance,
                            nCornerApproaching, nSpeedReduction);
    // Holds until the first command replaces it with its own mode.
    m_nAvoidanceMode = eAVOIDANCEMODE_STOP;
    return 0;
}

int CMotionWallFollowing::Finalize() {
    m_oWallFollowing.Release();
    return 0;
}

int CMotionWallFollowing::SetSafeMode(int level) {
    m_oWallFollowing.SetSafeMode(level);
    return 0;
}

int CMotionWallFollowing::ResetMotion(int) {
    m_oWallFollowing.ResetMotion();
    return 0;
}

int CMotionWallFollowing::OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState,
                                           int* v, int* w) {
    // Guards the kernel calls below, which need a kernel made by Initialize.
    if (message == nullptr || !m_oWallFollowing.IsCreated())
        return eMOTION_STATE_RUNNING;
    const int nId = message->GetMessageType();
    if (nId == eMOTIONSERVICE_MOTION_COMMAND) {
        SetWallFollowingParameter(message, robotState);
        return eMOTION_STATE_RUNNING;
    }
    if (nId != eDASSERVICE_PUBLISH_SENSORDATA)
        return eMOTION_STATE_RUNNING;
    m_oWallFollowing->SetRobotStateData(robotState);
    return FollowWall(message, v, w);
}

// Reads the payload at fixed byte offsets. The flag at 20 is a single byte and the next integer
// starts at 24, so bytes 21 to 23 are not read; the sender must keep this layout.
void CMotionWallFollowing::SetWallFollowingParameter(AServiceMessage* message,
                                                     const RobotStateData_t* robotState) {
    m_nMaxV = MOTION_PayloadI32(message, 0);
    m_nWallDistance = MOTION_PayloadI32(message, 4);
    m_nMode = MOTION_PayloadI32(message, 8);
    m_nMaxW = kMaxAngularVelocity;
    const int nTimeOut = MOTION_PayloadI32(message, 12);
    const int nOption = MOTION_PayloadI32(message, 16);
    const bool bIslandEscaping = MOTION_PayloadU8(message, 20) != 0;
    const int nStart = MOTION_PayloadI32(message, 24);
    m_oWallFollowing->SetWallFollowingParameter(m_nMode, m_nWallDistance, m_nMaxV, m_nMaxW, false, nOption,
                                                 bIslandEscaping, nStart);
    m_nAvoidanceMode = m_nMode;
    // Any option other than zero sets eBUMPING_OPTION here; zero clears what an earlier command
    // had set.
    m_nDisabledEmergencyMotion = nOption != 0 ? eBUMPING_OPTION : 0;
    // Restarts the step count, so a new command gets its full time.
    m_oTimeOut.Start(nTimeOut);
    m_oWallFollowing->SetRobotStateData(robotState);
}

int CMotionWallFollowing::FollowWall(AServiceMessage* message, int* v, int* w) {
    CDataAccessServiceMessage oSensor(message);
    const SensorData_t* pstData = oSensor.DasGetSensorData();
    // Returns before the time limit is applied, so a message without data does not count as a
    // step.
    if (pstData == nullptr)
        return eMOTION_STATE_RUNNING;
    const SensorData_t stCopy = *pstData;
    const int nState = m_oWallFollowing->FollowWall(&stCopy, v, w);
    // Must follow the kernel step, because an expired limit overwrites its v, w and state. With a
    // limit of 1000 ms, 1000 / 20 = 50 steps pass unchanged and step 51 returns the timeout with
    // both speeds zero.
    return m_oTimeOut.Apply(nState, v, w);
}
