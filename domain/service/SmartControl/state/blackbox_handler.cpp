/*
 * Sorts black box requests by code and forwards them through the data link's message object, which
 * the handler uses but does not own. The two file requests pass on the text of the request, the
 * two list requests only a code.
 */
#include "SmartControl/state/blackbox_handler.h"

#include "catalog/smart_data_manager_service_message.h"

// The result tells whether the code was recognized, not whether the message was sent: the results
// of the four senders are dropped here. A 0 lets the caller tell that the request was not handled.
int CBlackBoxHandler::BlackBoxMessage(SmartControlManagerMessage_t* request) {
    if (request == nullptr)
        return 0;
    switch (request->nCode) {
        case eSC_BLACKBOX_BBL:
            HandleRequestBlackboxBBL(request->uData.acText);
            return 1;
        case eSC_BLACKBOX_BLK:
            HandleRequestBlackboxBLK(request->uData.acText);
            return 1;
        case eSC_BLACKBOX_ABSTRACT:
            HandleRequestBlackboxAbstractList();
            return 1;
        case eSC_BLACKBOX_ARCHIVE:
            HandleRequestBlackboxArchive();
            return 1;
        default:
            return 0;
    }
}

int CBlackBoxHandler::HandleRequestBlackboxBBL(BlackboxInfo* diary) {
    return m_poMessage->SendBlackboxBBLDataTransfer(eSMARTDATAMANAGER_REQUEST_BBL, diary);
}
int CBlackBoxHandler::HandleRequestBlackboxBLK(BlackboxInfo* diary) {
    return m_poMessage->SendBlackboxBLKDataTransfer(eSMARTDATAMANAGER_REQUEST_BLK, diary);
}
int CBlackBoxHandler::HandleRequestBlackboxAbstractList() {
    return m_poMessage->SendSmartDataManagerMessage(eSMARTDATAMANAGER_REQUEST_ABSTRACT);
}
int CBlackBoxHandler::HandleRequestBlackboxArchive() {
    return m_poMessage->SendSmartDataManagerMessage(eSMARTDATAMANAGER_REQUEST_ARCHIVE);
}
