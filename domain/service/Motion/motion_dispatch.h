#pragma once
// The message handling every motion shares: a motion command goes to the motion's command
// reader, the data of a sensor packet to its step. Anything else (no message, another message,
// a packet without data) leaves the motion running as it is.
#include "Motion/imotion.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"

// The step of a sensor packet alone: `step(const SensorData_t&)` on a copy of the packet's
// data; running for any other message.
template <typename Step>
int MOTION_StepSensor(AServiceMessage* message, Step&& step) {
    if (message == nullptr || message->GetMessageType() != eDASSERVICE_PUBLISH_SENSORDATA)
        return eMOTION_STATE_RUNNING;
    CDataAccessServiceMessage oSensor(message);
    const SensorData_t* pstData = oSensor.DasGetSensorData();
    if (pstData == nullptr)
        return eMOTION_STATE_RUNNING;
    const SensorData_t stData = *pstData;
    return step(stData);
}

// `readCommand(AServiceMessage*)`; `step(const SensorData_t&)` answers the motion state.
template <typename ReadCommand, typename Step>
int MOTION_Dispatch(AServiceMessage* message, ReadCommand&& readCommand, Step&& step) {
    if (message != nullptr && message->GetMessageType() == eMOTIONSERVICE_MOTION_COMMAND) {
        readCommand(message);
        return eMOTION_STATE_RUNNING;
    }
    return MOTION_StepSensor(message, step);
}
