/*
 * Answers a transfer command with a log line and, if its condition is 0 or more, one plan-complete
 * message. The sender for that message lives from Initialize to Finalize, so a command handled
 * outside that span is only logged and ended.
 */
#include "Planner/planner_not_available.h"

#include "library/navi_print.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"

CPlannerNotAvailable::CPlannerNotAvailable(const PlannerTableEntry_t& entry)
    : APlanner(static_cast<short>(entry.nNumber)),
      m_pcNamePlanner(entry.pcNameText),
      m_nCondition(entry.nUnavailableCondition) {}

CPlannerNotAvailable::~CPlannerNotAvailable() {
    Finalize();
}

int CPlannerNotAvailable::Initialize() {
    if (m_poPlanMessage == nullptr)
        m_poPlanMessage = new CPlanningServiceMessage("/Planner", "/Planner");
    return 0;
}

int CPlannerNotAvailable::Finalize() {
    // Deleting null does nothing and the pointer is cleared, so the destructor can call this again
    // after the table's own Finalize.
    delete m_poPlanMessage;
    m_poPlanMessage = nullptr;
    return 0;
}

int CPlannerNotAvailable::OnMessageHandler(AServiceMessage* message) {
    if (message != nullptr && message->GetMessageType() == eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER) {
        NAVI_Print("[CPlannerNotAvailable] \"%s\" planner is not available in this build\n", m_pcNamePlanner);
        if (m_nCondition >= 0 && m_poPlanMessage != nullptr)
            m_poPlanMessage->PublishPlanComplete(m_nCondition);
    }
    return ePLANNER_RESULT_PLAN_OVER;
}
