/*
 * Refuses behaviour and joydrive requests with the exception status after printing the stored
 * name; other messages only go to CopyRobotPose and report no status.
 */
#include "Navi/behaviors/behavior_not_available.h"

#include "library/navi_print.h"
#include "catalog/navigation_service_message.h"

// Keeps only the pointer, so the entry's name text must outlive this object.
CBehaviorNotAvailable::CBehaviorNotAvailable(const BehaviorTableEntry_t& entry)
    : ABehavior(static_cast<short>(entry.nNumber), nullptr), m_pcNameBehavior(entry.pcNameText) {}

int CBehaviorNotAvailable::OnMessageHandler(AServiceMessage* message) {
    if (message == nullptr)
        return eBEHAVIOR_STATUS_NONE;
    const int nId = message->GetMessageType();
    if (nId == eNAVIGATIONSERVICE_REQUEST_BEHAVIOR || nId == eNAVIGATIONSERVICE_REQUEST_JOYDRIVE) {
        NAVI_Print("[CBehaviorNotAvailable] \"%s\" behavior is not available in this build\n",
                   m_pcNameBehavior);
        return eBEHAVIOR_STATUS_EXCEPTION;
    }
    CopyRobotPose(message);
    return eBEHAVIOR_STATUS_NONE;
}
