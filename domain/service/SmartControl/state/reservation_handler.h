#pragma once
// RESERVATION requests become publications on "SmartControlMessage"; the application answers
// with its reservation list or data later.
#include "SmartControl/json/smart_control_manager_message.h"

class CSmartControlManagerServiceMessage;

class CReservationHandler {
public:
    explicit CReservationHandler(CSmartControlManagerServiceMessage* message) : m_poMessage(message) {}
    virtual ~CReservationHandler() {}

    // 1 for one of its four codes, else 0 (also for null).
    int ReservationMessage(SmartControlManagerMessage_t* request);

    int HandleRequestReservationStateRequest();
    int HandleRequestReservationAdd(ReservationInfo* info);
    int HandleRequestReservationEdit(ReservationInfo* info);
    int HandleRequestReservationRemove(ReservationInfo* info);

private:
    CSmartControlManagerServiceMessage* m_poMessage;
};
