#include "Navi/behaviors/behavior_trap_escape.h"

#include <cstddef>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/docking_signal_check.h"
#include "library/navi_print.h"
#include "catalog/das_records.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "osal/debug.h"

REGISTER_BEHAVIOR(CBehaviorTrap, eNAVIGATION_BEHAVIOR_TRAP);

const char* const CBehaviorTrap::m_pcNameBehavior = "TRAP";

namespace {

constexpr int kSensorRecordsPerSecond = 50;
// More than 540 degrees (hundredths) turned back from the highest heading: circling an island.
constexpr int64_t kIslandTurn = 54000;
// Wall following with the wall on the right, no time-out, option word 1, no island escaping of
// the motion's own and start option 0.
constexpr int kWallOnRight = eAVOIDANCEMODE_KEEP_RIGHT;
constexpr int kNoTimeOut = 0;
constexpr int kWallOption = 1;
constexpr int kWallStart = 0;
constexpr int kStopTimeMs = 300;
constexpr int kStopOrigin = 1;
constexpr int kTurnAwayDeg = 90;
constexpr int kTurnAwayVelocity = 45;

// Runs across commands: after an escape stopped early, the next one reports its first periodic
// response sooner than one period after its command.
int32_t g_nResponseCount = 0;

}  // namespace

CBehaviorTrap::~CBehaviorTrap() {
    CBehaviorTrap::Finalize();
}

int CBehaviorTrap::Initialize() {
    if (m_pstSensorData == nullptr)
        m_pstSensorData = new SensorData_t{};
    if (m_poDockingSignalCheck == nullptr)
        m_poDockingSignalCheck = new CDockingSignalCheck();
    return ABehavior::Initialize();
}

int CBehaviorTrap::Finalize() {
    delete m_pstSensorData;
    m_pstSensorData = nullptr;
    delete m_poDockingSignalCheck;
    m_poDockingSignalCheck = nullptr;
    return ABehavior::Finalize();
}

int CBehaviorTrap::OnMessageHandler(AServiceMessage* message) {
    if (message == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    switch (message->GetMessageType()) {
        case eNAVIGATIONSERVICE_REQUEST_BEHAVIOR:
            return HandleCommandBehavior(message);
        case eMOTIONSERVICE_PUBLISH_MOTIONSTATE:
            return HandleMotionState(message);
        case eDASSERVICE_PUBLISH_SENSORDATA:
            return HandleSensorData(message);
        default:
            return eBEHAVIOR_STATUS_RUNNING;
    }
}

// A command shorter than its record reads as zeros beyond its end.
int CBehaviorTrap::HandleCommandBehavior(AServiceMessage* message) {
    m_nDistToWall = ReadPayloadWord(message, offsetof(NavigationTrapEscapeData_t, nDistToWall));
    m_nDesiredV = ReadPayloadWord(message, offsetof(NavigationTrapEscapeData_t, nVelocity));
    m_nResponsePeriod = ReadPayloadWord(message, offsetof(NavigationTrapEscapeData_t, nResponsePeriod));
    m_bDockWatch = (ReadPayloadWord(message, offsetof(NavigationTrapEscapeData_t, bDockWatch)) & 0xFF) != 0;
    NAVI_Print("[CBehaviorTrap::HandleCommandBehavior] (nDistToWall, nDesiredV) = (%d, %d) \n", m_nDistToWall,
               m_nDesiredV);
    StartWallFollowing();
    return eBEHAVIOR_STATUS_NONE;
}

// The wall-following motion never ends on its own; any ended or failed motion ends the escape.
int CBehaviorTrap::HandleMotionState(AServiceMessage* message) {
    CMotionServiceMessage oReport(message);
    const int nState = oReport.GetMotionState();
    if (nState < eMOTION_STATE_COMPLETE)
        return eBEHAVIOR_STATUS_RUNNING;
    NAVI_PrintAt(eDEBG_ERROR, "\n*** CBehaviorTrap::HandleMotionState , MotionState = %d***\n", nState);
    return eBEHAVIOR_STATUS_EXCEPTION;
}

int CBehaviorTrap::HandleSensorData(AServiceMessage* message) {
    const SensorData_t* pstSensor = CopyRobotPose(message);
    if (pstSensor == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    *m_pstSensorData = *pstSensor;
    if (m_bDockWatch &&
        m_poDockingSignalCheck->CheckDockingSignalSearch(m_pstSensorData->m_anDockingSignal, false) == 1) {
        NAVI_Print("\n[Trap Behavior] Docking Signal Detected!\n");
        return eBEHAVIOR_STATUS_DOCKDETECTED;
    }
    if (CheckIslandRounding()) {
        NAVI_Print("\n[Trap Behavior] Island Rounding!\n");
        m_nHighestHeading = NO_HEADING;
        m_poMotionMessage->Stop(kStopTimeMs, kStopOrigin);
        m_poMotionMessage->RotateToRelativeAngle(kTurnAwayDeg, kTurnAwayVelocity, kNoTimeOut,
                                                 eAVOIDANCEMODE_STOP, 0);
        StartWallFollowing();
    }
    return CountResponse();
}

bool CBehaviorTrap::CheckIslandRounding() {
    if (m_pstSensorData == nullptr)
        return false;
    const int32_t nHeading = m_pstSensorData->m_nAccumulatedTheta;
    if (nHeading > m_nHighestHeading)
        m_nHighestHeading = nHeading;
    // In 64 bits: the highest heading may still be the mark far below every real heading.
    return static_cast<int64_t>(m_nHighestHeading) - nHeading > kIslandTurn;
}

void CBehaviorTrap::StartWallFollowing() {
    m_poMotionMessage->FollowWall(m_nDistToWall, m_nDesiredV, kWallOnRight, kNoTimeOut, kWallOption, false,
                                  kWallStart);
}

int CBehaviorTrap::CountResponse() {
    ++g_nResponseCount;
    // In 64 bits: a huge period must not overflow into a negative record count.
    if (g_nResponseCount > static_cast<int64_t>(m_nResponsePeriod) * kSensorRecordsPerSecond) {
        g_nResponseCount = 0;
        return eBEHAVIOR_STATUS_PERIODIC_RESPONSE;
    }
    return eBEHAVIOR_STATUS_RUNNING;
}
