/*
 * Routes messages to the basic-move kernel it owns and leaves the payload and the choice of kernel
 * step to the derived motion. Initialize creates the kernel and hands it six distances from the
 * parameter keys. Without a kernel, commands are ignored and steps answer running with v and w
 * unwritten.
 */
#include "Motion/basic_move_motion.h"

#include "Motion/basic_move_kernel.h"
#include "Motion/motion_dispatch.h"
#include "Motion/motion_parameter.h"

ABasicMoveMotion::ABasicMoveMotion(int number, int turnDistanceObstacle)
    : AMotion(number), m_nTurnDistanceObstacleDefault(turnDistanceObstacle) {}

// Inside a destructor the virtual call resolves to this class's Finalize, so an override in a
// derived class would not run here.
ABasicMoveMotion::~ABasicMoveMotion() {
    Finalize();
}

int ABasicMoveMotion::Initialize() {
    const int nTurnDistanceWall = MOTION_GetParameterInt("TURN_DISTANCE_WALL_VALUE", 90);
    const int nTurnDistanceObstacle =
        MOTION_GetParameterInt("TURN_DISTANCE_OBSTACLE_VALUE", m_nTurnDistanceObstacleDefault);
    const int nWallDistance = MOTION_GetParameterInt("WF_DISTANCE_VALUE", 50);
    const int nCornerApproaching = MOTION_GetParameterInt("CORNERAPPROACHING_DISTANCE_VALUE", 75);
    const int nSpeedReduction = MOTION_GetParameterInt("SPEEDREDUCTION_DISTANCE_VALUE", 150);
    const int nOneDirection = MOTION_GetParameterInt("TURN_DISTANCE_OBSTACLEONONEDIRECTION_VALUE", 140);
    // A repeated call keeps the kernel and only gives it the values again.
    if (m_poKernel == nullptr)
        m_poKernel = new CBasicMove();
    m_poKernel->Initialize(nTurnDistanceWall, nTurnDistanceObstacle, nOneDirection, nWallDistance,
                           nCornerApproaching, nSpeedReduction);
    return 0;
}

int ABasicMoveMotion::Finalize() {
    if (m_poKernel != nullptr) {
        m_poKernel->Finalize();
        delete m_poKernel;
        // Nulled so that the destructor after an explicit Finalize does not delete twice, and a
        // later Initialize creates a new kernel.
        m_poKernel = nullptr;
    }
    return 0;
}

void ABasicMoveMotion::SetBasicMoveParameter(int x, int y, int angle, int vMax, int wMax, int avoidanceMode,
                                             bool sideChoice, int slowApproach, bool islandEscaping) {
    if (m_poKernel != nullptr)
        m_poKernel->SetBasicMoveParameter(x, y, angle, vMax, wMax, avoidanceMode, sideChoice, slowApproach,
                                          islandEscaping);
}

int ABasicMoveMotion::StepFromMessage(AServiceMessage* message, int* v, int* w) {
    if (m_poKernel == nullptr)
        return eMOTION_STATE_RUNNING;
    return MOTION_StepSensor(message, [&](const SensorData_t& s) { return Step(&s, v, w); });
}

int ABasicMoveMotion::OnMessageHandler(AServiceMessage* message, const RobotStateData_t*, int* v, int* w) {
    if (m_poKernel == nullptr)
        return eMOTION_STATE_RUNNING;
    // Step is evaluated first, as an argument, so the time limit gets its state together with the
    // v and w it may have written.
    return MOTION_Dispatch(
        message, [this](AServiceMessage* m) { ReadCommand(m); },
        [&](const SensorData_t& s) { return m_oTimeOut.Apply(Step(&s, v, w), v, w); });
}
