#pragma once
// COMMAND requests of the control link become publications on "SmartControlMessage" (the event
// service turns them into application events); ROBO_REG asks the link itself for registration.
#include "SmartControl/json/smart_control_manager_message.h"

class CSmartControlManagerServiceMessage;

class CCommandHandler {
public:
    explicit CCommandHandler(CSmartControlManagerServiceMessage* message) : m_poMessage(message) {}
    virtual ~CCommandHandler() {}

    // 1 for every request, also unknown codes (which do nothing); 0 for null.
    int CommandMessage(SmartControlManagerMessage_t* request);

    int HandleRequestCleanStart();
    int HandleRequestHoming();
    int HandleRequestCleanSBMode();
    int HandleRequestCleanZZMode();
    int HandleRequestCleanSpotMode();
    int HandleRequestPause();
    int HandleRequestTurboOn();
    int HandleRequestTurboOff();
    int HandleRequestRepeatOn();
    int HandleRequestRepeatOff();
    int HandleRequestDiagnosis();
    int HandleRequestSmartVoice(eSmartVoiceCommand_t direction);

private:
    CSmartControlManagerServiceMessage* m_poMessage;
};
