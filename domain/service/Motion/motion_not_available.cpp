/*
 * Keeps running through a motion command, which only prints the diagnostic, and ends on the next
 * sensor packet with both speeds at zero.
 */
#include "Motion/motion_not_available.h"

#include "Motion/motion_print.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"

CMotionNotAvailable::CMotionNotAvailable(const MotionTableEntry_t& entry)
    : AMotion(entry.nNumber), m_pcNameMotion(entry.pcNameText), m_nEmergency(entry.nEmergency) {}

int CMotionNotAvailable::OnMessageHandler(AServiceMessage* message, const RobotStateData_t*, int* v, int* w) {
    if (message == nullptr)
        return eMOTION_STATE_RUNNING;
    if (message->GetMessageType() == eMOTIONSERVICE_MOTION_COMMAND) {
        MOTION_Print("[CMotionNotAvailable] \"%s\" motion is not available in this build\n", m_pcNameMotion);
        return eMOTION_STATE_RUNNING;
    }
    // Just the sensor branch writes v and w, so on other messages the caller's speeds stay as they
    // were.
    if (message->GetMessageType() != eDASSERVICE_PUBLISH_SENSORDATA)
        return eMOTION_STATE_RUNNING;
    *v = 0;
    *w = 0;
    return m_nEmergency ? eMOTION_STATE_EMERGENCYMOTION_FAIL : eMOTION_STATE_EXCEPTION_OBSTACLE;
}
