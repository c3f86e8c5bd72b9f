/*
 * Translates the code of a command request into a call on the shared message object.
 * CommandMessage picks a small method per command, and most of these publish one fixed command
 * value. Registration, the voice change and the spoken directions use message calls of their own.
 * The handler keeps no state between requests and does not own the message object.
 */
#include "SmartControl/state/command_handler.h"

#include "catalog/smart_control_manager_service_message.h"
#include "osal/debug.h"

// The result says only that a request was there. What the chosen method returns is dropped, so a
// failed publication or a refused direction still gives 1.
int CCommandHandler::CommandMessage(SmartControlManagerMessage_t* request) {
    if (request == nullptr) {
        DEBG_Print(eDEBG_ERROR, "CStateNormal CheckNameCommand : NULL pointer error - stCommandMessage \n");
        return 0;
    }
    switch (request->nCode) {
        // Registration is not published as a command; it goes out through the message object's own
        // request call.
        case eSC_COMMAND_ROBO_REG:
            m_poMessage->SendRequestDummy(0);
            break;
        case eSC_COMMAND_CLEAN_START:
            HandleRequestCleanStart();
            break;
        case eSC_COMMAND_HOMING:
            HandleRequestHoming();
            break;
        case eSC_COMMAND_CLEAN_SB:
            HandleRequestCleanSBMode();
            break;
        case eSC_COMMAND_CLEAN_ZZ:
            HandleRequestCleanZZMode();
            break;
        case eSC_COMMAND_CLEAN_SPOT:
            HandleRequestCleanSpotMode();
            break;
        case eSC_COMMAND_PAUSE:
            HandleRequestPause();
            break;
        case eSC_COMMAND_TURBO_ON:
            HandleRequestTurboOn();
            break;
        case eSC_COMMAND_TURBO_OFF:
            HandleRequestTurboOff();
            break;
        case eSC_COMMAND_REPEAT_ON:
            HandleRequestRepeatOn();
            break;
        case eSC_COMMAND_REPEAT_OFF:
            HandleRequestRepeatOff();
            break;
        case eSC_COMMAND_DIAGNOSIS:
            HandleRequestDiagnosis();
            break;
        case eSC_COMMAND_VOICE_MALE:
            // The argument selects the voice: 1 for male here, 2 for female below.
            m_poMessage->PublishVoiceChange(1);
            break;
        case eSC_COMMAND_VOICE_FEMALE:
            m_poMessage->PublishVoiceChange(2);
            break;
        case eSC_COMMAND_SMART_VOICE:
            // The direction is read from the request's union, which is meaningful only for this
            // code. The cast does not check it; HandleRequestSmartVoice does.
            HandleRequestSmartVoice(static_cast<eSmartVoiceCommand_t>(request->uData.nDirection));
            break;
        default:
            break;
    }
    return 1;
}

// Like the methods below, returns the publisher's result unchanged, so a direct caller can see
// what CommandMessage drops.
int CCommandHandler::HandleRequestCleanStart() {
    return m_poMessage->PublishSmartControlManagerCommandMessage(eSMARTCONTROLMANAGER_COMMAND_CLEAN_START);
}
int CCommandHandler::HandleRequestHoming() {
    return m_poMessage->PublishSmartControlManagerCommandMessage(eSMARTCONTROLMANAGER_COMMAND_HOMING);
}
int CCommandHandler::HandleRequestCleanSBMode() {
    return m_poMessage->PublishSmartControlManagerCommandMessage(eSMARTCONTROLMANAGER_COMMAND_CLEAN_MODE_SB);
}
int CCommandHandler::HandleRequestCleanZZMode() {
    return m_poMessage->PublishSmartControlManagerCommandMessage(eSMARTCONTROLMANAGER_COMMAND_CLEAN_MODE_ZZ);
}
int CCommandHandler::HandleRequestCleanSpotMode() {
    return m_poMessage->PublishSmartControlManagerCommandMessage(
        eSMARTCONTROLMANAGER_COMMAND_CLEAN_MODE_SPOT);
}
int CCommandHandler::HandleRequestPause() {
    return m_poMessage->PublishSmartControlManagerCommandMessage(eSMARTCONTROLMANAGER_COMMAND_PAUSE);
}
// On and off are separate commands, not a toggle, so a repeated request asks for the same setting
// again. The repeat pair below works the same way.
int CCommandHandler::HandleRequestTurboOn() {
    return m_poMessage->PublishSmartControlManagerCommandMessage(eSMARTCONTROLMANAGER_COMMAND_TURBO_ON);
}
int CCommandHandler::HandleRequestTurboOff() {
    return m_poMessage->PublishSmartControlManagerCommandMessage(eSMARTCONTROLMANAGER_COMMAND_TURBO_OFF);
}
int CCommandHandler::HandleRequestRepeatOn() {
    return m_poMessage->PublishSmartControlManagerCommandMessage(eSMARTCONTROLMANAGER_COMMAND_REPEAT_ON);
}
int CCommandHandler::HandleRequestRepeatOff() {
    return m_poMessage->PublishSmartControlManagerCommandMessage(eSMARTCONTROLMANAGER_COMMAND_REPEAT_OFF);
}
int CCommandHandler::HandleRequestDiagnosis() {
    return m_poMessage->PublishSmartControlManagerCommandMessage(eSMARTCONTROLMANAGER_COMMAND_DIAGNOSIS);
}

// Both ends of the range are included. A value outside it returns 0 and publishes nothing, so a
// new direction must lie between these two or the limits must move.
int CCommandHandler::HandleRequestSmartVoice(eSmartVoiceCommand_t direction) {
    if (direction < eSMARTVOICE_FORWARD || direction > eSMARTVOICE_TURN_RIGHT)
        return 0;
    return m_poMessage->PublishSmartVoiceCommand(direction);
}
