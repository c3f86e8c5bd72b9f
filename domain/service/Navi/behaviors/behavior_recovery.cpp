/*
 * Carries out one relative turn on command. The command handler hands the payload values to the
 * motion service and reports running; after that the motion state reports decide when the
 * behaviour ends. Sensor records just keep the robot pose current and return status none, so they
 * never end the turn.
 */
#include "Navi/behaviors/behavior_recovery.h"

#include "Navi/behaviors/behavior_table.h"
#include "library/navi_print.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

REGISTER_BEHAVIOR(CBehaviorRecovery, eNAVIGATION_BEHAVIOR_RECOVERY);

const char* const CBehaviorRecovery::m_pcNameBehavior = "RECOVERY";

int CBehaviorRecovery::HandleCommandBehavior(AServiceMessage* message) {
    // The offsets are in bytes, so the three 32-bit words follow one another at 0, 4 and 8.
    const int nAngle = ReadPayloadWord(message, 0);
    const int nVelocity = ReadPayloadWord(message, 4);
    const int nTimeOut = ReadPayloadWord(message, 8);
    NAVI_Print("\n***CBehaviorRecovery::HandleCommandBehavior angle = %d, velocity = %d, timeout = %d***\n",
               nAngle, nVelocity, nTimeOut);
    m_poMotionMessage->RotateToRelativeAngle(nAngle, nVelocity, nTimeOut, eAVOIDANCEMODE_STOP, 0);
    return eBEHAVIOR_STATUS_RUNNING;
}

// Only the end of the turn or of an emergency motion ends the behaviour; an obstacle exception
// of the turn does not.
int CBehaviorRecovery::HandlePublishMotionState(AServiceMessage* message) {
    CMotionServiceMessage oReport(message);
    switch (oReport.GetMotionState()) {
        case eMOTION_STATE_EMERGENCYMOTION_COMPLETE:
        case eMOTION_STATE_COMPLETE:
            return eBEHAVIOR_STATUS_COMPLETE;
        case eMOTION_STATE_TIMEOUT:
            return eBEHAVIOR_STATUS_TIMEOUT;
        // Obstacle exceptions land here along with states of a turn in progress, so the behaviour
        // waits for a later report.
        default:
            return eBEHAVIOR_STATUS_RUNNING;
    }
}

int CBehaviorRecovery::HandlePublishDASSensorData(AServiceMessage* message) {
    CopyRobotPose(message);
    return eBEHAVIOR_STATUS_NONE;
}
