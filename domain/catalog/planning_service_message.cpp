/*
 * Logs each planning result at info level, then publishes it on "PlanState" with its value as the
 * parameter and a payload length of 0, so subscribers tell the two results apart by message id.
 */
#include "catalog/planning_service_message.h"

#include "osal/debug.h"

namespace {

constexpr const char* kTopicPlanState = "PlanState";

}  // namespace

int CPlanningServiceMessage::PublishPlanComplete(int condition) {
    DEBG_Print(eDEBG_INFO,
               "[CPlanningServiceMessage::PublishPlanComplete] Planning is completed.....(condition: %d)\n",
               condition);
    return PublishMessage(kTopicPlanState, ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE, condition, 0);
}

int CPlanningServiceMessage::PublishPlanStatus(int status) {
    DEBG_Print(eDEBG_INFO, "\n*** CPlanningServiceMessage::PublishPlanStatus, nPlanStatus(%d)***\n", status);
    return PublishMessage(kTopicPlanState, ePLANNINGSERVICE_PUBLISH_PLAN_STATUS, status, 0);
}
