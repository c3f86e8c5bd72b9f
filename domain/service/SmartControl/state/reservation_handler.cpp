/*
 * Passes reservation requests on as publications through the shared message object, which the
 * handler does not own. The code picks the method, and the methods take their values from the
 * reservation part of the request's union.
 */
#include "SmartControl/state/reservation_handler.h"

#include <cstring>

#include "catalog/smart_control_manager_service_message.h"
#include "osal/debug.h"

// Returns 1 for a known code whatever the publication returns, and 0 for null or an unknown code.
int CReservationHandler::ReservationMessage(SmartControlManagerMessage_t* request) {
    if (request == nullptr) {
        DEBG_Print(eDEBG_ERROR,
                   "CStateNormal CheckNameReservation : NULL pointer error - stReservationMessage \n");
        return 0;
    }
    ReservationInfo* pstInfo = &request->uData.stReservation;
    switch (request->nCode) {
        case eSC_RESERVATION_STATE:
            HandleRequestReservationStateRequest();
            return 1;
        case eSC_RESERVATION_ADD:
            HandleRequestReservationAdd(pstInfo);
            return 1;
        case eSC_RESERVATION_EDIT:
            HandleRequestReservationEdit(pstInfo);
            return 1;
        case eSC_RESERVATION_REMOVE:
            HandleRequestReservationRemove(pstInfo);
            return 1;
        default:
            return 0;
    }
}

int CReservationHandler::HandleRequestReservationStateRequest() {
    return m_poMessage->PublishReservationMessage(eSMARTCONTROLMANAGER_RESERVATION_LIST);
}

// Hour and minute are narrowed to eight bits without a range check; the other fields are passed as
// they are.
int CReservationHandler::HandleRequestReservationAdd(ReservationInfo* info) {
    return m_poMessage->PublishReservationAddData(static_cast<uint8_t>(info->nHour),
                                                  static_cast<uint8_t>(info->nMinute), info->nWeekdays,
                                                  info->acCleanMode, info->nRepeat, info->nEnable);
}

// Takes the same fields as an addition, preceded by the index of the reservation to change.
int CReservationHandler::HandleRequestReservationEdit(ReservationInfo* info) {
    return m_poMessage->PublishReservationEditData(info->nIndex, static_cast<uint8_t>(info->nHour),
                                                   static_cast<uint8_t>(info->nMinute), info->nWeekdays,
                                                   info->acCleanMode, info->nRepeat, info->nEnable);
}

int CReservationHandler::HandleRequestReservationRemove(ReservationInfo* info) {
    // The message carries a 40-byte list; the request holds ten indices.
    signed char acList[SMARTCONTROL_REMOVE_LIST_SIZE] = {};
    // sizeof copies the request's whole index array, whatever the count says; the rest of the list
    // stays zero. The count goes along unchanged.
    memcpy(acList, info->anIndexList, sizeof(info->anIndexList));
    return m_poMessage->PublishReservationRemoveData(info->nRemoveCount, acList);
}
