/*
 * Answers a stop command with two motion requests, spot mode off and then the stop, and reports
 * completion without waiting for the motion to end.
 */
#include "Navi/behaviors/behavior_stop.h"

#include "Navi/behaviors/behavior_table.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

REGISTER_BEHAVIOR(CBehaviorStop, eNAVIGATION_BEHAVIOR_STOP);

const char* const CBehaviorStop::m_pcNameBehavior = "STOP";

namespace {
constexpr int kStopTimeMs = 300;
}

int CBehaviorStop::HandleCommandBehavior(AServiceMessage* message) {
    // The command's word 0 is the stop motion's origin word (the planners send 1).
    const int nOrigin = ReadPayloadWord(message, 0);
    m_poMotionMessage->SetSpotMode(0);
    m_poMotionMessage->Stop(kStopTimeMs, nOrigin);
    return eBEHAVIOR_STATUS_COMPLETE;
}

int CBehaviorStop::HandlePublishDASSensorData(AServiceMessage* message) {
    // Sensor records only refresh the stored pose, so GetRobotPose stays current while the robot
    // stands.
    CopyRobotPose(message);
    return eBEHAVIOR_STATUS_NONE;
}
