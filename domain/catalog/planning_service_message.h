#pragma once
// The planning service's results on topic "PlanState": a finished plan with its completion
// condition, and the plan status of the macro planner. Both carry their value in the
// parameter and no payload.
#include "message/service_message.h"

enum ePlanningServiceMessage_t {
    ePLANNINGSERVICE_COMMAND_STOP = 0x703,
    ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE = 0x708,
    ePLANNINGSERVICE_PUBLISH_PLAN_STATUS = 0x709,
};

// Parameter of 0x708.
enum ePlanCompleteCondition_t {
    ePLANNINGSERVICE_ZZPLANENDING_COMPLETE = 0,
    ePLANNINGSERVICE_ZZPLANENDING_TIMEOUT = 1,
    ePLANNINGSERVICE_ZZPLANENDING_ONEROUND = 2,
    ePLANNINGSERVICE_SBPLANENDING_COMPLETE = 3,
    ePLANNINGSERVICE_SBPLANENDING_TIMEOUT = 4,
    ePLANNINGSERVICE_SBPLANENDING_ONEROUND = 5,
    ePLANNINGSERVICE_MACROPLANENDING_COMPLETE = 6,
    ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION = 7,
    ePLANNINGSERVICE_HOMINGPLANENDING_HOME = 8,
    ePLANNINGSERVICE_HOMINGPLANENDING_NOHOME = 9,
    ePLANNINGSERVICE_HOMINGPLANENDING_TOMB = 10,
};

constexpr int PLANNING_PAYLOAD_SIZE = 4;

class CPlanningServiceMessage : public AServiceMessage {
public:
    // The planner publishes through a message with its own name as sender and receiver.
    CPlanningServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PLANNING_PAYLOAD_SIZE) {}
    explicit CPlanningServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CPlanningServiceMessage() override = default;

    int PublishPlanComplete(int condition);
    int PublishPlanStatus(int status);
};
