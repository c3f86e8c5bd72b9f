/*
 * Turns the command payloads of two point-to-point moves into one parameter set on the move
 * kernel, then hands each sensor step to that kernel. The two differ in the kernel method they
 * step: one takes the stored pair as map coordinates, the other as an offset. The command has to
 * be read before the first step, because it sets goal, speeds, avoidance mode and time limit
 * together.
 */
#include "Motion/motion_move.h"

#include "Motion/basic_move_kernel.h"
#include "Motion/motion_payload.h"
#include "Motion/motion_table.h"

REGISTER_MOTION(CMotionAbsMove, eMOTION_ABS_MOVE);
REGISTER_MOTION(CMotionRelMove, eMOTION_REL_MOVE);

const char* const CMotionAbsMove::m_pcNameMotion = "AbsMove";
const char* const CMotionRelMove::m_pcNameMotion = "RelMove";

namespace {

// The absolute move stops closer to obstacles than the other basic moves.
constexpr int kAbsMoveTurnDistanceObstacle = 100;
constexpr int kRelMoveTurnDistanceObstacle = 140;
constexpr int kRelMoveWMax = 45;
// Both moves start their wall follower with the search for a wall.
constexpr int kWallFollowingStart = 1;

}  // namespace

CMotionAbsMove::CMotionAbsMove(int number) : ABasicMoveMotion(number, kAbsMoveTurnDistanceObstacle) {}

void CMotionAbsMove::ReadCommand(AServiceMessage* message) {
    // The payload is addressed by byte offset, so these offsets have to match what the sender
    // packs. Speeds come first here but follow the goal in the kernel call; bytes 20 to 23 are not
    // read.
    const int nVMax = MOTION_PayloadI32(message, 0);
    const int nWMax = MOTION_PayloadI32(message, 4);
    const int nX = MOTION_PayloadI32(message, 8);
    const int nY = MOTION_PayloadI32(message, 12);
    const int nAvoidanceMode = MOTION_PayloadI32(message, 16);
    const int nSkipInitialTurn = MOTION_PayloadI32(message, 24);
    const int nSlowApproach = MOTION_PayloadI32(message, 32);
    const bool bSideChoice = MOTION_PayloadU8(message, 36) != 0;
    m_poKernel->SetBasicMoveParameter(nX, nY, 0, nVMax, nWMax, nAvoidanceMode, nSkipInitialTurn, bSideChoice,
                                      nSlowApproach, false, kWallFollowingStart);
    m_nAvoidanceMode = nAvoidanceMode;
    m_oTimeOut.Start(MOTION_PayloadI32(message, 28));
}

int CMotionAbsMove::Step(const SensorData_t* data, int* v, int* w) {
    return m_poKernel->MoveToAbsolutePosition(data, v, w);
}

CMotionRelMove::CMotionRelMove(int number) : ABasicMoveMotion(number, kRelMoveTurnDistanceObstacle) {}

void CMotionRelMove::ReadCommand(AServiceMessage* message) {
    const int nVMax = MOTION_PayloadI32(message, 0);
    const int nForward = MOTION_PayloadI32(message, 4);
    const int nLateral = MOTION_PayloadI32(message, 8);
    const int nAvoidanceMode = MOTION_PayloadI32(message, 12);
    // The values read here include no turn rate, so the kernel gets the fixed kRelMoveWMax. The
    // initial turn is not skipped (0), and slow approach is on (1).
    m_poKernel->SetBasicMoveParameter(nForward, nLateral, 0, nVMax, kRelMoveWMax, nAvoidanceMode, 0, false, 1,
                                      false, kWallFollowingStart);
    m_nAvoidanceMode = nAvoidanceMode;
    m_oTimeOut.Start(MOTION_PayloadI32(message, 20));
}

int CMotionRelMove::Step(const SensorData_t* data, int* v, int* w) {
    return m_poKernel->MoveToRelativePosition(data, v, w);
}
