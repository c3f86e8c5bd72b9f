#pragma once
// BLACKBOX requests go to the data link "/SmartData", which sends the files on its own port.
#include "SmartControl/json/smart_control_manager_message.h"

class CSmartDataManagerServiceMessage;
// The request's diary number.
using BlackboxInfo = char;

class CBlackBoxHandler {
public:
    explicit CBlackBoxHandler(CSmartDataManagerServiceMessage* message) : m_poMessage(message) {}
    virtual ~CBlackBoxHandler() {}

    // 1 for one of its four codes, else 0 (also for null).
    int BlackBoxMessage(SmartControlManagerMessage_t* request);

    int HandleRequestBlackboxBBL(BlackboxInfo* diary);
    int HandleRequestBlackboxBLK(BlackboxInfo* diary);
    int HandleRequestBlackboxAbstractList();
    int HandleRequestBlackboxArchive();

private:
    CSmartDataManagerServiceMessage* m_poMessage;
};
