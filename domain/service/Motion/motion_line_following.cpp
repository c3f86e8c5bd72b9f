/*
 * Connects the line-following kernel to the motion service. A command message is unpacked into the
 * kernel's parameters and starts the time limit; each sensor packet after it runs one kernel step,
 * whose result passes through that limit. The motion owns the kernel from Initialize to Finalize,
 * and without one it ignores messages and reports that it is running.
 */
#include "Motion/motion_line_following.h"

#include "Motion/line_follow_kernel.h"
#include "Motion/motion_parameter.h"
#include "Motion/motion_payload.h"
#include "Motion/motion_table.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"

REGISTER_MOTION(CMotionLineFollowing, eMOTION_LINE_FOLLOWING);

const char* const CMotionLineFollowing::m_pcNameMotion = "LineFollowing";

namespace {

// Every command turns at up to 100 degrees/s.
constexpr int kCommandWMax = 100;

}  // namespace

CMotionLineFollowing::~CMotionLineFollowing() {
    Finalize();
}

// The distances reach the kernel only when it is created. A repeated call keeps the existing
// kernel and resets just the two modes held here; new parameter values need Finalize first.
int CMotionLineFollowing::Initialize() {
    const int nTurnDistanceWall = MOTION_GetParameterInt("TURN_DISTANCE_WALL_VALUE", 90);
    const int nTurnDistanceObstacle = MOTION_GetParameterInt("TURN_DISTANCE_OBSTACLE_VALUE", 140);
    const int nWallDistance = MOTION_GetParameterInt("WF_DISTANCE_VALUE", 100);
    const int nWallApproaching = MOTION_GetParameterInt("WALLAPPROACHING_DISTANCE_VALUE", 80);
    const int nCornerApproaching = MOTION_GetParameterInt("CORNERAPPROACHING_DISTANCE_VALUE", 75);
    const int nSpeedReduction = MOTION_GetParameterInt("SPEEDREDUCTION_DISTANCE_VALUE", 150);
    const int nOneDirection = MOTION_GetParameterInt("TURN_DISTANCE_OBSTACLEONONEDIRECTION_VALUE", 140);
    if (m_poKernel == nullptr) {
        m_poKernel = new CLineFollowing();
        m_poKernel->Initialize(nTurnDistanceWall, nTurnDistanceObstacle, nOneDirection, nWallDistance,
                               nWallApproaching, nCornerApproaching, nSpeedReduction);
    }
    m_nAvoidanceMode = 0;
    m_nSafeMode = 0;
    return 0;
}

// Clearing the pointer makes a second call harmless, which matters because the destructor calls
// this too, and it lets Initialize build a new kernel.
int CMotionLineFollowing::Finalize() {
    if (m_poKernel != nullptr) {
        m_poKernel->Finalize();
        delete m_poKernel;
        m_poKernel = nullptr;
    }
    return 0;
}

int CMotionLineFollowing::SetSafeMode(int level) {
    m_nSafeMode = level;
    if (m_poKernel != nullptr)
        m_poKernel->SetSafeMode(level);
    return 0;
}

// The door-sill motion is the exception: the kernel keeps its progress, so line following can
// carry on after it.
int CMotionLineFollowing::ResetMotion(int number) {
    if (number != eMOTION_DOORSILL && m_poKernel != nullptr)
        m_poKernel->ResetMotion();
    return 0;
}

int CMotionLineFollowing::OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState,
                                           int* v, int* w) {
    if (message == nullptr || m_poKernel == nullptr)
        return eMOTION_STATE_RUNNING;
    const int nId = message->GetMessageType();
    if (nId == eMOTIONSERVICE_MOTION_COMMAND) {
        m_nAvoidanceMode = MOTION_PayloadI32(message, 32);
        // The arguments are not in payload order: 24 comes before 20, and the field at offset 0 is
        // passed eighth. Check both sides when changing either.
        m_poKernel->SetLineFollowingParameter(
            MOTION_PayloadI32(message, 4), MOTION_PayloadI32(message, 8), MOTION_PayloadI32(message, 12),
            MOTION_PayloadI32(message, 16), MOTION_PayloadI32(message, 24), MOTION_PayloadI32(message, 20),
            MOTION_PayloadI32(message, 28), MOTION_PayloadI32(message, 0), kCommandWMax, m_nAvoidanceMode,
            MOTION_PayloadI32(message, 44), MOTION_PayloadU8(message, 48) != 0);
        m_oTimeOut.Start(MOTION_PayloadI32(message, 40));
        if (robotState != nullptr)
            m_poKernel->SetRobotStateData(robotState);
        return eMOTION_STATE_RUNNING;
    }
    if (nId != eDASSERVICE_PUBLISH_SENSORDATA)
        return eMOTION_STATE_RUNNING;
    // Set before the step, so the kernel follows the line with the state that came along with this
    // packet.
    if (robotState != nullptr)
        m_poKernel->SetRobotStateData(robotState);
    CDataAccessServiceMessage oSensor(message);
    const SensorData_t* pstData = oSensor.DasGetSensorData();
    if (pstData == nullptr)
        return eMOTION_STATE_RUNNING;
    // The kernel gets a copy that lives only until this call returns, so it must not keep the
    // pointer.
    const SensorData_t stData = *pstData;
    // FollowLine runs first as an argument, so the time limit sees its state and the speeds it has
    // written.
    return m_oTimeOut.Apply(m_poKernel->FollowLine(&stData, v, w), v, w);
}
